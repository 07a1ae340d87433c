// The gallery command run in-process: the scene it writes must read as the viewer reads
// its files, place the pictures where the viewer will show them, and close every room
// around every viewpoint the viewer allows.
#include "GalleryFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec corner(const ModelRectangle& r, int k) { return {r.position[k][0], r.position[k][1], r.position[k][2]}; }
Vec normalOf(const ModelRectangle& r) { return {r.normal[0][0], r.normal[0][1], r.normal[0][2]}; }
using Key = std::tuple<double, double, double>;
Key keyOf(Vec v) { return {v.x, v.y, v.z}; }

// The scene configuration, read with the keywords and value counts the viewer uses, and
// each entry's model.
struct Scene {
    std::string problem;
    int objectsTotal = 0, walls = 30;
    double radius = 300, viewDegrees = 26;
    bool limitToVisible = false;
    struct Entry {
        std::string file;
        Vec position;
        RoomModel model;
        std::set<std::string> pictures;  // the link texts of its rectangles: which room it shows
    };
    std::vector<Entry> entries;
};

Scene readScene(const std::string& folder) {
    Scene scene;
    const std::vector<std::string> words = configurationWords(readText(folder + "/gallery.cfg"));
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
            Scene::Entry entry;
            entry.file = words.at(++i);
            entry.position.x = next();
            entry.position.y = next();
            entry.position.z = next();
            entry.model = readRoomModel(readText(folder + "/" + entry.file));
            for (const ModelRectangle& r : entry.model.rectangles)
                if (!r.link.empty()) entry.pictures.insert(r.link);
            scene.entries.push_back(entry);
        } else {
            scene.problem = "unexpected word " + word;
        }
    }
    return scene;
}

// Picks the entry shown at viewpoint p the way the scene container does: the current
// entry while it still contains p, else the first entry in order whose sphere does.
// Entries count from 1; 0 is none.
int selectEntry(const Scene& scene, int current, Vec p) {
    const auto contains = [&](int entry) {
        const Vec d = p - scene.entries[entry - 1].position;
        return dot(d, d) <= scene.radius * scene.radius;
    };
    if (current && contains(current)) return current;
    for (int entry = 1; entry <= static_cast<int>(scene.entries.size()); ++entry)
        if (contains(entry)) return entry;
    return 0;
}

class SyntheticGallery : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new ScratchFolder;
        out = *folder / "made/here";  // missing folders are created
        result = runGallery({"--synthetic", "9", "--out", out});
        scene = new Scene(readScene(out));
    }
    static void TearDownTestSuite() {
        delete scene;
        delete folder;
    }

    static ScratchFolder* folder;
    static std::string out;
    static CommandResult result;
    static Scene* scene;
};
ScratchFolder* SyntheticGallery::folder;
std::string SyntheticGallery::out;
CommandResult SyntheticGallery::result;
Scene* SyntheticGallery::scene;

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

// Rooms of eight pictures, each shown by a chain of entries that all hold the same box in
// the world (so passing from one to the next moves nothing), within the capacities the
// configuration gives every model.
TEST_F(SyntheticGallery, EntriesOfARoomShowOneBoxSizedForItsModel) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    ASSERT_EQ(scene->problem, "");
    EXPECT_EQ(scene->objectsTotal, static_cast<int>(scene->entries.size()));
    EXPECT_TRUE(scene->limitToVisible);
    std::map<std::set<std::string>, std::set<std::vector<Key>>> boxesByRoom;
    for (const Scene::Entry& entry : scene->entries) {
        SCOPED_TRACE(entry.file);
        ASSERT_TRUE(entry.model.ok) << entry.model.problem;
        EXPECT_TRUE(entry.model.noShading);
        std::set<Key> positions, normals;
        std::set<std::tuple<Key, Key>> pairs;
        std::vector<Key> world;
        for (const ModelRectangle& r : entry.model.rectangles)
            for (int k = 0; k < 4; ++k) {
                positions.insert(keyOf(corner(r, k)));
                normals.insert({r.normal[k][0], r.normal[k][1], r.normal[k][2]});
                pairs.insert({keyOf(corner(r, k)), {r.normal[k][0], r.normal[k][1], r.normal[k][2]}});
                world.push_back(keyOf(corner(r, k) + entry.position));
            }
        EXPECT_LE(positions.size(), size_t(2 * scene->walls + 2));
        EXPECT_LE(normals.size(), size_t(scene->walls + 1));
        EXPECT_LE(pairs.size(), size_t(2 * scene->walls + 2));
        EXPECT_LE(entry.model.rectangles.size(), size_t(scene->walls));
        EXPECT_LE(entry.model.rectangles.size(), size_t(2 * scene->walls));  // the entry's image store
        boxesByRoom[entry.pictures].insert(world);
    }
    ASSERT_EQ(boxesByRoom.size(), 2u);
    std::multiset<size_t> pictureCounts;
    for (const auto& [pictures, boxes] : boxesByRoom) {
        pictureCounts.insert(pictures.size());
        EXPECT_EQ(boxes.size(), 1u) << "entries of one room disagree about its box";
    }
    EXPECT_EQ(pictureCounts, (std::multiset<size_t>{1, 8}));
}

// Every picture: its texture decodes at the rectangle's size, the texture coordinates
// put texel (0, 0) at corner 0 (top left) and the last texel at corner 2, and the link
// area, mapped the way the viewer maps it, lands exactly on the four corners.
TEST_F(SyntheticGallery, LinkAreaAndTextureLandExactlyOnEachPicture) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::set<std::string> textures;
    for (const Scene::Entry& entry : scene->entries) {
        for (const ModelRectangle& r : entry.model.rectangles) {
            if (r.link.empty()) continue;
            SCOPED_TRACE(entry.file + " " + r.texture);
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

// The viewer never clears its frame, so from every viewpoint it allows (inside some
// entry's sphere) every direction must meet exactly one drawn panel. Each entry's model
// is checked for that: its panels close up (every edge is shared, the other way round, by
// exactly one other panel, so there is no gap and no corner lying along another panel's
// side), they bound a convex box whose normals point inwards (so no two panels ever
// overlap on the screen and the depth order cannot matter), and the sphere keeps clear of
// every panel by more than the viewer's view window reaches from the viewpoint.
TEST_F(SyntheticGallery, EveryEntrySitsInsideAClosedConvexBox) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The view window: 10 units ahead of the eye, the configured angle across a 4:3 area.
    const double reach = 10 * std::tan(scene->viewDegrees / 2 * M_PI / 180) * std::hypot(1.0, 0.75);
    std::set<std::string> surfaceTextures;
    for (const Scene::Entry& entry : scene->entries) {
        SCOPED_TRACE(entry.file);
        const std::vector<ModelRectangle>& panels = entry.model.rectangles;
        std::map<std::pair<Key, Key>, int> edges;
        for (const ModelRectangle& r : panels) {
            for (int k = 0; k < 4; ++k) {
                ++edges[{keyOf(corner(r, k)), keyOf(corner(r, (k + 1) % 4))}];
                EXPECT_EQ(keyOf(normalOf(r)), Key(r.normal[k][0], r.normal[k][1], r.normal[k][2]));
            }
            if (r.link.empty()) surfaceTextures.insert(r.texture);
        }
        for (const auto& [edge, count] : edges) {
            const auto reverse = edges.find({edge.second, edge.first});
            ASSERT_EQ(count, 1);
            ASSERT_TRUE(reverse != edges.end() && reverse->second == 1)
                << "open edge from (" << std::get<0>(edge.first) << ", " << std::get<1>(edge.first) << ", "
                << std::get<2>(edge.first) << ")";
        }
        for (const ModelRectangle& r : panels) {
            const Vec n = normalOf(r), c0 = corner(r, 0);
            // Corners in order round the front: their turn agrees with the normal.
            EXPECT_GT(dot(cross(corner(r, 1) - c0, corner(r, 2) - corner(r, 1)), n), 0.0);
            for (const ModelRectangle& other : panels)
                for (int k = 0; k < 4; ++k) ASSERT_GE(dot(n, corner(other, k) - c0), 0.0) << "not convex";
            EXPECT_GE(dot(n, Vec{0, 0, 0} - c0), scene->radius + reach);  // the sphere is at the origin
        }
    }
    // The surfaces' own textures are there for the viewer to read.
    EXPECT_GE(surfaceTextures.size(), 3u);
    for (const std::string& texture : surfaceTextures) EXPECT_TRUE(decodeJpegFile(out + "/" + texture).ok) << texture;
}

// At start the viewer stands at the origin looking along +y and sees pictures on both
// walls. Walking along the corridor, on its middle line and off it, some entry must
// always hold the viewpoint (limittovisible stops the walk otherwise), and the rooms must
// come one after the other.
TEST_F(SyntheticGallery, FirstViewShowsPicturesAndWalkingForwardReachesEveryRoom) {
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    ASSERT_FALSE(scene->entries.empty());
    const int first = selectEntry(*scene, 0, {0, 0, 0});
    ASSERT_NE(first, 0);
    const Scene::Entry& start = scene->entries[first - 1];
    const double halfView = std::tan(scene->viewDegrees / 2 * M_PI / 180);
    int seenLeft = 0, seenRight = 0;
    for (const ModelRectangle& r : start.model.rectangles) {
        if (r.link.empty()) continue;
        const Vec p = start.position + Vec{(r.position[0][0] + r.position[2][0]) / 2,
                                           (r.position[0][1] + r.position[2][1]) / 2, 0};
        if (p.y > 0 && std::abs(p.x) <= halfView * p.y) (p.x < 0 ? seenLeft : seenRight) += 1;
    }
    EXPECT_GT(seenLeft, 0);
    EXPECT_GT(seenRight, 0);

    const double end = scene->entries.back().position.y;
    const Vec lines[] = {{0, 0, 0}, {-200, 0, 0}, {200, 0, 0}, {0, 0, -150}, {0, 0, 150}};
    for (const Vec& line : lines) {
        SCOPED_TRACE(testing::Message() << "x = " << line.x << ", z = " << line.z);
        int current = 0;
        std::vector<std::set<std::string>> rooms;
        for (double y = 0; y <= end; y += 10) {  // the up-arrow key's step
            current = selectEntry(*scene, current, {line.x, y, line.z});
            ASSERT_NE(current, 0) << "nothing shown at y = " << y;
            const std::set<std::string>& shown = scene->entries[current - 1].pictures;
            if (rooms.empty() || rooms.back() != shown) rooms.push_back(shown);
        }
        ASSERT_EQ(rooms.size(), 2u);
        EXPECT_EQ(rooms[0], start.pictures);
        EXPECT_EQ(rooms[1].size(), 1u);
    }
}

}  // namespace
