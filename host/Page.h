// The page the host plays: parsed with libxml2's HTML parser, which copes with the tag
// soup of old pages and keeps each tag's attributes in their written order.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct PluginTag {
    std::vector<std::pair<std::string, std::string>> attributes;  // names and values, in the tag's order
    std::string source;  // the src of an <embed>, the data of an <object>
    std::string type;    // empty when the tag names none

    // The value of a named attribute (names compared without case); null when absent.
    const std::string* attribute(const std::string& name) const;
    std::string* attribute(const std::string& name) {
        return const_cast<std::string*>(static_cast<const PluginTag*>(this)->attribute(name));
    }
};

// The first <embed> or <object> whose type is mimeType or whose source ends in
// ".extension". False when the page has none.
bool findPluginTag(const std::string& html, const std::string& mimeType, const std::string& extension,
                   PluginTag& tag);

// The page the host makes for a scene file given alone: its embedding tag written as old
// pages wrote it (source, width, height). sourceName must already be escaped for a URL.
std::string scenePage(const std::string& sourceName, int width, int height);
