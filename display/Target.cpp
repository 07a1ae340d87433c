// The module-wide drawing target: sizes, pixel functions, clip rectangle and row access.
#include "display/Target.h"

#include <cstring>

namespace {

// A null base means no pixel memory is registered for the target; setTargetSurface then keeps
// pitchBytes at 0. The size is set separately, so a target can have a size and no memory.
struct TargetValues {
    int width = 0;
    int height = 0;
    uint8_t* base = nullptr;
    int pitchBytes = 0;
};

// The clip bounds are inclusive pixel positions, so the starting pair 0 and -1 describes an empty
// rectangle.
struct DisplayState {
    int bytesPerPixel = 2;
    SixteenBitLayout layout = SixteenBitLayout::Rgb565;
    int requestedWidth = 0;
    int requestedHeight = 0;
    bool backSurfaceExists = false;
    int selected = ScreenTarget;
    // Indexed directly by the target id in current(), so selected must stay a valid index;
    // selectTarget ignores other ids for that reason.
    TargetValues targets[2];
    int clipLeft = 0, clipRight = -1, clipTop = 0, clipBottom = -1;
    uint32_t clearColour = 0;
    PaletteEntry palette[256] = {};
};

DisplayState state;

TargetValues& current() { return state.targets[state.selected]; }

int clampTo(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

uint32_t packPalette(int r, int g, int b) { return static_cast<uint32_t>(paletteIndexFor(r, g, b)); }
int redPalette(uint32_t p) { return state.palette[p & 0xFF].red; }
int greenPalette(uint32_t p) { return state.palette[p & 0xFF].green; }
int bluePalette(uint32_t p) { return state.palette[p & 0xFF].blue; }
uint32_t pack16(int r, int g, int b) { return pack565(r, g, b); }

// These four pointers and state.bytesPerPixel describe one pixel format and must change together;
// the initial values match the starting depth of 2 bytes.
uint32_t (*packFunction)(int, int, int) = pack16;
int (*redFunction)(uint32_t) = red565;
int (*greenFunction)(uint32_t) = green565;
int (*blueFunction)(uint32_t) = blue565;

}  // namespace

// Sorts a colour into a hue family by how far its components lie apart, then picks a shade by
// brightness. The order of the tests decides overlaps: (200, 160, 60) would also pass the yellow
// test, but the red test comes first and gives 0x60 + 12 = 0x6C.
int paletteIndexFor(int r, int g, int b) {
    if (r == 0 && g == 0 && b == 0) return 0;
    if (r - g > 30 && r - b > 30) return 0x60 + r / 16;        // reds
    if (g - r > 30 && g - b > 30) return 0x70 + g / 16;        // greens
    if (b - r > 30 && b - g > 30) return 0x80 + b / 16;        // blues
    if (r - b > 20 && g - b > 20) return 0x90 + (r + g) / 32;  // yellows
    if (b - r > 20 && g - r > 20) return 0xA0 + (g + b) / 32;  // cyans
    if (r - g > 20 && b - g > 20) return 0xB0 + (r + b) / 32;  // magentas
    // White gives 765 * 32 / 765 = 32, hence 0x5F; (1, 1, 1) gives 0, which the clamp raises to 1,
    // hence 0x40, so near-black stays inside the grey range.
    return 0x3F + clampTo((r + g + b) * 32 / 765, 1, 32);      // greys
}

void installPixelFunctions(int bytesPerPixel) {
    if (bytesPerPixel == 2) {
        packFunction = pack16;
        redFunction = red565;
        greenFunction = green565;
        blueFunction = blue565;
    } else if (bytesPerPixel == 1) {
        packFunction = packPalette;
        redFunction = redPalette;
        greenFunction = greenPalette;
        blueFunction = bluePalette;
    } else {
        // Leaving before the assignment below keeps the recorded depth in step with the functions
        // still installed.
        return;
    }
    state.bytesPerPixel = bytesPerPixel;
}

void setSixteenBitLayout(SixteenBitLayout layout) { state.layout = layout; }

// The screen target takes the size at once; the back-surface target takes it only when
// requestOffscreen runs.
void setRequestedSize(int width, int height) {
    state.requestedWidth = width > 0 ? width : 0;
    state.requestedHeight = height > 0 ? height : 0;
    state.targets[ScreenTarget].width = state.requestedWidth;
    state.targets[ScreenTarget].height = state.requestedHeight;
}

// Opens the clip to the whole of the selected target, so 640 x 480 gives 0 to 639 and 0 to 479.
// Sizes must be set first.
void resetClipAndClearState() {
    state.clipLeft = 0;
    state.clipTop = 0;
    state.clipRight = current().width - 1;
    state.clipBottom = current().height - 1;
    state.clearColour = 0;
}

void setBackSurfaceExists(bool exists) {
    state.backSurfaceExists = exists;
    // Together with the check in selectTarget, this keeps the selection from resting on a back
    // surface that does not exist.
    if (!exists && state.selected == BackSurfaceTarget) state.selected = ScreenTarget;
}

// Stores the pointer without taking ownership; a null base withdraws the memory, after which
// rowAccess returns null for that target.
void setTargetSurface(DrawingTargetId target, uint8_t* base, int pitchBytes) {
    TargetValues& values = state.targets[target == BackSurfaceTarget ? 1 : 0];
    values.base = base;
    values.pitchBytes = base ? pitchBytes : 0;
}

void setTargetSize(DrawingTargetId target, int width, int height) {
    TargetValues& values = state.targets[target == BackSurfaceTarget ? 1 : 0];
    values.width = width > 0 ? width : 0;
    values.height = height > 0 ? height : 0;
}

int targetWidth() { return current().width; }
int targetHeight() { return current().height; }
int largestX() { return current().width - 1; }
int largestY() { return current().height - 1; }

// A locked surface's own pitch is what moves from row to row; without one the row
// length of the target stands in.
int targetPitchBytes() {
    const TargetValues& values = current();
    // Without memory, a 640-pixel row at 2 bytes per pixel counts as 1280 bytes.
    return values.base ? values.pitchBytes : values.width * state.bytesPerPixel;
}

int bytesPerPixel() { return state.bytesPerPixel; }
SixteenBitLayout sixteenBitLayout() { return state.layout; }
bool isOffscreenTargetSelected() { return state.selected == BackSurfaceTarget; }
int requestedWidth() { return state.requestedWidth; }
int requestedHeight() { return state.requestedHeight; }

uint32_t packPixel(int r, int g, int b) { return packFunction(r, g, b); }
int redOfPixel(uint32_t pixel) { return redFunction(pixel); }
int greenOfPixel(uint32_t pixel) { return greenFunction(pixel); }
int blueOfPixel(uint32_t pixel) { return blueFunction(pixel); }

// Nothing in the viewer fills the palette, so its first index and count stay 0.
PaletteEntry* paletteTable() { return state.palette; }
int paletteFirstIndex() { return 0; }
int paletteCount() { return 0; }

// A request that cannot be met leaves the earlier selection in place. The clip rectangle is not
// recomputed here.
void selectTarget(int target) {
    if (target == ScreenTarget) state.selected = ScreenTarget;
    else if (target == BackSurfaceTarget && state.backSurfaceExists) state.selected = BackSurfaceTarget;
}

// Only sizes the back-surface target; selecting it remains a separate call to selectTarget.
int requestOffscreen() {
    state.targets[BackSurfaceTarget].width = state.requestedWidth;
    state.targets[BackSurfaceTarget].height = state.requestedHeight;
    return 1;
}

void leaveOffscreenTarget() {
    if (state.selected == BackSurfaceTarget) state.selected = ScreenTarget;
}

// A negative w or h extends the clip to the target's edge, while 0 gives an empty clip, since the
// right bound becomes left - 1. On a 640-pixel target, x = 600 with w = 100 gives 699, cut to 639.
void setClipRectangle(int x, int y, int w, int h) {
    const int width = current().width;
    const int height = current().height;
    state.clipLeft = clampTo(x, 0, width - 1);
    state.clipTop = clampTo(y, 0, height - 1);
    if (state.clipLeft < 0) state.clipLeft = 0;  // an empty target clamps to 0 as well
    if (state.clipTop < 0) state.clipTop = 0;
    const long right = w < 0 ? width - 1 : static_cast<long>(state.clipLeft) + w - 1;
    const long bottom = h < 0 ? height - 1 : static_cast<long>(state.clipTop) + h - 1;
    state.clipRight = static_cast<int>(right > width - 1 ? width - 1 : right);
    state.clipBottom = static_cast<int>(bottom > height - 1 ? height - 1 : bottom);
}

void getClipRectangle(int& left, int& right, int& top, int& bottom) {
    left = state.clipLeft;
    right = state.clipRight;
    top = state.clipTop;
    bottom = state.clipBottom;
}

// Fills the whole selected target, ignoring the clip rectangle. It asks for all remaining rows and
// advances by the number rowAccess grants.
void clearTarget() {
    const int rowBytes = current().width * state.bytesPerPixel;
    for (int y = 0; y < current().height;) {
        int rows = current().height - y;
        uint8_t* first = rowAccess(0, y, rows);
        if (!first || rows <= 0) return;
        for (int i = 0; i < rows; ++i) {
            // Rows are stepped by the pitch, not by rowBytes, because a surface's rows may be
            // longer than its visible pixels.
            uint8_t* row = first + static_cast<long>(i) * targetPitchBytes();
            if (state.bytesPerPixel == 2 && rowBytes % 2 == 0) {
                const uint16_t colour = static_cast<uint16_t>(state.clearColour);
                for (int k = 0; k < rowBytes / 2; ++k) std::memcpy(row + 2 * k, &colour, 2);
            } else {
                std::memset(row, static_cast<int>(state.clearColour & 0xFF), static_cast<size_t>(rowBytes));
            }
        }
        releaseRowAccess();
        y += rows;
    }
}

// Returns the address of pixel x in firstRow, or null when there is no memory, the position is
// outside the target or no rows are asked for. rowCount is both request and answer: at height 480,
// 20 rows from row 470 become 10. Callers must step between rows by targetPitchBytes.
uint8_t* rowAccess(int x, int firstRow, int& rowCount) {
    const TargetValues& values = current();
    if (!values.base || firstRow < 0 || firstRow >= values.height || x < 0 || x >= values.width || rowCount <= 0)
        return nullptr;
    if (rowCount > values.height - firstRow) rowCount = values.height - firstRow;
    return values.base + static_cast<long>(firstRow) * values.pitchBytes + static_cast<long>(x) * state.bytesPerPixel;
}

// Nothing to undo: rowAccess only computes an address in memory registered through
// setTargetSurface and takes no lock itself.
void releaseRowAccess() {}
