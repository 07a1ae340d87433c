// URLs as the host handles them: resolved against the page with libxml2's URI functions,
// split into the parts the fetcher decides on.
#pragma once

#include <string>

struct Url {
    std::string text;    // the absolute URL
    std::string scheme;  // lower case
    std::string server;  // empty for file URLs on this machine
    std::string path;    // percent-decoded
};

// Resolves a reference (as a page or the plug-in wrote it) against an absolute base URL.
// Characters a URL may not hold, such as spaces, are escaped first, as browsers do.
// False when the result is no usable absolute URL (or would hide a NUL or line break).
bool resolveUrl(const std::string& base, const std::string& reference, Url& url);

// The file URL of an absolute local path.
std::string fileUrlOf(const std::string& absolutePath);

// The last segment of the URL's path, decoded: the name a fetched file is stored under.
std::string lastPathSegment(const Url& url);

// True when text ends with ".extension", letter case aside; a query or fragment does not count.
bool pathHasExtension(const std::string& text, const std::string& extension);
