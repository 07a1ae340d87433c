// The gallery command run in-process: the scene it writes must read as the viewer reads
// its files, and place the pictures where the viewer will show them.
#include "GalleryFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec corner(const ModelRectangle& r, int k) { return {r.position[k][0], r.position[k][1], r.position[k][2]}; }
Vec normalOf(const ModelRectangle& r) { return {r.normal[0][0], r.normal[0][1], r.normal[0][2]}; }

// The scene configuration, read with the keywords and value counts the viewer uses.
struct Scene {
    std::string problem;
    int objectsTotal = 0, walls = 30;
    double radius = 300, viewDegrees = 26;
    bool limitToVisible = false;
    struct Room {
        std::string file;
        Vec position;
    };
    std::vector<Room> rooms;
};

Scene readScene(const std::string& text) {
    Scene scene;
    const std::vector<std::string> words = configurationWords(text);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const auto next = [&]() { return std::stod(words.at(++i)); };
        if (word == "objectstotal") {
            scene.objectsTotal = static_cast<int>(next());
        } else if (word == "objectwallstotal") {
            scene.walls = static_cast<int>(next());
        } else if (word == "objectvisiblerangeradius") {
            scene.radius = next();
        } else if (word == "fullscreenviewdeg") {
            scene.viewDegrees = next();
        } else if (word == "userinitrotatebias" || word == "shadingmethod") {
            EXPECT_EQ(next(), 0) << word;
        } else if (word == "limittovisible") {
            scene.limitToVisible = true;
        } else if (word == "object") {
            const std::string file = words.at(++i);
            const double x = next(), y = next(), z = next();
            scene.rooms.push_back({file, {x, y, z}});
        } else {
            scene.problem = "unexpected word " + word;
        }
    }
    return scene;
}

// Picks the entry shown at viewpoint p the way the scene container does: the current
// entry while it still contains p, else the first entry in order whose sphere does.
int selectRoom(const Scene& scene, int current, Vec p) {
    const auto contains = [&](int room) {
        const Vec d = p - scene.rooms[room - 1].position;
        return dot(d, d) <= scene.radius * scene.radius;
    };
    if (current && contains(current)) return current;
    for (int room = 1; room <= static_cast<int>(scene.rooms.size()); ++room)
        if (contains(room)) return room;
    return 0;
}

class SyntheticGallery : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new ScratchFolder;
        out = *folder / "made/here";  // missing folders are created
        result = runGallery({"--synthetic", "9", "--out", out});
    }
    static void TearDownTestSuite() { delete folder; }

    static ScratchFolder* folder;
    static std::string out;
    static CommandResult result;
};
ScratchFolder* SyntheticGallery::folder;
std::string SyntheticGallery::out;
CommandResult SyntheticGallery::result;

TEST_F(SyntheticGallery, PageEmbedsTheSceneWithWidthAndHeightSecondAndThird) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::string page = readText(out + "/index.html");
    const size_t start = page.find("<embed ");
    ASSERT_NE(start, std::string::npos);
    const size_t end = page.find('>', start);
    ASSERT_NE(end, std::string::npos);
    // The tag's attributes in order, as name and value (values here hold no spaces).
    std::vector<std::pair<std::string, std::string>> order;
    std::istringstream attributes(page.substr(start + 7, end - start - 7));
    for (std::string attribute; attributes >> attribute;) {
        const size_t equals = attribute.find('=');
        order.push_back({attribute.substr(0, equals), equals == std::string::npos ? "" : attribute.substr(equals + 1)});
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], std::make_pair(std::string("src"), std::string("\"gallery.cfg\"")));
    EXPECT_EQ(order[1].first, "width");
    EXPECT_EQ(order[2].first, "height");
    EXPECT_GT(std::atoi(order[1].second.c_str()), 0);
    EXPECT_GT(std::atoi(order[2].second.c_str()), 0);
    EXPECT_NE(page.find("walk forward"), std::string::npos);
}

TEST_F(SyntheticGallery, RoomsSplitAtEightPicturesEachSizedForItsModel) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Scene scene = readScene(readText(out + "/gallery.cfg"));
    ASSERT_EQ(scene.problem, "");
    EXPECT_EQ(scene.objectsTotal, 2);
    ASSERT_EQ(scene.rooms.size(), 2u);
    EXPECT_TRUE(scene.limitToVisible);
    const size_t expectedPictures[] = {8, 1};
    for (size_t room = 0; room < scene.rooms.size(); ++room) {
        SCOPED_TRACE(scene.rooms[room].file);
        const RoomModel model = readRoomModel(readText(out + "/" + scene.rooms[room].file));
        ASSERT_TRUE(model.ok) << model.problem;
        EXPECT_TRUE(model.noShading);
        ASSERT_EQ(model.rectangles.size(), expectedPictures[room]);
        // The capacities an object line of `walls` walls gives its model.
        std::set<std::tuple<float, float, float>> positions, normals;
        std::set<std::tuple<float, float, float, float, float, float>> pairs;
        for (const ModelRectangle& r : model.rectangles)
            for (int k = 0; k < 4; ++k) {
                positions.insert({r.position[k][0], r.position[k][1], r.position[k][2]});
                normals.insert({r.normal[k][0], r.normal[k][1], r.normal[k][2]});
                pairs.insert({r.position[k][0], r.position[k][1], r.position[k][2], r.normal[k][0], r.normal[k][1],
                              r.normal[k][2]});
            }
        EXPECT_LE(positions.size(), size_t(2 * scene.walls + 2));
        EXPECT_LE(normals.size(), size_t(scene.walls + 1));
        EXPECT_LE(pairs.size(), size_t(2 * scene.walls + 2));
        EXPECT_LE(model.rectangles.size(), size_t(scene.walls));
        EXPECT_LE(model.rectangles.size(), size_t(2 * scene.walls));  // the room's image store
    }
    EXPECT_FALSE(fileExists(out + "/room3.txt"));
}

// Every rectangle: its texture decodes at the rectangle's size, the texture coordinates
// put texel (0, 0) at corner 0 (top left) and the last texel at corner 2, and the link
// area, mapped the way the viewer maps it, lands exactly on the four corners.
TEST_F(SyntheticGallery, LinkAreaAndTextureLandExactlyOnEachPicture) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Scene scene = readScene(readText(out + "/gallery.cfg"));
    std::set<std::string> textures;
    for (const Scene::Room& room : scene.rooms) {
        const RoomModel model = readRoomModel(readText(out + "/" + room.file));
        for (const ModelRectangle& r : model.rectangles) {
            SCOPED_TRACE(r.texture);
            const DecodedJpeg jpeg = decodeJpegFile(out + "/" + r.texture);
            ASSERT_TRUE(jpeg.ok);
            const int width = jpeg.pixels.width, height = jpeg.pixels.height;
            textures.insert(std::string(jpeg.pixels.rgb.begin(), jpeg.pixels.rgb.end()));
            const int u[4] = {0, 0, width - 1, width - 1}, v[4] = {0, height - 1, height - 1, 0};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(r.u[k], u[k]) << k;
                EXPECT_EQ(r.v[k], v[k]) << k;
            }
            EXPECT_EQ(std::tie(r.linkX, r.linkY, r.linkW, r.linkH), std::make_tuple(0, 0, width, height));

            Vec c[4] = {corner(r, 0), corner(r, 1), corner(r, 2), corner(r, 3)};
            if (c[1].z == c[0].z) c[1] = c[3];
            const double dx = c[2].x - c[0].x, dy = c[2].y - c[0].y, length = std::sqrt(dx * dx + dy * dy);
            const double dz = c[1].z - c[0].z, h = std::abs(static_cast<int>(dz));
            const auto at = [&](double s, double t) {
                return Vec{c[0].x + dx * s / length, c[0].y + dy * s / length, c[0].z + dz * t / h};
            };
            const Vec link[4] = {at(r.linkX, r.linkY), at(r.linkX, r.linkY + r.linkH),
                                 at(r.linkX + r.linkW, r.linkY + r.linkH), at(r.linkX + r.linkW, r.linkY)};
            for (int k = 0; k < 4; ++k) {
                const Vec d = link[k] - corner(r, k);
                EXPECT_LT(dot(d, d), 1e-8) << "corner " << k;
            }
            EXPECT_DOUBLE_EQ(length, width);  // one world unit per texel, so the aspect ratio holds
            EXPECT_DOUBLE_EQ(corner(r, 0).z - corner(r, 1).z, height);

            // Seen from the corridor's middle line in front of the picture, corner 0 is
            // left of corner 2 and above corner 1: the hot-spot test's rectangle is not empty.
            const Vec eye{0, (corner(r, 0).y + corner(r, 2).y) / 2, 0};
            const Vec forward{-r.normal[0][0], -r.normal[0][1], -r.normal[0][2]}, up{0, 0, 1};
            const Vec right = cross(forward, up);
            const auto screen = [&](Vec p) {
                const Vec q = p - eye;
                return std::make_pair(dot(right, q) / dot(forward, q), -dot(up, q) / dot(forward, q));
            };
            EXPECT_LT(screen(link[0]).first, screen(link[2]).first);
            EXPECT_LT(screen(link[0]).second, screen(link[1]).second);
            EXPECT_GT(dot(normalOf(r), eye - corner(r, 0)), 0.0);  // faces the corridor

            const std::string page = readText(out + "/" + r.link + ".html");
            EXPECT_NE(page.find("src=\"" + r.texture + "\""), std::string::npos);
        }
    }
    EXPECT_EQ(textures.size(), 9u);  // nine distinct pictures
}

// At start the viewer stands at the origin looking along +y; walking forward keeps it
// on the corridor's middle line, where some room must always be shown (limittovisible
// stops the walk otherwise) and the rooms must come one after the other.
TEST_F(SyntheticGallery, FirstViewShowsPicturesAndWalkingForwardReachesEveryRoom) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Scene scene = readScene(readText(out + "/gallery.cfg"));
    ASSERT_EQ(scene.rooms.size(), 2u);
    ASSERT_EQ(selectRoom(scene, 0, {0, 0, 0}), 1);

    const RoomModel first = readRoomModel(readText(out + "/" + scene.rooms[0].file));
    const double halfView = std::tan(scene.viewDegrees / 2 * M_PI / 180);
    int seenLeft = 0, seenRight = 0;
    for (const ModelRectangle& r : first.rectangles) {
        const Vec& placed = scene.rooms[0].position;
        const Vec p{placed.x + (r.position[0][0] + r.position[2][0]) / 2,
                    placed.y + (r.position[0][1] + r.position[2][1]) / 2, placed.z};
        if (p.y > 0 && std::abs(p.x) <= halfView * p.y) (p.x < 0 ? seenLeft : seenRight) += 1;
    }
    EXPECT_GT(seenLeft, 0);
    EXPECT_GT(seenRight, 0);

    std::vector<int> shown = {1};
    const double end = scene.rooms.back().position.y;
    for (double y = 0; y <= end; y += 10) {  // the up-arrow key's step
        const int room = selectRoom(scene, shown.back(), {0, y, 0});
        ASSERT_NE(room, 0) << "nothing shown at y = " << y;
        if (room != shown.back()) shown.push_back(room);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
}

}  // namespace
