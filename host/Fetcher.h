// Fetching a URL into the run's private folder, and reading a local file whole. Fetched
// local files are read only from inside the page's own folder tree and only for a local
// page; http and https go through libcurl with timeouts; no other scheme is fetched.
#pragma once

#include "host/TempFolder.h"
#include "host/Url.h"

#include <string>

class Fetcher {
public:
    explicit Fetcher(TempFolder& folder) : m_folder(folder) {}

    // The page whose folder tree bounds local reads. A page from the web may read no
    // local file at all.
    void setPage(const Url& page);

    // Fetches into a new subfolder, under the URL's last path segment as file name.
    // On failure, reason says why in a few words.
    bool fetch(const Url& url, std::string& localPath, std::string& reason);

private:
    bool copyLocal(const Url& url, const std::string& destination, std::string& reason);
    bool download(const Url& url, const std::string& destination, std::string& reason);

    TempFolder& m_folder;
    bool m_pageIsLocal = false;
    std::string m_pageFolder;  // the local page's folder, resolved, without a trailing slash
    bool m_pageFolderKnown = false;
};

// Reads a local file whole, stopping as soon as it holds more than largestBytes. False
// when it cannot be read or is larger.
bool readWholeFile(const std::string& path, std::string& contents, size_t largestBytes);
