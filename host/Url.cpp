// URL resolution and the parts of a URL, over libxml2's URI parser.
#include "host/Url.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// Strings that libxml2 allocates must go back through xmlFree, and parsed URIs through xmlFreeURI.
struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;
struct UriFree {
    void operator()(xmlURIPtr uri) const { xmlFreeURI(uri); }
};

// libxml2 leaves absent parts null, and a std::string must not be built from null; both overloads
// turn null into an empty string.
std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }
std::string text(const char* value) { return value ? value : ""; }

std::string lower(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value;
}

// Looks for the escapes as well as the raw characters, because the path is decoded later: "a%0Ab"
// would become a name with a line break. Folding the case lets one spelling match both %0A and
// %0a.
bool hidesControlCharacter(const std::string& value) {
    const std::string folded = lower(value);
    for (const char* escaped : {"%00", "%0a", "%0d"})
        if (folded.find(escaped) != std::string::npos) return true;
    return std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

bool resolveUrl(const std::string& base, const std::string& reference, Url& url) {
    // Checked before c_str() is used, since libxml2 would stop reading at a NUL inside the string.
    if (hidesControlCharacter(reference)) return false;
    // Keep what has a meaning in a URL (and escapes already made); escape the rest.
    XmlText escaped(xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(reference.c_str()),
                                    reinterpret_cast<const xmlChar*>(":/?#[]@!$&'()*+,;=%~")));
    if (!escaped) return false;
    XmlText absolute(xmlBuildURI(escaped.get(), reinterpret_cast<const xmlChar*>(base.c_str())));
    if (!absolute) return false;
    std::unique_ptr<xmlURI, UriFree> parts(xmlParseURI(reinterpret_cast<const char*>(absolute.get())));
    // Without a scheme the result is still relative, which happens when the base was not absolute
    // either.
    if (!parts || !parts->scheme) return false;
    url.text = text(absolute.get());
    url.scheme = lower(text(parts->scheme));
    url.server = text(parts->server);
    url.path = text(parts->path);
    // The base can bring in such characters too, so the whole result is checked again. By now url
    // is filled in, so a caller must not use it after false.
    return !hidesControlCharacter(url.text);
}

std::string fileUrlOf(const std::string& absolutePath) {
    XmlText escaped(xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(absolutePath.c_str()),
                                    reinterpret_cast<const xmlChar*>("/")));
    return "file://" + text(escaped.get());
}

std::string lastPathSegment(const Url& url) {
    const size_t slash = url.path.find_last_of('/');
    // A path that ends in a slash gives an empty name, which callers must expect.
    return slash == std::string::npos ? url.path : url.path.substr(slash + 1);
}

bool pathHasExtension(const std::string& text, const std::string& extension) {
    // Without a query or fragment find_first_of returns npos and substr keeps the whole text.
    const std::string path = lower(text.substr(0, text.find_first_of("?#")));
    const std::string ending = "." + lower(extension);
    return path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}
