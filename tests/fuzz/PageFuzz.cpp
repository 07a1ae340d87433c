// Fuzz target: the page parser that finds the plug-in's tag in whatever HTML a server sends.
#include <string>

#include "host/Page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    PluginTag tag;
    if (findPluginTag(html, "application/x-Kelmira", "cfg", tag)) {
        tag.attribute("width");
        tag.attribute("HEIGHT");
        findPluginTag(scenePage(tag.source, 320, 240), "application/x-Kelmira", "cfg", tag);
    }
    return 0;
}
