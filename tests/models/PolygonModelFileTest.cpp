#include "models/PolygonModelFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/LoaderState.h"
#include "objects/TexturePolygons3D.h"
#include "tests/models/TextFile.h"

namespace {

class RecordingRequester final : public TextureRequester {
public:
    std::vector<TextureRequest> records;
    bool request(const TextureRequest& record) override {
        records.push_back(record);
        return true;
    }
};

// Colours, then four corners of a wall in the plane y = 0, 10 wide and 5 high, in the
// order (0, 0, 0), (0, 0, 5), (10, 0, 5), (10, 0, 0), each with its normal and the given
// texture coordinates per corner (none, one pair or two pairs).
std::string wall(const std::string& keyword, int pairs = 1) {
    const char* corners[4] = {"0 0 0", "0 0 5", "10 0 5", "10 0 0"};
    std::string text = keyword + " 1 2 3 4 5 6\n";
    for (int k = 0; k < 4; ++k) {
        text += std::string(corners[k]) + " 0 -1 0";
        for (int p = 0; p < pairs; ++p) text += " " + std::to_string(10 * k + p) + " " + std::to_string(100 * k + p);
        text += "\n";
    }
    return text;
}

// Reads the text as a model file, after a texture item that names the image of its first
// records (every real file starts with one) unless withTexture is false.
struct TexturedRead {
    RecordingRequester requester;
    VertexRange range;
    unsigned count;
    std::string output;

    explicit TexturedRead(const std::string& text, bool verbose = false, bool withTexture = true) {
        TextFile file((withTexture ? "texture first.jpg noobject\n" : "") + text);
        ModelReader reader(file.get());
        verboseLoading = verbose;
        testing::internal::CaptureStdout();
        count = readTexturedPolygons(reader, requester, range);
        output = testing::internal::GetCapturedStdout();
        verboseLoading = 1;
    }
    std::vector<int> kinds() const {
        std::vector<int> out;
        for (const auto& r : requester.records) out.push_back(r.rectangleKind);
        return out;
    }
};

}  // namespace

TEST(PolygonModelFile, KeywordsInAnyCaseAndLabelsGiveTheKinds) {
    TexturedRead read(wall("TextureRectangle") + wall("TEXTURERECTANGLE") + wall("texturerectangle") +
                      wall("SingleTextureRectangle") + wall("singleBackTextureRectangle") +
                      wall("DoubleTextureRectangle", 2) + wall("x//y", 0) + "notexture NoTexture\n" +
                      wall("wall7", 0));
    EXPECT_EQ(read.count, 8u);
    EXPECT_EQ(read.kinds(), (std::vector<int>{1, 1, 1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(read.output, "");
}

TEST(PolygonModelFile, RecordsCarryColoursCornersAndCoordinates) {
    TexturedRead read(wall("texturerectangle") + wall("doubletexturerectangle", 2) + wall("plain", 0) +
                      "label 266 -1 511 0 0 0  0 0 0 0 0 1  0 0 0 0 0 1  0 0 0 0 0 1  0 0 0 0 0 1\n");
    ASSERT_EQ(read.requester.records.size(), 4u);
    const TextureRequest& single = read.requester.records[0];
    EXPECT_EQ(single.tag, TextureRequestTag);
    EXPECT_EQ(single.frontColour[0], 1);
    EXPECT_EQ(single.backColour[2], 6);
    EXPECT_EQ(single.positions[2], (Vector3D{10, 0, 5}));
    EXPECT_EQ(single.normals[3], (Vector3D{0, -1, 0}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(single.frontCoordinates[k][0], 10 * k);
        EXPECT_EQ(single.frontCoordinates[k][1], 100 * k);
        EXPECT_EQ(single.backCoordinates[k][0], 10 * k);  // one pair serves both sides
        EXPECT_EQ(single.backCoordinates[k][1], 100 * k);
    }
    const TextureRequest& twice = read.requester.records[1];
    EXPECT_EQ(twice.frontCoordinates[3][1], 300);
    EXPECT_EQ(twice.backCoordinates[3][0], 31);
    EXPECT_EQ(twice.backCoordinates[3][1], 301);
    EXPECT_EQ(read.requester.records[2].frontCoordinates[1][0], 0);
    // Colours keep their low 8 bits.
    const TextureRequest& colours = read.requester.records[3];
    EXPECT_EQ(colours.frontColour[0], 10);
    EXPECT_EQ(colours.frontColour[1], 255);
    EXPECT_EQ(colours.frontColour[2], 255);
    EXPECT_EQ(read.range.minimum[0], 0.0f);
    EXPECT_EQ(read.range.maximum[0], 10.0f);
    EXPECT_EQ(read.range.maximum[2], 5.0f);
}

TEST(PolygonModelFile, StateBitsCarryFromItemToItem) {
    const std::string rectangle = wall("texturerectangle");
    TexturedRead read(rectangle + "flash\n" + rectangle + "NoShading zerotransparent\n" + rectangle +
                      "shading zeroopaque\n" + rectangle);
    ASSERT_EQ(read.requester.records.size(), 4u);
    const int expected[4] = {0, TextureFlash, TextureFlash | TextureNoShading | TextureZeroTransparent, TextureFlash};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(read.requester.records[k].stateBits, expected[k]);
}

// A record cut short (a missing number, a bad one, a NaN or a five-number vertex line)
// ends the reading and is not requested; what came before stays requested. A last item
// that is a comment or a state keyword ends the file normally.
TEST(PolygonModelFile, ShortRecordsEndTheReadingAndFileEndsAreNormal) {
    const std::string good = wall("texturerectangle");
    const std::string five = "texturerectangle 1 2 3 4 5 6\n0 0 0 0 -1 0 0 0\n0 0 5 0 -1\n";
    struct Case {
        std::string text;
        unsigned count;
    };
    const Case cases[] = {
        {good + "// the end", 1},
        {good + "flash", 1},
        {good + "zeroopaque\n", 1},
        {good + "texturerectangle 1 2 3 4 5", 1},
        {good + "texturerectangle 1 2 3 4 5 x", 1},
        {good + five + good, 1},
        {good + "texturerectangle 1 2 3 4 5 6\n0 0 nan 0 -1 0 0 0\n" + good, 1},
        {good + "label 1 2 3 4 5 6\n0 0 0 0 -1 0\n0 0 1e40 0 -1 0\n", 1},
        {good + "texturerectangle 1 2 3 4 5 6\n0 0 0 0 -1 0 0 0.5\n", 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TexturedRead read(c.text);
        EXPECT_EQ(read.count, c.count);
        EXPECT_EQ(read.requester.records.size(), c.count);
    }
}

TEST(PolygonModelFile, TextureItemsSetTheNameAndTheLink) {
    const std::string rectangle = wall("texturerectangle");
    TexturedRead read("texture brick.jpg object pages/brick 2 1 4 3\n" + rectangle +
                      "texture plain.jpg NOOBJECT\n" + rectangle +
                      "texture zero.jpg object pages/zero 2 1 0 3\n" + rectangle +
                      "texture flat.jpg object pages/flat 2 1 4 0\n" + rectangle +
                      "texture bad.jpg objects\n" + rectangle);
    ASSERT_EQ(read.requester.records.size(), 4u);
    const TextureRequest& linked = read.requester.records[0];
    EXPECT_STREQ(linked.textureName, "brick.jpg");
    ASSERT_EQ(linked.hasLink, 1);
    EXPECT_STREQ(linked.linkText, "pages/brick");
    // The wall runs from (0, 0, 0) along x, 5 high: (s, t) is (s, 0, t).
    EXPECT_EQ(linked.linkCorners[0], (Vector3D{2, 0, 1}));
    EXPECT_EQ(linked.linkCorners[1], (Vector3D{2, 0, 4}));
    EXPECT_EQ(linked.linkCorners[2], (Vector3D{6, 0, 4}));
    EXPECT_EQ(linked.linkCorners[3], (Vector3D{6, 0, 1}));
    EXPECT_STREQ(read.requester.records[1].textureName, "plain.jpg");
    EXPECT_EQ(read.requester.records[1].hasLink, 0);
    EXPECT_EQ(read.requester.records[2].hasLink, 0);  // w = 0
    EXPECT_EQ(read.requester.records[3].hasLink, 0);  // h = 0
    EXPECT_STREQ(read.requester.records[3].textureName, "flat.jpg");
}

// No name is current before the first texture item: such records fetch nothing (an empty
// name would fetch the page's folder or the scene file itself), and reading goes on.
TEST(PolygonModelFile, RecordsBeforeAnyTextureItemFetchNothing) {
    TexturedRead read(wall("texturerectangle") + "texture late.jpg noobject\n" + wall("a", 0), false, false);
    EXPECT_EQ(read.count, 1u);
    ASSERT_EQ(read.requester.records.size(), 1u);
    EXPECT_STREQ(read.requester.records[0].textureName, "late.jpg");
}

// Integers are read as a formatted read takes them: 49.0 as the last coordinate gives 49
// and the record is requested; ".0" is then the next item's label.
TEST(PolygonModelFile, ACoordinateWrittenWithADecimalPointIsTakenWhole) {
    TexturedRead read("texturerectangle 1 2 3 4 5 6\n0 0 0 0 -1 0 0 0\n0 0 5 0 -1 0 0 63\n"
                      "10 0 5 0 -1 0 63 63\n10 0 0 0 -1 0 63 49.0\n");
    ASSERT_EQ(read.requester.records.size(), 1u);
    EXPECT_EQ(read.requester.records[0].frontCoordinates[3][1], 49);
}

TEST(PolygonModelFile, OverlongNamesAreCutToTheRequestTexts) {
    const std::string name(150, 'n'), link(120, 'l');
    TexturedRead read("texture " + name + " object " + link + " 0 0 1 1\n" + wall("a", 0));
    ASSERT_EQ(read.requester.records.size(), 1u);
    EXPECT_EQ(std::string(read.requester.records[0].textureName), name.substr(0, MaxWordLength));
    EXPECT_EQ(std::string(read.requester.records[0].linkText), link.substr(0, MaxWordLength));
}

TEST(PolygonModelFile, ProgressEverySixtyFourRecordsAndAtTheEnd) {
    std::string text;
    for (int k = 0; k < 65; ++k) text += wall("w", 0);
    TexturedRead quiet(text);
    EXPECT_EQ(quiet.count, 65u);
    EXPECT_EQ(quiet.output, "");
    TexturedRead verbose(text, true);
    const std::string back = "\b\b\b\b\b\b\b\b\b\b";
    EXPECT_EQ(verbose.output, back + "        64" + back + "        65");
}

// Corner 1 level with corner 0 gives way to corner 3 for the height; a rectangle without
// horizontal extent or without a whole unit of height has no link area.
TEST(PolygonModelFile, LinkCornersFollowTheRectangle) {
    struct Case {
        Vector3D corners[4];
        bool linked;
        Vector3D first, third;  // link corners 0 and 2
    };
    const Case cases[] = {
        // a diagonal wall 5 long (3, 4 horizontally) and 10 high
        {{{0, 0, 0}, {0, 0, 10}, {3, 4, 10}, {3, 4, 0}}, true, {3, 4, 1}, {6, 8, 3}},
        {{{0, 0, 0}, {3, 4, 0}, {3, 4, 10}, {0, 0, 10}}, true, {3, 4, 1}, {6, 8, 3}},
        // 20.7 high: t counts in units of 20.7 / 20
        {{{0, 0, 0}, {0, 0, 20.7f}, {3, 4, 20.7f}, {3, 4, 0}}, true, {3, 4, 1.035f}, {6, 8, 3.105f}},
        {{{0, 0, 0}, {0, 0, 0.5f}, {3, 4, 0.5f}, {3, 4, 0}}, false, {}, {}},
        {{{1, 1, 0}, {1, 1, 10}, {1, 1, 10}, {1, 1, 0}}, false, {}, {}},
        {{{-3e38f, 0, 0}, {-3e38f, 0, 10}, {3e38f, 0, 10}, {3e38f, 0, 0}}, true, {-3e38f, 0, 1}, {-3e38f, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners[2].z);
        Vector3D out[4];
        ASSERT_EQ(linkCorners(c.corners, 5, 1, 5, 2, out), c.linked);
        if (!c.linked) continue;
        EXPECT_NEAR(out[0].x, c.first.x, 1e-4);
        EXPECT_NEAR(out[0].y, c.first.y, 1e-4);
        EXPECT_NEAR(out[0].z, c.first.z, 1e-4);
        EXPECT_NEAR(out[2].x, c.third.x, 1e-4);
        EXPECT_NEAR(out[2].y, c.third.y, 1e-4);
        EXPECT_NEAR(out[2].z, c.third.z, 1e-4);
    }
    // The largest link values do not wrap around.
    const Vector3D unit[4] = {{0, 0, 0}, {0, 0, 10}, {1, 0, 10}, {1, 0, 0}};
    Vector3D out[4];
    ASSERT_TRUE(linkCorners(unit, 2147483647, 2147483647, 2147483647, 2147483647, out));
    EXPECT_FLOAT_EQ(out[2].x, 4294967294.0f);
    EXPECT_FLOAT_EQ(out[2].z, 4294967294.0f);
}
