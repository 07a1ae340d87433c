// What the three span fillers share: the row loop and the way a pixel reaches the target.
// Private to raster/.
#pragma once

#include "display/Target.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstring>

namespace spanrows {

// One pixel write. Both choices are fixed for a whole call, so the per-pixel loops
// carry no test of them beyond the transparent-zero check itself.
template <bool SkipZero, bool To555>
struct PixelOutput {
    static constexpr bool Plain = !SkipZero && !To555;  // every value written as it is
    static void write(uint8_t* row, int x, uint32_t value) {
        if (SkipZero && value == 0) return;
        const uint16_t pixel = To555 ? to555(value) : static_cast<uint16_t>(value);
        std::memcpy(row + 2 * static_cast<ptrdiff_t>(x), &pixel, sizeof pixel);  // rows need not be aligned
    }
};

// Calls body(PixelOutput<...>{}) with the output for the transparency flag and the
// target's current 16-bit layout (anything but 5-5-5 is written as 5-6-5).
template <typename Body>
void withPixelOutput(Transparency transparency, Body body) {
    const bool to555 = sixteenBitLayout() == SixteenBitLayout::Rgb555;
    if (transparency == Transparency::ZeroIsTransparent) {
        if (to555) body(PixelOutput<true, true>{});
        else body(PixelOutput<true, false>{});
    } else {
        if (to555) body(PixelOutput<false, true>{});
        else body(PixelOutput<false, false>{});
    }
}

// The common row loop: span(rowPointer, xl, xr, lu, ru, lv, rv) for every row whose
// right edge is not left of its left edge, then one step of all six steppers.
template <typename Span>
void forEachRow(uint8_t* first, int pitchBytes, int rows, EdgeStepper& leftX, EdgeStepper& rightX,
                EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV, EdgeStepper& rightV, Span span) {
    const ptrdiff_t rowStep = pitchBytes & ~1;  // 16-bit rows start on even offsets from the first
    for (int i = 0; i < rows; ++i) {
        if (rightX.value >= leftX.value)
            span(first + i * rowStep, leftX.value, rightX.value, leftU.value, rightU.value, leftV.value, rightV.value);
        leftX.step();
        rightX.step();
        leftU.step();
        rightU.step();
        leftV.step();
        rightV.step();
    }
}

}  // namespace spanrows
