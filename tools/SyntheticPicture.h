// Generated pictures for a gallery made without input: a colourful pattern that differs
// from one number to the next, with the number written large across it.
#pragma once

#include "tools/Picture.h"

// Picture number (1-based) of a set; the sizes cycle through landscape, portrait and
// square shapes of at most 256 texels a side. false when out of memory.
bool makeSyntheticPicture(int number, RgbImage& out);
