/*
 * Checks how image files become pixels in a table: the name's extension picks the reader, the
 * reader checks the header and unpacks the pixels, and a palette found in the file is applied
 * afterwards. The tests build files byte by byte in a scratch directory, apart from one that reads
 * stored fixtures with known pixels. The tests of broken files share a pattern: the add returns 0,
 * the message names the cause, slot 1 stays free and no memory remains in use, so one table can
 * serve case after case.
 */
#include "PixmapTestSupport.h"

namespace {

class PixmapReadersTest : public ScratchDirectory {
protected:
    int add(const std::string& name) { return table.addFile(name.c_str(), nullptr, nullptr, PixmapKind::None, false, false); }
    SingleBlockMemoryManager memory{64};
    PixmapTable table{16, &memory};
};

// Palette entry i is (i, 255 - i, i / 2).
PaletteEntry rampColour(int i) {
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)};
}

// A table palette that holds rampColour(i) at index 255 - i.
struct ReversedPalette {
    PaletteEntry entries[256];
    ReversedPalette() {
        // The ramp colours differ from one another, so each has one exact match here and the
        // expected index needs no distance sums: colour 10 goes to index 245, colour 255 to index
        // 0.
        for (int i = 0; i < 256; ++i) entries[255 - i] = rampColour(i);
    }
};

Bytes toBgr(const Bytes& rgb) {
    Bytes bgr(rgb.size());
    // The loop takes whole triplets; bytes left over at the end would stay 0.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];
    return bgr;
}

std::string fixture(const char* name) { return std::string(KELMIRA_PIXMAP_FIXTURES) + "/" + name; }

}  // namespace

TEST_F(PixmapReadersTest, KindFromTheLastExtension) {
    struct Case { const char* name; PixmapKind kind; };
    // The text after the last dot has to match in full, whatever its case: "a.b.PCX" counts, while
    // "x.pc", "x.pcxx" and the empty extension of "pcx." do not.
    const Case cases[] = {{"wall.pcx", PixmapKind::Pcx}, {"WALL.Pcx", PixmapKind::Pcx}, {"a.b.PCX", PixmapKind::Pcx},
                          {"x.bpc", PixmapKind::Bpc},    {"x.HPC", PixmapKind::Hpc},   {"x.tpc", PixmapKind::Tpc},
                          {"photo.jpg", PixmapKind::Jpg}, {"photo.JPEG", PixmapKind::Jpg},
                          {"wall", PixmapKind::None}, {"x.jpe", PixmapKind::None},  {"wall.gif", PixmapKind::None},
                          {"pcx.", PixmapKind::None},     {"x.pcxx", PixmapKind::None}, {"x.pc", PixmapKind::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.kindFromName(c.name), c.kind);
    }
}

TEST_F(PixmapReadersTest, EightBitPcxTakesItsPaletteOnlyAfterTheMarker) {
    // 3 x 2 indices; bytes per line 4, so every row carries one byte of padding.
    const Bytes indices = {10, 200, 30, 40, 50, 255};
    // A PCX byte with both top bits set is a run count, so the values 200 and 255 cannot stand
    // alone in the stream and have to be written as runs of one.
    const Bytes stream = pcxEncode({10, 200, 30, 0, 40, 50, 255, 0});
    const PcxHeader header{3, 2, 1, 4};
    writeFile("marked.pcx", pcxFile(header, stream, paletteBytes(rampColour), 12));
    writeFile("unmarked.pcx", pcxFile(header, stream, paletteBytes(rampColour), 11));
    ReversedPalette palette;
    table.setPalette(palette.entries, 0, 255);

    const int unmarked = add("unmarked.pcx");
    ASSERT_NE(unmarked, 0) << table.lastMessage();
    EXPECT_EQ(readPixels(table, unmarked), indices);  // no palette: indices unchanged
    EXPECT_EQ(table.entry(unmarked)->kind, PixmapKind::Pcx);

    const int marked = add("marked.pcx");
    Bytes remapped;
    for (uint8_t i : indices) remapped.push_back(static_cast<uint8_t>(255 - i));
    EXPECT_EQ(readPixels(table, marked), remapped);  // onto the table palette
}

TEST_F(PixmapReadersTest, TwentyFourBitPcxIsBlueGreenRedAndStaysSoWhenReadAgain) {
    // 2 x 2, bytes per line 3: rows of red, green, blue planes with one padding byte each.
    const Bytes stream = pcxEncode({1, 2, 0, 3, 4, 0, 5, 6, 0,  // row 0: red, green, blue
                                    7, 8, 0, 9, 10, 0, 11, 12, 0});
    writeFile("true.pcx", pcxFile(PcxHeader{2, 2, 3, 3}, stream));
    const int id = add("true.pcx");
    ASSERT_NE(id, 0) << table.lastMessage();
    // Row 0 has red 1 2, green 3 4 and blue 5 6, so its first pixel is 5, 3, 1 and its second 6,
    // 4, 2. The padding is dropped, which makes the pitch 2 * 3 = 6.
    const Bytes expected = {5, 3, 1, 6, 4, 2, 11, 9, 7, 12, 10, 8};
    // The extension alone gives Pcx; the reader changes the kind once it has seen three planes.
    // The reload below starts from this changed entry and must give the same layout.
    EXPECT_EQ(table.entry(id)->kind, PixmapKind::Pcx24);
    EXPECT_EQ(table.entry(id)->bytesPerPixel, 3);
    EXPECT_EQ(table.entry(id)->pitch, 6);
    EXPECT_EQ(readPixels(table, id), expected);
    ASSERT_EQ(table.reload(id), 1);
    EXPECT_EQ(table.entry(id)->bytesPerPixel, 3);
    EXPECT_EQ(readPixels(table, id), expected);
}

TEST_F(PixmapReadersTest, RunsCarryOverIntoPaddingPlanesAndRows) {
    // 3 x 2, bytes per line 4. Five 7s fill row 0 and its padding and start row 1.
    writeFile("runs.pcx", pcxFile(PcxHeader{3, 2, 1, 4}, {0xC5, 7, 0xC3, 9}));
    // Row 0 takes three 7s as pixels and one as padding, the fifth opens row 1, and the three 9s
    // fill two pixels and the padding.
    EXPECT_EQ(readPixels(table, add("runs.pcx")), (Bytes{7, 7, 7, 7, 9, 9}));
    // 2 x 2 with three planes: one run of 12 covers every plane of both rows.
    writeFile("planes.pcx", pcxFile(PcxHeader{2, 2, 3, 2}, {0xCC, 0x40}));
    EXPECT_EQ(readPixels(table, add("planes.pcx")), Bytes(12, 0x40));
    // A run of 0 gives nothing.
    writeFile("empty.pcx", pcxFile(PcxHeader{2, 1}, {0xC0, 1, 0xC2, 3}));
    // The empty run still uses up its value byte; otherwise the 1 would be read as a pixel and the
    // row would be 1, 3.
    EXPECT_EQ(readPixels(table, add("empty.pcx")), (Bytes{3, 3}));
}

// Fewer bytes per line than pixels: each row is still its width of pixels, with no
// padding after it.
TEST_F(PixmapReadersTest, BytesPerLineBelowTheWidthLeaveNoPadding) {
    // Padding is the bytes per line minus the width, here -1, -3 and -6, and has to count as 0.
    // Otherwise the reader would lose its place in the 8 bytes of the stream.
    for (int bytesPerLine : {3, 1, -2}) {
        SCOPED_TRACE(bytesPerLine);
        writeFile("narrow.pcx", pcxFile(PcxHeader{4, 2, 1, bytesPerLine}, pcxEncode({1, 2, 3, 4, 5, 6, 7, 8})));
        const int id = add("narrow.pcx");
        ASSERT_NE(id, 0) << table.lastMessage();
        EXPECT_EQ(readPixels(table, id), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
        // Leaves the table empty before the next pass rewrites the file under the same name.
        table.remove(id);
    }
}

TEST_F(PixmapReadersTest, PcxFromAnotherEncoderGivesItsPixels) {
    // In this mode both the 24-bit and the 8-bit file end up as blue, green, red bytes, so one
    // kind of reference file serves for both. The table has no palette, so the 8-bit file must
    // supply its own.
    table.setMode(PixelMode::ThreeBytes);
    for (const char* name : {"magick24", "magick8"}) {
        SCOPED_TRACE(name);
        const int id = add(fixture((std::string(name) + ".pcx").c_str()));
        ASSERT_NE(id, 0) << table.lastMessage();
        EXPECT_EQ(table.getWidth(id), 7);
        EXPECT_EQ(table.getHeight(id), 5);
        EXPECT_EQ(readPixels(table, id), toBgr(readFile(fixture((std::string(name) + ".rgb").c_str()))));
    }
}

TEST_F(PixmapReadersTest, HostilePcxFilesFailWithTheirMessage) {
    // Starts from a valid 4 x 4 header and changes what the case is about, so the message can be
    // traced to that change.
    auto withHeader = [](void (*change)(PcxHeader&), const Bytes& stream) {
        PcxHeader header{4, 4};
        change(header);
        return pcxFile(header, stream);
    };
    const Bytes full = pcxEncode(Bytes(16, 1));
    struct Case { const char* what; Bytes file; const char* message; };
    // The stream in "full" holds 16 pixels, enough for 4 x 4 but far short of 2000 x 2000. In "run
    // cut" a run of 15 is followed by a run byte without its value, which leaves the picture one
    // pixel short. "Huge" needs 6,442,254,336 bytes and fails when asking for memory, before the
    // missing pixels matter.
    const Case cases[] = {
        {"short header", Bytes(100, 10), "Error loading PCX header"},
        {"manufacturer", withHeader([](PcxHeader& h) { h.manufacturer = 9; }, full), "Not 256-color PCX"},
        {"version", withHeader([](PcxHeader& h) { h.version = 4; }, full), "Not 256-color PCX"},
        {"encoding", withHeader([](PcxHeader& h) { h.encoding = 0; }, full), "Not 256-color PCX"},
        {"bits", withHeader([](PcxHeader& h) { h.bitsPerPlane = 4; }, full), "Not 256-color PCX"},
        {"width 0", withHeader([](PcxHeader& h) { h.width = 0; }, full), "Error loading PCX header"},
        {"height -3", withHeader([](PcxHeader& h) { h.height = -3; }, full), "Error loading PCX header"},
        // ymin -32768, ymax 32767: 32767 x 65536 x 3 bytes do not fit the manager's sizes.
        {"huge", withHeader([](PcxHeader& h) { h.width = 32767; h.ymin = -32768; h.height = 65536; h.planes = 3; }, full),
         "No available memory from memory manager"},
        {"no pixels", withHeader([](PcxHeader& h) { h.width = 2000; h.height = 2000; }, full), "Error loading picture"},
        {"truncated", withHeader([](PcxHeader&) {}, pcxEncode(Bytes(12, 1))), "Error loading picture"},
        {"run cut", withHeader([](PcxHeader&) {}, {0xCF, 1, 0xC1}), "Error loading picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("bad.pcx", c.file);
        EXPECT_EQ(add("bad.pcx"), 0);
        EXPECT_STREQ(table.lastMessage(), c.message);
        EXPECT_EQ(table.isValid(1), 0);
        // The same table and manager serve the next case, so a block left behind here would show.
        EXPECT_EQ(memory.bytesInUse(), 0u);
    }
}

TEST_F(PixmapReadersTest, BpcPaletteFollowsThePixelsOrIsNotThere) {
    table.setMode(PixelMode::ThreeBytes);
    const Bytes indices = {0, 1, 2, 255};
    writeFile("plain.bpc", xpcFile(2, 2, indices));
    writeFile("colour.bpc", xpcFile(2, 2, indices, paletteBytes(rampColour)));
    writeFile("cut.bpc", xpcFile(2, 2, indices, {1, 2, 3, 4, 5, 6, 7}));
    // Without either palette there is no colour for the indices.
    EXPECT_EQ(add("plain.bpc"), 0);
    EXPECT_STREQ(table.lastMessage(), "No Palette to extend pseudo-color image");
    // Index 2 is the colour (2, 253, 1), read back as 1, 253, 2; index 255 is (255, 0, 127), read
    // back as 127, 0, 255.
    EXPECT_EQ(readPixels(table, add("colour.bpc")),
              (Bytes{0, 255, 0, 0, 254, 1, 1, 253, 2, 127, 0, 255}));
    // Any bytes after the pixels are the palette: a palette cut short gives the colours
    // it holds, and black from where it ends (here colours 0 and 1, and a third of 2).
    EXPECT_EQ(readPixels(table, add("cut.bpc")), (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 7, 0, 0, 0}));
}

TEST_F(PixmapReadersTest, HpcAndTpcKeepTheirPixelBytes) {
    const Bytes hpc = {0x1F, 0xF8, 0xE0, 0x07}, tpc = {1, 2, 3, 4, 5, 6};
    writeFile("a.hpc", xpcFile(2, 1, hpc));
    writeFile("a.tpc", xpcFile(1, 2, tpc));
    const int h = add("a.hpc"), t = add("a.tpc");
    EXPECT_EQ(readPixels(table, h), hpc);
    EXPECT_EQ(table.entry(h)->bytesPerPixel, 2);
    EXPECT_EQ(readPixels(table, t), tpc);
    // A single pixel of three bytes per row: rows follow each other without padding.
    EXPECT_EQ(table.entry(t)->pitch, 3);
}

TEST_F(PixmapReadersTest, HostileXpcFilesFailWithTheirMessage) {
    struct Case { const char* what; const char* name; Bytes file; const char* message; };
    // "Truncated" needs 2 * 2 * 2 = 8 bytes and has 7. The total of the last case is
    // 3,221,028,867, which a signed 32-bit long would hold as a negative number, so a plain
    // comparison with the file's size could miss that the file is empty.
    const Case cases[] = {
        {"short header", "a.bpc", {2, 0, 2}, "Error loading xPC image header"},
        {"width 0", "a.bpc", xpcFile(0, 2, {}), "xPC: Header Error"},
        {"height -1", "a.tpc", xpcFile(2, -1, Bytes(6)), "xPC: Header Error"},
        {"truncated", "a.hpc", xpcFile(2, 2, Bytes(7)), "Error loading picture"},
        // 32767 x 32767 x 3 bytes: a total that wraps a 32-bit long (as on Windows).
        {"huge, empty", "a.tpc", xpcFile(32767, 32767, {}), "Error loading picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name changes with the case because its extension decides how many bytes a pixel
        // takes.
        writeFile(c.name, c.file);
        EXPECT_EQ(add(c.name), 0);
        EXPECT_STREQ(table.lastMessage(), c.message);
        EXPECT_EQ(table.isValid(1), 0);
        EXPECT_EQ(memory.bytesInUse(), 0u);
    }
}

TEST_F(PixmapReadersTest, TheBaseTableHasNoJpegReader) {
    // The name does map to the kind Jpg, so the load gets past the choice of kind and fails for
    // want of a reader.
    writeFile("photo.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
    EXPECT_EQ(add("photo.jpg"), 0);
    EXPECT_STREQ(table.lastMessage(), "JPEG not supported. Recompile pixmap with #def.");
    EXPECT_EQ(table.isValid(1), 0);
}
