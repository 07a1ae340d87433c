// A folder's pages and scene files.
#include "host/SiteTargets.h"

#include "host/Fetcher.h"
#include "host/Page.h"
#include "host/Url.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The limit given to readWholeFile, 16 MiB. A page that it refuses is left out of the targets
// without a message.
constexpr size_t LargestPageBytes = 16 << 20;

// Letter case aside, as old sites on other systems wrote their names.
bool hasExtension(const fs::path& path, const std::string& extension) {
    // path.extension() includes its dot, so the wanted extension gets one too: "Scene.CFG" yields
    // ".CFG", which matches "cfg" once both are lower case.
    std::string found = path.extension().string(), wanted = "." + extension;
    for (std::string* text : {&found, &wanted})
        std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return std::tolower(c); });
    return found == wanted;
}

// The scene file a page's tag embeds, as a local path; empty when it names none there.
std::string embeddedScene(const fs::path& page, const PluginTag& tag) {
    // The source is resolved against the page's own file URL, as a browser would: "../b/x.cfg" in
    // /site/a/index.html becomes /site/b/x.cfg. A source on http or https gives an empty string.
    Url url;
    if (tag.source.empty() || !resolveUrl(fileUrlOf(fs::absolute(page).string()), tag.source, url) ||
        url.scheme != "file")
        return "";
    std::error_code error;
    // Links and dot segments are resolved so that the result compares equal to the path
    // siteTargets computes for the same scene. weakly_canonical also accepts a file that does not
    // exist.
    const fs::path scene = fs::weakly_canonical(url.path, error);
    return error ? url.path : scene.string();
}

}  // namespace

bool siteTargets(const std::string& target, const std::string& mimeType, const std::string& sceneExtension,
                 std::vector<std::string>& targets, std::string& error) {
    std::error_code status;
    // rfind with position 0 tests only the start of the string. The test comes first so that a URL
    // is not looked up as a folder.
    const bool remote = target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
    // A path that does not exist is no directory either, so it is passed on unchanged and counts
    // as success here.
    if (remote || !fs::is_directory(target, status)) {
        targets.push_back(target);
        return true;
    }
    std::vector<fs::path> pages, scenes;
    fs::recursive_directory_iterator walk(target, fs::directory_options::skip_permission_denied, status);
    if (status) {
        error = "cannot read the folder " + target + ": " + status.message();
        return false;
    }
    for (const fs::directory_entry& entry : walk) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored)) continue;
        const fs::path& path = entry.path();
        if (hasExtension(path, "html") || hasExtension(path, "htm")) pages.push_back(path);
        else if (hasExtension(path, sceneExtension)) scenes.push_back(path);
    }
    // Directory iteration has no defined order; sorting makes the list the same on each run.
    std::sort(pages.begin(), pages.end());
    std::sort(scenes.begin(), scenes.end());
    std::set<std::string> embedded;
    for (const fs::path& page : pages) {
        std::string html;
        PluginTag tag;
        // Pages without a matching plug-in tag are dropped, and what they link to does not hide a
        // scene.
        if (!readWholeFile(page.string(), html, LargestPageBytes) || !findPluginTag(html, mimeType, sceneExtension, tag))
            continue;
        targets.push_back(page.string());
        embedded.insert(embeddedScene(page, tag));
    }
    for (const fs::path& scene : scenes) {
        std::error_code ignored;
        // Compared by canonical path but listed as found. With a.html embedding s1.cfg, and s2.cfg
        // beside it, the targets are a.html and s2.cfg.
        if (!embedded.count(fs::weakly_canonical(scene, ignored).string())) targets.push_back(scene.string());
    }
    return true;
}
