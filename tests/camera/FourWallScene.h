// The four-wall frame of the camera benchmarks, native (camera_bench) and web (web_bench):
// a box of four textured walls around the eye drawn at 640 x 480 through the viewer's whole
// camera path: allocateBuffers, vertices and polygons added, render (classification,
// depth sort, clipping, outlines) and the span fillers.
#pragma once

#include "camera/MainProjector.h"
#include "camera/TextureSources.h"
#include "display/Target.h"
#include "raster/EnhancedRaster.h"
#include "raster/Raster.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace fourwalls {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int TextureSize = 256;
constexpr int Walls = 4;
constexpr int Corners = 4;
constexpr int AttributeSize = 12 + 16 * Corners;

inline std::vector<uint16_t> makeTexture(unsigned seed) {
    std::vector<uint16_t> t(TextureSize * TextureSize);
    std::mt19937 random(seed);
    for (int v = 0; v < TextureSize; ++v)
        for (int u = 0; u < TextureSize; ++u)  // smooth ramps with noise, never 0
            t[v * TextureSize + u] = static_cast<uint16_t>(pack565(u, v, (u + v + random() % 32) & 0xFF) | 0x20);
    return t;
}

// Walls 100 units to each side of the eye and 150 up and down, each given bottom-left,
// bottom-right, top-right, top-left as seen from inside (x right, y ahead, z up), and the
// texel each corner shows.
constexpr float WallRadius = 100, WallHalfHeight = 150;
constexpr Vector3D WallCorners[Walls][Corners] = {
    {{-WallRadius, WallRadius, -WallHalfHeight}, {WallRadius, WallRadius, -WallHalfHeight},
     {WallRadius, WallRadius, WallHalfHeight}, {-WallRadius, WallRadius, WallHalfHeight}},  // ahead (+y)
    {{WallRadius, WallRadius, -WallHalfHeight}, {WallRadius, -WallRadius, -WallHalfHeight},
     {WallRadius, -WallRadius, WallHalfHeight}, {WallRadius, WallRadius, WallHalfHeight}},  // right (+x)
    {{WallRadius, -WallRadius, -WallHalfHeight}, {-WallRadius, -WallRadius, -WallHalfHeight},
     {-WallRadius, -WallRadius, WallHalfHeight}, {WallRadius, -WallRadius, WallHalfHeight}},  // behind
    {{-WallRadius, -WallRadius, -WallHalfHeight}, {-WallRadius, WallRadius, -WallHalfHeight},
     {-WallRadius, WallRadius, WallHalfHeight}, {-WallRadius, -WallRadius, WallHalfHeight}},  // left
};
constexpr int32_t CornerTexels[Corners][2] = {
    {0, TextureSize - 1}, {TextureSize - 1, TextureSize - 1}, {TextureSize - 1, 0}, {0, 0}};
// The view: 90 degrees across, the camera turned this many degrees about the up axis.
constexpr float TurnDegrees = 30;

// The walls' owner and their image store in one: wall k shows pixmap k + 1 upright over
// its corners given bottom-left, bottom-right, top-right, top-left.
class WallScene final : public PixmapSource, public TextureRecordSource {
public:
    WallScene() {
        for (int k = 0; k < Walls; ++k) m_textures[k] = makeTexture(k + 1);
    }
    int getWidth(int id) override { return valid(id) ? TextureSize : 0; }
    int getHeight(int id) override { return valid(id) ? TextureSize : 0; }
    int getBytesPerPixel(int id) override { return valid(id) ? 2 : 0; }
    uint8_t* lockRows(int id, int& rows, int, int, int*) override {
        if (!valid(id)) return nullptr;
        rows = TextureSize;
        return reinterpret_cast<uint8_t*>(m_textures[id - 1].data());
    }
    void unlock() override {}
    void markDrawn(int) override {}

    int textureRecords24(int corners, const uint8_t* attributes, const uint8_t*, PixmapSource*& pixmaps, int& id,
                         uint8_t*& records) override {
        int polygon;
        std::memcpy(&polygon, attributes + 4, 4);
        if (!valid(polygon) || corners > Corners) return 0;
        std::memset(m_records, 0, sizeof m_records);
        for (int k = 0; k < corners; ++k) std::memcpy(m_records + 24 * k, CornerTexels[k], 8);
        pixmaps = this;
        id = polygon;
        records = m_records;
        return 1;
    }
    int textureRecords16(int, const uint8_t*, const uint8_t*, PixmapSource*&, int&, uint8_t*&) override { return 0; }

    HandleRegistration handle{HandleKind::PolygonOwner, static_cast<TextureRecordSource*>(this)};

private:
    static bool valid(int id) { return id >= 1 && id <= Walls; }
    std::vector<uint16_t> m_textures[Walls];
    uint8_t m_records[24 * Corners];
};

// A 16-bit 640 x 480 memory target installed as the display's screen target.
class Frame {
public:
    Frame() : m_pixels(static_cast<size_t>(Width) * Height) {
        installPixelFunctions(2);
        setSixteenBitLayout(SixteenBitLayout::Rgb565);
        setRequestedSize(Width, Height);
        selectTarget(ScreenTarget);
        setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(m_pixels.data()), 2 * Width);
    }
    ~Frame() { setTargetSurface(ScreenTarget, nullptr, 0); }
    uint16_t* pixels() { return m_pixels.data(); }

private:
    std::vector<uint16_t> m_pixels;
};

// The viewer's start-up camera in the middle of the box: the middle of the screen, z up,
// d = 10, a 90 degree field of view, turned 30 degrees so that it sees two walls, clipped,
// filling the screen, while the two behind are dropped by classification.
class FourWallCamera {
public:
    FourWallCamera()
        : m_camera({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, (Width / 2 - 1) * 0.4f,
                   (Height / 2 - 1) * 0.5555556f, nullptr, Width / 2, Height / 2, Width / 2 - 1, Height / 2 - 1) {
        const float scale = (Width / 2 - 1) / (10.0f * std::tan(45.0f * 0.017453292f));
        m_camera.setScale(scale, scale);
        m_camera.rotateAboutUp(TurnDegrees);
    }

    // One frame into the display's current target; false when the buffers cannot be had.
    bool draw(WallScene& scene, Filter filter, Picture picture) {
        static const uint8_t mask[Walls * Corners] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        if (!m_camera.allocateBuffers(Walls, Walls * Corners, Corners, AttributeSize)) return false;
        int first = 0;
        Vector3D* vertices = m_camera.allocateVertices(Walls * Corners, first);
        std::memcpy(vertices, WallCorners, sizeof WallCorners);
        m_camera.projectBufferedVertices(first, mask, nullptr);
        for (int k = 0; k < Walls; ++k) {
            uint8_t attributes[AttributeSize] = {};
            const uint32_t owner = scene.handle.handle();
            const int polygon = k + 1;
            std::memcpy(attributes, &owner, 4);
            std::memcpy(attributes + 4, &polygon, 4);
            attributes[8] = RecordTextureOnly;
            int* slots = m_camera.addPolygon(attributes, Texture24, AttributeSize);
            for (int c = 0; c < Corners; ++c) slots[c] = first + Corners * k + c + 1;
        }
        m_camera.render(FarthestByCutMeanZ, filter, picture);
        return true;
    }

private:
    MainProjector m_camera;
};

// True when every pixel of the view (columns and rows 1 to 639 and 479: the centre plus
// and minus the half-extents) has been drawn; a frame that leaves some out would flatter
// the comparison.
inline bool coversView(const uint16_t* pixels) {
    for (int y = 1; y < Height; ++y)
        for (int x = 1; x < Width; ++x)
            if (pixels[static_cast<size_t>(y) * Width + x] == 0) return false;
    return true;
}

}  // namespace fourwalls
