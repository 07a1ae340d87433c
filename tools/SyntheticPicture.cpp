// Patterns and a block-digit font for the generated pictures.
#include "tools/SyntheticPicture.h"

#include <cstdio>

namespace {

// Paints a numbered picture: a two-colour pattern over the whole image, then the number on top in
// block digits. The number alone decides shape, hue and pattern, so the same number gives the same
// picture each time. Each row works out its two colours once through the hue conversion, and the
// band test then picks one of them per texel. The digits are drawn last because they overwrite the
// finished pattern in the same pixel block.
struct Rgb {
    unsigned char red, green, blue;
};

// Hue in degrees, saturation and value 0..255.
Rgb fromHsv(int hue, int saturation, int value) {
    // Callers may pass a hue past one turn, such as base hue plus 150; it must not be negative, or
    // the sector would be too.
    hue %= 360;
    const int sector = hue / 60;
    // Position within the sector, 0 to 250. Hue 137 gives sector 2 and rise 72; with saturation
    // 220 and value 150, low is 20 and up is 57, so the result is (20, 150, 57).
    const int rise = (hue % 60) * 255 / 60;
    const int low = value * (255 - saturation) / 255;
    const int up = value * (255 - saturation * (255 - rise) / 255) / 255;
    const int down = value * (255 - saturation * rise / 255) / 255;
    const auto rgb = [](int r, int g, int b) {
        return Rgb{static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)};
    };
    switch (sector) {
    case 0: return rgb(value, up, low);
    case 1: return rgb(down, value, low);
    case 2: return rgb(low, value, up);
    case 3: return rgb(low, down, value);
    case 4: return rgb(up, low, value);
    default: return rgb(value, low, down);
    }
}

// Rounds down, so 10 gives 3. Counting up is enough here: the farthest corner of a 256 x 256
// picture is 181 texels from the centre.
int integerSquareRoot(int n) {
    int root = 0;
    while ((root + 1) * (root + 1) <= n) ++root;
    return root;
}

// Which of the two colours texel (u, v) takes in pattern kind 0..3.
bool patternBand(int kind, int u, int v, int width, int height) {
    switch (kind) {
    case 0: return ((u + v) / 24) % 2 == 0;                   // diagonal stripes
    case 1: return ((u / 32) + (v / 32)) % 2 == 0;            // checks
    case 2: {                                                  // rings about the centre
        const int du = u - width / 2, dv = v - height / 2;
        return (integerSquareRoot(du * du + dv * dv) / 20) % 2 == 0;
    }
    // The left and right halves swap colours every 16 rows.
    default: return (v / 16) % 2 == 0 ? u < width / 2 : u >= width / 2;  // offset bands
    }
}

// 5 x 7 digits, one row per byte, bit 4 the leftmost column.
const unsigned char DigitRows[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x0E, 0x11, 0x01, 0x06, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
constexpr int DigitColumns = 5;
constexpr int DigitLines = 7;

// Clips the square to the picture, so a block that starts above or left of it, or runs past the
// far edges, writes no texel outside the pixel block.
void fillBlock(RgbImage& image, int left, int top, int size, Rgb colour) {
    for (int v = top < 0 ? 0 : top; v < top + size && v < image.height; ++v)
        for (int u = left < 0 ? 0 : left; u < left + size && u < image.width; ++u) {
            unsigned char* texel = image.pixels.data.get() + (static_cast<std::size_t>(v) * image.width + u) * 3;
            texel[0] = colour.red;
            texel[1] = colour.green;
            texel[2] = colour.blue;
        }
}

// Writes the number centred, white on a black outline, about half the picture high.
void drawNumber(RgbImage& image, int number) {
    char digits[16];
    const int count = std::snprintf(digits, sizeof digits, "%d", number);
    // Each digit takes five columns plus one blank, and the last needs no blank: two digits are 11
    // cells wide.
    const int cellsWide = count * (DigitColumns + 1) - 1;
    int scale = image.height / 2 / DigitLines;
    // The width limit takes over for long numbers or narrow pictures. Picture 12 is 192 x 256: the
    // height allows scale 18, but 18 * 11 = 198 exceeds 172, so the scale becomes 15.
    if (scale * cellsWide > image.width * 9 / 10) scale = image.width * 9 / 10 / cellsWide;
    if (scale < 1) scale = 1;
    const int outline = scale / 3 + 1;
    const int left = (image.width - cellsWide * scale) / 2;
    const int top = (image.height - DigitLines * scale) / 2;
    // The whole black pass comes before the white one. Outlined in a single pass, a cell's black
    // border would cover white cells already drawn beside it.
    for (int pass = 0; pass < 2; ++pass) {
        const int grow = pass == 0 ? outline : 0;
        const Rgb colour = pass == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        for (int d = 0; d < count; ++d)
            for (int line = 0; line < DigitLines; ++line)
                for (int column = 0; column < DigitColumns; ++column)
                    if (DigitRows[digits[d] - '0'][line] & (0x10 >> column))
                        fillBlock(image, left + (d * (DigitColumns + 1) + column) * scale - grow,
                                  top + line * scale - grow, scale + 2 * grow, colour);
    }
}

struct Shape {
    int width, height;
};
// Five shapes against four pattern kinds, so a pairing of shape and pattern comes back only after
// 20 pictures.
const Shape Shapes[] = {{256, 192}, {192, 256}, {256, 256}, {256, 144}, {208, 256}};

}  // namespace

bool makeSyntheticPicture(int number, RgbImage& out) {
    const Shape shape = Shapes[(number - 1) % (sizeof Shapes / sizeof Shapes[0])];
    ByteBlock pixels = allocateBytes(static_cast<std::size_t>(shape.width) * shape.height * 3);
    // Returning before out is touched leaves the caller's image as it was when memory runs out.
    if (!pixels.data) return false;
    out.width = shape.width;
    out.height = shape.height;
    out.pixels = std::move(pixels);
    // The golden angle spreads the hues of successive numbers far apart.
    const int hue = (number * 137) % 360;
    const int kind = number % 4;
    for (int v = 0; v < out.height; ++v) {
        // Brighter towards the bottom, so the picture is not flat.
        const int value = 150 + 105 * v / out.height;
        const Rgb first = fromHsv(hue, 220, value);
        const Rgb second = fromHsv(hue + 150, 200, value);
        unsigned char* texel = out.pixels.data.get() + static_cast<std::size_t>(v) * out.width * 3;
        for (int u = 0; u < out.width; ++u, texel += 3) {
            const Rgb colour = patternBand(kind, u, v, out.width, out.height) ? first : second;
            texel[0] = colour.red;
            texel[1] = colour.green;
            texel[2] = colour.blue;
        }
    }
    drawNumber(out, number);
    return true;
}
