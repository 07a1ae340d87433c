// Choosing the plug-in area's size.
#include "host/AreaSize.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A size written in a tag: its leading whole number ("100%" counts as 100), when usable.
bool tagSide(const std::string* text, int& value) {
    if (!text) return false;
    const long parsed = std::strtol(text->c_str(), nullptr, 10);
    if (parsed < 1 || parsed > LargestAreaSide) return false;
    value = static_cast<int>(parsed);
    return true;
}

// One side: the command's, else the tag's, else the default.
int chooseSide(const char* name, int requested, int fallback, const char* unit, PluginTag& tag) {
    std::string* written = tag.attribute(name);
    if (requested) {
        if (written) *written = std::to_string(requested);
        return requested;
    }
    int side = fallback;
    if (written && !tagSide(written, side))
        std::fprintf(stderr, "kelmira: the tag's %s is not usable; the area is %d %s\n", name, fallback, unit);
    return side;
}

}  // namespace

AreaSize negotiateAreaSize(int requestedWidth, int requestedHeight, PluginTag& tag) {
    return {chooseSide("width", requestedWidth, DefaultAreaWidth, "wide", tag),
            chooseSide("height", requestedHeight, DefaultAreaHeight, "high", tag)};
}
