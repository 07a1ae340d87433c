/*
 * Plays the browser's part towards the plug-in module and checks which function tables it fills,
 * which browser services it calls and what it answers when a service is not available. The fixture
 * first hands over a plug-in table through NP_GetEntryPoints, because NP_Initialize later
 * completes that same table. Tests then pass in a fake browser of a chosen version, whose
 * functions count their calls and return recognisable numbers, so a forwarded call can be told
 * from a refusal. NP_Shutdown ends each use and makes the module forget the browser. The last test
 * looks at the symbols of the built module instead.
 */
#include "plugin/EntryPoints.h"
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// Shared by all the fakes below, so it must be set back to zero before each count that is checked.
int browserCalls = 0;
// The comma counts the call first and then makes 42 the result. The fakes that return an NPError
// each have their own number from 42 to 45, which shows which one was reached.
NPError countedGetURLNotify(NPP, const char*, const char*, void*) { return ++browserCalls, 42; }
NPError countedNewStream(NPP, NPMIMEType, const char*, NPStream**) { return ++browserCalls, 43; }
// Answers with the length it was given, as if everything had been accepted. A refusal by the
// module itself gives -1.
int32 countedWrite(NPP, NPStream*, int32 len, void*) { return ++browserCalls, len; }
NPError countedDestroyStream(NPP, NPStream*, NPReason) { return ++browserCalls, 44; }
NPError countedGetURL(NPP, const char*, const char*) { return ++browserCalls, 45; }

// All five functions are present at every version, so a call that does not arrive was held back
// because of the version and not for want of a pointer. The major version is the high byte and the
// minor the low one: 0x0108 is 1.8.
NPNetscapeFuncs browserOfVersion(uint16 version) {
    NPNetscapeFuncs browser = {};
    browser.size = sizeof browser;
    browser.version = version;
    browser.geturl = countedGetURL;
    browser.geturlnotify = countedGetURLNotify;
    browser.newstream = countedNewStream;
    browser.write = countedWrite;
    browser.destroystream = countedDestroyStream;
    return browser;
}

// A marker that is only compared, never followed or called. A field that still holds it was not
// written.
void* const Untouched = reinterpret_cast<void*>(0x5A5A);

// The module keeps the plug-in table it was given, so each test's table outlives its use.
class EntryPointsTest : public testing::Test {
protected:
    void SetUp() override {
        browserCalls = 0;
        table = {};
        NP_GetEntryPoints(&table);
    }
    // Leaves no browser behind for the next test. Some tests have already shut the module down, so
    // a second call in a row has to work too.
    void TearDown() override { NP_Shutdown(); }
    NPPluginFuncs table = {};
};

TEST_F(EntryPointsTest, NullTablesAreInvalid) {
    EXPECT_EQ(NP_GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(NP_Initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    // Nothing was stored: no browser to call.
    EXPECT_EQ(NPN_GetURL(nullptr, "a", "b"), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(browserCalls, 0);
}

TEST_F(EntryPointsTest, EntryPointsFillThePluginTable) {
    table = {};
    // The size is the browser's to state, so the module must read it and leave it as it is.
    table.size = 1234;
    table.urlnotify = reinterpret_cast<decltype(table.urlnotify)>(Untouched);
    table.javaClass = Untouched;
    table.event = reinterpret_cast<decltype(table.event)>(Untouched);
    ASSERT_EQ(NP_GetEntryPoints(&table), NPERR_NO_ERROR);
    EXPECT_EQ(table.size, 1234);
    EXPECT_EQ(table.version, 9);
    for (const void* entry : {(void*)table.newp, (void*)table.destroy, (void*)table.setwindow, (void*)table.newstream,
                              (void*)table.destroystream, (void*)table.asfile, (void*)table.writeready,
                              (void*)table.write, (void*)table.print})
        EXPECT_NE(entry, nullptr);
    // Set to null and not skipped: an old value left here would look like an event handler.
    EXPECT_EQ(table.event, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(table.urlnotify), Untouched);  // NP_Initialize's to fill
    EXPECT_EQ(table.javaClass, Untouched);
}

// A browser whose table ends before the value functions (the size is the browser's) has
// nothing written past its end.
TEST_F(EntryPointsTest, ValueFunctionsGoOnlyWhereTheTableHasRoom) {
    const auto untouchedGet = reinterpret_cast<decltype(table.getvalue)>(Untouched);
    const auto untouchedSet = reinterpret_cast<decltype(table.setvalue)>(Untouched);
    // The three sizes end just before getvalue, just before setvalue, and after the whole table.
    // The middle one has room for getvalue alone, but the two functions are filled in together or
    // not at all.
    for (const size_t size : {offsetof(NPPluginFuncs, getvalue), offsetof(NPPluginFuncs, setvalue), sizeof table}) {
        SCOPED_TRACE(size);
        table = {};
        table.size = static_cast<uint16>(size);
        table.getvalue = untouchedGet;
        table.setvalue = untouchedSet;
        ASSERT_EQ(NP_GetEntryPoints(&table), NPERR_NO_ERROR);
        const bool room = size == sizeof table;
        EXPECT_EQ(table.getvalue != untouchedGet, room);
        EXPECT_EQ(table.setvalue != untouchedSet, room);
        // A null would also count as changed in the comparison above, so this makes sure that a
        // real function was stored.
        EXPECT_NE(table.getvalue, nullptr);
    }
}

TEST_F(EntryPointsTest, BrowserVersionDecidesInitializeAndNotification) {
    struct Case { uint16 version; NPError result; bool urlnotifySet; };
    // Another major version is refused. Minor version 8 is accepted but gets no notification
    // function, and from 9 on, newer minors included, it does.
    const Case cases[] = {{0x0108, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
                          {0x0008, NPERR_NO_ERROR, false},
                          {0x0009, NPERR_NO_ERROR, true},
                          {0x000B, NPERR_NO_ERROR, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        table = {};
        // NP_GetEntryPoints leaves this marker alone, so a null seen later was written by
        // NP_Initialize.
        table.javaClass = Untouched;
        NP_GetEntryPoints(&table);
        NPNetscapeFuncs browser = browserOfVersion(c.version);
        EXPECT_EQ(NP_Initialize(&browser), c.result);
        EXPECT_EQ(table.urlnotify != nullptr, c.urlnotifySet);
        EXPECT_EQ(table.javaClass, c.urlnotifySet ? nullptr : Untouched);  // no Java class: null
        // Shuts down while this pass's browser table still exists, so that the next case starts
        // without one.
        NP_Shutdown();
    }
}

TEST_F(EntryPointsTest, ServicesTheBrowserLacksAreNotCalled) {
    // The middle fields are the expected answers of the four requests, and calls is how many of
    // them reach the fakes.
    struct Case { uint16 version; NPError notify, newStream, destroyStream; int32 write; int calls; };
    // Streams need minor version 8 and notification needs 9. NPN_Write returns a byte count and
    // not an error code, so its refusal is -1.
    const Case cases[] = {
        {0x0007, NPERR_INCOMPATIBLE_VERSION_ERROR, NPERR_INCOMPATIBLE_VERSION_ERROR, NPERR_INCOMPATIBLE_VERSION_ERROR,
         -1, 0},
        {0x0008, NPERR_INCOMPATIBLE_VERSION_ERROR, 43, 44, 7, 3},
        {0x0009, 42, 43, 44, 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        browserCalls = 0;
        NPNetscapeFuncs browser = browserOfVersion(c.version);
        NP_Initialize(&browser);
        char buffer[7] = {};
        EXPECT_EQ(NPN_GetURLNotify(nullptr, "m.dat", nullptr, nullptr), c.notify);
        EXPECT_EQ(NPN_NewStream(nullptr, nullptr, "_blank", nullptr), c.newStream);
        EXPECT_EQ(NPN_Write(nullptr, nullptr, 7, buffer), c.write);
        EXPECT_EQ(NPN_DestroyStream(nullptr, nullptr, NPRES_DONE), c.destroyStream);
        // Confirms that a refused request never reached the browser: version 8 lets the three
        // stream calls through, and version 9 adds the notification.
        EXPECT_EQ(browserCalls, c.calls);
        NP_Shutdown();
    }
}

TEST_F(EntryPointsTest, ShutdownForgetsTheBrowser) {
    NPNetscapeFuncs browser = browserOfVersion(9);
    NP_Initialize(&browser);
    EXPECT_EQ(NPN_GetURL(nullptr, "x.html", "ObjectViewer"), 45);
    int pluginMajor, pluginMinor, browserMajor, browserMinor;
    NPN_Version(&pluginMajor, &pluginMinor, &browserMajor, &browserMinor);
    // Joins major and minor into one number, so 9 stands for version 0.9.
    EXPECT_EQ(pluginMajor * 100 + pluginMinor, 9);
    EXPECT_EQ(browserMajor * 100 + browserMinor, 9);
    EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
    EXPECT_EQ(NPN_GetURL(nullptr, "x.html", "ObjectViewer"), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(NPN_MemAlloc(16), nullptr);
    // Only the first NPN_GetURL got through: asking for the version calls none of the counted
    // functions, and after the shutdown the same request is refused.
    EXPECT_EQ(browserCalls, 1);
}

TEST_F(EntryPointsTest, ModuleDescribesItselfWithoutStarting) {
    EXPECT_STREQ(NP_GetMIMEDescription(), "application/x-Kelmira:cfg:Kelmira Configuration (*.cfg)");
    const char* name = nullptr;
    // Works with no instance and without NP_Initialize, as a browser may ask for the name before
    // it starts the plug-in.
    EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, &name), NPERR_NO_ERROR);
    EXPECT_STREQ(name, "Kelmira");
    EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, nullptr), NPERR_INVALID_PARAM);
}

// The built module exports its entry points and nothing else.
TEST(ModuleExports, OnlyTheEntryPoints) {
    // nm lists the dynamic symbols, and --defined-only leaves out those the module merely imports.
    // The quotes keep a path with spaces in one piece.
    const std::string command = "nm -D --defined-only '" NPKELMIRA_MODULE "'";
    // pclose as the deleter closes the pipe on every way out; it is not called when popen returned
    // null.
    std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(output);
    std::set<std::string> exported;
    std::array<char, 512> line;
    while (fgets(line.data(), line.size(), output.get())) {
        std::string text(line.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The name follows the last space, so "00001a30 T NP_Shutdown" gives "NP_Shutdown". In a
        // line without spaces npos + 1 wraps to 0 and the whole line is kept.
        exported.insert(text.substr(text.find_last_of(' ') + 1));
    }
    // Comparing whole sets catches a missing export as well as an extra one, and an empty listing
    // from a failed nm does not pass either.
    EXPECT_EQ(exported, (std::set<std::string>{"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown",
                                               "NP_GetMIMEDescription", "NP_GetValue"}));
}

}  // namespace
