// HTML for the gallery.
#include "tools/GalleryPages.h"

#include "tools/SceneFiles.h"

#include <cstdio>

// Builds the gallery's HTML pages as strings. Both page builders pass their caller's free text
// through htmlText once, then reuse the escaped result in the title, the heading and, for a
// picture, the alt attribute. Numeric parts are formatted into small fixed buffers, while text of
// unknown length is joined as std::string and so is never cut short.
std::string htmlText(const std::string& text) {
    std::string safe;
    for (const char c : text) {
        switch (c) {
        case '&': safe += "&amp;"; break;
        case '<': safe += "&lt;"; break;
        case '>': safe += "&gt;"; break;
        case '"': safe += "&quot;"; break;
        case '\'': safe += "&#39;"; break;
        // The cast matters where char is signed: bytes from 0x80 up would compare as negative and
        // become question marks, destroying UTF-8 letters.
        default: safe += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
        }
    }
    return safe;
}

std::string indexPage(const std::string& title, int pictures, int rooms, PageScript script) {
    const std::string heading = htmlText(title);
    char embed[128];
    std::snprintf(embed, sizeof embed, "<embed src=\"%s\" width=%d height=%d>\n", SceneConfigName, SceneWidth,
                  SceneHeight);
    // Two ints of at most 11 characters each leave this line well within the buffer.
    char count[96];
    std::snprintf(count, sizeof count, "<p>%d %s in %d %s.</p>\n", pictures, pictures == 1 ? "picture" : "pictures",
                  rooms, rooms == 1 ? "room" : "rooms");
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + heading +
           "</title>\n</head>\n<body>\n<h1>" + heading + "</h1>\n" + embed + count +
           "<p>How to move: hold the left mouse button and move the mouse up to walk forward, "
           "down to walk back, and sideways to turn. The up and down arrow keys also walk, "
           "the left and right arrow keys turn. Walk forward to go from room to room. "
           "Hold the right mouse button and move the mouse to tilt the view. "
           "Double-click a picture to open its page.</p>\n" +
           (script == PageScript::WebEdition ? "<script src=\"kelmira.js\"></script>\n" : "") + "</body>\n</html>\n";
}

std::string picturePage(const std::string& label, int number, int pictures, int width, int height) {
    const std::string name = htmlText(label);
    char image[160];
    // The tag stops inside the open alt attribute; the return below adds the escaped name and the
    // closing quote. Escaping quotes in htmlText keeps a label from ending the attribute early.
    std::snprintf(image, sizeof image, "<p><img src=\"%s.jpg\" width=%d height=%d alt=\"", pictureName(number).c_str(),
                  width, height);
    char place[64];
    std::snprintf(place, sizeof place, "<p>Picture %d of %d.</p>\n", number, pictures);
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + name +
           "</title>\n</head>\n<body>\n<h1>" + name + "</h1>\n" + image + name + "\"></p>\n" + place +
           "</body>\n</html>\n";
}
