// JPEG through libjpeg: decoding a file held in memory row by row, and encoding RGB
// texels into a baseline JPEG in memory.
#pragma once

#include "tools/Picture.h"

#include <string>

// What the decoder learnt about a JPEG file.
struct JpegFacts {
    int width = 0;
    int height = 0;
    // Huffman-coded, sequential, 8-bit: what every baseline decoder reads.
    bool baseline = false;
    // YCbCr, grayscale or RGB: decodable to RGB or grayscale output.
    bool plainColours = false;
    // The decoder warned (a truncated or damaged file it read to the end anyway).
    bool warned = false;
};

// Decodes to RGB rows into sink. Returns 1, or 0 with the reason in message.
int decodeJpeg(const unsigned char* data, std::size_t size, RowSink& sink, JpegFacts& facts,
               std::string& message);

// Encodes image as a baseline JPEG of the given quality (1..100) into out.
int encodeJpeg(const RgbImage& image, int quality, ByteBlock& out, std::string& message);
