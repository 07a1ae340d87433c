// The drawing target: what the renderer and the image store know of the display.
// Platform-free: raster/, camera/ and pixmap/ include this and nothing of DirectDraw.
//
// There is one module-wide selection of target: 0 is the screen target, 1 the
// back-surface target into which frames are rendered. The screen installs the pixel
// functions and the 16-bit layout when it opens; the frame redraw tells the target
// where the surface it has locked lies (setTargetSurface) and takes it back before it
// unlocks. Row access never locks anything itself.
#pragma once

#include <cstdint>

// 5-6-5 pixels: red in bits 11-15, green in 5-10, blue in 0-4; 5-5-5 pixels: red in
// 10-14, green in 5-9, blue in 0-4. The channel masks as a surface's pixel format gives them:
constexpr uint32_t RedMask565 = 0xF800, GreenMask565 = 0x07E0, BlueMask565 = 0x001F;
constexpr uint32_t RedMask555 = 0x7C00, GreenMask555 = 0x03E0, BlueMask555 = 0x001F;
// Where each 5-6-5 field starts, and the largest value of a 5-bit (red, blue) and a 6-bit
// (green) field.
constexpr int RedShift565 = 11, GreenShift565 = 5;
constexpr uint32_t Field5Mask = 0x1F, Field6Mask = 0x3F;
// An 8-bit channel's bits that a 5-bit and a 6-bit field keep, and the ones the
// extractors fill the dropped low bits with, so that white comes back as 255.
constexpr uint32_t ChannelBits5 = 0xF8, ChannelBits6 = 0xFC;
constexpr uint32_t LowOnes5 = 0x07, LowOnes6 = 0x03;

inline uint16_t pack565(int r, int g, int b) {
    return static_cast<uint16_t>(((r & ChannelBits5) << 8) | ((g & ChannelBits6) << 3) | ((b >> 3) & Field5Mask));
}
// The channels with only the bits the pixel stores, and with the low bits filled.
inline int redBits565(uint32_t p) { return static_cast<int>((p >> 8) & ChannelBits5); }
inline int greenBits565(uint32_t p) { return static_cast<int>((p >> 3) & ChannelBits6); }
inline int blueBits565(uint32_t p) { return static_cast<int>((p << 3) & ChannelBits5); }
inline int red565(uint32_t p) { return redBits565(p) | static_cast<int>(LowOnes5); }
inline int green565(uint32_t p) { return greenBits565(p) | static_cast<int>(LowOnes6); }
inline int blue565(uint32_t p) { return blueBits565(p) | static_cast<int>(LowOnes5); }

// The 5-6-5 fields themselves (red and blue 0..31, green 0..63), and packing them again.
inline int redField565(uint32_t p) { return static_cast<int>((p >> RedShift565) & Field5Mask); }
inline int greenField565(uint32_t p) { return static_cast<int>((p >> GreenShift565) & Field6Mask); }
inline int blueField565(uint32_t p) { return static_cast<int>(p & Field5Mask); }
inline uint16_t packFields565(int r, int g, int b) {
    return static_cast<uint16_t>((r << RedShift565) | (g << GreenShift565) | b);
}

// A 5-6-5 value as a 5-5-5 display wants it: blue kept, green loses its lowest bit,
// red moves down one bit.
inline uint16_t to555(uint32_t p) {
    return static_cast<uint16_t>((p & BlueMask555) | ((p >> 1) & (RedMask555 | GreenMask555)));
}

// The 8-bit display's fixed palette rule for an (r, g, b) colour, each 0..255.
int paletteIndexFor(int r, int g, int b);

enum class SixteenBitLayout : int { Unrecognised = -1, Rgb565 = 0, Rgb555 = 1 };

enum DrawingTargetId : int { ScreenTarget = 0, BackSurfaceTarget = 1 };

// Set by the screen when it opens.
void installPixelFunctions(int bytesPerPixel);  // 1 or 2; anything else changes nothing
void setSixteenBitLayout(SixteenBitLayout layout);
void setRequestedSize(int width, int height);   // the embedding tag's size
void resetClipAndClearState();                  // clip = whole target, clear colour 0
void setBackSurfaceExists(bool exists);

// Set by whoever holds a surface locked: base address of its pixel (0, 0) and its pitch.
// A null base means the target has no surface to write into.
void setTargetSurface(DrawingTargetId target, uint8_t* base, int pitchBytes);
// The size of a target while a surface of another size stands in for its own (a frame drawn
// at a multiple of its resolution); whoever sets it sets the target's own size back.
void setTargetSize(DrawingTargetId target, int width, int height);

// Current-target values.
int targetWidth();
int targetHeight();
int largestX();                 // width - 1
int largestY();                 // height - 1
int targetPitchBytes();         // bytes from one row to the next
int bytesPerPixel();            // 1 or 2
SixteenBitLayout sixteenBitLayout();
bool isOffscreenTargetSelected();

int requestedWidth();
int requestedHeight();

// Pixel functions of the installed depth (palette index on 8-bit, 5-6-5 on 16-bit).
uint32_t packPixel(int r, int g, int b);
int redOfPixel(uint32_t pixel);
int greenOfPixel(uint32_t pixel);
int blueOfPixel(uint32_t pixel);

struct PaletteEntry { uint8_t red, green, blue; };
PaletteEntry* paletteTable();   // 256 entries
int paletteFirstIndex();
int paletteCount();

void selectTarget(int target);  // 1 has effect only while a back surface exists
int requestOffscreen();         // back-surface target takes the requested size; returns 1
void leaveOffscreenTarget();

void setClipRectangle(int x, int y, int w, int h);
void getClipRectangle(int& left, int& right, int& top, int& bottom);

void clearTarget();

// Address of pixel (x, firstRow) and, in rowCount, how many rows can be written from
// there in one go (never more than asked, never past the last row). Returns null when
// the target has no surface or the rows lie outside it.
uint8_t* rowAccess(int x, int firstRow, int& rowCount);
void releaseRowAccess();
