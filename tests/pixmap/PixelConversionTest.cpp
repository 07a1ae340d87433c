/*
 * Checks how pixel data changes form between palette indices, 16-bit 5-6-5 and three bytes in the
 * order blue, green, red. Most tests write a tiny image, set the table's mode and palette, add the
 * file and compare the bytes read back, so the conversion happens as part of the load. The last
 * test writes no file and calls the table's single-pixel encoder and decoder directly. The grey
 * ramp behind one-byte pixels comes from the base and count given with the palette, which may be
 * set before or after the mode.
 */
#include "PixmapTestSupport.h"

namespace {

// Table palette entry j is the grey (j, j, j).
struct GreyPalette {
    PaletteEntry entries[256];
    GreyPalette() {
        for (int j = 0; j < 256; ++j) entries[j] = {static_cast<uint8_t>(j), static_cast<uint8_t>(j), static_cast<uint8_t>(j)};
    }
};

class PixelConversionTest : public ScratchDirectory {
protected:
    int add(const char* name) { return table.addFile(name, nullptr, nullptr, PixmapKind::None, false, false); }
    GreyPalette grey;
    // Declared before the table and therefore destroyed after it: a table hands its blocks back to
    // the manager when it goes.
    SingleBlockMemoryManager memory{64};
    PixmapTable table{16, &memory};
};

// The one colour of the conversion cases: (200, 100, 50), which 5-6-5 holds as 0xCB26.
PaletteEntry caseColour(int i) { return i == 3 ? PaletteEntry{200, 100, 50} : PaletteEntry{0, 0, 0}; }

}  // namespace

TEST_F(PixelConversionTest, EveryKindConvertsToEveryMode) {
    writeFile("one.bpc", xpcFile(1, 1, {3}, paletteBytes(caseColour)));
    // The top 5, 6 and 5 bits of 200, 100 and 50 are 25, 25 and 6; 25 << 11 | 25 << 5 | 6 is
    // 0xCB26, stored low byte first.
    writeFile("one.hpc", xpcFile(1, 1, {0x26, 0xCB}));
    writeFile("one.tpc", xpcFile(1, 1, {50, 100, 200}));
    struct Case { const char* file; PixelMode mode; Bytes pixel; };
    // For one.bpc, grey 100 is 100 + 0 + 50 = 150 away and grey 116 is 84 + 16 + 66 = 166 away, so
    // 100 wins with summed channel differences; squared ones would favour 117. Both ramp cases
    // come to 16 + 108 = 124. Widening 16-bit pixels fills the missing low bits with ones, which
    // gives 55, 103, 207.
    const Case cases[] = {
        // One byte: the nearest grey of the table palette, (200 + 100 + 50) ranks 100.
        {"one.bpc", PixelMode::OneByte, {100}},
        // Grey ramp 16..255: the 16-bit channels 200, 100, 48 give (348 / 3) * 239 / 255.
        {"one.hpc", PixelMode::OneByte, {16 + 116 * 239 / 255}},
        {"one.tpc", PixelMode::OneByte, {16 + 116 * 239 / 255}},
        {"one.bpc", PixelMode::TwoBytes, {0x26, 0xCB}},
        {"one.hpc", PixelMode::TwoBytes, {0x26, 0xCB}},
        {"one.tpc", PixelMode::TwoBytes, {0x26, 0xCB}},
        {"one.bpc", PixelMode::ThreeBytes, {50, 100, 200}},
        {"one.hpc", PixelMode::ThreeBytes, {48 | 7, 100 | 3, 200 | 7}},
        {"one.tpc", PixelMode::ThreeBytes, {50, 100, 200}},
        {"one.tpc", PixelMode::Keep, {50, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(static_cast<int>(c.mode)));
        PixmapTable fresh(4, &memory);
        fresh.setPalette(grey.entries, 16, 240);
        fresh.setMode(c.mode);
        const int id = fresh.addFile(c.file, nullptr, nullptr, PixmapKind::None, false, false);
        ASSERT_NE(id, 0) << fresh.lastMessage();
        EXPECT_EQ(readPixels(fresh, id), c.pixel);
        EXPECT_EQ(fresh.entry(id)->bytesPerPixel, static_cast<int>(c.pixel.size()));
        EXPECT_EQ(fresh.entry(id)->pitch, static_cast<int>(c.pixel.size()));
    }
    // The tables made in the loop are gone by now, so their blocks must be back.
    EXPECT_EQ(memory.bytesInUse(), 0u);
}

TEST_F(PixelConversionTest, TheGreyRampRunsFromGreyBaseOverGreyCount) {
    writeFile("bw.tpc", xpcFile(2, 1, {0, 0, 0, 255, 255, 255}));
    table.setMode(PixelMode::OneByte);
    table.setPalette(grey.entries, 16, 240);
    // White gives 16 + 255 * 239 / 255 = 255 and black gives 16. With base 0 and count 255 below,
    // white stops at 0 + 255 * 254 / 255 = 254.
    EXPECT_EQ(readPixels(table, add("bw.tpc")), (Bytes{16, 255}));
    PixmapTable defaults(4, &memory);
    defaults.setMode(PixelMode::OneByte);
    defaults.setPalette(grey.entries, 0, 255);
    EXPECT_EQ(readPixels(defaults, defaults.addFile("bw.tpc", nullptr, nullptr, PixmapKind::None, false, false)),
              (Bytes{0, 254}));
}

TEST_F(PixelConversionTest, SixteenBitWhiteAndBlackToThreeBytes) {
    writeFile("wb.hpc", xpcFile(2, 1, {0xFF, 0xFF, 0x00, 0x00}));
    table.setMode(PixelMode::ThreeBytes);
    // Black does not stay 0: the 3 low bits of blue and red and the 2 of green are set to ones
    // here too.
    EXPECT_EQ(readPixels(table, add("wb.hpc")), (Bytes{0xFF, 0xFF, 0xFF, 0x07, 0x03, 0x07}));
}

TEST_F(PixelConversionTest, RemapTakesTheLowestOfEqualTableColours) {
    PaletteEntry palette[256];
    // White in the remaining entries keeps them too far from the image's dark colours to be
    // picked.
    for (PaletteEntry& p : palette) p = {255, 255, 255};
    palette[9] = palette[5] = {10, 20, 30};
    palette[7] = {0, 0, 0};
    table.setPalette(palette, 0, 256);
    table.setMode(PixelMode::OneByte);
    // Image colours: 0 exactly at 5 and 9; 1 nearest to 5 and 9 (distance 3); 2 black.
    auto colours = [](int i) {
        return i == 0 ? PaletteEntry{10, 20, 30} : i == 1 ? PaletteEntry{11, 21, 31} : PaletteEntry{0, 0, 0};
    };
    writeFile("remap.bpc", xpcFile(3, 1, {0, 1, 2}, paletteBytes(colours)));
    EXPECT_EQ(readPixels(table, add("remap.bpc")), (Bytes{5, 5, 7}));
}

TEST_F(PixelConversionTest, ConversionsWithoutWhatTheyNeedFail) {
    writeFile("a.bpc", xpcFile(2, 2, {1, 2, 3, 4}));
    writeFile("a.tpc", xpcFile(4, 4, Bytes(48, 9)));
    BudgetMemoryManager budget(8, 60);
    struct Case { const char* file; PixelMode mode; MemoryManager* manager; const char* message; };
    const Case cases[] = {
        {"a.bpc", PixelMode::TwoBytes, &memory, "No Palette to extend pseudo-color image"},
        {"a.tpc", PixelMode::OneByte, &memory, "No Palette to generate pseudo-color image"},
        // 48 bytes read and 32 converted do not fit in 60.
        {"a.tpc", PixelMode::TwoBytes, &budget, "No memory for converted image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PixmapTable fresh(4, c.manager);
        // No palette is set on this table, which is what the first two cases depend on.
        fresh.setMode(c.mode);
        EXPECT_EQ(fresh.addFile(c.file, nullptr, nullptr, PixmapKind::None, false, true), 0);
        EXPECT_STREQ(fresh.lastMessage(), c.message);
        EXPECT_EQ(fresh.isValid(1), 0);
        // The table is still alive at this point, so the failed load itself must have returned
        // what it took, not the destructor.
        EXPECT_EQ(c.manager->bytesInUse(), 0u);
    }
}

TEST_F(PixelConversionTest, CodecsOfEachModeWithTheirErrors) {
    table.setPalette(grey.entries, 16, 240);
    struct Case {
        PixelMode mode;
        float red, green, blue;
        Bytes pixel;
        float redError, greenError, blueError;  // stored minus wanted
        float storedRed, storedGreen, storedBlue;
    };
    // In the two-byte case 200.7 is cut to 200, and its top 5 bits with ones below give 207. In
    // the three-byte case 300 - 256 = 44, so the blue error is -256.
    const Case cases[] = {
        // (100 + 110 + 120) / 3 = 110, index 16 + 110 * 239 / 255 = 119, the grey 119.
        {PixelMode::OneByte, 100, 110, 120, {119}, 19, 9, -1, 119, 119, 119},
        {PixelMode::TwoBytes, 200.7f, 100.2f, 50.9f, {0x26, 0xCB}, 207 - 200.7f, 103 - 100.2f, 55 - 50.9f, 207, 103, 55},
        // Three bytes keep each value's low 8 bits.
        {PixelMode::ThreeBytes, 1.9f, 2.5f, 300, {44, 2, 1}, 1 - 1.9f, 2 - 2.5f, 44 - 300, 1, 2, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        table.setMode(c.mode);
        table.setMode(PixelMode::Keep);  // stores the mode, keeps the codecs
        Bytes pixel(c.pixel.size());
        float redError = 0, greenError = 0, blueError = 0;
        table.rgbToPixel(c.red, c.green, c.blue, pixel.data(), &redError, &greenError, &blueError);
        EXPECT_EQ(pixel, c.pixel);
        EXPECT_FLOAT_EQ(redError, c.redError);
        EXPECT_FLOAT_EQ(greenError, c.greenError);
        EXPECT_FLOAT_EQ(blueError, c.blueError);
        // The error pointers may be null; the pixel written by this call is the one decoded below.
        table.rgbToPixel(c.red, c.green, c.blue, pixel.data(), nullptr, nullptr, nullptr);
        float red = 0, green = 0, blue = 0;
        table.pixelToRgb(pixel.data(), red, green, blue);
        // Decoded channels are whole numbers that a float holds exactly, so plain equality will
        // do, unlike for the errors above.
        EXPECT_EQ(red, c.storedRed);
        EXPECT_EQ(green, c.storedGreen);
        EXPECT_EQ(blue, c.storedBlue);
    }
}
