// The enhanced picture through the viewer's camera: what the painter's sort hides, how far
// a floor's texels stray from the exact perspective mapping, and frames drawn at a multiple
// of the resolution.
#include "camera/MainProjector.h"
#include "camera/TextureSources.h"
#include "display/Target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int TextureSize = 64;

// One 64 x 64 pixmap whose texel (u, v) is 64 v + u + 1: every pixel it is drawn into says
// which texel it shows.
class CoordinateTexture final : public PixmapSource, public TextureRecordSource {
public:
    CoordinateTexture() : m_texels(TextureSize * TextureSize) {
        for (int i = 0; i < TextureSize * TextureSize; ++i) m_texels[i] = static_cast<uint16_t>(i + 1);
    }
    int getWidth(int) override { return TextureSize; }
    int getHeight(int) override { return TextureSize; }
    int getBytesPerPixel(int) override { return 2; }
    uint8_t* lockRows(int, int& rows, int, int, int*) override {
        rows = TextureSize;
        return reinterpret_cast<uint8_t*>(m_texels.data());
    }
    void unlock() override {}
    void markDrawn(int) override {}

    // The whole pixmap over each quad: u across from its first corner to its second, v
    // from its first corner to its fourth.
    int textureRecords24(int corners, const uint8_t*, const uint8_t*, PixmapSource*& pixmaps, int& id,
                         uint8_t*& records) override {
        static constexpr int32_t uv[4][2] = {{0, 0}, {TextureSize - 1, 0}, {TextureSize - 1, TextureSize - 1}, {0, TextureSize - 1}};
        if (corners > 4) return 0;
        std::memset(m_records, 0, sizeof m_records);
        for (int k = 0; k < corners; ++k) std::memcpy(m_records + 24 * k, uv[k], 8);
        pixmaps = this;
        id = 1;
        records = m_records;
        return 1;
    }
    int textureRecords16(int, const uint8_t*, const uint8_t*, PixmapSource*&, int&, uint8_t*&) override { return 0; }

    HandleRegistration store{HandleKind::PixmapTable, static_cast<PixmapSource*>(this)};
    HandleRegistration owner{HandleKind::PolygonOwner, static_cast<TextureRecordSource*>(this)};

private:
    std::vector<uint16_t> m_texels;
    uint8_t m_records[24 * 4];
};

// A 640 x 480 screen and the viewer's camera on it, as start-up makes it with a 60-degree
// field of view: the eye at the origin looking along +y, z up, d = 10.
class EnhancedPicture : public testing::Test {
protected:
    static constexpr int CentreX = Width / 2, CentreY = Height / 2;
    static constexpr int HalfX = CentreX - 1, HalfY = CentreY - 1;

    EnhancedPicture()
        : camera({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10, HalfX * 0.4f, HalfY * 0.5555556f, nullptr, CentreX,
                 CentreY, HalfX, HalfY),
          screen(static_cast<size_t>(Width) * Height) {
        installPixelFunctions(2);
        setSixteenBitLayout(SixteenBitLayout::Rgb565);
        setRequestedSize(Width, Height);
        setBackSurfaceExists(false);
        selectTarget(ScreenTarget);
        setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(screen.data()), 2 * Width);
        const float scale = static_cast<float>(HalfX / (10.0 * std::tan(30.0 * 3.14159 / 180)));
        camera.setScale(scale, scale);
    }
    ~EnhancedPicture() override { setTargetSurface(ScreenTarget, nullptr, 0); }

    struct Quad {
        Vector3D corners[4];
        uint8_t type;
        std::vector<uint8_t> attributes;
    };
    static Quad colourQuad(const Vector3D (&corners)[4], uint8_t red, uint8_t green, uint8_t blue) {
        return {{corners[0], corners[1], corners[2], corners[3]}, FlatColourPolygon, {red, green, blue}};
    }
    Quad texturedQuad(const Vector3D (&corners)[4]) {
        std::vector<uint8_t> attributes(12, 0);
        const uint32_t owner = texture.owner.handle();
        const int polygon = 1;
        std::memcpy(&attributes[0], &owner, 4);
        std::memcpy(&attributes[4], &polygon, 4);
        attributes[8] = RecordTextureOnly;
        return {{corners[0], corners[1], corners[2], corners[3]}, Texture24, attributes};
    }

    // One frame of the quads, in the order given, onto a black screen.
    void draw(const std::vector<Quad>& quads, Picture picture, Filter filter = Filter::Moving) {
        std::fill(screen.begin(), screen.end(), 0);
        const int n = static_cast<int>(quads.size());
        ASSERT_EQ(camera.allocateBuffers(n, 4 * n, 4, 12), 1);
        int first = 0;
        Vector3D* vertices = camera.allocateVertices(4 * n, first);
        ASSERT_NE(vertices, nullptr);
        for (int q = 0; q < n; ++q) std::copy(quads[q].corners, quads[q].corners + 4, vertices + 4 * q);
        const std::vector<uint8_t> mask(4 * n, 1);
        camera.projectBufferedVertices(first, mask.data(), nullptr);
        for (int q = 0; q < n; ++q) {
            int* slots = camera.addPolygon(quads[q].attributes.data(), quads[q].type, static_cast<int>(quads[q].attributes.size()));
            ASSERT_NE(slots, nullptr);
            for (int k = 0; k < 4; ++k) slots[k] = first + 4 * q + k + 1;
        }
        camera.render(FarthestByCutMeanZ, filter, picture);
        camera.freeBuffers();
    }
    uint16_t pixel(int x, int y) const { return screen[static_cast<size_t>(y) * Width + x]; }
    std::set<std::pair<int, int>> pixelsOf(uint16_t value) const {
        std::set<std::pair<int, int>> found;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (pixel(x, y) == value) found.insert({x, y});
        return found;
    }

    CoordinateTexture texture;
    MainProjector camera;
    std::vector<uint16_t> screen;
};

}  // namespace

// A side wall from behind the eye to 475 ahead, and a picture hung 1 unit in front of it
// from 290 to 430 ahead: cut at the near plane the wall's mean depth is 247.5, the
// picture's 370, so the painter's sort draws the wall last. The faithful picture loses the
// picture to it; the enhanced one shows every pixel the picture covers alone.
TEST_F(EnhancedPicture, APictureInFrontOfAWallIsWhollyVisible) {
    const Vector3D wall[4] = {{50, -500, 30}, {50, -500, -30}, {50, 475, -30}, {50, 475, 30}};
    const Vector3D picture[4] = {{49, 290, 20}, {49, 290, -20}, {49, 430, -20}, {49, 430, 20}};
    const Quad wallQuad = colourQuad(wall, 0, 0, 248), pictureQuad = colourQuad(picture, 248, 0, 0);
    const uint16_t red = pack565(248, 0, 0);

    draw({pictureQuad}, Picture::Enhanced);
    const std::set<std::pair<int, int>> alone = pixelsOf(red);
    ASSERT_GT(alone.size(), 500u);
    draw({wallQuad, pictureQuad}, Picture::Enhanced);
    EXPECT_EQ(pixelsOf(red), alone);
    draw({pictureQuad, wallQuad}, Picture::Enhanced);  // whichever comes first
    EXPECT_EQ(pixelsOf(red), alone);

    draw({wallQuad, pictureQuad}, Picture::Faithful);
    EXPECT_TRUE(pixelsOf(red).empty());
}

// A floor 120 wide and 388 long, 30 below the eye from 10 ahead, the 64 x 64 pixmap over it.
// Each pixel's texel is set against the exact perspective mapping of its centre: the
// distance from the texel's centre (k + 1/2 in the faithful picture, whose texel k covers
// [k, k + 1), k in the enhanced one, whose texels are centred on whole coordinates) to the
// exact (u, v). The enhanced texel is the nearest one everywhere: within sqrt(2) / 2 of the
// exact point, 0.38 on average, as rounding to the nearest alone gives; the faithful one
// strays by several texels (5.7 on average, up to 17.5).
TEST_F(EnhancedPicture, FloorTexelsFollowTheExactPerspectiveMapping) {
    const float near = 10, length = 388, below = 30, half = 60;
    const Vector3D floor[4] = {{-half, near, -below}, {half, near, -below}, {half, near + length, -below}, {-half, near + length, -below}};
    float d, sx, sy;
    camera.getView(d, sx, sy);
    struct Case { Picture picture; double worstBound, meanBound, meanAbove; };
    for (const Case c : {Case{Picture::Enhanced, 0.72, 0.40, 0.0}, Case{Picture::Faithful, 1e9, 1e9, 5.0}}) {
        const bool enhanced = c.picture == Picture::Enhanced;
        SCOPED_TRACE(enhanced ? "enhanced" : "faithful");
        draw({texturedQuad(floor)}, c.picture);
        double sum = 0, worst = 0;
        int drawn = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const int texel = pixel(x, y) - 1;
                if (texel < 0) continue;
                // The pixel's centre on the projection; the enhanced picture stretches the
                // view by (2 hw + 1) / (2 hw) over the faithful one's columns and rows.
                double px = x + 0.5, py = y + 0.5;
                if (enhanced) {
                    px = (CentreX - HalfX) + (px - (CentreX - HalfX)) * (2.0 * HalfX) / (2.0 * HalfX + 1);
                    py = (CentreY - HalfY) + (py - (CentreY - HalfY)) * (2.0 * HalfY) / (2.0 * HalfY + 1);
                }
                // The ray through it meets the floor at camera depth z, world (a, b).
                const double across = (px - CentreX) / HalfX, up = (CentreY - py) / HalfY;
                const double z = (d / sy) * -below / up;
                const double a = across * z * sx / d, b = z - d;
                const double u = (a + half) / (2 * half) * (TextureSize - 1), v = (b - near) / length * (TextureSize - 1);
                const double centre = enhanced ? 0.0 : 0.5;
                const double error = std::hypot(texel % TextureSize + centre - u, texel / TextureSize + centre - v);
                sum += error;
                worst = std::max(worst, error);
                ++drawn;
            }
        ASSERT_GT(drawn, 90000);
        EXPECT_LE(worst, c.worstBound);
        EXPECT_LE(sum / drawn, c.meanBound);
        EXPECT_GE(sum / drawn, c.meanAbove);
    }
}

// Drawn at 2x and filtered down, the slanted edges of a diamond come out between its colour
// and the black around it, where at 1x every pixel is one or the other; a line keeps its
// pixels, and its colour; closing the frame gives the target its own size and surface back.
TEST_F(EnhancedPicture, AFrameAtTwiceTheResolutionIsFilteredDown) {
    const Vector3D diamond[4] = {{0, 100, 20}, {25, 100, 0}, {0, 100, -20}, {-25, 100, 0}};
    const Vector3D line[4] = {{-20, 100, -30}, {20, 100, -30}, {20, 100, -30.1f}, {-20, 100, -30.1f}};
    const uint16_t white = pack565(248, 252, 248);
    Quad outline = colourQuad(line, 248, 252, 248);
    outline.type = OutlinePolygon;
    constexpr int Split = 365;  // the diamond ends on row 340, the line lies on row 390
    std::set<std::pair<int, int>> linePixels;
    for (const int multiple : {1, 2}) {
        SCOPED_TRACE(multiple);
        std::fill(screen.begin(), screen.end(), 0);
        ASSERT_EQ(camera.openInternalFrame(multiple), multiple > 1);
        if (multiple > 1) {
            EXPECT_EQ(targetWidth(), 2 * Width);
            EXPECT_EQ(targetHeight(), 2 * Height);
            clearTarget();
        }
        const Quad quads[2] = {colourQuad(diamond, 248, 252, 248), outline};
        ASSERT_EQ(camera.allocateBuffers(2, 8, 4, 12), 1);
        int first = 0;
        Vector3D* vertices = camera.allocateVertices(8, first);
        ASSERT_NE(vertices, nullptr);
        for (int q = 0; q < 2; ++q) std::copy(quads[q].corners, quads[q].corners + 4, vertices + 4 * q);
        const std::vector<uint8_t> mask(8, 1);
        camera.projectBufferedVertices(first, mask.data(), nullptr);
        for (int q = 0; q < 2; ++q) {
            int* slots = camera.addPolygon(quads[q].attributes.data(), quads[q].type, 3);
            ASSERT_NE(slots, nullptr);
            for (int k = 0; k < 4; ++k) slots[k] = first + 4 * q + k + 1;
        }
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Enhanced);
        camera.freeBuffers();
        camera.closeInternalFrame();
        EXPECT_EQ(targetWidth(), Width);
        EXPECT_EQ(pixel(CentreX, CentreY), white);
        int between = 0;
        for (int y = 0; y < Split; ++y)
            for (int x = 0; x < Width; ++x) between += pixel(x, y) != 0 && pixel(x, y) != white;
        if (multiple == 1) EXPECT_EQ(between, 0);
        else EXPECT_GT(between, 100);
        std::set<std::pair<int, int>> drawn;
        for (int y = Split; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (pixel(x, y) != 0) {
                    EXPECT_EQ(pixel(x, y), white) << x << "," << y;
                    drawn.insert({x, y});
                }
        if (multiple == 1) linePixels = drawn;
        else EXPECT_EQ(drawn, linePixels);
        EXPECT_GT(drawn.size(), 100u);
    }
}
