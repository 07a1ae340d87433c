// `kelmira image`: one image file through a JpegPixmapTable, as the viewer loads textures
// (addFile with kind 0, then lockRows row by row), out as an 8-bit RGB PNG.
#include "host/ImageCommand.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "display/Target.h"
#include "host/CommandLine.h"
#include "host/PngWriter.h"
#include "memory/MemoryManager.h"
#include "pixmap/Pixmap.h"

namespace {

// The command reads its options, sets up a memory manager and an image table on it, loads the
// file, and converts the pixels row by row into one RGB buffer that becomes the PNG. The pixel
// mode decides the form in which the table lends its rows, and the palette given to the table also
// turns one-byte pixels back into colours. Every early return relies on the owning pointers and
// the table to clean up.
struct ImageOptions {
    std::string file;
    std::string out;
    PixelMode mode = PixelMode::ThreeBytes;
};

bool parseOptions(int argc, char** argv, ImageOptions& options, std::string& error) {
    std::vector<std::string> operands;
    // The option is read as an int and held to 1 to 3 before it is cast to the enum.
    int mode = static_cast<int>(options.mode);
    if (!parseCommandLine(argc, argv,
                          {CommandOption::text("--out", options.out), CommandOption::number("--mode", mode, 1, 3)},
                          operands, error) ||
        !singleOperand(operands, "file", options.file, error))
        return false;
    options.mode = static_cast<PixelMode>(mode);
    if (options.out.empty()) error = "--out OUT.png is needed";
    // Success is judged by the message alone, so the caller has to pass in an empty error.
    return error.empty();
}

// One lent row of pixels in the table's form to red, green, blue.
void rowToRgb(const uint8_t* pixel, int width, int bytesPerPixel, const PaletteEntry* palette, uint8_t* rgb) {
    for (int x = 0; x < width; ++x, pixel += bytesPerPixel, rgb += 3) {
        if (bytesPerPixel == 1) {
            const PaletteEntry& p = palette[pixel[0]];
            rgb[0] = p.red, rgb[1] = p.green, rgb[2] = p.blue;
        } else if (bytesPerPixel == 2) {
            // Two-byte pixels have the low byte first: the bytes 00 F8 make 0xF800, the five red
            // bits all set.
            const uint32_t v = static_cast<uint32_t>(pixel[0] | (pixel[1] << 8));
            rgb[0] = static_cast<uint8_t>(red565(v));
            rgb[1] = static_cast<uint8_t>(green565(v));
            rgb[2] = static_cast<uint8_t>(blue565(v));
        } else {
            // Three-byte pixels are stored blue, green, red, so the outer two change places.
            rgb[0] = pixel[2], rgb[1] = pixel[1], rgb[2] = pixel[0];
        }
    }
}

int failWith(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

}  // namespace

int runImageCommand(int argc, char** argv) {
    ImageOptions options;
    std::string error;
    if (!parseOptions(argc - 1, argv + 1, options, error)) return usageError("image", error);
    // The viewer's manager: single-block first, the conventional one as fall-back.
    std::unique_ptr<MemoryManager> memory(new (std::nothrow) SingleBlockMemoryManager(900));
    if (!memory || !memory->isUsable()) memory.reset(new (std::nothrow) MemoryManager(900));
    if (!memory || !memory->isUsable()) return failWith("Cannot even start convential memory manager.");
    // The table works on the manager through a bare pointer; declared after it, the table is
    // destroyed first.
    JpegPixmapTable table(2, memory.get(), nullptr);
    if (!table.isConstructed()) return failWith("Cannot create the image store.");

    // A grey ramp over the whole palette: index i is the grey i.
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    table.setMode(options.mode);
    table.setPalette(palette, 0, 256);

    const int id = table.addFile(options.file.c_str(), nullptr, nullptr, PixmapKind::None, false, false);
    // An id of 0 means the load failed. It gives zero sizes, so the one test below covers that and
    // an empty picture.
    const int width = id ? table.getWidth(id) : 0, height = id ? table.getHeight(id) : 0;
    if (!width || !height) return failWith(table.lastMessage());
    // Widened before multiplying: 30000 x 30000 x 3 is 2700000000, more than an int holds.
    const size_t rgbBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[rgbBytes]);
    if (!rgb) {
        std::fprintf(stderr, "Not enough memory for the %d x %d picture of %s\n", width, height, options.file.c_str());
        return 4;
    }
    for (int y = 0; y < height; ++y) {
        // One row is asked for, and the count is tested again after the call, since a pointer
        // alone does not prove that a row was lent.
        int rows = 1;
        const uint8_t* row = table.lockRows(id, rows, 0, y, nullptr);
        if (!row || rows < 1) {
            table.unlock();
            return failWith(table.lastMessage());
        }
        // The row is only lent, so it is converted before the unlock. The pixel size comes from
        // the table's entry, not from the requested mode. With a width of 100, row 2 starts at
        // byte 600.
        rowToRgb(row, width, table.entry(id)->bytesPerPixel, palette, rgb.get() + static_cast<size_t>(y) * width * 3);
        table.unlock();
    }
    if (!writePng(options.out.c_str(), width, height, rgb.get())) {
        std::fprintf(stderr, "Cannot write %s\n", options.out.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, mode %d -> %s\n", options.file.c_str(), width, height, static_cast<int>(options.mode),
                options.out.c_str());
    return 0;
}
