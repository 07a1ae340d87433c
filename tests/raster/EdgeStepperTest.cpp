/*
 * Checks the edge stepper's integer arithmetic against a closed formula, and separately a step
 * count of zero, where that formula would divide by zero.
 */
#include "raster/EdgeStepper.h"

#include <gtest/gtest.h>

#include <cstdlib>

// After k steps the value is start + sign * floor(k |delta| / n): the exact value truncated
// toward the start; skip(k) and valueAfter(k) agree with k single steps, also past n.
TEST(EdgeStepper, StepsSkipsAndPeeksAgreeWithTheExactValue) {
    struct Case { int start, delta, n; };
    // {5, -17, 4} gives whole -4, remainder 1, sign -1: the values run 5, 1, -3, -7, then -12 as
    // the fourth step carries.
    const Case cases[] = {{0, 10, 10}, {0, 3, 7}, {3, -3, 7}, {5, -17, 4}, {-2, 7, 7}, {100, 1, 9}, {0, 0, 5},
                          {7, -1, 1}, {-40, -1000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.delta << " over " << c.n);
        EdgeStepper s;
        s.setUp(c.start, c.delta, c.n);
        EXPECT_EQ(s.whole, c.delta / c.n);
        EXPECT_EQ(s.remainder, std::abs(c.delta) % c.n);
        EXPECT_EQ(s.sign, c.delta >= 0 ? 1 : -1);
        for (int k = 0; k <= c.n + 2; ++k) {
            const int sign = c.delta >= 0 ? 1 : -1;
            EXPECT_EQ(s.value, c.start + sign * (k * std::abs(c.delta) / c.n)) << "k = " << k;
            EdgeStepper skipped;
            skipped.setUp(c.start, c.delta, c.n);
            // Peeked before skip(k) moves this stepper, as both count from its current state.
            EXPECT_EQ(skipped.valueAfter(k), s.value);
            skipped.skip(k);
            EXPECT_EQ(skipped.value, s.value);
            // Equal values with unequal errors would carry at different later steps.
            EXPECT_EQ(skipped.error, s.error);
            s.step();
        }
    }
}

TEST(EdgeStepper, ZeroStepsAddTheWholeDeltaEachStep) {
    EdgeStepper s;
    s.setUp(4, -6, 0);
    EXPECT_EQ(s.whole, -6);
    EXPECT_EQ(s.remainder, 0);
    EXPECT_EQ(s.sign, 0);
    EXPECT_EQ(s.valueAfter(2), -8);
    s.step();
    // 4 - 6, not -8 - 6: the peek above left the value alone.
    EXPECT_EQ(s.value, -2);
    s.skip(2);
    EXPECT_EQ(s.value, -14);
}
