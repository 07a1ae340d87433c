/*
 * Checks the conversions from double to int and to byte: fractions are dropped toward zero, values
 * out of range stop at the nearest limit, and NaN becomes 0.
 */
#include "display/Numeric.h"

#include <gtest/gtest.h>
#include <limits>

TEST(Numeric, TruncatesTowardZeroAndSaturates) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case { double value; int expected; };
    // The last two values are the int limits themselves, which a double holds exactly.
    const Case cases[] = {{10.9, 10}, {-0.5, 0}, {-10.9, -10}, {0.0, 0},
                          {1e300, INT_MAX}, {-1e300, INT_MIN}, {infinity, INT_MAX}, {-infinity, INT_MIN},
                          {std::nan(""), 0}, {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncateToInt(c.value), c.expected);
    }
}

TEST(Numeric, ByteSaturates) {
    EXPECT_EQ(truncateToByte(300.0), 255);
    EXPECT_EQ(truncateToByte(-3.0), 0);
    EXPECT_EQ(truncateToByte(122.9), 122);
    EXPECT_EQ(truncateToByte(std::nan("")), 0);
}
