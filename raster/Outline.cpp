// Outlines: the closed outline's edges as one-pixel lines, the wireframe view.
#include "display/Target.h"
#include "raster/PolygonWalk.h"
#include "raster/Raster.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// One pixel of the current target; the caller keeps (x, y) inside it.
class Plotter {
public:
    explicit Plotter(RgbColour colour) : m_pixel(packPixel(colour.red, colour.green, colour.blue)), m_bytes(bytesPerPixel()) {
        if (m_bytes == 2 && sixteenBitLayout() == SixteenBitLayout::Rgb555) m_pixel = to555(m_pixel);
    }
    void plot(int x, int y) const {
        int rows = 1;
        uint8_t* pixel = rowAccess(x, y, rows);
        if (!pixel) return;
        if (m_bytes == 2) {
            const uint16_t value = static_cast<uint16_t>(m_pixel);
            std::memcpy(pixel, &value, sizeof value);
        } else {
            *pixel = static_cast<uint8_t>(m_pixel);
        }
        releaseRowAccess();
    }

private:
    uint32_t m_pixel;
    int m_bytes;
};

// The line from a to b, both ends included. It steps along its longer axis, from the
// end with the smaller coordinate there, so a line and its reverse cover the same
// pixels; the other coordinate is rounded to the nearest pixel, halves away from the
// first end. After k steps along x (|dx| >= |dy|): y == a.y + sign floor((2 k |dy| + dx) / (2 dx)).
void drawLine(const Plotter& plotter, ScreenPoint a, ScreenPoint b) {
    const bool alongX = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    if (alongX ? b.x < a.x : b.y < a.y) std::swap(a, b);
    const int major = alongX ? b.x - a.x : b.y - a.y;           // >= 0
    const int minorDelta = alongX ? b.y - a.y : b.x - a.x;      // |minorDelta| <= major
    const int sign = minorDelta < 0 ? -1 : 1;
    int minor = alongX ? a.y : a.x;
    int error = major;  // 2 k |minorDelta| + major, less 2 major for each unit the minor has moved
    for (int k = 0; k <= major; ++k) {
        if (alongX) plotter.plot(a.x + k, minor);
        else plotter.plot(minor, a.y + k);
        error += 2 * std::abs(minorDelta);
        if (error >= 2 * major) {
            error -= 2 * major;
            minor += sign;
        }
    }
}

}  // namespace

void drawOutline(ScreenPoint* outline, int count, RgbColour colour) {
    count = polygonwalk::prepareOutline<RgbColour>(outline, nullptr, count);
    if (count < 1 || (bytesPerPixel() != 1 && bytesPerPixel() != 2)) return;
    const Plotter plotter(colour);
    if (count == 1) {
        plotter.plot(outline[0].x, outline[0].y);
        return;
    }
    // Two vertices are one line, not the same line there and back.
    const int edges = count == 2 ? 1 : count;
    for (int i = 0; i < edges; ++i) drawLine(plotter, outline[i], outline[(i + 1) % count]);
}
