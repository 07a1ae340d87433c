#include "host/ImageCommand.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../pixmap/JpegFiles.h"
#include "../pixmap/PixmapTestSupport.h"

// While not 0, array allocations of this many bytes or more fail as they do when memory
// runs out. Every array form is replaced, and all of them keep to malloc and free, so that
// allocations and releases still pair up under the sanitizers.
size_t failArraysFromBytes = 0;

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failArraysFromBytes && size >= failArraysFromBytes) return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    if (void* block = operator new[](size, std::nothrow)) return block;
    throw std::bad_alloc();
}
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

class ImageCommandTest : public ScratchDirectory {
protected:
    // Runs the command with these arguments after "image"; the printed error text in errors.
    int run(std::vector<std::string> arguments, std::string* errors = nullptr) {
        arguments.insert(arguments.begin(), "image");
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int result = runImageCommand(static_cast<int>(argv.size()), argv.data());
        testing::internal::GetCapturedStdout();
        const std::string printed = testing::internal::GetCapturedStderr();
        if (errors) *errors = printed;
        return result;
    }
};

// The PNG's pixels as 8-bit RGB, read with libpng's own reader.
Bytes readPng(const std::string& name, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    Bytes rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

// Three colours over two rows as a TPC file (blue, green, red bytes).
const Bytes Colours = {200, 100, 50, 0, 0, 0, 255, 255, 255, 13, 77, 201, 1, 2, 3, 250, 128, 64};

Bytes tpcFile() {
    Bytes file = {3, 0, 2, 0};  // width 3, height 2
    for (size_t i = 0; i < Colours.size(); i += 3) file.insert(file.end(), {Colours[i + 2], Colours[i + 1], Colours[i]});
    return file;
}

Bytes jpegFile(int width, int height) {
    return compressJpeg(width, height, JpegOptions{}, [](int x, int y, int c) { return (x * 3 + c) * 5 + y * 11; });
}

}  // namespace

TEST_F(ImageCommandTest, EachModeShowsThePixelsInItsPrecision) {
    writeFile("colours.tpc", tpcFile());
    struct Case { const char* mode; int (*expected)(const Bytes& rgb, size_t pixel, int channel); };
    const Case cases[] = {
        {"3", [](const Bytes& rgb, size_t p, int c) { return int{rgb[p + c]}; }},
        // 5-6-5 keeps the top 5, 6, 5 bits; the extractors fill the rest with ones.
        {"2", [](const Bytes& rgb, size_t p, int c) { return c == 1 ? (rgb[p + c] & 0xFC) | 3 : (rgb[p + c] & 0xF8) | 7; }},
        // One byte: the grey of the channels' mean, shown through the grey-ramp palette.
        {"1", [](const Bytes& rgb, size_t p, int) { return (rgb[p] + rgb[p + 1] + rgb[p + 2]) / 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(run({"colours.tpc", "--out", "out.png", "--mode", c.mode}), 0);
        int width = 0, height = 0;
        const Bytes png = readPng("out.png", width, height);
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        for (size_t p = 0; p < Colours.size(); p += 3)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(png[p + channel], c.expected(Colours, p, channel)) << "pixel " << p / 3 << " channel " << channel;
    }
}

TEST_F(ImageCommandTest, JpegAndPcxComeOutAsTheirDecodersSeeThem) {
    const Bytes jpeg = jpegFile(19, 11);
    writeFile("photo.jpg", jpeg);
    ASSERT_EQ(run({"photo.jpg", "--out", "photo.png"}), 0);  // mode 3 by default
    int width = 0, height = 0;
    EXPECT_EQ(readPng("photo.png", width, height), referenceRgb(jpeg));
    EXPECT_EQ(width, 19);

    const std::string fixtures = KELMIRA_PIXMAP_FIXTURES;
    ASSERT_EQ(run({fixtures + "/magick8.pcx", "--out", "pcx.png"}), 0);
    EXPECT_EQ(readPng("pcx.png", width, height), readFile(fixtures + "/magick8.rgb"));
}

// The picture the PNG is made from is the one allocation sized by the image: when it
// cannot be had, the command says so and ends with status 4 instead of aborting.
TEST_F(ImageCommandTest, NoMemoryForThePictureEndsWithStatusFour) {
    // One byte a pixel in the store, three in the picture: only the picture is that large.
    writeFile("grey.bpc", xpcFile(300, 200, Bytes(300 * 200, 7)));
    std::string errors;
    failArraysFromBytes = 300 * 200 * 3;
    const int result = run({"grey.bpc", "--out", "out.png", "--mode", "1"}, &errors);
    failArraysFromBytes = 0;
    EXPECT_EQ(result, 4);
    EXPECT_EQ(errors, "Not enough memory for the 300 x 200 picture of grey.bpc\n");
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

TEST_F(ImageCommandTest, FailuresPrintTheStoreMessageOrTheUsage) {
    std::string errors;
    EXPECT_EQ(run({"missing.pcx", "--out", "out.png"}, &errors), 1);
    EXPECT_EQ(errors, "Cannot open file\n");
    writeFile("fake.jpg", {1, 2, 3});
    EXPECT_EQ(run({"fake.jpg", "--out", "out.png"}, &errors), 1);
    EXPECT_NE(errors.find("JPEG decorder decoding errror\n"), std::string::npos) << errors;
    writeFile("colours.tpc", tpcFile());
    EXPECT_EQ(run({"colours.tpc", "--out", "no/such/dir/out.png"}, &errors), 1);
    EXPECT_EQ(errors, "Cannot write no/such/dir/out.png\n");
    struct Wrong { std::vector<std::string> arguments; std::string reason; };
    const Wrong wrongs[] = {
        {{"colours.tpc"}, "--out OUT.png is needed"},
        {{"--out", "out.png"}, "no file given"},
        {{"colours.tpc", "--out", "out.png", "--mode", "4"}, "--mode takes a whole number from 1 to 3"},
        {{"colours.tpc", "--out", "out.png", "--fast"}, "unknown option --fast"},
        {{"a.tpc", "b.tpc", "--out", "out.png"}, "one file only; b.tpc is a second"},
    };
    for (const Wrong& wrong : wrongs) {
        SCOPED_TRACE(wrong.reason);
        EXPECT_EQ(run(wrong.arguments, &errors), 2);
        EXPECT_EQ(errors, "kelmira image: " + wrong.reason + "\nusage: kelmira image FILE --out OUT.png [--mode 1|2|3]\n");
    }
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}
