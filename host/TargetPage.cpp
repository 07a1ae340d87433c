// Reading the target, or writing the page around a scene file.
#include "host/TargetPage.h"

#include "host/Page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The error message in readTargetPage states this limit in words, so the two must change together.
constexpr size_t LargestPageBytes = 16 << 20;

void say(const std::string& line) { std::fprintf(stderr, "kelmira: %s\n", line.c_str()); }

}  // namespace

bool readTargetPage(const std::string& target, const std::string& sceneExtension, int width, int height,
                    Fetcher& fetcher, TargetPage& page) {
    const bool remote = target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
    std::string location = target;
    if (!remote) {
        // realpath allocates its result with malloc, hence std::free as the deleter. It makes the
        // path absolute, as fileUrlOf requires, and fails when the file does not exist.
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(target.c_str(), nullptr), std::free);
        if (!resolved) {
            say("cannot read " + target + ": no such file");
            return false;
        }
        location = fileUrlOf(resolved.get());
    }
    // The location is absolute already, so it serves as its own base; the call checks it and
    // splits it into its parts.
    if (!resolveUrl(location, location, page.url)) {
        say("cannot read " + target + ": it is not a valid URL");
        return false;
    }
    if (pathHasExtension(page.url.text, sceneExtension)) {
        const std::string& text = page.url.text;
        const size_t end = std::min(text.find_first_of("?#"), text.size());
        page.html = scenePage(text.substr(text.rfind('/', end) + 1), width, height);
        return true;
    }
    // A local page is read from the decoded path, a remote one from the path that fetch leaves in
    // its place.
    std::string path = page.url.path, reason;
    if (remote && !fetcher.fetch(page.url, path, reason)) {
        say("cannot read " + page.url.text + ": " + reason);
        return false;
    }
    if (!readWholeFile(path, page.html, LargestPageBytes)) {
        say("cannot read " + target + ": not a readable page of at most 16 MB");
        return false;
    }
    return true;
}
