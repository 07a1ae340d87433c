// Pictures of the plug-in area: its pixels as they stand on the desktop screen, each
// 16-bit pixel widened to 8-bit channels, written as a PNG.
#pragma once

#include "platform/Win32.h"

#include <string>

// False with a reason when the file cannot be written.
bool writeShot(const std::string& path, const RECT& area, std::string& reason);
