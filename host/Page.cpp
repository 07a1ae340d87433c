// Finding the plug-in's tag in a page.
#include "host/Page.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cctype>
#include <climits>
#include <memory>

#include "host/Url.h"

namespace {

// The page text becomes a libxml2 tree, which is walked until an embed or object element fits the
// wanted type or extension; its attributes are copied out, so the result outlives the tree. Names
// and types are compared without case, since old pages write them either way. The other direction,
// making a page around a scene, only joins text and escapes the source.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

PluginTag tagOf(xmlNodePtr element) {
    PluginTag tag;
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        // libxml2 returns an allocated copy, which xmlFree must release, or null for an attribute
        // without a value, which text() turns into an empty string.
        std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlNodeListGetString(element->doc, attribute->children, 1),
                                                          xmlFree);
        tag.attributes.emplace_back(text(attribute->name), text(value.get()));
    }
    const bool isObject = sameText(text(element->name), "object");
    // An absent attribute leaves the field empty; search relies on that when it tests the source.
    if (const std::string* source = tag.attribute(isObject ? "data" : "src")) tag.source = *source;
    if (const std::string* type = tag.attribute("type")) tag.type = *type;
    return tag;
}

// Depth first, in document order.
bool search(xmlNodePtr node, const std::string& mimeType, const std::string& extension, PluginTag& found) {
    // Siblings are taken by the loop and children by recursion, so the stack grows with the
    // nesting of the page.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = text(node->name);
        if (sameText(name, "embed") || sameText(name, "object")) {
            PluginTag tag = tagOf(node);
            if (sameText(tag.type, mimeType) || (!tag.source.empty() && pathHasExtension(tag.source, extension))) {
                found = std::move(tag);
                return true;
            }
        }
        // Children are searched only after their parent has failed to match, so an embed nested as
        // the fall-back of an unsuitable object is still found.
        if (search(node->children, mimeType, extension, found)) return true;
    }
    return false;
}

std::string escapeAttribute(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        // Each character is replaced once, so the ampersands added here are not escaped again:
        // a"b&c becomes a&quot;b&amp;c.
        if (c == '&') escaped += "&amp;";
        else if (c == '"') escaped += "&quot;";
        else if (c == '<') escaped += "&lt;";
        else escaped += c;
    }
    return escaped;
}

}  // namespace

const std::string* PluginTag::attribute(const std::string& name) const {
    // With a repeated name the first one wins. The pointer leads into the attributes vector and
    // ends with any change that moves its elements.
    for (const auto& [attributeName, value] : attributes)
        if (sameText(attributeName, name)) return &value;
    return nullptr;
}

bool findPluginTag(const std::string& html, const std::string& mimeType, const std::string& extension,
                   PluginTag& tag) {
    // htmlReadMemory takes the length as an int, so a longer page is refused before the cast.
    if (html.size() > static_cast<size_t>(INT_MAX)) return false;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        xmlFreeDoc);
    // A document without a root gives null here, and the search then simply finds nothing.
    return document && search(xmlDocGetRootElement(document.get()), mimeType, extension, tag);
}

std::string scenePage(const std::string& sourceName, int width, int height) {
    return "<html><body><embed src=\"" + escapeAttribute(sourceName) + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\"></body></html>\n";
}
