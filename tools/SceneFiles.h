// The text files of a gallery scene: the scene configuration and the room models, in
// the viewer's own formats.
#pragma once

#include "tools/Picture.h"

#include <string>

constexpr const char* SceneConfigName = "gallery.cfg";

// Picture `number` (1-based) is texture "<name>.jpg" with the link text "<name>", which
// the viewer opens as the page "<name>.html". Plain ASCII names made here, never taken
// from input, so no output can land outside the gallery's folder.
std::string pictureName(int number);

// The model shown by entry `entry` (0-based) of room `room` (1-based).
std::string roomFileName(int room, int entry);

std::string sceneConfiguration(int rooms);

// The box of room `room`, given the texture sizes of all `pictures` pictures, in the
// coordinates of entry `entry`, whose origin is the centre of the entry's sphere.
std::string roomModel(int room, int entry, const TextureSize* sizes, int pictures);
