// Writes 8-bit RGB images as PNG files: the pictures of `kelmira image` and `kelmira render`.
#pragma once

// rgb holds width x height pixels of red, green, blue, rows top first. False when the
// file cannot be written (nothing usable is left behind then).
bool writePng(const char* path, int width, int height, const unsigned char* rgb);
