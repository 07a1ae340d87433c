// Float-to-integer conversion for values that come from files or geometry.
#pragma once

#include <climits>
#include <cmath>

// Truncates toward zero like a C cast for values in range, but saturates at the
// int limits and maps NaN to 0, so no coordinate from a hostile file reaches
// undefined behaviour.
inline int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// The same rule for unsigned 8-bit results (colours), which saturate at 0 and 255.
inline unsigned char truncateToByte(double value) {
    if (std::isnan(value) || value <= 0.0) return 0;
    if (value >= 255.0) return 255;
    return static_cast<unsigned char>(value);
}
