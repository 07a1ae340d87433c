#include "camera/MainProjector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "camera/TextureSources.h"
#include "display/Target.h"

namespace {

constexpr int ScreenWidth = 160;
constexpr int ScreenHeight = 120;

// An image store of one 4 x 4 pixmap (id 5) that records how the camera uses it.
class FakePixmaps final : public PixmapSource {
public:
    FakePixmaps() { resize(4, 4); }
    int getWidth(int id) override { return id == Id ? width : 0; }
    int getHeight(int id) override { return id == Id ? height : 0; }
    int getBytesPerPixel(int id) override { return id == Id ? 2 : 0; }
    uint8_t* lockRows(int id, int& rows, int x, int y, int*) override {
        ++locks;
        lockedRows = rows;
        if (id != Id || refuse || x != 0 || y != 0) return nullptr;
        rows = std::min(rows, grantedRows);
        return reinterpret_cast<uint8_t*>(texels.data());
    }
    void unlock() override { ++unlocks; }
    void markDrawn(int id) override { drawn.push_back(id); }

    // A 4 x 4 pixmap whose texel (u, v) is 0x0100 + 4 v + u.
    void resize(int w, int h) {
        width = w;
        height = h;
        texels.resize(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(0x0100 + i);
    }

    static constexpr int Id = 5;
    int width = 0, height = 0;
    std::vector<uint16_t> texels;
    bool refuse = false;
    int grantedRows = 1 << 30;  // rows the store can lend in one piece
    int locks = 0, unlocks = 0, lockedRows = -1;
    std::vector<int> drawn;
    HandleRegistration handle{HandleKind::PixmapTable, static_cast<PixmapSource*>(this)};
};

// The owner of textured polygons: the whole pixmap over every corner quad.
class FakeOwner final : public TextureRecordSource {
public:
    explicit FakeOwner(FakePixmaps& pixmaps) : m_pixmaps(pixmaps) {}
    int textureRecords24(int corners, const uint8_t* attributes, const uint8_t* lighting, PixmapSource*& pixmaps,
                         int& id, uint8_t*& out) override {
        ++calls24;
        return prepare(corners, attributes, lighting, 24, fail24, pixmaps, id, out);
    }
    int textureRecords16(int corners, const uint8_t* attributes, const uint8_t* lighting, PixmapSource*& pixmaps,
                         int& id, uint8_t*& out) override {
        ++calls16;
        return prepare(corners, attributes, lighting, 16, fail16, pixmaps, id, out);
    }

    // Corner k gets uv[k % size]: by default the pixmap upright over a wall quad given
    // bottom-left, bottom-right, top-right, top-left.
    std::vector<std::array<int, 2>> uv = {{0, 3}, {3, 3}, {3, 0}, {0, 0}};
    int calls16 = 0, calls24 = 0;
    bool fail16 = false, fail24 = false;
    int lastCorners = 0, lastPolygon = 0;
    uint8_t lastLighting = 0;
    std::vector<uint8_t> records;
    HandleRegistration handle{HandleKind::PolygonOwner, static_cast<TextureRecordSource*>(this)};

private:
    int prepare(int corners, const uint8_t* attributes, const uint8_t* lighting, int size, bool fail,
                PixmapSource*& pixmaps, int& id, uint8_t*& out) {
        lastCorners = corners;
        std::memcpy(&lastPolygon, attributes + 4, 4);
        lastLighting = lighting[0];
        if (fail) return 0;
        records.assign(static_cast<size_t>(corners) * size, 0);
        for (int k = 0; k < corners; ++k) {
            std::memcpy(&records[k * size], uv[k % uv.size()].data(), 8);
            if (!(attributes[8] & RecordTextureOnly))  // each corner's lighting after its (u, v)
                std::memcpy(&records[k * size + 8], lighting + k * (size - 8), size - 8);
        }
        pixmaps = &m_pixmaps;
        id = FakePixmaps::Id;
        out = records.data();
        return 1;
    }
    FakePixmaps& m_pixmaps;
};

// A 160 x 120 16-bit screen with a back surface, and the viewer's camera set up on it:
// right +x, up +z, forward +y, d = 10, a view window of 10 x 10 units (camera x = world x,
// camera y = world z, camera z = world y + 10).
class Camera : public testing::Test {
protected:
    Camera()
        : camera({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10, 10, 10, nullptr, 80, 60, 79, 59),
          screen(ScreenWidth * ScreenHeight), back(ScreenWidth * ScreenHeight) {
        installPixelFunctions(2);
        setSixteenBitLayout(SixteenBitLayout::Rgb565);
        setRequestedSize(ScreenWidth, ScreenHeight);
        setBackSurfaceExists(true);
        setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(screen.data()), ScreenWidth * 2);
        setTargetSurface(BackSurfaceTarget, reinterpret_cast<uint8_t*>(back.data()), ScreenWidth * 2);
        selectTarget(ScreenTarget);
        resetClipAndClearState();
        camera.allocateBuffers(8, 32, 4, 76);
    }
    ~Camera() override { installPixelFunctions(2); }

    // Buffers world points as the next vertices and returns the first one's number.
    int addVertices(const std::vector<Vector3D>& points) {
        int first = -1;
        Vector3D* v = camera.allocateVertices(static_cast<int>(points.size()), first);
        EXPECT_NE(v, nullptr);
        if (!v) return 0;
        std::copy(points.begin(), points.end(), v);
        const std::vector<uint8_t> mask(points.size(), 1);
        camera.projectBufferedVertices(first, mask.data(), nullptr);
        return first + 1;
    }
    // A wall quad at world y = depth spanning [x0, x1] across and [-h, h] up.
    int addWall(float depth, float x0, float x1, float h) {
        return addVertices({{x0, depth, -h}, {x1, depth, -h}, {x1, depth, h}, {x0, depth, h}});
    }
    void addPolygon(uint8_t type, const std::vector<uint8_t>& attributes, std::vector<int> numbers) {
        int* slots = camera.addPolygon(attributes.data(), type, static_cast<int>(attributes.size()));
        ASSERT_NE(slots, nullptr);
        std::copy(numbers.begin(), numbers.end(), slots);
    }
    // The attribute record of a textured polygon: owner, polygon index, flags, lighting.
    static std::vector<uint8_t> textured(uint32_t owner, int polygon, uint8_t flags) {
        std::vector<uint8_t> a(76, 0);
        std::memcpy(&a[0], &owner, 4);
        std::memcpy(&a[4], &polygon, 4);
        a[8] = flags;
        a[12] = 0xA5;  // first lighting byte, to see where the owner reads it
        return a;
    }

    uint16_t pixel(int x, int y) const { return screen[static_cast<size_t>(y) * ScreenWidth + x]; }
    // The pixels of the screen that are not 0, as (x, y) pairs.
    std::vector<std::pair<int, int>> drawnPixels() const {
        std::vector<std::pair<int, int>> pixels;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                if (pixel(x, y) != 0) pixels.push_back({x, y});
        return pixels;
    }

    MainProjector camera;
    std::vector<uint16_t> screen, back;
};

// The wall of addWall(20, -5, 5, 5) on the screen: 66..93 x 50..69 (see below).
constexpr int WallLeft = 66, WallRight = 93, WallTop = 50, WallBottom = 69;

}  // namespace

TEST_F(Camera, PerspectiveAndItsInverse) {
    Vector3D p{3, -6, 30};
    camera.perspective(p);
    EXPECT_FLOAT_EQ(p.x, 80 + 79 * 3 / 30.0f);
    EXPECT_FLOAT_EQ(p.y, 60 + 59 * 6 / 30.0f);  // screen y grows downwards
    EXPECT_FLOAT_EQ(p.z, 30);
    camera.inversePerspective(p);
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.y, -6, 1e-5f);

    camera.setScale(7.9f, 5.9f);  // pixels per unit at the view distance
    float d, sx, sy;
    camera.getView(d, sx, sy);
    EXPECT_EQ(d, 10);
    EXPECT_FLOAT_EQ(sx, 10);
    EXPECT_FLOAT_EQ(sy, 10);
}

TEST_F(Camera, InsideOutlineComesFromBufferedVerticesTruncatedTowardZero) {
    camera.setScreen(0, 0, 100, 100);  // so that inside points can land left of column 0
    // Camera z = 20: screen x = 5 X, screen y = -5 Y.
    const int first = addVertices({{2.18f, 10, 0}, {-0.1f, 10, 0}, {-0.1f, 10, -3}});
    const int numbers[4] = {first, first + 1, first + 2, 0};
    uint8_t attributes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t* records = attributes;
    Vector3D sentinel;
    Vector3D* clipped = &sentinel;
    ASSERT_EQ(camera.screenPolygon(numbers, 4, 0, &records, 3, &clipped), 3);
    EXPECT_EQ(records, attributes);  // not clipped: the records stay the caller's
    EXPECT_EQ(clipped, nullptr);
    const ScreenPoint* outline = camera.outline();
    EXPECT_EQ(outline[0].x, 10);  // 10.9
    EXPECT_EQ(outline[1].x, 0);   // -0.5
    EXPECT_EQ(outline[2].y, 15);
    EXPECT_EQ(outline[3].x, outline[0].x);  // the closing copy
    EXPECT_EQ(outline[3].y, outline[0].y);
}

TEST_F(Camera, ClippedOutlineMeetsTheViewBorderAndCarriesItsRecords) {
    // Camera z = 30; the wall reaches from x = 10 to x = 50, past the right plane x = 30.
    const int first = addWall(20, 10, 50, 5);
    const int numbers[4] = {first, first + 1, first + 2, first + 3};
    int uv[4][2] = {{0, 0}, {40, 0}, {40, 10}, {0, 10}};
    uint8_t* records = reinterpret_cast<uint8_t*>(uv);
    camera.setInterpolationMode(InterpolateTexture24);
    Vector3D* clipped = nullptr;
    const int n = camera.screenPolygon(numbers, 4, 0, &records, 8, &clipped);
    ASSERT_EQ(n, 4);
    EXPECT_NE(clipped, nullptr);
    EXPECT_NE(records, reinterpret_cast<uint8_t*>(uv));
    int rightmost = 0;
    for (int i = 0; i < n; ++i) rightmost = std::max(rightmost, camera.outline()[i].x);
    EXPECT_GE(rightmost, 158);  // the right border column 80 + 79, up to truncation
    EXPECT_LE(rightmost, 159);
    for (int i = 0; i < n; ++i) {
        int u;
        std::memcpy(&u, records + 8 * i, 4);
        EXPECT_EQ(u, camera.outline()[i].x >= 158 ? 20 : 0);  // the crossings lie halfway along
    }

    const int away = addWall(20, 100, 120, 5);  // wholly right of the view
    const int outside[4] = {away, away + 1, away + 2, away + 3};
    EXPECT_EQ(camera.screenPolygon(outside, 4, 0, nullptr, 0, nullptr), 0);
    const int bad[4] = {first, 99, first + 2, 0};  // names a vertex that does not exist
    EXPECT_EQ(camera.screenPolygon(bad, 4, 1, nullptr, 0, nullptr), 0);
}

TEST_F(Camera, ProgressCallbackCountsPolygonsOverTheCameraLife) {
    static std::vector<int> calls;
    static int drawnSoFar;
    calls.clear();
    drawnSoFar = 0;
    camera.setProgressCallback([] { calls.push_back(drawnSoFar); }, 15);
    const int first = addWall(20, -1, 1, 1);
    const int numbers[4] = {first, first + 1, first + 2, first + 3};
    const uint8_t record[4] = {0, 0, 0, 0};
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 20; ++i, ++drawnSoFar) camera.drawPolygon(numbers, record, 1, Filter::Moving, Picture::Faithful);
    }
    EXPECT_EQ(calls, (std::vector<int>{0, 16, 32}));
}

TEST_F(Camera, CornerColourPaletteValuesOnAnEightBitTarget) {
    installPixelFunctions(1);
    const int first = addVertices({{0, 20, 0}, {1, 20, 0}, {1, 20, 1}});
    addPolygon(CornerColourPolygon, {200, 100, 100, 160, 0, 0, 0, 240, 0}, {first, first + 1, first + 2});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    // The red ramp chosen by the first corner holds for every corner, even the green one.
    EXPECT_EQ(camera.vertexValues()[0], 0x6C);
    EXPECT_EQ(camera.vertexValues()[1], 0x6A);
    EXPECT_EQ(camera.vertexValues()[2], 0x60);
}

TEST_F(Camera, PaletteRamps) {
    installPixelFunctions(1);
    struct Case { uint8_t r, g, b; int value; };
    const Case cases[] = {
        {5, 5, 5, 143},       {20, 200, 20, 0x7C},  {0, 0, 100, 0x86},     {200, 200, 0, 0x9C},
        {0, 100, 100, 0xA6},  {100, 0, 100, 0xB6},  {100, 100, 100, 0x4C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        camera.allocateBuffers(1, 3, 4, 76);
        const int first = addVertices({{0, 20, 0}, {1, 20, 0}, {1, 20, 1}});
        addPolygon(CornerColourPolygon, {c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b}, {first, first + 1, first + 2});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        EXPECT_EQ(camera.vertexValues()[2], c.value);
    }
}

TEST_F(Camera, TextureOnlyPolygonGetsRecordsLocksAndIsMarkedDrawn) {
    FakePixmaps pixmaps;
    FakeOwner owner(pixmaps);
    const int first = addWall(20, -5, 5, 5);
    addPolygon(Texture24, textured(owner.handle.handle(), 3, 2 | 4), {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_EQ(owner.calls24, 1);
    EXPECT_EQ(owner.lastCorners, 4);
    EXPECT_EQ(owner.lastPolygon, 3);
    EXPECT_EQ(owner.lastLighting, 0xA5);
    EXPECT_EQ(pixmaps.locks, 1);
    EXPECT_EQ(pixmaps.lockedRows, 4);  // every row of the pixmap at once
    EXPECT_EQ(pixmaps.unlocks, 1);
    EXPECT_EQ(pixmaps.drawn, (std::vector<int>{FakePixmaps::Id}));
}

TEST_F(Camera, TexturedTypesChooseTheirRecords) {
    struct Case { uint8_t type; bool fail16; int calls16, calls24, locks; bool drawn; };
    const Case cases[] = {
        {LitTexture16, false, 1, 0, 1, true},
        {LitTexture24, false, 0, 1, 1, true},
        {Texture16, false, 1, 0, 1, true},
        {Texture16, true, 1, 1, 1, true},  // its records failed: drawn as a texture-only polygon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << (c.fail16 ? " failing" : ""));
        FakePixmaps pixmaps;
        FakeOwner owner(pixmaps);
        owner.fail16 = c.fail16;
        camera.allocateBuffers(1, 4, 4, 76);
        const int first = addWall(20, -5, 5, 5);
        addPolygon(c.type, textured(owner.handle.handle(), 1, 0), {first, first + 1, first + 2, first + 3});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        EXPECT_EQ(owner.calls16, c.calls16);
        EXPECT_EQ(owner.calls24, c.calls24);
        EXPECT_EQ(pixmaps.locks, c.locks);
        EXPECT_EQ(pixmaps.unlocks, c.locks);
        EXPECT_EQ(pixmaps.drawn.empty(), !c.drawn);
    }
}

TEST_F(Camera, TexturedPolygonFailuresEndOnlyThatPolygon) {
    FakePixmaps pixmaps;
    pixmaps.refuse = true;
    uint32_t staleOwner;
    {
        FakeOwner gone(pixmaps);
        staleOwner = gone.handle.handle();
    }
    FakeOwner owner(pixmaps);
    const int wall = addWall(20, -5, 5, 5);
    const int behind = addWall(-30, -5, 5, 5);
    addPolygon(Texture24, textured(staleOwner, 1, 2), {wall, wall + 1, wall + 2, wall + 3});
    addPolygon(Texture24, textured(owner.handle.handle(), 1, 2), {wall, wall + 1, wall + 2, wall + 3});
    addPolygon(Texture24, textured(owner.handle.handle(), 2, 2), {behind, behind + 1, behind + 2, behind + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_EQ(owner.calls24, 1);  // the stale owner is not followed; the polygon behind is dropped
    EXPECT_EQ(pixmaps.locks, 1);
    EXPECT_EQ(pixmaps.unlocks, 0);  // the refused lock leaves nothing to unlock
    EXPECT_TRUE(pixmaps.drawn.empty());
}

TEST_F(Camera, TexturedRectangleLocksItsPixmapThroughTheTableHandle) {
    FakePixmaps pixmaps;
    const int first = addWall(20, -5, 5, 5);
    std::vector<uint8_t> attributes(12, 0);
    const uint32_t table = pixmaps.handle.handle();
    const int id = FakePixmaps::Id, flags = 3;
    std::memcpy(&attributes[0], &table, 4);
    std::memcpy(&attributes[4], &id, 4);
    std::memcpy(&attributes[8], &flags, 4);
    addPolygon(TexturedRectangle, attributes, {first, first + 1, first + 2, first + 3});
    std::vector<uint8_t> stale = attributes;
    const uint32_t none = table + 1000;
    std::memcpy(&stale[0], &none, 4);
    addPolygon(TexturedRectangle, stale, {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_EQ(pixmaps.locks, 1);
    EXPECT_EQ(pixmaps.unlocks, 1);
    EXPECT_EQ(pixmaps.drawn, (std::vector<int>{FakePixmaps::Id}));
}

TEST_F(Camera, OnScreenViewportSetsTheClipRectangle) {
    camera.setViewportMode(ViewportMode::OnScreen);
    EXPECT_EQ(camera.openViewport(), 1);
    EXPECT_EQ(camera.isViewportOpen(), 1);
    int left, right, top, bottom;
    getClipRectangle(left, right, top, bottom);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 159);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 119);
    camera.closeViewport();
    EXPECT_EQ(camera.isViewportOpen(), 0);
    getClipRectangle(left, right, top, bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, ScreenWidth - 1);
    EXPECT_EQ(bottom, ScreenHeight - 1);
}

TEST_F(Camera, OffscreenViewportDrawsIntoTheBackSurface) {
    static int presentedLeft, presentedTop;
    presentedLeft = presentedTop = -1;
    camera.setPresenter([](int left, int top) { presentedLeft = left, presentedTop = top; });
    std::fill(back.begin(), back.end(), 0xFFFF);
    EXPECT_EQ(camera.openViewport(), 1);
    EXPECT_TRUE(isOffscreenTargetSelected());
    EXPECT_EQ(back[0], 0);  // cleared on opening
    EXPECT_EQ(back.back(), 0);
    int x, y;
    camera.projectionCentre(x, y);
    EXPECT_EQ(x, 79);
    EXPECT_EQ(y, 59);
    // The view is drawn around the projection centre of the off-screen surface.
    FakePixmaps pixmaps;
    FakeOwner owner(pixmaps);
    const int first = addWall(20, -5, 5, 5);
    addPolygon(Texture24, textured(owner.handle.handle(), 1, 2), {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_EQ(back[49 * ScreenWidth + 65], 0x0100);
    EXPECT_EQ(screen[50 * ScreenWidth + 66], 0);
    camera.closeViewport();
    EXPECT_EQ(presentedLeft, 1);
    EXPECT_EQ(presentedTop, 1);
    EXPECT_FALSE(isOffscreenTargetSelected());
    EXPECT_EQ(camera.isViewportOpen(), 0);
    camera.projectionCentre(x, y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 60);

    // Without a back surface the frame stays on the screen.
    setBackSurfaceExists(false);
    presentedLeft = -1;
    EXPECT_EQ(camera.openViewport(), 0);
    EXPECT_FALSE(isOffscreenTargetSelected());
    camera.projectionCentre(x, y);
    EXPECT_EQ(x, 80);
    camera.closeViewport();
    EXPECT_EQ(presentedLeft, -1);
}

// The wall (-5..5 across, -5..5 up) at camera z = 30 covers columns 80 -+ 13.17 and rows
// 60 -+ 9.83: after truncation the rectangle 66..93 x 50..69, texel (0, 0) at its top-left
// corner and texel (3, 3) at its bottom-right one.
TEST_F(Camera, TextureOnlyPolygonIsFilledOnTheTarget) {
    FakePixmaps pixmaps;
    FakeOwner owner(pixmaps);
    const int first = addWall(20, -5, 5, 5);
    addPolygon(Texture24, textured(owner.handle.handle(), 1, 2), {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    const auto pixel = [&](int x, int y) { return screen[static_cast<size_t>(y) * ScreenWidth + x]; };
    EXPECT_EQ(pixel(66, 50), 0x0100);
    EXPECT_EQ(pixel(93, 69), 0x010F);
    int outside = 0, inside = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool inRectangle = x >= 66 && x <= 93 && y >= 50 && y <= 69;
            if (inRectangle && pixel(x, y) >= 0x0100 && pixel(x, y) <= 0x010F) ++inside;
            if (!inRectangle && pixel(x, y) != 0) ++outside;
        }
    }
    EXPECT_EQ(inside, 28 * 20);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(pixmaps.drawn, (std::vector<int>{FakePixmaps::Id}));
}

TEST_F(Camera, TransparencyFlagKeepsTheBackgroundUnderTexelZero) {
    struct Case { uint8_t flags; uint16_t expected; };
    const Case cases[] = {{2 | 4, 0xAAAA}, {2, 0x0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        std::fill(screen.begin(), screen.end(), 0xAAAA);
        FakePixmaps pixmaps;
        std::fill(pixmaps.texels.begin(), pixmaps.texels.end(), 0);
        FakeOwner owner(pixmaps);
        camera.allocateBuffers(1, 4, 4, 76);
        const int first = addWall(20, -5, 5, 5);
        addPolygon(Texture24, textured(owner.handle.handle(), 1, c.flags), {first, first + 1, first + 2, first + 3});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        EXPECT_EQ(screen[60 * ScreenWidth + 80], c.expected);
    }
}

// A pixmap that cannot be lent whole, or an 8-bit target, draws nothing; the loan is
// still returned.
TEST_F(Camera, TextureIsDrawnOnlyFromAWholeLoanOnASixteenBitTarget) {
    struct Case { int grantedRows, bytesPerPixel; bool drawn; };
    const Case cases[] = {{2, 2, false}, {4, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grantedRows);
        installPixelFunctions(c.bytesPerPixel);
        FakePixmaps pixmaps;
        pixmaps.grantedRows = c.grantedRows;
        FakeOwner owner(pixmaps);
        camera.allocateBuffers(1, 4, 4, 76);
        const int first = addWall(20, -5, 5, 5);
        addPolygon(Texture24, textured(owner.handle.handle(), 1, 2), {first, first + 1, first + 2, first + 3});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        EXPECT_EQ(screen[60 * ScreenWidth + 80], 0);
        EXPECT_EQ(pixmaps.unlocks, 1);
        EXPECT_EQ(pixmaps.drawn.empty(), !c.drawn);
    }
}

// Geometry and texture coordinates from files can be anything: NaN, infinite, huge,
// degenerate. Every polygon type is thrown at the camera and the scan converter, and the
// rows around the target must stay untouched (the sanitizer build checks the rest).
TEST_F(Camera, HostileGeometryNeverWritesOutsideTheTarget) {
    constexpr uint16_t Guard = 0xBEEF;
    std::vector<uint16_t> guarded(static_cast<size_t>(ScreenHeight + 2) * ScreenWidth, Guard);
    setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(guarded.data() + ScreenWidth), ScreenWidth * 2);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {0, 1, -1, 10, -10, 30, 1e3f, -1e3f, 1e30f, -1e30f, inf, -inf, nan, 1e-30f, 9.999f};
    const int coordinates[] = {0, 1, -1, 3, -7, 1000, INT_MAX, INT_MIN, 1 << 30};
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {4, 4}, {3, 7}};
    const uint8_t types[] = {FlatColourPolygon, CornerColourPolygon, LitTexture16, LitTexture24, Texture16,
                             Texture24, Texture24, TexturedRectangle, OutlinePolygon, BillboardPrimitive};
    std::mt19937 random(20240611);
    const auto coordinate = [&]() -> float {
        if (random() % 2) return std::uniform_real_distribution<float>(-40, 40)(random);
        return specials[random() % std::size(specials)];
    };
    FakePixmaps pixmaps;
    FakeOwner owner(pixmaps);
    constexpr int Slots = 8;
    for (int frame = 0; frame < 1500; ++frame) {
        const int* size = sizes[random() % std::size(sizes)];
        pixmaps.resize(size[0], size[1]);
        owner.uv.clear();
        for (int k = 0; k < Slots; ++k) {
            owner.uv.push_back({coordinates[random() % std::size(coordinates)], static_cast<int>(random() % 9) - 2});
        }
        const Filter filter = random() % 2 ? Filter::AtRest : Filter::Moving;
        ASSERT_EQ(camera.allocateBuffers(3, 3 * Slots, Slots, 12 + 16 * Slots), 1);
        for (int p = 0; p < 3; ++p) {
            const int n = 1 + static_cast<int>(random() % Slots);
            std::vector<Vector3D> points;
            for (int k = 0; k < n; ++k) points.push_back({coordinate(), coordinate(), coordinate()});
            if (random() % 4 == 0) points.assign(n, points[0]);  // every corner the same
            const int first = addVertices(points);
            std::vector<int> numbers;
            for (int k = 0; k < n; ++k) numbers.push_back(first + k);
            const uint8_t type = types[random() % std::size(types)];
            std::vector<uint8_t> attributes = textured(owner.handle.handle(), 1, static_cast<uint8_t>(random()));
            attributes.resize(12 + 16 * Slots);
            if (type == TexturedRectangle || type == BillboardPrimitive) {
                const uint32_t table = pixmaps.handle.handle();
                const int id = FakePixmaps::Id;
                std::memcpy(&attributes[0], &table, 4);
                std::memcpy(&attributes[4], &id, 4);
            }
            if (type == CornerColourPolygon) {
                for (auto& byte : attributes) byte = static_cast<uint8_t>(random());
            }
            addPolygon(type, attributes, numbers);
        }
        camera.render(FarthestByCutMeanZ, filter, Picture::Faithful);
    }
    for (int x = 0; x < ScreenWidth; ++x) {
        ASSERT_EQ(guarded[x], Guard);
        ASSERT_EQ(guarded[guarded.size() - 1 - x], Guard);
    }
    EXPECT_GT(pixmaps.drawn.size(), 100u) << pixmaps.drawn.size();  // the run did reach the scan converter
}

// The wall (-5..5 across, -5..5 up) at camera z = 30 covers columns 80 -+ 13.17 and rows
// 60 -+ 9.83: after truncation the rectangle 66..93 x 50..69 in every polygon type.
TEST_F(Camera, ColourPolygonsFillOrOutlineTheirRectangle) {
    const int first = addWall(20, -5, 5, 5);
    addPolygon(FlatColourPolygon, {255, 128, 0}, {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    const std::vector<std::pair<int, int>> filled = drawnPixels();
    EXPECT_EQ(filled.size(), 28u * 20);
    EXPECT_EQ(pixel(WallLeft, WallTop), pack565(255, 128, 0));
    EXPECT_EQ(pixel(WallRight, WallBottom), pack565(255, 128, 0));

    std::fill(screen.begin(), screen.end(), 0);
    camera.allocateBuffers(8, 32, 4, 76);
    const int again = addWall(20, -5, 5, 5);
    addPolygon(OutlinePolygon, {0, 255, 0}, {again, again + 1, again + 2, again + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    int border = 0;
    for (const auto& [x, y] : drawnPixels()) {
        EXPECT_TRUE(x == WallLeft || x == WallRight || y == WallTop || y == WallBottom) << x << ", " << y;
        EXPECT_EQ(pixel(x, y), pack565(0, 255, 0));
        ++border;
    }
    EXPECT_EQ(border, 2 * 28 + 2 * 18);  // every pixel of the border, corners once
}

// Corner colours reach the corner pixels exactly; on an 8-bit target the palette values.
TEST_F(Camera, CornerColoursAreCarriedToTheCornerPixels) {
    const int first = addWall(20, -5, 5, 5);  // bottom left, bottom right, top right, top left
    addPolygon(CornerColourPolygon, {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 255, 0},
               {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_EQ(pixel(WallLeft, WallBottom), pack565(0, 0, 255));
    EXPECT_EQ(pixel(WallRight, WallTop), pack565(255, 255, 255));
    EXPECT_EQ(pixel(WallLeft, WallTop), pack565(0, 255, 0));
    EXPECT_EQ(drawnPixels().size(), 28u * 20);

    installPixelFunctions(1);
    std::fill(screen.begin(), screen.end(), 0);
    camera.allocateBuffers(8, 32, 4, 76);
    const int again = addWall(20, -5, 5, 5);
    addPolygon(CornerColourPolygon, {200, 0, 0, 200, 0, 0, 40, 0, 0, 40, 0, 0}, {again, again + 1, again + 2, again + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    const auto byteAt = [&](int x, int y) { return reinterpret_cast<const uint8_t*>(screen.data())[y * 2 * ScreenWidth + x]; };
    EXPECT_EQ(byteAt(WallLeft, WallBottom), 0x60 + (200 >> 4));
    EXPECT_EQ(byteAt(WallRight, WallTop), 0x60 + (40 >> 4));
}

// Lit textures: the owner's lighting per corner reaches the pixels. Half intensity halves
// every channel of the texel; a red light keeps only red. A texture-only polygon from
// short records shows the texel as it is.
TEST_F(Camera, LitTexturesAreLitByTheirCornerRecords) {
    struct Case { uint8_t type; std::vector<int32_t> lighting; uint16_t texel, expected; };
    const int32_t red = 256, none = 0;
    const Case cases[] = {
        {LitTexture16, {128, 0, 128, 0, 128, 0, 128, 0}, 0x0100, pack565(7 * 128 >> 8, 35 * 128 >> 8, 7 * 128 >> 8)},
        {LitTexture16, {256, 0, 256, 0, 256, 0, 256, 0}, 0x0100, 0x0100},
        {LitTexture24, {red, none, none, 0, red, none, none, 0, red, none, none, 0, red, none, none, 0}, 0xFFFF, 0xF800},
        {Texture16, {}, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        std::fill(screen.begin(), screen.end(), 0);
        FakePixmaps pixmaps;
        std::fill(pixmaps.texels.begin(), pixmaps.texels.end(), c.texel);
        FakeOwner owner(pixmaps);
        camera.allocateBuffers(1, 4, 4, 76);
        const int first = addWall(20, -5, 5, 5);
        std::vector<uint8_t> attributes = textured(owner.handle.handle(), 1, 0);
        if (!c.lighting.empty()) std::memcpy(&attributes[12], c.lighting.data(), c.lighting.size() * 4);
        addPolygon(c.type, attributes, {first, first + 1, first + 2, first + 3});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        EXPECT_EQ(pixel(80, 60), c.expected);
        EXPECT_EQ(pixel(WallLeft, WallTop), c.expected);
        EXPECT_EQ(pixmaps.drawn, (std::vector<int>{FakePixmaps::Id}));
    }
}

// A textured rectangle shows its whole pixmap over its four corners in order, reversed by
// its flags, with texel 0 transparent under flag 0x04.
TEST_F(Camera, TexturedRectanglesStretchTheirPixmapOverTheirCorners) {
    struct Case { int32_t flags; uint16_t topLeft, bottomRight; };
    // Corners in order: bottom left (u0, v0), bottom right (u1, v0), top right (u1, v1), top left (u0, v1).
    const Case cases[] = {{0, 0x010C, 0x0103}, {StrokeImageReverseU, 0x010F, 0x0100}, {StrokeImageReverseV, 0x0100, 0x010F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::fill(screen.begin(), screen.end(), 0);
        FakePixmaps pixmaps;
        camera.allocateBuffers(1, 4, 4, 76);
        const int first = addWall(20, -5, 5, 5);
        std::vector<uint8_t> attributes(12, 0);
        const uint32_t table = pixmaps.handle.handle();
        const int id = FakePixmaps::Id;
        std::memcpy(&attributes[0], &table, 4);
        std::memcpy(&attributes[4], &id, 4);
        std::memcpy(&attributes[8], &c.flags, 4);
        addPolygon(TexturedRectangle, attributes, {first, first + 1, first + 2, first + 3});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        EXPECT_EQ(pixel(WallLeft, WallTop), c.topLeft);
        EXPECT_EQ(pixel(WallRight, WallBottom), c.bottomRight);
    }
    std::fill(screen.begin(), screen.end(), 0xAAAA);
    FakePixmaps pixmaps;
    std::fill(pixmaps.texels.begin(), pixmaps.texels.end(), 0);
    camera.allocateBuffers(1, 4, 4, 76);
    const int first = addWall(20, -5, 5, 5);
    std::vector<uint8_t> attributes(12, 0);
    const uint32_t table = pixmaps.handle.handle();
    const int id = FakePixmaps::Id, flags = StrokeImageZeroTransparent;
    std::memcpy(&attributes[0], &table, 4);
    std::memcpy(&attributes[4], &id, 4);
    std::memcpy(&attributes[8], &flags, 4);
    addPolygon(TexturedRectangle, attributes, {first, first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_EQ(pixel(80, 60), 0xAAAA);
}

// A billboard at camera z = 30 covers factor x 4 texels x 79 d / (sx z) = 10.53 factor
// columns and factor x 4 x 59 d / (sy z) = 7.87 factor rows, centred on its vertex at
// (80, 60); texel 0 lets the screen show through. Its centre outside the view: not drawn.
TEST_F(Camera, BillboardsAreUprightScaledAndCentredOnTheirVertex) {
    struct Case { float factor; Vector3D at; int left, top, width, height; };
    const Case cases[] = {{1.0f, {0, 20, 0}, 75, 57, 10, 7}, {2.0f, {0, 20, 0}, 70, 53, 21, 15},
                          {1.0f, {0, -20, 0}, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        std::fill(screen.begin(), screen.end(), 0);
        FakePixmaps pixmaps;
        pixmaps.texels[5] = 0;  // texel (1, 1)
        camera.allocateBuffers(1, 1, 1, 12);
        const int vertex = addVertices({c.at});
        std::vector<uint8_t> attributes(12, 0);
        const uint32_t table = pixmaps.handle.handle();
        const int id = FakePixmaps::Id;
        std::memcpy(&attributes[0], &table, 4);
        std::memcpy(&attributes[4], &id, 4);
        std::memcpy(&attributes[8], &c.factor, 4);
        addPolygon(BillboardPrimitive, attributes, {vertex});
        camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        int covered = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                const int u = (x - c.left) * 4 / std::max(c.width, 1), v = (y - c.top) * 4 / std::max(c.height, 1);
                const bool inside = c.width > 0 && x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                const uint16_t expected = inside && !(u == 1 && v == 1) ? static_cast<uint16_t>(0x0100 + 4 * v + u) : 0;
                ASSERT_EQ(pixel(x, y), expected) << x << ", " << y;
                covered += inside;
            }
        EXPECT_EQ(covered, c.width * c.height);
        EXPECT_EQ(pixmaps.drawn.size(), c.width > 0 ? 1u : 0u);
    }
}

// A vertex of 3e38 scaled by 2 becomes infinite: the clipper's crossings with it would be
// NaN, truncated to 0, and draw a spike to the screen's corner. The polygon is dropped.
TEST_F(Camera, PolygonsWithAnInfiniteVertexAreDropped) {
    Transform3D doubling;
    doubling.scale(2, 2, 2, nullptr);
    int first = -1;
    Vector3D* v = camera.allocateVertices(3, first);
    ASSERT_NE(v, nullptr);
    v[0] = {0, 10, 0};
    v[1] = {2, 10, 0};
    v[2] = {3e38f, 10, 2};
    const uint8_t mask[3] = {1, 1, 1};
    camera.projectBufferedVertices(first, mask, &doubling);
    addPolygon(FlatColourPolygon, {255, 255, 255}, {first + 1, first + 2, first + 3});
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    EXPECT_TRUE(drawnPixels().empty());
}
