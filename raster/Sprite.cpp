// Sprites: a pixmap scaled onto an upright screen rectangle, the image billboard.
#include "display/Target.h"
#include "raster/Raster.h"
#include "raster/SpanRows.h"

#include <algorithm>

namespace {

// The texel index along one axis of the sprite for its screen pixels first..last, where
// the sprite starts at `origin` and spans `pixels` pixels for `texels` texels: after
// k steps value == floor((first - origin + k) * texels / pixels).
EdgeStepper texelStepper(int origin, int first, int pixels, int texels) {
    EdgeStepper s;
    s.setUp(0, texels, pixels);
    s.skip(first - origin);
    return s;
}

}  // namespace

void fillSprite(int left, int top, int width, int height, const TexelMap& map, Transparency transparency) {
    if (width < 1 || height < 1 || !map.texels || map.width < 1 || map.height < 1 || bytesPerPixel() != 2) return;
    // The visible part, in 64 bits: a sprite close to the eye may reach far past the target.
    const int64_t firstX = std::max<int64_t>(left, 0), lastX = std::min<int64_t>(int64_t{left} + width, targetWidth()) - 1;
    const int64_t firstY = std::max<int64_t>(top, 0), lastY = std::min<int64_t>(int64_t{top} + height, targetHeight()) - 1;
    if (firstX > lastX || firstY > lastY) return;
    const int x0 = static_cast<int>(firstX), x1 = static_cast<int>(lastX);
    const ptrdiff_t rowStep = spanrows::rowStepBytes(targetPitchBytes(), 2);
    EdgeStepper v = texelStepper(top, static_cast<int>(firstY), height, map.height);
    spanrows::withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        for (int y = static_cast<int>(firstY); y <= lastY;) {
            int rows = static_cast<int>(lastY) - y + 1;
            uint8_t* first = rowAccess(0, y, rows);
            if (!first || rows < 1) return;
            for (int i = 0; i < rows; ++i, v.step()) {
                uint8_t* row = first + i * rowStep;
                const uint16_t* texelRow = map.texels + static_cast<ptrdiff_t>(v.value) * map.width;
                EdgeStepper u = texelStepper(left, x0, width, map.width);
                for (int x = x0; x <= x1; ++x, u.step()) Output::write(row, x, texelRow[u.value]);
            }
            releaseRowAccess();
            y += rows;
        }
    });
}
