#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "plugin/EntryPoints.h"
#include "plugin/Instance.h"
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Compared but not dereferenced: a recognisable value that shows whether a call wrote to the
// variable holding it.
void* const Untouched = reinterpret_cast<void*>(0x5A5A);

// What the browser and the stand-in viewer saw.
struct Seen {
    // Makes allocate answer null, so that creating an instance runs out of memory.
    bool failAllocation = false;
    int freed = 0;
    // What start answers: nonzero for a viewer that runs, 0 for one that could not start.
    int startResult = 1;
    std::vector<std::string> starts;  // configuration paths
    HWND startWindow = nullptr;
    int shutdowns = 0;
    int framesDue = 0;
    std::vector<std::pair<void*, std::string>> arrivals;  // notify data, last received path then
    std::vector<UINT> viewerMessages;
    std::vector<UINT> browserMessages;
    std::vector<WPARAM> timerIds;
    std::vector<std::string> viewpointsGone;  // in viewpointText form, with the frames due then
    // Five different numbers, so that two fields exchanged on the way back would show.
    Viewpoint current{1, 2, 3, 4, 5};
    std::vector<std::string> checks;  // scene check calls, with starts among them
    std::vector<std::string> pictures;  // pictures set, with the frames due then
    // Differs from the Faithful that the reading test starts with, so a read that wrote nothing
    // would be noticed.
    PictureMode picture = PictureMode::Enhanced;  // what the viewer tells
} seen;

// Must stay paired with release: the plugin gets the two as the browser's memalloc and memfree,
// and malloc goes with free.
void* allocate(uint32 size) { return seen.failAllocation ? nullptr : std::malloc(size); }
void release(void* pointer) {
    ++seen.freed;
    std::free(pointer);
}

// The call is noted twice: in checks for its order among the scene check calls, in starts for the
// path, copied into a string so that it outlives the caller's buffer.
int start(const char* path, HWND window, NPP) {
    seen.checks.push_back("start");
    seen.starts.push_back(path);
    seen.startWindow = window;
    return seen.startResult;
}
void shutdown() { ++seen.shutdowns; }
// The last received path is read here, during the call, because a later delivery or failed fetch
// changes it.
void arrived(void* notifyData) { seen.arrivals.push_back({notifyData, lastReceivedFilePath()}); }
void frameDue() { ++seen.framesDue; }
// Notes the text form and the clock, for example "10,-20,5,90,3 after 0" for a move made before
// any frame.
int goTo(const Viewpoint& viewpoint) {
    seen.viewpointsGone.push_back(viewpointText(viewpoint) + " after " + std::to_string(seen.framesDue));
    return 1;
}
int currentlyAt(Viewpoint& viewpoint) {
    viewpoint = seen.current;
    return 1;
}
int pictureSet(PictureMode mode) {
    seen.pictures.push_back(std::string(pictureModeName(mode)) + " after " + std::to_string(seen.framesDue));
    return 1;
}
int pictureTold(PictureMode& mode) {
    mode = seen.picture;
    return 1;
}
// A null check means that the one given earlier is taken back.
void checkGiven(SceneCheck* check) { seen.checks.push_back(check ? "check given" : "check taken"); }
int checkStep() {
    seen.checks.push_back("step");
    return 1;
}

// Stands where the viewer's window procedure goes. It finds the instance through the window
// property and hands the message on to the procedure that was there before, so the property has to
// be in place for as long as this procedure is installed.
LRESULT CALLBACK viewerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.viewerMessages.push_back(message);
    if (message == WM_TIMER) seen.timerIds.push_back(wParam);
    auto* record = static_cast<PluginInstance*>(GetPropA(window, InstancePropertyName));
    return CallWindowProcA(record->previousProcedure, window, message, wParam, lParam);
}

// The class's own procedure, which the plugin must save when it takes the window and put back when
// it lets go. It also hears what viewerProcedure passes on.
LRESULT CALLBACK browserProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.browserMessages.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class InstanceTest : public testing::Test {
protected:
    void SetUp() override {
        seen = Seen();
        desktop::setBackend(&backend);
        desktop::reset();
        // The hooks are given by position, so this list has to follow the order of the fields in
        // the hooks structure.
        registerViewerHooks({start, shutdown, arrived, frameDue, viewerProcedure, goTo, currentlyAt, checkGiven, checkStep,
                             pictureSet, pictureTold});
        // Both tables carry their own size, as the plugin interface expects, and have it before
        // the plugin sees them.
        plugin.size = sizeof plugin;
        browser.size = sizeof browser;
        browser.version = 9;
        browser.memalloc = allocate;
        browser.memfree = release;
        // Fills in the table through which the tests make their calls.
        NP_GetEntryPoints(&plugin);
        NP_Initialize(&browser);

        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = browserProcedure;
        windowClass.lpszClassName = "browser";
        RegisterClassA(&windowClass);
        // Made from the class above, so it starts out with browserProcedure and any other
        // procedure found later was put there by the plugin.
        window = makeWindow();
        npWindow.window = window;
    }

    void TearDown() override {
        // A test that destroyed its own instance is expected to have pdata null by now; otherwise
        // the instance would be destroyed twice.
        if (instance.pdata) plugin.destroy(&instance, nullptr);
        NP_Shutdown();
        registerViewerHooks(noViewerHooks());
        // The backend is a member of the fixture and dies with it, so the desktop must let go of
        // it, and does so last because the shutdown above may still use it.
        desktop::setBackend(nullptr);
    }

    HWND makeWindow() {
        return CreateWindowExA(0, "browser", "", WS_OVERLAPPEDWINDOW, 8, 8, 320, 240, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // A tag of these values; names, when given, name each value (otherwise they are all
    // "attribute").
    NPError create(std::vector<const char*> values = {"scene.cfg", "320", "240"},
                   std::vector<const char*> attributeNames = {}) {
        std::vector<char*> names(values.size(), const_cast<char*>("attribute"));
        // Surplus names are dropped, and values without a name of their own stay "attribute".
        for (size_t i = 0; i < attributeNames.size() && i < names.size(); ++i)
            names[i] = const_cast<char*>(attributeNames[i]);
        std::vector<char*> argv;
        for (const char* v : values) argv.push_back(const_cast<char*>(v));
        // The two arrays live only until create returns, so the plugin cannot keep pointers to
        // them.
        return plugin.newp(const_cast<char*>("application/x-Kelmira"), &instance, NP_EMBED,
                           static_cast<int16>(argv.size()), names.data(), argv.data(), nullptr);
    }

    // The stream's notifyData is null unless a test sets it, which makes the file the embedded one
    // and not one the viewer asked for.
    void deliver(const char* path) { plugin.asfile(&instance, &stream, path); }

    int count(const std::vector<UINT>& messages, UINT message) {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }

    HeadlessBackend backend;
    NPPluginFuncs plugin = {};
    NPNetscapeFuncs browser = {};
    NPP_t instance = {};
    NPStream stream = {};
    HWND window = nullptr;
    NPWindow npWindow = {};
};

// Old pages write source, width, height; others name the size anywhere in the tag. A side
// a surface cannot hold is no size at all.
TEST_F(InstanceTest, NewReadsTheSizeByNameOrFromTheSecondAndThirdValues) {
    struct Case { std::vector<const char*> values, names; int width, height; };
    // By position, "wide" has no leading digits and gives 0, while "240px" gives 240. Names match
    // in either case, and once they are given position no longer counts: "50" is the second value
    // but is named height, so the width stays 0. The largest side is 8192; 8193, negative numbers
    // and 99999999999, which does not fit 32 bits, give 0.
    const std::vector<Case> cases = {
        {{"scene.cfg", "320", "240"}, {}, 320, 240},
        {{"scene.cfg", "wide", "240px"}, {}, 0, 240},
        {{"scene.cfg"}, {}, 0, 0},
        {{"320", "240", "scene.cfg"}, {"width", "HEIGHT", "src"}, 320, 240},
        {{"application/x-Kelmira", "scene.cfg", "400", "300"}, {"type", "src", "width", "height"}, 400, 300},
        {{"scene.cfg", "240", "320"}, {"src", "height", "width"}, 320, 240},
        {{"scene.cfg", "50"}, {"src", "height"}, 0, 50},
        {{"scene.cfg", "8192", "8193"}, {}, 8192, 0},
        {{"scene.cfg", "2147483647", "-5"}, {}, 0, 0},
        {{"scene.cfg", "99999999999", "0"}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // The last value and the number of values together tell the cases apart.
        SCOPED_TRACE(std::string(c.values.back()) + " " + std::to_string(c.values.size()));
        ASSERT_EQ(create(c.values, c.names), NPERR_NO_ERROR);
        EXPECT_EQ(requestedScreenWidth(), c.width);
        EXPECT_EQ(requestedScreenHeight(), c.height);
        EXPECT_EQ(currentInstance(), &instance);
        plugin.destroy(&instance, nullptr);
    }
}

TEST_F(InstanceTest, NewFailures) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    EXPECT_EQ(plugin.newp(nullptr, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(currentInstance(), nullptr);  // stored before the test for null
    // The first instance still has its record although it is no longer the current one, so it is
    // destroyed before the next attempt.
    plugin.destroy(&instance, nullptr);
    seen.failAllocation = true;
    EXPECT_EQ(create(), NPERR_OUT_OF_MEMORY_ERROR);
    // No half-made record is left behind, so TearDown has nothing to destroy.
    EXPECT_EQ(instance.pdata, nullptr);
}

TEST_F(InstanceTest, NullInstancesAreRefused) {
    uint16 type = 0;
    EXPECT_EQ(plugin.destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(plugin.setwindow(nullptr, &npWindow), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(plugin.newstream(nullptr, nullptr, &stream, 0, &type), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(plugin.destroystream(nullptr, &stream, NPRES_DONE), NPERR_INVALID_INSTANCE_ERROR);
}

TEST_F(InstanceTest, StreamsAreTakenAsFiles) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    // Starts as another value than the expected one, so that the plugin's change shows.
    uint16 type = NP_NORMAL;
    EXPECT_EQ(plugin.newstream(&instance, nullptr, &stream, 0, &type), NPERR_NO_ERROR);
    EXPECT_EQ(type, NP_ASFILEONLY);
    EXPECT_EQ(plugin.writeready(&instance, &stream), 0x0FFFFFFF);
    char bytes[1000] = {};
    // Every byte is claimed as taken, though the content comes later as a file: in this interface
    // a negative count would end the stream.
    EXPECT_EQ(plugin.write(&instance, &stream, 0, 1000, bytes), 1000);
    EXPECT_EQ(plugin.destroystream(&instance, &stream, NPRES_DONE), NPERR_NO_ERROR);
}

TEST_F(InstanceTest, SetWindowSubclassesOnceThenOnlyRepaints) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    ASSERT_EQ(plugin.setwindow(&instance, &npWindow), NPERR_NO_ERROR);
    auto* record = static_cast<PluginInstance*>(instance.pdata);
    EXPECT_EQ(record->hwnd, window);
    EXPECT_EQ(record->previousProcedure, browserProcedure);
    // The property's name is written out here, while viewerProcedure uses the constant; both have
    // to find the same record.
    EXPECT_EQ(GetPropA(window, "instance->pdata"), record);
    // The class was registered without this style, so the plugin added it; without it Windows
    // sends the window no double-click messages.
    EXPECT_EQ(GetClassLongA(window, GCL_STYLE) & CS_DBLCLKS, CS_DBLCLKS);
    EXPECT_EQ(count(seen.viewerMessages, WM_PAINT), 1);  // painted at once, through the viewer

    // Another structure with the same window handle: it is the handle that decides whether the
    // window is a new one.
    NPWindow again = npWindow;
    ASSERT_EQ(plugin.setwindow(&instance, &again), NPERR_NO_ERROR);
    EXPECT_EQ(count(seen.viewerMessages, WM_PAINT), 2);
    EXPECT_EQ(record->previousProcedure, browserProcedure);  // not the viewer's own procedure
    // The record keeps the pointer it was given last, not a copy, so the structure has to outlive
    // its use.
    EXPECT_EQ(record->window, &again);
}

TEST_F(InstanceTest, SetWindowNullOrAnotherGivesTheWindowBack) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    ASSERT_EQ(plugin.setwindow(&instance, &npWindow), NPERR_NO_ERROR);
    HWND other = makeWindow();
    NPWindow otherWindow = npWindow;
    otherWindow.window = other;
    // Moving to another window undoes the first one completely, procedure and property, before the
    // checks on the second.
    ASSERT_EQ(plugin.setwindow(&instance, &otherWindow), NPERR_NO_ERROR);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(browserProcedure));
    EXPECT_EQ(GetPropA(window, "instance->pdata"), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(other, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(viewerProcedure));

    ASSERT_EQ(plugin.setwindow(&instance, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(GetWindowLongPtrA(other, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(browserProcedure));
    auto* record = static_cast<PluginInstance*>(instance.pdata);
    EXPECT_EQ(record->hwnd, nullptr);
    EXPECT_EQ(record->window, nullptr);

    NPWindow notAWindow = npWindow;
    // A handle that belongs to no window is refused, and the record does not keep it.
    notAWindow.window = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(plugin.setwindow(&instance, &notAWindow), NPERR_INVALID_PARAM);
    EXPECT_EQ(record->hwnd, nullptr);
}

TEST_F(InstanceTest, ConfigurationFileStartsTheViewerAndItsTimers) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    plugin.setwindow(&instance, &npWindow);
    deliver("/tmp/k/1/scene.cfg");
    ASSERT_EQ(seen.starts, std::vector<std::string>{"/tmp/k/1/scene.cfg"});
    EXPECT_STREQ(configurationFilePath(), "/tmp/k/1/scene.cfg");
    EXPECT_EQ(seen.startWindow, window);
    // The first frame comes with the start itself, before any timer has run.
    EXPECT_EQ(seen.framesDue, 1);
    // One paint from setwindow and one from the start.
    EXPECT_EQ(count(seen.viewerMessages, WM_PAINT), 2);

    ASSERT_TRUE(desktop::runFor(500));
    EXPECT_EQ(std::count(seen.timerIds.begin(), seen.timerIds.end(), 1u), 1);
    // Ten firings in 500 make one every 50; timer 1 fires once in the same time.
    EXPECT_EQ(std::count(seen.timerIds.begin(), seen.timerIds.end(), 2u), 10);

    plugin.destroy(&instance, nullptr);
    EXPECT_EQ(seen.shutdowns, 1);
    // The instance's record goes back through the browser's memfree, once.
    EXPECT_EQ(seen.freed, 1);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(browserProcedure));
    EXPECT_EQ(currentInstance(), nullptr);
    // Cleared so that what follows counts late firings alone. The run is twice as long as the one
    // above, so a timer left alive would show.
    seen.timerIds.clear();
    ASSERT_TRUE(desktop::runFor(1000));
    EXPECT_TRUE(seen.timerIds.empty());
}

// A viewpoint given before the scene arrives is where its viewer starts, before the first
// frame; one given later moves the running viewer. It is read back only while the viewer
// runs for this instance.
TEST_F(InstanceTest, ViewpointIsWhereTheViewerStartsAndCanBeMovedAndRead) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    plugin.setwindow(&instance, &npWindow);
    Viewpoint read;
    EXPECT_EQ(plugin.getvalue(&instance, NPPVkelmiraViewpoint, &read), NPERR_GENERIC_ERROR);
    Viewpoint start{10, -20, 5, 90, 3};
    ASSERT_EQ(plugin.setvalue(&instance, NPNVkelmiraViewpoint, &start), NPERR_NO_ERROR);
    // The value is kept by the instance for now; there is no running viewer to move.
    EXPECT_TRUE(seen.viewpointsGone.empty());
    deliver("scene.cfg");
    EXPECT_EQ(seen.viewpointsGone, std::vector<std::string>{"10,-20,5,90,3 after 0"});

    Viewpoint later{0, 0, 0, -45, 0};
    ASSERT_EQ(plugin.setvalue(&instance, NPNVkelmiraViewpoint, &later), NPERR_NO_ERROR);
    // Still one frame: moving the viewer does not by itself call for another.
    EXPECT_EQ(seen.viewpointsGone.back(), "0,0,0,-45,0 after 1");
    ASSERT_EQ(plugin.getvalue(&instance, NPPVkelmiraViewpoint, &read), NPERR_NO_ERROR);
    // The answer is what the viewer reports, not the 0,0,0,-45,0 set last.
    EXPECT_EQ(viewpointText(read), "1,2,3,4,5");

    // Another instance is the viewer's now: this one's values no longer reach it.
    NPP_t other = {};
    ASSERT_EQ(plugin.newp(const_cast<char*>("application/x-Kelmira"), &other, NP_EMBED, 0, nullptr, nullptr, nullptr),
              NPERR_NO_ERROR);
    EXPECT_EQ(plugin.getvalue(&instance, NPPVkelmiraViewpoint, &read), NPERR_GENERIC_ERROR);
    // Accepted, unlike the read: the value is taken for this instance, but the count below stays
    // at two moves.
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraViewpoint, &start), NPERR_NO_ERROR);
    EXPECT_EQ(seen.viewpointsGone.size(), 2u);
    // Destroyed here because TearDown knows only the fixture's own instance.
    plugin.destroy(&other, nullptr);
}

// The picture asked for before the scene arrives is the one its viewer draws from the
// first frame (faithful when none was asked for); one asked for later reaches the running
// viewer. A value that names no picture is refused whole, whatever its bytes.
TEST_F(InstanceTest, PictureIsWhatTheViewerDrawsAndCanBeChangedAndRead) {
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    plugin.setwindow(&instance, &npWindow);
    PictureMode read = PictureMode::Faithful;
    EXPECT_EQ(plugin.getvalue(&instance, NPPVkelmiraPicture, &read), NPERR_GENERIC_ERROR);  // no viewer yet
    const PictureMode enhanced = PictureMode::Enhanced;
    ASSERT_EQ(plugin.setvalue(&instance, NPNVkelmiraPicture, const_cast<PictureMode*>(&enhanced)), NPERR_NO_ERROR);
    EXPECT_TRUE(seen.pictures.empty());
    deliver("scene.cfg");
    EXPECT_EQ(seen.pictures, std::vector<std::string>{"enhanced after 0"});
    ASSERT_EQ(plugin.getvalue(&instance, NPPVkelmiraPicture, &read), NPERR_NO_ERROR);
    EXPECT_EQ(read, seen.picture);

    // The low byte of 0x100 is 0, the value of the faithful picture, so a test of one byte would
    // let it through; all 32 bits count.
    for (const int32_t bad : {2, -1, 0x100}) {
        int32_t value = bad;
        EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraPicture, &value), NPERR_INVALID_PARAM) << bad;
    }
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraPicture, nullptr), NPERR_INVALID_PARAM);
    EXPECT_EQ(plugin.getvalue(&instance, NPPVkelmiraPicture, nullptr), NPERR_INVALID_PARAM);
    int32_t faithful = 0;
    ASSERT_EQ(plugin.setvalue(&instance, NPNVkelmiraPicture, &faithful), NPERR_NO_ERROR);
    // Two entries: none of the refused values reached the viewer.
    EXPECT_EQ(seen.pictures, (std::vector<std::string>{"enhanced after 0", "faithful after 1"}));

    // A scene for a new instance that asked for nothing starts faithful.
    plugin.destroy(&instance, nullptr);
    // The pictures are cleared but the frame count is not, so the next note reads "after 1".
    seen.pictures.clear();
    ASSERT_EQ(create(), NPERR_NO_ERROR);
    plugin.setwindow(&instance, &npWindow);
    deliver("scene.cfg");
    EXPECT_EQ(seen.pictures, std::vector<std::string>{"faithful after 1"});  // before the second first frame
}

TEST_F(InstanceTest, ValuesOfOtherBrowsersAndBadViewpointsAreRefused) {
    create();
    plugin.setwindow(&instance, &npWindow);
    deliver("scene.cfg");
    const float infinity = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Viewpoint& bad : {Viewpoint{infinity, 0, 0, 0, 0}, Viewpoint{0, 0, nan, 0, 0},
                                 Viewpoint{0, 0, 0, infinity, 0}, Viewpoint{0, 0, 0, 0, nan}}) {
        // setvalue takes a pointer to non-const data, and the loop's value is const.
        Viewpoint copy = bad;
        EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraViewpoint, &copy), NPERR_INVALID_PARAM);
    }
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraViewpoint, nullptr), NPERR_INVALID_PARAM);
    EXPECT_EQ(plugin.getvalue(&instance, NPPVkelmiraViewpoint, nullptr), NPERR_INVALID_PARAM);
    // Holds for the start as well: without a viewpoint asked for, the viewer is not sent anywhere.
    EXPECT_TRUE(seen.viewpointsGone.empty());
    // What later browsers ask or tell (the scriptable object, private mode) is not this
    // module's: refused, and the value is not touched.
    void* untouched = Untouched;
    EXPECT_EQ(plugin.getvalue(&instance, static_cast<NPPVariable>(15), &untouched), NPERR_GENERIC_ERROR);
    EXPECT_EQ(plugin.setvalue(&instance, static_cast<NPNVariable>(18), &untouched), NPERR_GENERIC_ERROR);
    EXPECT_EQ(untouched, Untouched);
    Viewpoint read;
    EXPECT_EQ(plugin.getvalue(nullptr, NPPVkelmiraViewpoint, &read), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(plugin.setvalue(nullptr, NPNVkelmiraViewpoint, &read), NPERR_INVALID_INSTANCE_ERROR);
}

// A scene check given before the scene file reaches the viewer before it starts, so that
// the configuration's own messages are told; its steps come only with the check given,
// and only while the viewer runs; it is taken back at the end.
TEST_F(InstanceTest, ASceneCheckReachesTheViewerBeforeItStarts) {
    create();
    plugin.setwindow(&instance, &npWindow);
    // Two checks with equal content: a step is matched by the address of its check.
    SceneCheck check = {}, other = {};
    // No check is given and no viewer runs, and the answer is the one for a wrong check, so that
    // test comes before the one for a running viewer.
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraSceneCheckStep, &check), NPERR_INVALID_PARAM);
    ASSERT_EQ(plugin.setvalue(&instance, NPNVkelmiraSceneCheck, &check), NPERR_NO_ERROR);
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraSceneCheckStep, &check), NPERR_GENERIC_ERROR);  // not started
    deliver("scene.cfg");
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraSceneCheckStep, &check), NPERR_NO_ERROR);
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraSceneCheckStep, &other), NPERR_INVALID_PARAM);
    EXPECT_EQ(plugin.setvalue(&instance, NPNVkelmiraSceneCheckStep, nullptr), NPERR_INVALID_PARAM);
    plugin.destroy(&instance, nullptr);
    // A single step: the refused ones did not get as far as the viewer. The last entry comes from
    // destroying the instance.
    EXPECT_EQ(seen.checks, (std::vector<std::string>{"check given", "start", "step", "check taken"}));
}

TEST_F(InstanceTest, OnlyTwoSpellingsNameAConfiguration) {
    struct Case { const char* path; bool configuration; };
    // Only the end of the path counts, in all small or all capital letters: "a.cfg/texture" has
    // the letters in a directory name and "room.cfg.jpg" has them too early.
    const Case cases[] = {{"a/b/room.cfg", true},  {"C:\\scenes\\ROOM.CFG", true}, {"a/room.Cfg", false},
                          {"a/room.cfg.jpg", false}, {"a.cfg/texture", false},      {"room", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        seen.starts.clear();
        create();
        plugin.setwindow(&instance, &npWindow);
        deliver(c.path);
        EXPECT_EQ(seen.starts.size(), c.configuration ? 1u : 0u);
        if (!c.configuration) {
            EXPECT_STREQ(lastReceivedFilePath(), c.path);
        }
        plugin.destroy(&instance, nullptr);
    }
}

// Only the embedded file starts the viewer: one it asked for arrives as any other file,
// also when it is a configuration.
TEST_F(InstanceTest, ARequestedConfigurationIsAnOrdinaryFile) {
    create();
    plugin.setwindow(&instance, &npWindow);
    int request = 0;
    // Any non-null value marks the file as one that was asked for.
    stream.notifyData = &request;
    deliver("a/scene.cfg");
    // Put back because request is local to this test while the stream belongs to the fixture.
    stream.notifyData = nullptr;
    EXPECT_TRUE(seen.starts.empty());
    EXPECT_STREQ(lastReceivedFilePath(), "a/scene.cfg");
}

TEST_F(InstanceTest, ViewerThatCannotStartIsReportedAndItsWindowDestroyed) {
    seen.startResult = 0;
    create();
    plugin.setwindow(&instance, &npWindow);
    deliver("scene.cfg");
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].caption, "ERROR");
    EXPECT_EQ(backend.messageBoxes()[0].text, "Error, cannot start Kelmira 95.\n");
    EXPECT_FALSE(IsWindow(window));
    // A failed start leaves nothing running: no frame is drawn and, below, no timer is waiting.
    EXPECT_EQ(seen.framesDue, 0);
    uint64_t due;
    EXPECT_FALSE(desktop::nextTimerDue(due));
}

TEST_F(InstanceTest, NotificationsReachTheArrivalHandlerWithTheirFile) {
    create();
    plugin.setwindow(&instance, &npWindow);
    int request1 = 0, request2 = 0;
    deliver("/tmp/k/2/model.dat");
    plugin.urlnotify(&instance, "model.dat", NPRES_DONE, &request1);
    // The file delivered above is still the last one received when this failure is told, which is
    // what the second check needs.
    plugin.urlnotify(&instance, "missing.jpg", NPRES_NETWORK_ERR, &request2);
    ASSERT_EQ(seen.arrivals.size(), 2u);
    EXPECT_EQ(seen.arrivals[0], std::make_pair(static_cast<void*>(&request1), std::string("/tmp/k/2/model.dat")));
    // A failed fetch hands over no file, not the previous request's.
    EXPECT_EQ(seen.arrivals[1], std::make_pair(static_cast<void*>(&request2), std::string()));
}

TEST_F(InstanceTest, PathsThatDoNotFitAreRefusedWhole) {
    create();
    plugin.setwindow(&instance, &npWindow);
    // Leaves a path behind, so that the empty one expected below proves it was cleared and not
    // merely unset.
    deliver("/tmp/k/2/model.dat");
    // Keeps the plugin's complaints out of the test output; their text is not checked here.
    testing::internal::CaptureStderr();
    // The middle part alone fills the whole capacity, so the path cannot fit, although its ending
    // is that of a configuration.
    const std::string longPath = "/tmp/" + std::string(FilePathCapacity, 'd') + "/scene.cfg";
    deliver(longPath.c_str());
    const std::string longTexture = "/tmp/" + std::string(FilePathCapacity, 'd') + "/wall.jpg";
    deliver(longTexture.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seen.starts.empty());
    EXPECT_STREQ(lastReceivedFilePath(), "");
    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    EXPECT_NE(backend.messageBoxes()[0].text.find("more than 4095"), std::string::npos);
}

TEST_F(InstanceTest, PrintLeavesFullPagePrintingToTheBrowser) {
    create();
    struct Case { uint16 mode; NPBool afterwards; };
    for (const Case& c : {Case{NP_EMBED, true}, Case{NP_FULL, false}}) {
        SCOPED_TRACE(c.mode);
        NPPrint print = {};
        print.mode = c.mode;
        // Set to true first, so that clearing it for a full page can be seen. False tells the
        // browser to print the page itself.
        print.print.fullPrint.pluginPrinted = true;
        plugin.print(&instance, &print);
        EXPECT_EQ(print.print.fullPrint.pluginPrinted, c.afterwards);
    }
    // Passes if the call returns.
    plugin.print(&instance, nullptr);
}

TEST_F(InstanceTest, WithoutAViewerNothingClaimsToStart) {
    registerViewerHooks(noViewerHooks());
    create();
    plugin.setwindow(&instance, &npWindow);
    // The browser's procedure still hears the window's messages.
    EXPECT_EQ(count(seen.browserMessages, WM_PAINT), 1);
    testing::internal::CaptureStderr();
    deliver("scene.cfg");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no viewer"), std::string::npos);
    // Ends as a failed start does, with the window destroyed.
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
