// The text files of a gallery scene: the scene configuration and one polygon model per
// room, in the viewer's own formats.
#pragma once

#include "tools/Picture.h"

#include <string>

constexpr const char* SceneConfigName = "gallery.cfg";

// Picture `number` (1-based) is texture "<name>.jpg" with the link text "<name>", which
// the viewer opens as the page "<name>.html". Plain ASCII names made here, never taken
// from input, so no output can land outside the gallery's folder.
std::string pictureName(int number);
std::string roomFileName(int room);

std::string sceneConfiguration(int rooms);

// The model of room `room`, given the texture sizes of all `pictures` pictures.
std::string roomModel(int room, const TextureSize* sizes, int pictures);
