#include "RasterTestSupport.h"

#include <gtest/gtest.h>

std::pair<int, int> TestTarget::run(int y) const {
    int first = -1, last = -1;
    for (int x = 0; x < m_width; ++x) {
        if (!touched(x, y)) continue;
        if (first < 0) first = x;
        else EXPECT_EQ(last, x - 1) << "gap in row " << y;
        last = x;
    }
    return {first, last};
}

std::set<std::pair<int, int>> TestTarget::touchedPixels() const {
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (touched(x, y)) pixels.insert({x, y});
    return pixels;
}
