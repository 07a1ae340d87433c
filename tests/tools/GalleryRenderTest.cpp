// A gallery shown by the real viewer: `kelmira render` plays a script of turns and steps
// over a gallery of plain-coloured pictures, and the pictures it writes must be wholly
// drawn (every frame starts cleared to black, which no surface of a gallery is, so a
// pixel that no polygon covers stays black) with the pictures in place.
#include "GalleryFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <png.h>

extern char** environ;

namespace {

struct Rgb {
    int red, green, blue;
};

// Sixteen saturated colours, far from each other and from the rooms' plain surfaces.
Rgb pictureColour(int number) {
    const int hue = (number - 1) * 360 / 16, sector = hue / 60, rise = (hue % 60) * 204 / 60;
    const Rgb sectors[6] = {{204, rise, 0},       {204 - rise, 204, 0}, {0, 204, rise},
                            {0, 204 - rise, 204}, {rise, 0, 204},       {204, 0, 204 - rise}};
    return sectors[sector];
}

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Frame readFrame(const std::string& path) {
    Frame frame;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        frame.width = static_cast<int>(image.width);
        frame.height = static_cast<int>(image.height);
        frame.rgb = std::move(rgb);
    }
    return frame;
}

// The viewer puts its frame one pixel up and left of the plug-in area, so the area's last
// column and row always show the page behind it; every other pixel is the viewer's.
int pixelsStillClear(const Frame& frame) {
    int clear = 0;
    for (int y = 0; y + 1 < frame.height; ++y)
        for (int x = 0; x + 1 < frame.width; ++x) {
            const unsigned char* p = frame.at(x, y);
            clear += p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
    return clear;
}

// Where a picture's colour shows (within the error of JPEG and of 16-bit pixels): how
// many pixels, and their mean column.
struct Seen {
    int pixels = 0;
    double meanX = 0;
};
Seen seenColour(const Frame& frame, Rgb colour) {
    Seen seen;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const unsigned char* p = frame.at(x, y);
            if (std::abs(p[0] - colour.red) <= 24 && std::abs(p[1] - colour.green) <= 24 &&
                std::abs(p[2] - colour.blue) <= 24) {
                ++seen.pixels;
                seen.meanX += x;
            }
        }
    if (seen.pixels) seen.meanX /= seen.pixels;
    return seen;
}

// Runs the built program with its messages sent nowhere; its exit status, or -1. In a
// sanitizer build a memory error or a leak in the program fails it.
int runKelmira(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {KELMIRA_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string repeated(const std::string& lines, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += lines;
    return text;
}

// Two full rooms of pictures in sizes of every shape. From the start the viewer sees
// pictures 3 to 8 (1 and 2 hang beside it); ten turns left move the view 30 degrees;
// after turning back, 176 steps forward take it 1760 units on, just into room 2, through
// five changes of entry, where pictures 11 to 16 are in view.
TEST(GalleryRender, EveryFrameIsWhollyDrawnWithThePicturesInPlace) {
    ScratchFolder folder;
    const int sizes[][2] = {{256, 192}, {160, 240}, {200, 200}, {240, 120}};
    std::vector<std::string> arguments;
    for (int number = 1; number <= 16; ++number) {
        Pixels pixels;
        pixels.width = sizes[number % 4][0];
        pixels.height = sizes[number % 4][1];
        const Rgb colour = pictureColour(number);
        for (int texel = 0; texel < pixels.width * pixels.height; ++texel)
            pixels.rgb.insert(pixels.rgb.end(), {static_cast<unsigned char>(colour.red),
                                                 static_cast<unsigned char>(colour.green),
                                                 static_cast<unsigned char>(colour.blue)});
        const std::string path = folder / ("picture" + std::to_string(number) + ".png");
        writePngFile(path, pixels, std::vector<unsigned char>(pixels.rgb.size() / 3, 255));
        arguments.push_back(path);
    }
    const std::string out = folder / "gallery";
    arguments.insert(arguments.end(), {"--out", out});
    const CommandResult made = runGallery(arguments);
    ASSERT_EQ(made.exitCode, 0) << made.errors;

    writeText(folder / "events.txt", "wait 1200\nshot " + (folder / "first.png") + "\n" +
                                         repeated("key LEFT\nwait 50\n", 10) + "shot " + (folder / "turned.png") +
                                         "\n" + repeated("key RIGHT\nwait 50\n", 10) +
                                         repeated("key UP\nwait 10\n", 176) + "wait 200\n");
    ASSERT_EQ(runKelmira({"render", out + "/index.html", "--out", folder / "room2.png", "--events",
                          folder / "events.txt"}),
              0);

    const Frame first = readFrame(folder / "first.png");
    ASSERT_EQ(first.width, 640);
    EXPECT_EQ(pixelsStillClear(first), 0);
    for (int number = 3; number <= 8; ++number) {
        SCOPED_TRACE(number);
        const Seen seen = seenColour(first, pictureColour(number));
        EXPECT_GT(seen.pixels, 100);
        // Odd numbers hang on the left wall.
        if (number % 2) {
            EXPECT_LT(seen.meanX, first.width / 2);
        } else {
            EXPECT_GT(seen.meanX, first.width / 2);
        }
    }

    const Frame turned = readFrame(folder / "turned.png");
    ASSERT_EQ(turned.width, 640);
    EXPECT_EQ(pixelsStillClear(turned), 0);
    // Turned left, the view shows the pictures further right.
    EXPECT_GT(seenColour(turned, pictureColour(3)).meanX, seenColour(first, pictureColour(3)).meanX + 50);

    const Frame room2 = readFrame(folder / "room2.png");
    ASSERT_EQ(room2.width, 640);
    EXPECT_EQ(pixelsStillClear(room2), 0);
    for (int number = 1; number <= 16; ++number) {
        SCOPED_TRACE(number);
        const int pixels = seenColour(room2, pictureColour(number)).pixels;
        if (number <= 8) {
            EXPECT_EQ(pixels, 0);  // room 1 is not shown
        } else if (number >= 11) {
            EXPECT_GT(pixels, 100);
        }
    }
}

}  // namespace
