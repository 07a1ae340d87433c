// Fuzz target: URL resolution as the host does it for the page and for every file the
// plug-in names: the input is a base URL, a line break, then the reference.
#include <string>

#include "host/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = text.find('\n');
    const std::string base = lineEnd == std::string::npos ? "file:///srv/scene/index.html" : text.substr(0, lineEnd);
    const std::string reference = lineEnd == std::string::npos ? text : text.substr(lineEnd + 1);
    Url url;
    if (resolveUrl(base, reference, url)) {
        lastPathSegment(url);
        pathHasExtension(url.text, "cfg");
        Url again;
        resolveUrl(url.text, "../pictures/a b.jpg", again);
    }
    fileUrlOf("/" + reference);
    return 0;
}
