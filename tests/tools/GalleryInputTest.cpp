// Picture files given to the gallery: which are kept, converted or shrunk, which are
// skipped, and what the command does with bad arguments and unsafe output folders.
#include "GalleryFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Pixels filled(int width, int height, unsigned char (*channel)(int u, int v, int c)) {
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u)
            for (int c = 0; c < 3; ++c) pixels.rgb.push_back(channel(u, v, c));
    return pixels;
}

unsigned char gradient(int u, int v, int c) { return static_cast<unsigned char>(c == 0 ? u * 4 : c == 1 ? v * 4 : 128); }

void expectColour(const Pixels& pixels, int u, int v, int red, int green, int blue) {
    const unsigned char* texel = pixels.at(u, v);
    EXPECT_NEAR(texel[0], red, 40) << u << "," << v;
    EXPECT_NEAR(texel[1], green, 40) << u << "," << v;
    EXPECT_NEAR(texel[2], blue, 40) << u << "," << v;
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

TEST(GalleryInput, PicturesAreKeptConvertedOrShrunkAndBadFilesSkipped) {
    ScratchFolder folder;
    // 300 x 150 PNG: red left half, blue right half, the top right quarter transparent.
    const Pixels halves = filled(300, 150, [](int u, int, int c) -> unsigned char {
        return (u < 150 ? c == 0 : c == 2) ? 255 : 0;
    });
    std::vector<unsigned char> alpha;
    for (int v = 0; v < 150; ++v)
        for (int u = 0; u < 300; ++u) alpha.push_back(u >= 150 && v < 75 ? 0 : 255);
    const std::string png = folder / "red&blue <1>.png";
    writePngFile(png, halves, alpha);
    writeJpegFile(folder / "small.jpg", filled(40, 30, gradient), JpegMode::Baseline);
    writeJpegFile(folder / "progressive.jpg", filled(64, 48, gradient), JpegMode::Progressive);
    writeJpegFile(folder / "wide.jpg", filled(600, 200, gradient), JpegMode::Baseline);
    const std::string small = readText(folder / "small.jpg");
    // Cut halfway through the coded data: the decoder warns and reads on.
    const size_t scanStart = small.find("\xFF\xDA");
    ASSERT_NE(scanStart, std::string::npos);
    writeText(folder / "cut.jpg", small.substr(0, (scanStart + small.size()) / 2));
    // The same picture after a third of a megabyte of comment segments.
    std::string bulky = small.substr(0, 2);
    for (int segment = 0; segment < 5; ++segment) bulky += "\xFF\xFE\xFF\xFF" + std::string(65533, 'x');
    writeText(folder / "bulky.jpg", bulky + small.substr(2));
    writeText(folder / "notes.png", "not a picture\n");
    writeText(folder / "broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
    std::filesystem::create_directory(folder / "folder.jpg");

    const std::string out = folder / "out";
    const CommandResult result =
        runGallery({png, folder / "notes.png", folder / "small.jpg", folder / "missing\nfile.jpg",
                    folder / "progressive.jpg", folder / "broken.png", folder / "wide.jpg", folder / "folder.jpg",
                    folder / "cut.jpg", folder / "bulky.jpg", "--out", out, "--title", "A <b>"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(lineCount(result.errors), 4) << result.errors;  // one line per bad file
    EXPECT_NE(result.errors.find("missing?file.jpg"), std::string::npos) << result.errors;

    // Good pictures are numbered in the order given, bad ones leave no gap.
    const DecodedJpeg converted = decodeJpegFile(out + "/pic001.jpg");
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(converted.pixels.width, 256);
    EXPECT_EQ(converted.pixels.height, 128);
    expectColour(converted.pixels, 60, 100, 255, 0, 0);
    expectColour(converted.pixels, 200, 100, 0, 0, 255);
    expectColour(converted.pixels, 200, 30, 0, 0, 0);  // transparency shows black

    EXPECT_EQ(readText(out + "/pic002.jpg"), small);  // a small baseline JPEG is kept as it is

    struct Expected {
        const char* texture;
        int width, height;
        const char* input;  // re-encoded: not the input's bytes
    };
    const Expected reencoded[] = {{"pic003.jpg", 64, 48, "progressive.jpg"},
                                  {"pic004.jpg", 256, 85, "wide.jpg"},
                                  {"pic005.jpg", 40, 30, "cut.jpg"},
                                  {"pic006.jpg", 40, 30, "bulky.jpg"}};
    for (const Expected& e : reencoded) {
        SCOPED_TRACE(e.texture);
        const DecodedJpeg jpeg = decodeJpegFile(out + "/" + e.texture);
        ASSERT_TRUE(jpeg.ok);
        EXPECT_FALSE(jpeg.progressive);
        EXPECT_EQ(jpeg.pixels.width, e.width);
        EXPECT_EQ(jpeg.pixels.height, e.height);
        EXPECT_NE(readText(out + "/" + e.texture), readText(folder / e.input));
    }
    EXPECT_LT(readText(out + "/pic006.jpg").size(), small.size() * 4);
    EXPECT_FALSE(fileExists(out + "/pic007.jpg"));

    EXPECT_NE(readText(out + "/pic001.html").find("<h1>red&amp;blue &lt;1&gt;.png</h1>"), std::string::npos);
    EXPECT_NE(readText(out + "/index.html").find("<title>A &lt;b&gt;</title>"), std::string::npos);
    const RoomModel model = readRoomModel(readText(out + "/room1-1.txt"));
    ASSERT_TRUE(model.ok) << model.problem;
    int pictures = 0;
    for (const ModelRectangle& r : model.rectangles) pictures += !r.link.empty();
    EXPECT_EQ(pictures, 6);
}

// Inputs are all read before anything is written: giving the gallery's own textures
// back to it in swapped order swaps them instead of copying one over the other.
TEST(GalleryInput, InputsInsideTheOutputFolderAreReadBeforeBeingReplaced) {
    ScratchFolder folder;
    const std::string out = folder / "out";
    std::filesystem::create_directory(out);
    writeJpegFile(out + "/pic001.jpg", filled(40, 30, gradient), JpegMode::Baseline);
    writeJpegFile(out + "/pic002.jpg", filled(20, 10, gradient), JpegMode::Baseline);
    const std::string first = readText(out + "/pic001.jpg"), second = readText(out + "/pic002.jpg");
    const CommandResult result = runGallery({out + "/pic002.jpg", out + "/pic001.jpg", "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(readText(out + "/pic001.jpg"), second);
    EXPECT_EQ(readText(out + "/pic002.jpg"), first);
}

TEST(GalleryInput, UsageErrorsWriteNothing) {
    ScratchFolder folder;
    const std::string out = folder / "out";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--synthetic", "3"},
        {"--synthetic", "3", "--out"},
        {"--synthetic", "0", "--out", out},
        {"--synthetic", "1001", "--out", out},
        {"--synthetic", "3x", "--out", out},
        {"--synthetic", "3", "--out", out, "--colour"},
        {"--synthetic", "3", folder / "a.png", "--out", out},
        {"--out", out},
        {"--synthetic", "3", "--out", out, "--web-files", folder.path()},
        {"--synthetic", "3", "--out", out, "--web"},  // and no folder of built files known
    };
    for (const auto& arguments : cases) {
        std::ostringstream trace;
        for (const std::string& word : arguments) trace << word << ' ';
        SCOPED_TRACE(trace.str());
        const CommandResult result = runGallery(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errors.find("usage: kelmira gallery"), std::string::npos);
        EXPECT_FALSE(fileExists(out));
    }
    const CommandResult help = runGallery({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: kelmira gallery", 0), 0u);
    EXPECT_FALSE(fileExists(out));
}

TEST(GalleryInput, NothingUsableOrNoFolderFails) {
    ScratchFolder folder;
    writeText(folder / "notes.png", "text");
    const CommandResult unusable = runGallery({folder / "notes.png", folder / "none.jpg", "--out", folder / "out"});
    EXPECT_EQ(unusable.exitCode, 1);
    EXPECT_NE(unusable.errors.find("no usable pictures"), std::string::npos);
    EXPECT_FALSE(fileExists(folder / "out/index.html"));

    writeText(folder / "plain", "a file where the folder should be");
    const CommandResult blocked = runGallery({"--synthetic", "1", "--out", folder / "plain"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(readText(folder / "plain"), "a file where the folder should be");
}

// A --web gallery carries the drop-in's script line and the built files, copied as they
// are; without all of them nothing is written.
TEST(GalleryInput, WebGalleryCarriesTheScriptLineAndTheBuiltFiles) {
    ScratchFolder folder;
    const std::string built = folder / "built";
    std::filesystem::create_directory(built);
    writeText(built + "/kelmira.js", "// drop-in\n");
    writeText(built + "/kelmira-module.js", "// module\n");
    const std::string out = folder / "out";
    const CommandResult incomplete = runGallery({"--synthetic", "2", "--out", out, "--web", "--web-files", built});
    EXPECT_EQ(incomplete.exitCode, 1);
    EXPECT_NE(incomplete.errors.find("kelmira-module.wasm"), std::string::npos) << incomplete.errors;
    EXPECT_FALSE(fileExists(out + "/index.html"));

    const std::string wasm("\0asm\x01\0\0\0\xff", 9);
    writeText(built + "/kelmira-module.wasm", wasm);
    const CommandResult result = runGallery({"--synthetic", "2", "--out", out, "--web", "--web-files", built});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(readText(out + "/kelmira.js"), "// drop-in\n");
    EXPECT_EQ(readText(out + "/kelmira-module.js"), "// module\n");
    EXPECT_EQ(readText(out + "/kelmira-module.wasm"), wasm);
    const std::string page = readText(out + "/index.html");
    const size_t script = page.find("<script src=\"kelmira.js\"></script>");
    ASSERT_NE(script, std::string::npos) << page;
    EXPECT_LT(page.find("<embed src="), script);  // after the embed, so the page is whole when it runs
    EXPECT_EQ(page.find("<script", script + 1), std::string::npos);

    // Without --web-files the folder the program was installed with is taken, when it
    // holds the whole web edition; else --web is a usage error that names the folder.
    const CommandResult installed = runGallery({"--synthetic", "2", "--out", folder / "installed", "--web"}, built.c_str());
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    EXPECT_EQ(readText(folder / "installed/kelmira-module.wasm"), wasm);
    std::filesystem::remove(built + "/kelmira.js");
    const CommandResult missing = runGallery({"--synthetic", "2", "--out", folder / "missing", "--web"}, built.c_str());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.errors.find("--web needs --web-files DIR"), std::string::npos) << missing.errors;
    EXPECT_NE(missing.errors.find("no web edition in " + built), std::string::npos) << missing.errors;
    EXPECT_FALSE(fileExists(folder / "missing"));

    // Without --web the page stays as old pages were.
    const CommandResult plain = runGallery({"--synthetic", "2", "--out", folder / "plain"});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    EXPECT_EQ(readText(folder / "plain/index.html").find("<script"), std::string::npos);
}

// Names in the output folder that link elsewhere are replaced, not written through.
TEST(GalleryInput, LinksInTheOutputFolderAreReplacedNotFollowed) {
    ScratchFolder folder;
    const std::string out = folder / "out";
    std::filesystem::create_directory(out);
    for (const char* victim : {"victim1", "victim2", "victim3"}) writeText(folder / victim, "keep");
    ASSERT_EQ(symlink((folder / "victim1").c_str(), (out + "/pic001.jpg").c_str()), 0);
    ASSERT_EQ(link((folder / "victim2").c_str(), (out + "/index.html").c_str()), 0);
    ASSERT_EQ(symlink((folder / "victim3").c_str(), (out + "/.gallery.cfg.tmp").c_str()), 0);

    const CommandResult result = runGallery({"--synthetic", "1", "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    for (const char* victim : {"victim1", "victim2", "victim3"}) EXPECT_EQ(readText(folder / victim), "keep") << victim;
    struct stat facts;
    ASSERT_EQ(lstat((out + "/pic001.jpg").c_str(), &facts), 0);
    EXPECT_TRUE(S_ISREG(facts.st_mode));
    EXPECT_TRUE(decodeJpegFile(out + "/pic001.jpg").ok);
    EXPECT_NE(readText(out + "/index.html").find("<embed"), std::string::npos);
}

}  // namespace
