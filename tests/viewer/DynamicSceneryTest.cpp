// The scene container: registration, selection by sphere, loading, eviction and placement.
#include "viewer/DynamicScenery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/Projector3D.h"

namespace {

// A drawable that reports fixed sizes and remembers where its origin lands when drawn.
class ProbeDrawable : public Object3D {
public:
    // The four numbers all differ, so a test can tell if the container passes them on in the wrong
    // order.
    void reportSizes(int& polygons, int& vertices, int& slots, int& attributes) override {
        polygons = 7, vertices = 28, slots = 4, attributes = 44;
    }
    void draw(Projector3D&, Transform3D& transform) override {
        // A point one unit along x shows rotation, scale and translation at once, where the origin
        // itself would show only the translation.
        Vector3D probe{1, 0, 0};
        transform.apply(&probe, 1, nullptr);
        drawnAt.push_back(probe);
    }
    // Static because the container creates and drops drawables through the loader, so a test holds
    // no instance to ask. SetUp clears it for each test.
    static std::vector<Vector3D> drawnAt;
};
std::vector<Vector3D> ProbeDrawable::drawnAt;

// Each call of the loader takes the next scripted result (1 when the script has run out)
// and records which entry it was asked for and which entries were loaded at that moment.
struct LoaderScript {
    // 1 stands for a loaded model, 0 for a load that failed and -1 for one that ran out of memory.
    std::vector<int> results;
    size_t next = 0;
    std::vector<std::string> calls;  // "name[loaded names]"
    DynamicScenery* scenery = nullptr;
} script;

int scriptedLoader(SceneEntry& entry) {
    std::string call = entry.name.get();
    call += "[";
    // Entry indices start at 1, since 0 means no entry, so the loop includes entryCount() itself.
    // With a and b loaded, a request for c is recorded as "c[ab]".
    for (unsigned i = 1; i <= script.scenery->entryCount(); ++i)
        if (script.scenery->isEntryLoaded(i)) call += script.scenery->entryName(i);
    call += "]";
    script.calls.push_back(call);
    int result = script.next < script.results.size() ? script.results[script.next++] : 1;
    if (result == 1) {
        entry.model.object = new ProbeDrawable();
        // The loader itself marks the entry as loaded, and isEntryLoaded reports that state to the
        // later calls and tests.
        entry.flags |= EntryLoadedFlag;
    } else {
        entry.model.object = new ProbeDrawable();  // a failed load may leave things behind
    }
    return result;
}

class DynamicSceneryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The script is a global, so results and calls left by one test would otherwise steer the
        // next.
        script = LoaderScript();
        ProbeDrawable::drawnAt.clear();
    }
    DynamicScenery& make(unsigned entries, unsigned loadedLimit) {
        scenery = std::make_unique<DynamicScenery>(entries, scriptedLoader, loadedLimit, 0, nullptr);
        // The loader looks into the container through this pointer, so it must be set before the
        // first selection triggers a load.
        script.scenery = scenery.get();
        return *scenery;
    }
    unsigned add(const char* name, float x, float y, float range, int kind = PolygonModelEntry) {
        // The capacities are those of 30 walls: 2 x 30 + 2 = 62 and 30 + 1 = 31. The scripted
        // loader ignores them.
        return scenery->registerEntry(name, kind, Vector3D{x, y, 0}, range, 62, 31, 62, 30, nullptr);
    }
    unsigned selectAt(float x, float y) {
        camera.setOrigin(Vector3D{x, y, 0});
        // Selecting also loads the entry if needed, so a single call can evict, load or drop
        // entries. It returns 0 when no usable entry surrounds the viewpoint.
        return scenery->selectEntry(camera, identity);
    }

    std::unique_ptr<DynamicScenery> scenery;
    Projector3D camera{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, 5.0f, 5.0f, nullptr};
    Transform3D identity;
};

TEST_F(DynamicSceneryTest, RegistersIntoTheLowestFreeIndexUntilFull) {
    make(2, 1);
    EXPECT_EQ(add("a", 0, 0, 10), 1u);
    EXPECT_EQ(add("b", 100, 0, 10), 2u);
    EXPECT_EQ(add("c", 200, 0, 10), 0u);
    EXPECT_STREQ(scenery->entryName(2), "b");
    EXPECT_FALSE(scenery->isValidEntry(3));
    EXPECT_EQ(scenery->entryPlacement(0), nullptr);

    // An entry whose model cannot be loaded is freed, and its index is taken again.
    script.results = {0};
    // The failed load removes a, and b's sphere does not reach the origin, so nothing is selected.
    // Index 1 is then the lowest free one although 2 is still taken.
    EXPECT_EQ(selectAt(0, 0), 0u);
    EXPECT_FALSE(scenery->isValidEntry(1));
    EXPECT_EQ(add("c", 200, 0, 10), 1u);
    EXPECT_STREQ(scenery->entryName(1), "c");
}

TEST_F(DynamicSceneryTest, ContainsTheViewpointOnTheSphereItself) {
    make(1, 1);
    add("a", 3, 4, 5);  // distance from the origin exactly 5
    EXPECT_EQ(selectAt(0, 0), 1u);
    // The squared distance is now 9 + 4.01 x 4.01 = 25.0801, just over 25, so the entry is left
    // and no current one remains.
    EXPECT_EQ(selectAt(0, -0.01f), 0u);
    EXPECT_EQ(scenery->currentEntry(), 0u);
}

TEST_F(DynamicSceneryTest, CurrentEntryKeepsPriorityInAnOverlap) {
    make(2, 2);
    add("a", 0, 0, 10);
    // On the x axis a covers -10 to 10 and b covers 5 to 25, so 8 lies in both and 12 only in b.
    add("b", 15, 0, 10);
    EXPECT_EQ(selectAt(-5, 0), 1u);
    EXPECT_EQ(selectAt(8, 0), 1u);    // inside both: the first stays
    EXPECT_EQ(selectAt(12, 0), 2u);   // left the first
    EXPECT_EQ(selectAt(8, 0), 2u);    // now the second keeps priority
    EXPECT_EQ(scenery->findEntryAt(camera, identity), 2u);
}

TEST_F(DynamicSceneryTest, LimitOfOneUnloadsTheFirstBeforeLoadingTheSecond) {
    make(2, 1);
    add("a", 0, 0, 10);
    add("b", 100, 0, 10);
    selectAt(0, 0);
    selectAt(100, 0);
    // The empty brackets after b show that a was already gone when b's load began, so two models
    // are not held at once.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"a[]", "b[]"}));
    EXPECT_FALSE(scenery->isEntryLoaded(1));
    EXPECT_TRUE(scenery->isEntryLoaded(2));
    EXPECT_TRUE(scenery->isValidEntry(1));  // unloaded, still registered
}

TEST_F(DynamicSceneryTest, OutOfMemoryEvictsOldestFirstUntilTheLoadSucceeds) {
    make(3, 3);
    add("a", 0, 0, 10);
    add("b", 100, 0, 10);
    add("c", 200, 0, 10);
    // a and b load. c then runs out of memory twice: the first failure evicts a, the second evicts
    // b, and the third try succeeds with nothing else loaded.
    script.results = {1, 1, -1, -1, 1};
    selectAt(0, 0);
    selectAt(100, 0);
    selectAt(200, 0);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"a[]", "b[a]", "c[ab]", "c[b]", "c[]"}));
    EXPECT_TRUE(scenery->isEntryLoaded(3));
    EXPECT_FALSE(scenery->isEntryLoaded(1));
    EXPECT_FALSE(scenery->isEntryLoaded(2));
}

TEST_F(DynamicSceneryTest, OutOfMemoryWithNothingElseLoadedDropsTheEntryAndScansOn) {
    make(2, 1);
    add("a", 0, 0, 10);
    add("b", 5, 0, 10);
    // Both spheres hold the origin. With nothing to evict for a, a retry could not help, so a
    // loses its registration and the same call goes on to b.
    script.results = {-1, 1};
    EXPECT_EQ(selectAt(0, 0), 2u);
    EXPECT_FALSE(scenery->isValidEntry(1));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"a[]", "b[]"}));
}

TEST_F(DynamicSceneryTest, EvictsTheLeastRecentlyUsed) {
    make(3, 2);
    add("a", 0, 0, 10);
    add("b", 100, 0, 10);
    add("c", 200, 0, 10);
    selectAt(0, 0);
    selectAt(100, 0);
    selectAt(0, 0);  // a is used again: b is now the oldest
    selectAt(200, 0);
    EXPECT_TRUE(scenery->isEntryLoaded(1));
    EXPECT_FALSE(scenery->isEntryLoaded(2));
    EXPECT_EQ(script.calls.back(), "c[a]");  // room was made before the load
}

TEST_F(DynamicSceneryTest, ReportLoadsTheEntryAroundTheReportViewpoint) {
    make(1, 1);
    add("a", 0, 0, 10);
    // Filled with nines so that the zeros expected next must have been written by the call.
    // Without a report viewpoint there is no entry to measure.
    int sizes[4] = {9, 9, 9, 9};
    scenery->reportSizes(sizes[0], sizes[1], sizes[2], sizes[3]);
    EXPECT_EQ(std::vector<int>(sizes, sizes + 4), (std::vector<int>{0, 0, 0, 0}));

    scenery->setReportViewpoint(&camera, &identity);
    scenery->reportSizes(sizes[0], sizes[1], sizes[2], sizes[3]);
    EXPECT_EQ(std::vector<int>(sizes, sizes + 4), (std::vector<int>{7, 28, 4, 44}));
    EXPECT_EQ(scenery->currentEntry(), 1u);

    // The container keeps the address of the camera, so moving it changes the next report without
    // another setReportViewpoint. Both objects must therefore outlive the reports.
    camera.setOrigin(Vector3D{50, 0, 0});
    scenery->reportSizes(sizes[0], sizes[1], sizes[2], sizes[3]);
    EXPECT_EQ(std::vector<int>(sizes, sizes + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DynamicSceneryTest, PlacementRotatesAboutXYZThenScalesMovesAndAppliesTheParent) {
    make(2, 2);
    const EntryPlacement placement{400.0f, 90.0f, 2.0f, 0.0f, 90.0f};  // bias 90 about z, 90 about y
    scenery->registerEntry("a", PolygonModelEntry, Vector3D{10, 0, 0}, 50, 1, 1, 1, 1, &placement);
    scenery->registerEntry("b", BillboardEntry, Vector3D{500, 0, 0}, 50, 1, 1, 1, 1, &placement);
    Transform3D parent;
    parent.translate(Vector3D{0, 0, 100});

    // The parent lifts the entry's centre to (10, 0, 100), where the camera stands. From z = 0 it
    // would be 100 away, outside the range of 50, so the selection must take the parent into
    // account.
    camera.setOrigin(Vector3D{10, 0, 100});
    scenery->draw(camera, parent);
    // (1, 0, 0) about y by 90 gives (0, 0, -1), about z unchanged; x 2; + (10, 0, 0); + parent.
    ASSERT_EQ(ProbeDrawable::drawnAt.size(), 1u);
    EXPECT_NEAR(ProbeDrawable::drawnAt[0].x, 10.0f, 1e-4);
    EXPECT_NEAR(ProbeDrawable::drawnAt[0].y, 0.0f, 1e-4);
    // -1 scaled by 2 is -2, and the parent adds 100.
    EXPECT_NEAR(ProbeDrawable::drawnAt[0].z, 98.0f, 1e-4);

    // Kind 2 is scaled but not rotated.
    camera.setOrigin(Vector3D{500, 0, 100});
    scenery->draw(camera, parent);
    ASSERT_EQ(ProbeDrawable::drawnAt.size(), 2u);
    // 1 x 2 + 500 = 502 with z left at the parent's 100. Had the rotation applied, x would be 500
    // and z 98.
    EXPECT_NEAR(ProbeDrawable::drawnAt[1].x, 502.0f, 1e-4);
    EXPECT_NEAR(ProbeDrawable::drawnAt[1].z, 100.0f, 1e-4);

    // Nothing around the viewpoint: nothing drawn.
    camera.setOrigin(Vector3D{-1000, 0, 0});
    scenery->draw(camera, parent);
    EXPECT_EQ(ProbeDrawable::drawnAt.size(), 2u);
}

TEST_F(DynamicSceneryTest, TypeTestAcceptsItsOwnNameAndItsBase) {
    make(1, 1);
    EXPECT_TRUE(scenery->isA("DynamicScenery"));
    EXPECT_TRUE(scenery->isA("Object3D"));
    EXPECT_FALSE(scenery->isA("dynamicscenery"));
    // className() gives the base's name even for a container, so code that has to recognise one
    // needs isA or sceneryClassName().
    EXPECT_STREQ(scenery->className(), "Object3D");
    EXPECT_STREQ(scenery->sceneryClassName(), "DynamicScenery");
}

}  // namespace
