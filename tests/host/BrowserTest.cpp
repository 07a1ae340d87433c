/*
 * Plays an NPAPI plug-in against Browser and Fetcher to check which URLs are fetched, which are
 * refused and in what order the plug-in hears of it. The callbacks append one line per call to the
 * shared list calls, and the tests compare that list with the lines they expect. Most tests go
 * through requestAll, which queues requests, delivers them with a single deliverPending and tears
 * the browser down again. Refusals show up as a notification with reason 1 and as text on standard
 * error, so the tests capture that stream around the run.
 */
#include "host/Browser.h"
#include "LocalHttpServer.h"
#include "platform/Desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The plug-in side, writing down what the browser does.
std::vector<std::string> calls;
std::vector<std::string> requestsOnNotify;  // what the plug-in asks for when the first file arrives

// A file that cannot be opened reads as an empty string, so an asfile line with nothing after the
// name can also mean a bad path.
std::string contentsOf(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// NP_ASFILEONLY asks for the finished file by path instead of data in pieces, which is why the
// fixture's function table needs no write callbacks.
NPError newStream(NPP, NPMIMEType, NPStream* stream, NPBool, uint16* type) {
    calls.push_back(std::string("newstream ") + stream->url);
    *type = NP_ASFILEONLY;
    return NPERR_NO_ERROR;
}
// The contents are read during the call because the file lies in a temporary folder that is
// deleted before requestAll returns.
void asFile(NPP, NPStream*, const char* path) {
    calls.push_back("asfile " + fs::path(path).filename().string() + " " + contentsOf(path));
}
NPError destroyStream(NPP, NPStream*, NPReason reason) {
    calls.push_back("destroystream " + std::to_string(reason));
    return NPERR_NO_ERROR;
}
// The notify data is printed as text, so every request in these tests must pass a terminated
// string that lives until its delivery.
void urlNotify(NPP, const char* url, NPReason reason, void* notifyData) {
    calls.push_back(std::string("notify ") + url + " " + std::to_string(reason) + " " +
                    static_cast<const char*>(notifyData));
    for (const std::string& more : requestsOnNotify) Browser::getUrlNotify(nullptr, more.c_str(), nullptr, (void*)"more");
    // Emptied after the first notification; otherwise the notification of the extra request would
    // ask for it again, and delivery would never run dry.
    requestsOnNotify.clear();
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A page in a folder tree of its own, a file beside the tree, and a link out of it.
class BrowserTest : public testing::Test {
protected:
    // SetUp runs once per test, not per table row. The process id keeps test programs running side
    // by side apart, and the tree is removed first because create_symlink throws if the link is
    // already there.
    void SetUp() override {
        calls.clear();
        root = fs::path(testing::TempDir()) / ("browser-" + std::to_string(getpid()));
        fs::remove_all(root);
        write(root / "site/page.html", "<embed src=room.cfg>");
        write(root / "site/models/room.dat", "room");
        write(root / "site/models/wall one.jpg", "wall");
        write(root / "outside/secret.txt", "secret");
        fs::create_symlink(root / "outside/secret.txt", root / "site/models/link.txt");
        plugin.newstream = newStream;
        plugin.asfile = asFile;
        plugin.destroystream = destroyStream;
        plugin.urlnotify = urlNotify;
    }
    void TearDown() override { fs::remove_all(root); }

    // The path need not exist: a full file URL resolved against itself only has to be well formed,
    // and one test relies on that for a folder that is missing.
    Url pageUrl(const std::string& path) {
        Url url;
        EXPECT_TRUE(resolveUrl(fileUrlOf(path), fileUrlOf(path), url));
        return url;
    }

    // Requests each reference with its own notify data and delivers them all.
    void requestAll(const Url& page, const std::vector<std::string>& references) {
        // Declared first so that it is destroyed last, after the fetcher and the browser that work
        // with it.
        TempFolder folder;
        Fetcher fetcher(folder);
        Browser browser(fetcher, page);
        browser.attach(&plugin, &instance);
        // Even references that will be refused, such as javascript:alert(1), are accepted here
        // with NPERR_NO_ERROR; their failure arrives later as a notification. The notify data
        // points into the caller's strings, which outlive the delivery below.
        for (const std::string& reference : references)
            EXPECT_EQ(Browser::getUrlNotify(&instance, reference.c_str(), nullptr, (void*)reference.c_str()),
                      NPERR_NO_ERROR);
        EXPECT_TRUE(calls.empty());  // nothing happens until the loop delivers
        // One call also delivers what the plug-in asks for during delivery, and it returns true
        // even if every request failed.
        EXPECT_TRUE(browser.deliverPending());
        // Only the path is kept, so a test can check after the return that the folder itself is
        // gone.
        temporaryFolder = folder.path();
    }

    fs::path root;
    NPPluginFuncs plugin = {};
    NPP_t instance = {};
    std::string temporaryFolder;
};

// The extra file is asked for while missing.dat is already waiting, so it comes after it: four
// calls for room.dat, one for missing.dat, four for the wall, nine in all. The URL carries the
// space as %20, the file on disk as a space.
TEST_F(BrowserTest, DeliversInRequestOrderOneAtATime) {
    requestsOnNotify = {"models/wall one.jpg"};
    requestAll(pageUrl((root / "site/page.html").string()), {"models/room.dat", "models/missing.dat"});
    const std::string base = fileUrlOf((root / "site/models").string());
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "newstream " + base + "/room.dat",
                         "asfile room.dat room",
                         "destroystream 0",
                         "notify " + base + "/room.dat 0 models/room.dat",
                         "notify " + base + "/missing.dat 1 models/missing.dat",  // failed: notification only
                         "newstream " + base + "/wall%20one.jpg",                   // asked for on arrival
                         "asfile wall one.jpg wall",
                         "destroystream 0",
                         "notify " + base + "/wall%20one.jpg 0 more",
                     }));
    EXPECT_FALSE(fs::exists(temporaryFolder));  // gone with the run
}

TEST_F(BrowserTest, LocalPagesReadOnlyInsideTheirFolderTree) {
    struct Case { std::string reference; bool delivered; std::string reason; };
    const std::vector<Case> cases = {
        {"models/room.dat", true, ""},
        {"./models/../models/room.dat", true, ""},
        {"../outside/secret.txt", false, "outside the page's folder"},
        {(root / "outside/secret.txt").string(), false, "outside the page's folder"},
        {"file://" + (root / "outside/secret.txt").string(), false, "outside the page's folder"},
        {"models/link.txt", false, "outside the page's folder"},
        {"models", false, "not a regular file"},
        {"javascript:alert(1)", false, "only file, http and https"},
        {"ftp://127.0.0.1/x.dat", false, "only file, http and https"},
        {"models/room.dat%00.jpg", false, "not a valid URL"},
        {"file://elsewhere/etc/passwd", false, "other machines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // requestAll expects an empty list before delivery, so the lines of the previous row must
        // go.
        calls.clear();
        testing::internal::CaptureStderr();
        requestAll(pageUrl((root / "site/page.html").string()), {c.reference});
        // Fetched before any assertion can leave the test, since googletest allows one capture of
        // a stream at a time.
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().find(c.delivered ? " 0 " : " 1 ") != std::string::npos, true) << calls.back();
        // A delivered file makes four calls (newstream, asfile, destroystream, notify), a refused
        // one just the notification.
        EXPECT_EQ(calls.size(), c.delivered ? 4u : 1u);
        if (!c.delivered) {
            EXPECT_NE(said.find("cannot fetch"), std::string::npos);
            EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        }
    }
}

// A page whose folder cannot be resolved bounds nothing, so it may read no local file.
TEST_F(BrowserTest, APageInAFolderThatIsGoneReadsNoLocalFile) {
    testing::internal::CaptureStderr();
    // The requested file does exist, so the refusal comes from the page's folder and not from a
    // missing file.
    requestAll(pageUrl((root / "gone/page.html").string()), {"file://" + (root / "outside/secret.txt").string()});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls.back().find(" 1 "), std::string::npos) << calls.back();
    EXPECT_NE(said.find("outside the page's folder"), std::string::npos) << said;
}

// Unlike getUrlNotify, getUrl answers at once, without deliverPending. Comparing the whole output
// proves that the newline in the last URL did not start a second "open" line of its own.
TEST_F(BrowserTest, OpeningAPageIsWrittenDownNeverRun) {
    TempFolder folder;
    Fetcher fetcher(folder);
    Browser browser(fetcher, pageUrl((root / "site/page.html").string()));
    browser.attach(&plugin, &instance);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Browser::getUrl(&instance, "wall.html", "ObjectViewer"), NPERR_NO_ERROR);
    EXPECT_EQ(Browser::getUrl(&instance, "http://example.com/a b.html", "ObjectViewer"), NPERR_NO_ERROR);
    EXPECT_EQ(Browser::getUrl(&instance, "javascript:alert(1)", "ObjectViewer"), NPERR_INVALID_URL);
    EXPECT_EQ(Browser::getUrl(&instance, "$(touch x).html\nopen ObjectViewer: http://forged", "ObjectViewer"),
              NPERR_INVALID_URL);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "open ObjectViewer: " + fileUrlOf((root / "site/wall.html").string()) +
                       "\nopen ObjectViewer: http://example.com/a%20b.html\n");
    EXPECT_NE(err.find("not opening javascript:alert(1)"), std::string::npos);
}

TEST_F(BrowserTest, PagesFromTheWebFetchOverHttpAndNeverLocally) {
    // Keeps a proxy set in the environment from taking the requests meant for the local server.
    setenv("NO_PROXY", "127.0.0.1", 1);
    LocalHttpServer server({{"/scenes/page.html", "<embed src=room.cfg>"}, {"/scenes/models/room.dat", "remote room"}});
    ASSERT_NE(server.port(), 0);
    Url page;
    ASSERT_TRUE(resolveUrl(server.url("/scenes/page.html"), server.url("/scenes/page.html"), page));
    testing::internal::CaptureStderr();
    requestAll(page, {"models/room.dat", "models/none.dat", fileUrlOf((root / "site/models/room.dat").string())});
    const std::string said = testing::internal::GetCapturedStderr();
    // Four calls for the file that arrives and one each for the 404 and the local file, so index 1
    // is the asfile line and index 4 the notification for none.dat.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1], "asfile room.dat remote room");
    EXPECT_EQ(calls[4], "notify " + server.url("/scenes/models/none.dat") + " 1 models/none.dat");
    EXPECT_NE(said.find("cannot fetch " + server.url("/scenes/models/none.dat") + ": "), std::string::npos) << said;
    EXPECT_NE(said.find("404"), std::string::npos) << said;
    EXPECT_NE(said.find("a page from the web may not read local files"), std::string::npos);
}

TEST_F(BrowserTest, FetchedFilesLiveInAPrivateFolder) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    struct stat status;
    ASSERT_EQ(stat(folder.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    Fetcher fetcher(folder);
    // There is no Browser here to hand over the page, so the test sets it before the first fetch.
    fetcher.setPage(pageUrl((root / "site/page.html").string()));
    Url url;
    ASSERT_TRUE(resolveUrl(fileUrlOf((root / "site/page.html").string()), "models/room.dat", url));
    std::string first, second, reason;
    ASSERT_TRUE(fetcher.fetch(url, first, reason));
    ASSERT_TRUE(fetcher.fetch(url, second, reason));
    EXPECT_NE(first, second);  // one subfolder per request
    EXPECT_EQ(fs::path(first).filename(), "room.dat");
    // Two levels up, because a fetched file lies at folder/subfolder/room.dat.
    EXPECT_EQ(fs::path(first).parent_path().parent_path(), fs::path(folder.path()));
}

}  // namespace
