// Random and hostile outlines through the scan converter: it must stay inside the target
// and the pixmap (the sanitizer build watches), always return, and keep convex shapes whole.
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <vector>

namespace {

class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }

    // Mostly near the target, sometimes far off it or at the int limits.
    int coordinate(int size) {
        switch (uniform(0, 9)) {
        case 0: return uniform(0, 1) ? INT_MAX : INT_MIN;
        case 1: return uniform(-(1 << 30), 1 << 30);
        case 2: return uniform(-3 * size, 4 * size);
        default: return uniform(-2, size + 1);
        }
    }

private:
    std::mt19937 m_engine;
};

}  // namespace

TEST(ScanConverterRandom, HostileOutlinesStayInsideTargetAndPixmap) {
    Random random(77);
    TestTarget target(23, 17);
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        TestPixmap pixmap(random.uniform(1, 5), random.uniform(1, 5));
        const int count = random.uniform(1, 9);
        std::vector<ScreenPoint> outline(count);
        std::vector<TextureVertex> records(count);
        for (int i = 0; i < count; ++i) {
            outline[i] = {random.coordinate(target.width()), random.coordinate(target.height())};
            records[i] = texture(random.coordinate(pixmap.width), random.coordinate(pixmap.height));
            if (i > 0 && random.uniform(0, 5) == 0) outline[i] = outline[i - 1];  // repeated vertices
        }
        const Filter filter = random.uniform(0, 1) ? Filter::AtRest : Filter::Moving;
        target.reset();
        fillTexturedPolygon(outline.data(), count, pixmap.map(), records.data(),
                            random.uniform(0, 1) ? Transparency::ZeroIsTransparent : Transparency::Opaque, filter);

        // Only the clamped outline's bounding box is drawn in, and moving frames write texels.
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        for (const ScreenPoint& p : outline) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const std::set<uint16_t> texels(pixmap.texels.begin(), pixmap.texels.end());
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                if (!target.touched(x, y)) continue;
                ASSERT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << x << ", " << y;
                if (filter == Filter::Moving) {
                    ASSERT_TRUE(texels.count(target.at(x, y))) << x << ", " << y;
                }
            }
        }
    }
}

// A triangle inside the target covers one run per row from its top to its bottom row and
// all three of its vertices, whichever way round it is given and whichever filler draws.
TEST(ScanConverterRandom, TrianglesCoverTheirVerticesAndEveryRowBetween) {
    Random random(5);
    TestTarget target(31, 29);
    const TestPixmap pixmap(8, 8);
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        std::vector<ScreenPoint> outline(3);
        std::vector<TextureVertex> records(3);
        for (int i = 0; i < 3; ++i) {
            outline[i] = {random.uniform(0, target.width() - 1), random.uniform(0, target.height() - 1)};
            records[i] = texture(random.uniform(-9, 9), random.uniform(-9, 9));
        }
        const Filter filter = random.uniform(0, 1) ? Filter::AtRest : Filter::Moving;
        const std::vector<ScreenPoint> vertices = outline;
        target.reset();
        fillTexturedPolygon(outline.data(), 3, pixmap.map(), records.data(), Transparency::Opaque, filter);
        int top = INT_MAX, bottom = INT_MIN;
        for (const ScreenPoint& p : vertices) {
            EXPECT_TRUE(target.touched(p.x, p.y)) << p.x << ", " << p.y;
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        for (int y = 0; y < target.height(); ++y) EXPECT_EQ(target.run(y).first >= 0, y >= top && y <= bottom) << y;
    }
}
