// The browser's side of the plug-in interface with a stand-in plug-in that writes down
// every call: start-up as a browser does it, files handed over in request order whatever
// order the page's fetches finish in, links left to the page, and leaving the page.
#include "host/web/WebBrowser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stand-in plug-in: its entry points, and the calls it received as lines.
namespace standIn {

// One line for each call the browser makes, in the order received. The list outlives a single
// test, so each test clears it before the calls it wants to compare.
std::vector<std::string> calls;
// Set by getEntryPoints and written through by initialize, so the entry points have to be asked
// for first; in the other order initialize would write through null.
NPPluginFuncs* table = nullptr;
// The browser's function table as initialize receives it. The tests send their requests through
// it, so they take the same way into the browser as a plug-in's own.
NPNetscapeFuncs* browser = nullptr;
NPP instance = nullptr;
// What newStream answers when asked how it wants the data. With NP_ASFILEONLY the file's path
// follows in an asfile call; a test sets another value to see the hand-over turned down.
uint16 streamType = NP_ASFILEONLY;
// A reference to ask for while a notification is handled, or empty.
std::string askDuringNotify;

// A std::string must not be built from a null pointer, so null is written as a word that shows up
// in a failed comparison.
std::string text(const char* value) { return value ? value : "(null)"; }

// Keeps the instance for later requests, and writes the attributes in the order and spelling they
// come in, so a changed order or a lower-cased name makes the line differ.
NPError newInstance(NPMIMEType type, NPP npp, uint16, int16 argc, char* argn[], char* argv[], NPSavedData*) {
    instance = npp;
    std::string line = "new " + text(type);
    for (int i = 0; i < argc; ++i) line += " " + text(argn[i]) + "=" + text(argv[i]);
    calls.push_back(line);
    return NPERR_NO_ERROR;
}
NPError destroy(NPP, NPSavedData**) {
    calls.push_back("destroy");
    return NPERR_NO_ERROR;
}
// The window is tested during the call, since the line has to tell whether it existed when the
// plug-in was given it, not when the test compares.
NPError setWindow(NPP, NPWindow* window) {
    calls.push_back("setwindow " + std::to_string(window->width) + "x" + std::to_string(window->height) +
                    (IsWindow(static_cast<HWND>(window->window)) ? " live" : " dead"));
    return NPERR_NO_ERROR;
}
NPError newStream(NPP, NPMIMEType type, NPStream* stream, NPBool, uint16* stype) {
    calls.push_back("newstream " + text(stream->url) + " " + text(type) + " " + std::to_string(stream->end));
    *stype = streamType;
    return NPERR_NO_ERROR;
}
void asFile(NPP, NPStream*, const char* fname) { calls.push_back("asfile " + text(fname)); }
// The reason is written as its number in the plug-in interface: 0 for done, 1 for a network error,
// 2 for broken off by the user.
NPError destroyStream(NPP, NPStream* stream, NPReason reason) {
    calls.push_back("destroystream " + text(stream->url) + " " + std::to_string(reason));
    return NPERR_NO_ERROR;
}
// Reads notifyData as a C string, so each notifying request in these tests must pass text that is
// still alive when its answer is delivered; string literals are.
void urlNotify(NPP, const char* url, NPReason reason, void* notifyData) {
    calls.push_back("urlnotify " + text(url) + " " + std::to_string(reason) + " " + text(static_cast<char*>(notifyData)));
    if (askDuringNotify.empty()) return;
    // Copied and cleared before the request goes out: the reference is asked for once, however
    // many notifications follow, and the copy keeps the text alive during the call.
    const std::string reference = askDuringNotify;
    askDuringNotify.clear();
    browser->geturlnotify(instance, reference.c_str(), nullptr, const_cast<char*>("later"));
}

NPError getEntryPoints(NPPluginFuncs* functions) {
    functions->newp = newInstance;
    functions->destroy = destroy;
    functions->setwindow = setWindow;
    functions->newstream = newStream;
    functions->asfile = asFile;
    functions->destroystream = destroyStream;
    table = functions;
    return NPERR_NO_ERROR;
}
NPError initialize(NPNetscapeFuncs* functions) {
    browser = functions;
    // Filled in here and not with the other entries, so a browser that copied the table before
    // initialize would have no urlnotify to call, and the expected urlnotify lines would be
    // absent.
    table->urlnotify = urlNotify;
    calls.push_back("initialize " + std::to_string(functions->version));
    return NPERR_NO_ERROR;
}
NPError shutdown() {
    calls.push_back("shutdown");
    return NPERR_NO_ERROR;
}

}  // namespace standIn

// The page as a recorder: what was fetched and opened, and whether links may open.
class RecordingPage : public PageSide {
public:
    // Only writes the request down, as in "1 a.txt". The test then plays the page's part by
    // calling arrived or failed with that number, in whatever order it wants to try.
    void fetch(uint32_t requestId, const char* reference) override {
        fetches.push_back(std::to_string(requestId) + " " + reference);
    }
    // The answer decides the request's result: true becomes NPERR_NO_ERROR, false
    // NPERR_INVALID_URL.
    bool open(const char* reference, const char* target) override {
        opened.push_back(std::string(reference) + " in " + target);
        return allowLinks;
    }
    void showMessage(const char* caption, const char* text) override { messages.push_back(std::string(caption) + ": " + text); }
    void screenChanged() override { ++screenChanges; }

    std::vector<std::string> fetches, opened, messages;
    bool allowLinks = true;
    int screenChanges = 0;
};

class WebBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        // The end of the browser in an earlier test's TearDown may have added lines, and a test
        // may have changed the stream type, so the shared state is put back before each start.
        standIn::calls.clear();
        standIn::streamType = NP_ASFILEONLY;
        standIn::askDuringNotify.clear();
        browser = std::make_unique<WebBrowser>(page, ModuleEntryPoints{standIn::getEntryPoints, standIn::initialize,
                                                                        standIn::shutdown});
        ASSERT_EQ(browser->start(40, 30, {{"src", "a.cfg"}, {"width", "40"}, {"height", "30"}}, "application/x-Kelmira"),
                  NPERR_NO_ERROR);
        // Drops the start-up calls, so that a test's expected list begins with what the test
        // itself causes.
        standIn::calls.clear();
    }
    void TearDown() override { browser.reset(); }

    // Asks as the plug-in would. Without a target the file is fetched for the plug-in; with one,
    // the reference goes to the page as a link.
    NPError ask(const char* reference, const char* notifyData, const char* target = nullptr) {
        return standIn::browser->geturlnotify(standIn::instance, reference, target, const_cast<char*>(notifyData));
    }
    // The calls one file's hand-over makes.
    static std::vector<std::string> handedOver(const std::string& url, const std::string& path, const std::string& data) {
        // A requested file is announced as application/octet-stream, while the source file gets
        // the plug-in's own type. The notification comes last, after the stream is closed, and
        // carries the request's data back.
        return {"newstream " + url + " application/octet-stream 0", "asfile " + path, "destroystream " + url + " 0",
                "urlnotify " + url + " 0 " + data};
    }

    RecordingPage page;
    std::unique_ptr<WebBrowser> browser;
};

// Makes its own page and browser, because the fixture throws away the very calls this test is
// about.
TEST(WebBrowserStart, StartsAsABrowserDoesWithTheTagsAttributesInOrder) {
    standIn::calls.clear();
    RecordingPage page;
    {
        WebBrowser browser(page, {standIn::getEntryPoints, standIn::initialize, standIn::shutdown});
        ASSERT_EQ(browser.start(64, 48, {{"SRC", "room.cfg"}, {"height", "48"}, {"width", "64"}, {"name", "x y"}},
                                "application/x-Kelmira"),
                  NPERR_NO_ERROR);
        EXPECT_EQ(browser.area().right - browser.area().left, 64);
        EXPECT_EQ(browser.area().bottom - browser.area().top, 48);
        EXPECT_TRUE(browser.areaAlive());
        // The source is not an answer to a request: it has no number, and no urlnotify follows its
        // destroystream in the expected list.
        browser.deliverSource("http://site/room.cfg", "/fetched/1/room.cfg");
    }
    const std::vector<std::string> expected = {
        "initialize 9",
        "new application/x-Kelmira SRC=room.cfg height=48 width=64 name=x y",
        "setwindow 64x48 live",
        "newstream http://site/room.cfg application/x-Kelmira 0",
        "asfile /fetched/1/room.cfg",
        "destroystream http://site/room.cfg 0",
        "destroy",
        "shutdown",
    };
    // Compared only after the block has ended, since destroy and shutdown come from the browser's
    // destructor.
    EXPECT_EQ(standIn::calls, expected);
}

TEST_F(WebBrowserTest, FilesAreHandedOverInRequestOrderWhateverOrderTheyArriveIn) {
    EXPECT_EQ(ask("a.txt", "A"), NPERR_NO_ERROR);
    EXPECT_EQ(ask("b.jpg", "B"), NPERR_NO_ERROR);
    EXPECT_EQ(ask("c.jpg", "C"), NPERR_NO_ERROR);
    EXPECT_EQ(page.fetches, (std::vector<std::string>{"1 a.txt", "2 b.jpg", "3 c.jpg"}));
    EXPECT_FALSE(browser->allAnswered());

    ASSERT_TRUE(browser->arrived(3, "http://site/c.jpg", "/f/3/c.jpg"));
    browser->deliverAnswered();
    EXPECT_TRUE(standIn::calls.empty()) << "c waits for a and b";

    // With a answered, only a may go: b is still open and now holds back c, whose file came first
    // of all.
    ASSERT_TRUE(browser->arrived(1, "http://site/a.txt", "/f/1/a.txt"));
    browser->deliverAnswered();
    EXPECT_EQ(standIn::calls, handedOver("http://site/a.txt", "/f/1/a.txt", "A"));

    standIn::calls.clear();
    ASSERT_TRUE(browser->failed(2, "http://site/b.jpg"));
    // Counts answers, not hand-overs: b and c have still to be delivered at this point.
    EXPECT_TRUE(browser->allAnswered());
    browser->deliverAnswered();
    std::vector<std::string> expected = {"urlnotify http://site/b.jpg 1 B"};  // a network error, no stream
    for (const std::string& call : handedOver("http://site/c.jpg", "/f/3/c.jpg", "C")) expected.push_back(call);
    EXPECT_EQ(standIn::calls, expected);

    // Answers for requests that are not waiting are refused.
    EXPECT_FALSE(browser->arrived(2, "http://site/b.jpg", "/f/2/b.jpg"));
    // Number 2 has been dealt with, 4 was never given out, and numbers start at 1, so 0 names no
    // request.
    EXPECT_FALSE(browser->failed(4, "http://site/d.jpg"));
    EXPECT_FALSE(browser->arrived(0, "http://site/d.jpg", "/f/0/d.jpg"));
}

// The second request is made from inside urlNotify, while deliverAnswered is still running, so the
// requests grow during the hand-over. The new one must be fetched at once but not delivered yet.
TEST_F(WebBrowserTest, AFileAskedForDuringAHandOverWaitsForItsOwnAnswer) {
    ask("model.txt", "model");
    standIn::askDuringNotify = "texture.jpg";
    browser->arrived(1, "http://site/model.txt", "/f/1/model.txt");
    browser->deliverAnswered();
    EXPECT_EQ(page.fetches, (std::vector<std::string>{"1 model.txt", "2 texture.jpg"}));
    EXPECT_EQ(standIn::calls.back(), "urlnotify http://site/model.txt 0 model");
    standIn::calls.clear();
    browser->arrived(2, "http://site/texture.jpg", "/f/2/texture.jpg");
    browser->deliverAnswered();
    EXPECT_EQ(standIn::calls, handedOver("http://site/texture.jpg", "/f/2/texture.jpg", "later"));
}

// The fetch itself succeeds; it is the plug-in's answer in newStream that turns it into a failure.
// There is no asfile call, and both the stream's end and the notification give reason 1.
TEST_F(WebBrowserTest, AFileThePluginWillNotTakeAsAFileIsANetworkError) {
    standIn::streamType = NP_NORMAL;
    ask("a.txt", "A");
    browser->arrived(1, "http://site/a.txt", "/f/1/a.txt");
    browser->deliverAnswered();
    const std::vector<std::string> expected = {"newstream http://site/a.txt application/octet-stream 0",
                                               "destroystream http://site/a.txt 1", "urlnotify http://site/a.txt 1 A"};
    EXPECT_EQ(standIn::calls, expected);
}

TEST_F(WebBrowserTest, LinksAreTheirPagesToOpenAndAreNeverFetched) {
    struct LinkCase {
        bool allowed;
        NPError result;
        const char* reason;  // of the notification that follows a notifying request
    };
    // A refused link fails twice over for a notifying request: the call returns the error at once,
    // and the notification still follows with reason 1.
    const LinkCase cases[] = {{true, NPERR_NO_ERROR, "0"}, {false, NPERR_INVALID_URL, "1"}};
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.allowed);
        page.allowLinks = c.allowed;
        page.opened.clear();
        standIn::calls.clear();
        EXPECT_EQ(standIn::browser->geturl(standIn::instance, "javascript:alert(1)//.html", "ObjectViewer"), c.result);
        EXPECT_EQ(ask("pic001.html", "N", "ObjectViewer"), c.result);
        EXPECT_EQ(page.opened, (std::vector<std::string>{"javascript:alert(1)//.html in ObjectViewer",
                                                         "pic001.html in ObjectViewer"}));
        // Needs no arrived or failed call first: the page's answer to open settles a link. Only
        // the notifying request leaves a line; the plain geturl before it is silent.
        browser->deliverAnswered();
        EXPECT_EQ(standIn::calls, (std::vector<std::string>{std::string("urlnotify pic001.html ") + c.reason + " N"}));
    }
    EXPECT_TRUE(page.fetches.empty());
}

// The notifications name the references as they were asked for, even for b, whose full address is
// known by then. They come before destroy, while the instance can still take them.
TEST_F(WebBrowserTest, LeavingThePageBreaksOffWhatIsPendingInOrderThenEndsThePlugin) {
    ask("a.txt", "A");
    ask("b.jpg", "B");
    browser->arrived(2, "http://site/b.jpg", "/f/2/b.jpg");  // answered, but waits behind a
    browser->stop();
    const std::vector<std::string> expected = {"urlnotify a.txt 2 A", "urlnotify b.jpg 2 B", "destroy", "shutdown"};
    EXPECT_EQ(standIn::calls, expected);
    standIn::calls.clear();
    browser->stop();  // a second time, and the destructor after it, do nothing more
    browser.reset();
    EXPECT_TRUE(standIn::calls.empty());
}

TEST_F(WebBrowserTest, APluginAskingInALoopIsRefusedPastTheLimit) {
    int refused = 0;
    // Nothing is answered in the loop, so the requests pile up: 10000 are accepted and the last
    // one is refused without reaching the page's fetch.
    for (int i = 0; i < 10001; ++i) refused += ask("again.txt", "X") != NPERR_NO_ERROR;
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(page.fetches.size(), 10000u);
}

}  // namespace
