// Turns one picture file (JPEG or PNG) into a texture: a JPEG of at most maxSide texels
// a side that the viewer's decoder reads.
#pragma once

#include "tools/Picture.h"

#include <string>

struct Texture {
    int width = 0;
    int height = 0;
    ByteBlock jpeg;
};

// Input files larger than this are refused unread.
constexpr long long MaxPictureFileBytes = 64LL << 20;

// A JPEG kept as it is may not be larger than this: the viewer holds every texture's
// file in memory, so one padded with metadata is encoded again instead.
constexpr std::size_t MaxKeptJpegBytes = 256 << 10;

// Quality of the JPEG files the gallery writes.
constexpr int TextureQuality = 90;

// Reads a whole regular file of at most MaxPictureFileBytes. Returns 1, or 0 with a
// one-line reason in message.
int readFileBytes(const char* path, ByteBlock& out, std::string& message);

// A baseline JPEG that fits and is no larger than MaxKeptJpegBytes is kept byte for byte; any other JPEG, and every PNG, is decoded,
// shrunk to fit and encoded again. Returns 1, or 0 with a one-line reason in message.
int loadPictureFile(const char* path, int maxSide, Texture& out, std::string& message);

// Encodes texels as a texture.
int textureFromImage(const RgbImage& image, Texture& out, std::string& message);
