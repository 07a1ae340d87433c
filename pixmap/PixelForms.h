// Small pixel helpers shared by the readers, the conversions and the JPEG row writer.
// Private to pixmap/. The 5-6-5 packing and extractors themselves are display/'s.
#pragma once

#include <cstdint>

// 16-bit pixels are kept low byte first whatever the machine's byte order.
inline void store16(uint8_t* pixel, uint32_t value) {
    pixel[0] = static_cast<uint8_t>(value);
    pixel[1] = static_cast<uint8_t>(value >> 8);
}
inline uint32_t load16(const uint8_t* pixel) { return static_cast<uint32_t>(pixel[0] | (pixel[1] << 8)); }

// The palette index of an intensity 0..255 on the grey ramp of count entries from base:
// base + intensity x (count - 1) / 255, the division truncating, kept to 8 bits.
inline uint8_t greyRampIndex(int base, int count, int intensity) {
    return static_cast<uint8_t>(base + int64_t{intensity} * (int64_t{count} - 1) / 255);
}

// Signed 16-bit little-endian field of a file header.
inline int readInt16(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }
