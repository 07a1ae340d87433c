// The plug-in area's size: the command's, else the embedding tag's, else 640 x 480. A
// size given to the command is written into the tag too, so that the plug-in reads the
// same size the area has.
#pragma once

#include "host/Page.h"

constexpr int DefaultAreaWidth = 640;
constexpr int DefaultAreaHeight = 480;
constexpr int LargestAreaSide = 4096;

struct AreaSize {
    int width;
    int height;
};

// requestedWidth and requestedHeight are the command's, 0 for none. A size the tag gives
// but that cannot be used is reported on standard error.
AreaSize negotiateAreaSize(int requestedWidth, int requestedHeight, PluginTag& tag);
