// The text form of a viewpoint, "X,Y,Z,HEADING,TILT", as command lines and page addresses
// carry it: what is read, what is refused, and what is written.
#include "plugin/Viewpoint.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewpointText, ReadsFiveDecimalNumbers) {
    struct Case { const char* text; Viewpoint read; };
    // Blanks and tabs may surround a number, and a plus sign, a point at either end and an
    // exponent are allowed. The long number is the largest finite float.
    const Case cases[] = {
        {"10,-20.5,3,90,-4", {10, -20.5f, 3, 90, -4}},
        {" 1 , 2,3 ,4\t,5 ", {1, 2, 3, 4, 5}},
        {"+1.,.5,-0,1e2,2.5E-1", {1, 0.5f, 0, 100, 0.25f}},
        {"340282346638528859811704183484516925440,0,0,0,0", {3.40282347e38f, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case contains a 9, so a field left unwritten would fail its comparison.
        Viewpoint read{9, 9, 9, 9, 9};
        ASSERT_TRUE(parseViewpoint(c.text, read));
        EXPECT_EQ(read.x, c.read.x);
        EXPECT_EQ(read.y, c.read.y);
        EXPECT_EQ(read.z, c.read.z);
        EXPECT_EQ(read.headingDegrees, c.read.headingDegrees);
        EXPECT_EQ(read.tiltDegrees, c.read.tiltDegrees);
    }
}

TEST(ViewpointText, RefusesAnythingElseAndKeepsTheOldValue) {
    // Five well-formed numbers, the last one being zeros: its length alone is the reason to refuse
    // it.
    const std::string tooLong = "1,2,3,4," + std::string(LongestViewpointText, '0');
    // 1e39 is too large for a float and 1e400 even for a double. A newline is refused where a tab
    // would pass.
    const char* const cases[] = {
        "", "1,2,3,4", "1,2,3,4,5,6", "1,2,3,4,", ",1,2,3,4", "1,,3,4,5", "1;2;3;4;5", "1 2 3 4 5",
        "a,2,3,4,5", "1,2,3,4,5x", "0x10,2,3,4,5", "inf,2,3,4,5", "nan,2,3,4,5", "1,2,3,4,1e", "1,2,3,4,e5",
        "1,2,3,4,.", "1,2,3,4,-", "1e39,2,3,4,5", "1,2,3,4,-1e400", "1,2\n,3,4,5", tooLong.c_str(),
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Viewpoint read{9, 9, 9, 9, 9};
        EXPECT_FALSE(parseViewpoint(text, read));
        // Many cases go wrong only at the last number, so the first field shows that nothing is
        // stored before the whole text is accepted.
        EXPECT_EQ(read.x, 9);
        EXPECT_EQ(read.tiltDegrees, 9);
    }
    Viewpoint read;
    EXPECT_FALSE(parseViewpoint(nullptr, read));
}

// Two decimals, no trailing zeros, no negative zero; what is written reads back.
TEST(ViewpointText, WritesShortDecimalsThatReadBack) {
    struct Case { Viewpoint viewpoint; const char* text; };
    // -0.004 rounds to zero and loses its sign; 179.999 rounds up to 180.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, "0,0,0,0,0"},
        {{10, -20.5f, 3.25f, 90, -4}, "10,-20.5,3.25,90,-4"},
        {{1.004f, -0.004f, 2.999f, 179.999f, 0.1f}, "1,0,3,180,0.1"},
        {{-1e6f, 12345.678f, 0, -180, 7}, "-1000000,12345.68,0,-180,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(viewpointText(c.viewpoint), c.text);
        Viewpoint read;
        ASSERT_TRUE(parseViewpoint(viewpointText(c.viewpoint).c_str(), read));
        // Texts are compared, not numbers, since 1.004 is written as "1" and reads back as 1.
        EXPECT_EQ(viewpointText(read), c.text);
    }
}

}  // namespace
