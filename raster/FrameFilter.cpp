// The filter from a frame drawn at a multiple of the target's resolution down to the
// target: the mean of each block of multiple x multiple pixels, field by field.
#include "display/Target.h"
#include "raster/EnhancedRaster.h"

#include <cstdint>
#include <cstring>

namespace {

// The three fields of a 16-bit layout: where each starts and how wide it is.
struct Layout {
    int shift[3];
    uint32_t mask[3];
};
constexpr Layout Layout565{{RedShift565, GreenShift565, 0}, {Field5Mask, Field6Mask, Field5Mask}};
constexpr int RedShift555 = 10, GreenShift555 = 5;
static_assert(RedMask555 == Field5Mask << RedShift555 && GreenMask555 == Field5Mask << GreenShift555,
              "5-5-5 fields where the masks put them");
constexpr Layout Layout555{{RedShift555, GreenShift555, 0}, {Field5Mask, Field5Mask, Field5Mask}};

template <int Multiple>
void filterRows(const uint16_t* frame, const Layout& layout) {
    const int width = targetWidth(), height = targetHeight();
    const ptrdiff_t framePitch = static_cast<ptrdiff_t>(width) * Multiple;  // frame pixels per row
    constexpr int Pixels = Multiple * Multiple;
    for (int y = 0; y < height;) {
        int rows = height - y;
        uint8_t* first = rowAccess(0, y, rows);
        if (!first || rows < 1) return;
        for (int i = 0; i < rows; ++i) {
            uint8_t* row = first + static_cast<ptrdiff_t>(i) * (targetPitchBytes() & ~1);
            const uint16_t* block = frame + static_cast<ptrdiff_t>(y + i) * Multiple * framePitch;
            for (int x = 0; x < width; ++x, block += Multiple) {
                int sums[3] = {0, 0, 0};
                for (int by = 0; by < Multiple; ++by)
                    for (int bx = 0; bx < Multiple; ++bx) {
                        const uint32_t p = block[by * framePitch + bx];
                        for (int c = 0; c < 3; ++c) sums[c] += static_cast<int>((p >> layout.shift[c]) & layout.mask[c]);
                    }
                uint32_t pixel = 0;
                for (int c = 0; c < 3; ++c) pixel |= static_cast<uint32_t>((sums[c] + Pixels / 2) / Pixels) << layout.shift[c];
                const auto value = static_cast<uint16_t>(pixel);
                std::memcpy(row + 2 * static_cast<ptrdiff_t>(x), &value, sizeof value);
            }
        }
        releaseRowAccess();
        y += rows;
    }
}

}  // namespace

void filterDownFrame(const uint16_t* frame, int multiple) {
    if (!frame || bytesPerPixel() != 2) return;
    const Layout& layout = sixteenBitLayout() == SixteenBitLayout::Rgb555 ? Layout555 : Layout565;
    switch (multiple) {
    case 2: filterRows<2>(frame, layout); break;
    case 3: filterRows<3>(frame, layout); break;
    default: break;  // 1 is the target itself; larger multiples are not drawn
    }
}
