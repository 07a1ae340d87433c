// The gallery's web pages: the page that embeds the scene and one page per picture.
#pragma once

#include <string>

// Size of the scene's drawing area on the page, in pixels.
constexpr int SceneWidth = 640;
constexpr int SceneHeight = 480;

// Text made safe for HTML: markup characters become entities and control characters
// question marks.
std::string htmlText(const std::string& text);

// Whether the scene's page carries the line that brings in the web edition's drop-in.
enum class PageScript { None, WebEdition };

// The embedding tag carries the width and height as its second and third attributes,
// which is where the plug-in reads them.
std::string indexPage(const std::string& title, int pictures, int rooms, PageScript script = PageScript::None);

// The page a picture's hot spot opens: the picture itself, named by label.
std::string picturePage(const std::string& label, int number, int pictures, int width, int height);
