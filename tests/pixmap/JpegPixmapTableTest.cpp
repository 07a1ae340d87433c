#include "PixmapTestSupport.h"

#include "JpegFiles.h"

#include <filesystem>
#include <string>

#include "pixmap/PixelForms.h"

namespace {

// The notifications of the table under test, in order.
std::vector<int> notifications;
void recordNotification(int code, const char*) { notifications.push_back(code); }

// The file with the width and height of its frame header (baseline or progressive)
// changed: a few hundred bytes that declare any size.
Bytes declaringSize(Bytes file, int width, int height) {
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] != 0xFF || (file[i + 1] != 0xC0 && file[i + 1] != 0xC2)) continue;
        // FF Cn, length (2), precision (1), height (2), width (2), big-endian.
        file[i + 5] = static_cast<uint8_t>(height >> 8), file[i + 6] = static_cast<uint8_t>(height);
        file[i + 7] = static_cast<uint8_t>(width >> 8), file[i + 8] = static_cast<uint8_t>(width);
        return file;
    }
    return {};
}

// A JPEG made by libjpeg's own compressor: components 3 (RGB) or 1 (grey).
Bytes compressJpeg(int width, int height, int components, bool progressive = false) {
    // Gradients with a checkered ripple, so that every channel varies in both directions.
    return compressJpeg(width, height, JpegOptions{components, 85, progressive}, [](int x, int y, int c) {
        return (x * 7 + y * 3 * (c + 1) + ((x ^ y) & 4) * 9 + c * 60) & 0xFF;
    });
}

// Noise at quality 95: a file of a few hundred kilobytes, which reaches the decoder in
// several pieces.
Bytes noiseJpeg(int width, int height, bool progressive) {
    uint32_t state = 1;
    return compressJpeg(width, height, JpegOptions{3, 95, progressive}, [&state](int, int, int) {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    });
}

struct GreyPalette {
    PaletteEntry entries[256] = {};
};

class JpegPixmapTableTest : public ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        notifications.clear();
        colour = compressJpeg(37, 23, 3);
        writeFile("photo.jpg", colour);
    }
    int add(JpegPixmapTable& t, const char* name, bool isPrivate = false) {
        return t.addFile(name, nullptr, nullptr, PixmapKind::None, isPrivate, false);
    }
    Bytes colour;
    SingleBlockMemoryManager memory{64};
    JpegPixmapTable table{8, &memory, recordNotification};
};

}  // namespace

TEST_F(JpegPixmapTableTest, DecodesIntoEachModeAsTheLibraryDoes) {
    GreyPalette palette;
    for (const bool progressive : {false, true})
    for (const bool large : {false, true}) {
        const int width = large ? 480 : 37, height = large ? 360 : 23;
        const Bytes file = large ? noiseJpeg(width, height, progressive) : compressJpeg(width, height, 3, progressive);
        if (large) {
            ASSERT_GT(file.size(), 2u * 64 * 1024);
        }
        writeFile("picture.jpg", file);
        const Bytes rgb = referenceRgb(file);
        for (PixelMode mode : {PixelMode::OneByte, PixelMode::TwoBytes, PixelMode::ThreeBytes, PixelMode::Keep}) {
            SCOPED_TRACE(std::to_string(progressive) + std::to_string(large) + " mode " +
                         std::to_string(static_cast<int>(mode)));
            JpegPixmapTable fresh(4, &memory, nullptr);
            fresh.setPalette(palette.entries, 16, 240);
            fresh.setMode(mode);
            const int id = add(fresh, "picture.jpg");
            ASSERT_EQ(id, 1) << fresh.lastMessage();
            EXPECT_TRUE(fresh.entry(id)->flags & PixmapNotResident);
            const Bytes pixels = readPixels(fresh, id);
            Bytes expected;
            for (size_t i = 0; i < rgb.size(); i += 3) {
                const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
                if (mode == PixelMode::OneByte) {
                    expected.push_back(greyRampIndex(16, 240, (r + g + b) / 3));
                } else if (mode == PixelMode::TwoBytes) {
                    const uint16_t v = pack565(r, g, b);
                    expected.insert(expected.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
                } else {
                    expected.insert(expected.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
                }
            }
            EXPECT_EQ(fresh.getWidth(id), width);
            EXPECT_EQ(fresh.getHeight(id), height);
            EXPECT_EQ(pixels, expected);
        }
    }
}

TEST_F(JpegPixmapTableTest, GreyscaleJpegGivesThreeEqualBytes) {
    const Bytes file = compressJpeg(16, 9, 1);
    writeFile("grey.jpg", file);
    table.setMode(PixelMode::ThreeBytes);
    const Bytes pixels = readPixels(table, add(table, "grey.jpg"));
    const Bytes rgb = referenceRgb(file);
    ASSERT_EQ(pixels.size(), 16u * 9 * 3);
    EXPECT_EQ(pixels, rgb);  // grey repeated three times reads the same in any channel order
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], pixels[i + 1]);
        ASSERT_EQ(pixels[i], pixels[i + 2]);
    }
}

TEST_F(JpegPixmapTableTest, TheSameFileIsSharedOnlyOnceDecoded) {
    const Vector3D corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    EXPECT_EQ(table.addFile("photo.jpg", "room", corners, PixmapKind::None, false, false), 1);
    EXPECT_EQ(add(table, "photo.jpg"), 2);
    EXPECT_EQ(table.hasJpegData(1), 1);
    EXPECT_EQ(notifications, std::vector<int>{});
    EXPECT_EQ(table.getWidth(1), 37);  // decodes
    EXPECT_EQ(notifications, (std::vector<int>{JpegDecodeStarts, JpegDecoded}));
    EXPECT_EQ(add(table, "photo.jpg"), 1);
    EXPECT_EQ(add(table, "photo.jpg", true), 3);
    const LinkRecord* link = table.entry(1)->link;
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->text, "room");
    EXPECT_EQ(link->corners[2], corners[2]);
    EXPECT_EQ(link->extent[2], corners[2]);
}

TEST_F(JpegPixmapTableTest, ATruncatedJpegDecodesWithOneWarning) {
    const Bytes whole = compressJpeg(64, 64, 3);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 4));
    writeFile("cut.jpg", cut);
    table.setMode(PixelMode::ThreeBytes);
    const int id = add(table, "cut.jpg");
    ASSERT_NE(id, 0);
    testing::internal::CaptureStderr();
    int rows = 64;
    const uint8_t* pixels = table.lockRows(id, rows, 0, 0, nullptr);
    table.unlock();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(rows, 64);
    EXPECT_EQ(warnings, "Premature EOF in JPEG file\n");
    // What arrived is the image's own top; the rest is what the library makes of the end.
    const Bytes rgb = referenceRgb(cut);
    ASSERT_TRUE(std::equal(rgb.begin(), rgb.begin() + 64 * 3, referenceRgb(whole).begin()));
    const Bytes decoded = readPixels(table, id);
    ASSERT_EQ(decoded.size(), rgb.size());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        ASSERT_EQ(decoded[i], rgb[i + 2]) << "byte " << i;
        ASSERT_EQ(decoded[i + 2], rgb[i]) << "byte " << i;
    }
}

TEST_F(JpegPixmapTableTest, AFixedSizeAnswersUntilTheFirstDecode) {
    int width = 0, height = 0;
    EXPECT_EQ(table.getJpegSize(width, height), 0);
    table.setJpegSize(64, 64);
    EXPECT_EQ(table.getJpegSize(width, height), 1);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    const int id = add(table, "photo.jpg");
    EXPECT_EQ(table.getWidth(id), 64);
    EXPECT_EQ(table.getHeight(id), 64);
    EXPECT_TRUE(notifications.empty());
    EXPECT_TRUE(table.entry(id)->flags & PixmapNotResident);
    table.setMode(PixelMode::TwoBytes);
    EXPECT_EQ(table.getBytesPerPixel(id), 2);  // the form the decode will give
    EXPECT_EQ(table.decodeJpeg(id), 1);
    EXPECT_EQ(table.getWidth(id), 37);
    EXPECT_EQ(table.getHeight(id), 23);
    table.setJpegSize(-1, 5);
    EXPECT_EQ(table.getJpegSize(width, height), 0);
}

// A file the decoder refuses is not decoded again at every access (the camera's, timer 2's
// swap-in): it stays refused, and the swap-in passes over it to the others, until the file
// is given to the table again.
TEST_F(JpegPixmapTableTest, ARefusedFileIsDecodedOnlyOnceUntilItIsGivenAgain) {
    writeFile("fake.jpg", {'G', 'I', 'F', '8', '9', 'a', 0, 0});
    const int id = add(table, "fake.jpg");
    ASSERT_EQ(id, 1);
    const int photo = add(table, "photo.jpg");
    testing::internal::CaptureStderr();
    int rows = 1;
    EXPECT_EQ(table.lockRows(id, rows, 0, 0, nullptr), nullptr);
    EXPECT_EQ(table.getWidth(id), 0);
    EXPECT_EQ(table.decodeJpeg(id), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Not a JPEG file: starts with 0x47 0x49\n");
    EXPECT_STREQ(table.lastMessage(), "JPEG decorder decoding errror");
    EXPECT_EQ(notifications, (std::vector<int>{JpegDecodeStarts, JpegDecodeFailed}));
    EXPECT_EQ(table.hasJpegData(id), 1);
    EXPECT_TRUE(table.entry(id)->flags & PixmapNotResident);
    EXPECT_EQ(table.swapInBest(), photo);
    EXPECT_EQ(table.swapInBest(), 0);
    // Given again, the file is read and decoded anew.
    notifications.clear();
    testing::internal::CaptureStderr();
    const int again = add(table, "fake.jpg");
    EXPECT_EQ(table.decodeJpeg(again), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(notifications, (std::vector<int>{JpegDecodeStarts, JpegDecodeFailed}));
}

// Compressed data can declare any size in a few bytes: the declared size is checked
// before anything is allocated or decoded for it. Each of these is refused as a damaged
// file, with the reason on standard error, and holds no memory but its compressed bytes.
TEST_F(JpegPixmapTableTest, DeclaredSizesTheFileCannotHoldAreRefusedBeforeDecoding) {
    const Bytes small = compressJpeg(16, 16, 3), progressive = compressJpeg(16, 16, 3, true),
                grey = compressJpeg(16, 16, 1);
    struct Case { const char* what; Bytes file; PixelMode mode; std::string reason; };
    const Case cases[] = {
        {"20000 x 20000", declaringSize(small, 20000, 20000), PixelMode::TwoBytes,
         "JPEG image of 20000 x 20000 texels is larger than a texture may be"},
        {"one side too long", declaringSize(small, 4097, 16), PixelMode::TwoBytes,
         "JPEG image of 4097 x 16 texels is larger than a texture may be"},
        {"progressive", declaringSize(progressive, 20000, 20000), PixelMode::ThreeBytes,
         "JPEG image of 20000 x 20000 texels is larger than a texture may be"},
        {"grey, one byte", declaringSize(grey, 65500, 65500), PixelMode::OneByte,
         "JPEG image of 65500 x 65500 texels is larger than a texture may be"},
        {"4000 x 4000", declaringSize(small, 4000, 4000), PixelMode::TwoBytes,
         "JPEG file of " + std::to_string(small.size()) + " bytes is too short for 4000 x 4000 texels"},
        {"progressive 4000 x 4000", declaringSize(progressive, 4000, 4000), PixelMode::TwoBytes,
         "JPEG file of " + std::to_string(progressive.size()) + " bytes is too short for 4000 x 4000 texels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty());
        writeFile("declared.jpg", c.file);
        JpegPixmapTable fresh(2, &memory, nullptr);
        fresh.setMode(c.mode);
        const int id = add(fresh, "declared.jpg");
        ASSERT_NE(id, 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.getWidth(id), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reason + "\n");
        EXPECT_STREQ(fresh.lastMessage(), "JPEG decorder decoding errror");
        EXPECT_EQ(memory.bytesInUse(), c.file.size());
    }
}

// The inputs the JPEG fuzz target found (a file and, last, the byte that picks the pixel
// mode): each declares a size its bytes cannot hold or no texture may have, and is refused
// before the decoder allocates for it.
TEST_F(JpegPixmapTableTest, TheFuzzersFindingsAreRefused) {
    int files = 0;
    for (const auto& finding : std::filesystem::directory_iterator(KELMIRA_JPEG_FINDINGS)) {
        SCOPED_TRACE(finding.path().filename().string());
        Bytes file = readFile(finding.path().string());
        ASSERT_FALSE(file.empty());
        const PixelMode mode = static_cast<PixelMode>(file.back() & 3);
        file.pop_back();
        writeFile("finding.jpg", file);
        JpegPixmapTable fresh(2, &memory, nullptr);
        fresh.setMode(mode);
        const int id = add(fresh, "finding.jpg");
        ASSERT_NE(id, 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.getWidth(id), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("texels"), std::string::npos) << printed;
        EXPECT_STREQ(fresh.lastMessage(), "JPEG decorder decoding errror");
        EXPECT_EQ(memory.bytesInUse(), file.size());
        ++files;
    }
    EXPECT_GE(files, 4);
}

// The bound refuses no whole file: one colour compresses best, and such images at the
// largest size in each form still decode.
TEST_F(JpegPixmapTableTest, WholeFilesOfOneColourPassTheBound) {
    struct Case { int width, height; JpegOptions options; };
    const Case cases[] = {{1024, 1024, {3, 75, false}}, {1024, 1024, {3, 75, true}}, {1024, 1024, {1, 75, true}},
                          {MaxJpegTextureSide, 8, {3, 75, false}}, {8, MaxJpegTextureSide, {1, 75, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        writeFile("flat.jpg", compressJpeg(c.width, c.height, c.options, [](int, int, int) { return 90; }));
        JpegPixmapTable fresh(2, &memory, nullptr);
        fresh.setMode(PixelMode::TwoBytes);
        const int id = add(fresh, "flat.jpg");
        EXPECT_EQ(fresh.getWidth(id), c.width) << fresh.lastMessage();
        EXPECT_EQ(fresh.getHeight(id), c.height);
    }
}

TEST_F(JpegPixmapTableTest, FilesThatCannotBeReadLeaveNoEntry) {
    writeFile("empty.jpg", {});
    struct Case { const char* name; const char* message; };
    const Case cases[] = {{"missing.jpg", "Cannot open JPEG file."}, {"empty.jpg", "JPEG data read error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(add(table, c.name), 0);
        EXPECT_STREQ(table.lastMessage(), c.message);
        EXPECT_EQ(table.isValid(1), 0);
        EXPECT_EQ(memory.bytesInUse(), 0u);
    }
    JpegPixmapTable one(1, &memory, nullptr);
    EXPECT_EQ(add(one, "photo.jpg"), 1);
    EXPECT_EQ(add(one, "photo.jpg"), 0);
    EXPECT_STREQ(one.lastMessage(), "Table full");
}

TEST_F(JpegPixmapTableTest, SwappingOutDropsOnlyTheDecodedPixels) {
    table.setMode(PixelMode::ThreeBytes);
    const int id = add(table, "photo.jpg");
    const Bytes first = readPixels(table, id);
    EXPECT_EQ(memory.bytesInUse(), colour.size() + first.size());
    notifications.clear();
    EXPECT_EQ(table.swapOut(id), 1);
    EXPECT_EQ(memory.bytesInUse(), colour.size());
    EXPECT_EQ(notifications, std::vector<int>{JpegSwappedOut});
    // Decoded again, now in the form the table has by then.
    table.setMode(PixelMode::TwoBytes);
    const Bytes second = readPixels(table, id);
    EXPECT_EQ(table.entry(id)->bytesPerPixel, 2);
    EXPECT_EQ(table.entry(id)->pitch, 37 * 2);
    ASSERT_EQ(second.size(), 37u * 23 * 2);
    EXPECT_EQ(load16(second.data()), pack565(first[2], first[1], first[0]));
    EXPECT_EQ(table.remove(id), 1);
    EXPECT_EQ(memory.bytesInUse(), 0u);
    EXPECT_EQ(table.hasJpegData(id), 0);
}

TEST_F(JpegPixmapTableTest, OtherKindsAreAddedAsPrivatePixmaps) {
    writeFile("a.bpc", xpcFile(1, 1, {7}));
    EXPECT_EQ(add(table, "a.bpc"), 1);
    EXPECT_EQ(add(table, "a.bpc"), 2);
    EXPECT_EQ(table.entry(1)->flags & (PixmapPrivate | PixmapSwappable), PixmapPrivate | PixmapSwappable);
    EXPECT_EQ(table.hasJpegData(1), 0);
    EXPECT_EQ(readPixels(table, 2), Bytes{7});
}
