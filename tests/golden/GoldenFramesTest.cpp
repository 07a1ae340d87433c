// Golden frames: small scenes (tests/golden/scenes) drawn by `kelmira render` at 160 x 120
// and compared pixel for pixel with the frames stored in tests/golden/frames. The renderer
// is deterministic and exact, so any difference is a change of what the viewer draws.
//
// After an intended change, rewrite the stored frames with
//     KELMIRA_UPDATE_GOLDEN=1 ctest --test-dir build/release -R Golden
// and look at the rewritten PNGs before committing them. A frame that differs is written
// to the build tree (tests/golden/output) together with a picture of the difference: the
// stored frame, the new one and, on the right, the stored frame dimmed with every pixel
// that changed in magenta. The failure message names both files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

extern char** environ;

namespace {

constexpr int FrameWidth = 160;
constexpr int FrameHeight = 120;

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool readFrame(const std::string& path, Frame& frame) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    frame.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    frame.width = static_cast<int>(image.width);
    frame.height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr) != 0;
}

bool writeFrame(const std::string& path, const Frame& frame) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, frame.rgb.data(), 0, nullptr) != 0;
}

// The stored frame, the new one and the difference, side by side.
Frame differencePicture(const Frame& stored, const Frame& drawn, int& changed) {
    Frame picture;
    picture.width = 3 * FrameWidth;
    picture.height = FrameHeight;
    picture.rgb.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
    changed = 0;
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            const size_t at = (static_cast<size_t>(y) * FrameWidth + x) * 3;
            unsigned char* row = &picture.rgb[static_cast<size_t>(y) * picture.width * 3];
            const bool same = stored.rgb[at] == drawn.rgb[at] && stored.rgb[at + 1] == drawn.rgb[at + 1] &&
                              stored.rgb[at + 2] == drawn.rgb[at + 2];
            changed += same ? 0 : 1;
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] = stored.rgb[at + c];
                row[3 * (FrameWidth + x) + c] = drawn.rgb[at + c];
                row[3 * (2 * FrameWidth + x) + c] = same ? stored.rgb[at + c] / 4 : (c == 1 ? 0 : 255);
            }
        }
    return picture;
}

// Runs the built program with its output in logPath; its exit status, or -1.
int runKelmira(const std::vector<std::string>& arguments, const std::string& logPath) {
    std::vector<std::string> words = {KELMIRA_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool updating() {
    const char* value = std::getenv("KELMIRA_UPDATE_GOLDEN");
    return value && std::string(value) == "1";
}

// One step of a case: events to play, then a frame named after the case and the step.
struct Step {
    const char* events;
    const char* frame;
};

// A scene file under tests/golden/scenes, the steps played on it and the options render
// is given besides. Frames come from the start (the mouse never moves, so the first frames
// are drawn as while moving and the frame of the redraw timer after a second of rest is the
// filtered one).
struct GoldenCase {
    const char* name;
    const char* scene;
    std::vector<Step> steps;
    std::vector<std::string> options = {};
};

const std::vector<Step> MovingThenAtRest = {{"wait 300\n", "moving"}, {"wait 1500\n", "rest"}};
const std::vector<std::string> Enhanced = {"--picture", "enhanced"};

const GoldenCase Cases[] = {
    {"ColourPolygons", "colours/colours.cfg", MovingThenAtRest},
    {"StoredColourRoom", "room/stored.cfg",
     {{"wait 300\n", "moving"}, {"wait 1500\n", "rest"}, {"key LEFT\nkey LEFT\nkey LEFT\nwait 10\n", "turned"}}},
    {"FlatLitRoom", "room/flat-lit.cfg", MovingThenAtRest},
    {"SmoothLitRoom", "room/smooth-lit.cfg", MovingThenAtRest},
    {"OutlineRoom", "room/outline.cfg", {{"wait 300\n", "moving"}}},
    {"StrokeFigure", "strokes/strokes.cfg", {{"wait 300\n", "moving"}}},
    {"Billboard", "billboard/billboard.cfg",
     {{"wait 300\n", "moving"}, {"wait 1500\n", "rest"}, {"key UP\nkey UP\nkey UP\nkey LEFT\nwait 10\n", "nearer"}}},
    // A picture in front of a wall that the painter's sort draws over it.
    {"Depth", "depth/depth.cfg", {{"wait 300\n", "moving"}}},
    // The enhanced picture: per-pixel depth, perspective-correct textures, at rest bilinear
    // in both axes and drawn at 3x, filtered down.
    {"EnhancedDepth", "depth/depth.cfg", MovingThenAtRest, Enhanced},
    {"EnhancedColourPolygons", "colours/colours.cfg", MovingThenAtRest, Enhanced},
    {"EnhancedStoredColourRoom", "room/stored.cfg",
     {{"wait 300\n", "moving"}, {"wait 1500\n", "rest"}, {"key LEFT\nkey LEFT\nkey LEFT\nwait 10\n", "turned"}},
     Enhanced},
    {"EnhancedFlatLitRoom", "room/flat-lit.cfg", MovingThenAtRest, Enhanced},
    {"EnhancedSmoothLitRoom", "room/smooth-lit.cfg", MovingThenAtRest, Enhanced},
    {"EnhancedOutlineRoom", "room/outline.cfg", MovingThenAtRest, Enhanced},
    {"EnhancedBillboard", "billboard/billboard.cfg", MovingThenAtRest, Enhanced},
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class GoldenFrames : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrames, MatchTheStoredFrames) {
    const GoldenCase& c = GetParam();
    const std::string output = std::string(GOLDEN_OUTPUT_DIR) + "/" + c.name;
    std::filesystem::create_directories(output);
    std::string events;
    for (const Step& step : c.steps)
        events += std::string(step.events) + "shot " + output + "/" + c.name + "-" + step.frame + ".png\n";
    std::ofstream(output + "/events.txt") << events;
    const std::string scene = std::string(GOLDEN_SOURCE_DIR) + "/scenes/" + c.scene;
    std::vector<std::string> arguments = {"render", scene, "--out", output + "/last.png", "--width",
                                          std::to_string(FrameWidth), "--height", std::to_string(FrameHeight),
                                          "--events", output + "/events.txt"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(runKelmira(arguments, output + "/kelmira.log"), 0)
        << "see " << output << "/kelmira.log";

    for (const Step& step : c.steps) {
        const std::string name = std::string(c.name) + "-" + step.frame;
        SCOPED_TRACE(name);
        const std::string drawnPath = output + "/" + name + ".png";
        const std::string storedPath = std::string(GOLDEN_SOURCE_DIR) + "/frames/" + name + ".png";
        Frame drawn, stored;
        ASSERT_TRUE(readFrame(drawnPath, drawn));
        ASSERT_EQ(drawn.width, FrameWidth);
        ASSERT_EQ(drawn.height, FrameHeight);
        if (updating()) {
            std::filesystem::create_directories(std::string(GOLDEN_SOURCE_DIR) + "/frames");
            ASSERT_TRUE(writeFrame(storedPath, drawn)) << storedPath;
            continue;
        }
        ASSERT_TRUE(readFrame(storedPath, stored))
            << "no stored frame " << storedPath << "; KELMIRA_UPDATE_GOLDEN=1 writes it";
        ASSERT_EQ(stored.width, FrameWidth);
        ASSERT_EQ(stored.height, FrameHeight);
        if (stored.rgb == drawn.rgb) continue;
        int changed = 0;
        const std::string differencePath = output + "/" + name + ".diff.png";
        writeFrame(differencePath, differencePicture(stored, drawn, changed));
        ADD_FAILURE() << changed << " pixels differ from " << storedPath << "\n  drawn: " << drawnPath
                      << "\n  difference: " << differencePath;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenFrames, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<GoldenCase>& scene) { return std::string(scene.param.name); });

}  // namespace
