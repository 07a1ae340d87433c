// PNG through libpng's simplified reader: any PNG as 8-bit RGB rows, transparency
// composited onto black.
#pragma once

#include "tools/Picture.h"

#include <string>

// Reads the PNG file held in data into sink. Returns 1, or 0 with the reason in message.
int readPng(const unsigned char* data, std::size_t size, RowSink& sink, std::string& message);
