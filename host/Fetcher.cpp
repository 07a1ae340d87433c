// Fetching files for the plug-in: confined local copies and downloads with libcurl.
#include "host/Fetcher.h"

#include <curl/curl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

// A fetch takes its file name from the URL, turns away what it cannot handle, makes a fresh
// subfolder, and then copies a local file or downloads into it. What may be read locally rests on
// the state that setPage leaves behind, so setPage has to run first: until then every file URL is
// refused as if the page came from the web. Each failure returns false with a reason. The local
// path may already be filled in by then and counts only after true.
constexpr long ConnectTimeoutSeconds = 10;
constexpr long TransferTimeoutSeconds = 60;
constexpr curl_off_t LargestDownloadBytes = 256L * 1024 * 1024;
constexpr size_t LongestFileName = 255;

// The real path of an existing file, symbolic links and ".." resolved; empty when none.
std::string realPath(const std::string& path) {
    // realpath allocates its result with malloc when given no buffer, so free has to release it.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), std::free);
    return resolved ? resolved.get() : "";
}

// A name to store a fetched file under: the URL's own, unless it would name a folder.
std::string storedName(const Url& url) {
    const std::string name = lastPathSegment(url);
    return name.empty() || name == "." || name == ".." ? "index" : name;
}

}  // namespace

void Fetcher::setPage(const Url& page) {
    m_pageIsLocal = page.scheme == "file";
    m_pageFolder.clear();
    // The folder flag may keep its old value here, because copyLocal tests m_pageIsLocal before it
    // looks at the folder.
    if (!m_pageIsLocal) return;
    const std::string folder = std::filesystem::path(page.path).parent_path().string();
    m_pageFolder = realPath(folder.empty() ? "/" : folder);
    // A folder that cannot be resolved bounds nothing: no local file lies inside it.
    m_pageFolderKnown = !m_pageFolder.empty();
    // The flag is set before this, so an emptied root folder still differs from one that could not
    // be resolved. Left as "/", the prefix would become "//", which no resolved path starts with.
    if (m_pageFolder == "/") m_pageFolder.clear();  // so that the prefix tested below is "/"
}

bool Fetcher::fetch(const Url& url, std::string& localPath, std::string& reason) {
    const std::string name = storedName(url);
    if (name.size() > LongestFileName) {
        reason = "its file name is too long";
        return false;
    }
    if (url.scheme != "file" && url.scheme != "http" && url.scheme != "https") {
        reason = "only file, http and https URLs are fetched";
        return false;
    }
    // A new subfolder for each fetch keeps two files of the same name apart; it is made after the
    // checks so that a refused URL leaves none behind.
    const std::string folder = m_folder.newSubfolder();
    if (folder.empty()) {
        reason = "cannot make a folder for it";
        return false;
    }
    localPath = folder + "/" + name;
    return url.scheme == "file" ? copyLocal(url, localPath, reason) : download(url, localPath, reason);
}

bool Fetcher::copyLocal(const Url& url, const std::string& destination, std::string& reason) {
    if (!m_pageIsLocal) {
        reason = "a page from the web may not read local files";
        return false;
    }
    if (!url.server.empty() && url.server != "localhost") {
        reason = "file URLs of other machines are not read";
        return false;
    }
    // Links and ".." are resolved before the comparison, so what counts is where the file really
    // lies.
    const std::string source = realPath(url.path);
    if (source.empty()) {
        reason = "no such file";
        return false;
    }
    // The slash belongs to the prefix: with the folder /data/page, 11 characters are compared, and
    // /data/page2/a.jpg is refused because it has "2" where "/" is due.
    if (!m_pageFolderKnown || source.compare(0, m_pageFolder.size() + 1, m_pageFolder + "/") != 0) {
        reason = "it lies outside the page's folder";
        return false;
    }
    struct stat status;
    if (stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    std::error_code error;
    if (!std::filesystem::copy_file(source, destination, error)) {
        reason = "cannot copy it: " + error.message();
        return false;
    }
    return true;
}

bool Fetcher::download(const Url& url, const std::string& destination, std::string& reason) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(destination.c_str(), "wb"), std::fclose);
    if (!file) {
        reason = "cannot write the file it goes to";
        return false;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reason = "cannot start a transfer";
        return false;
    }
    char error[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.text.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // fetch has checked only the first URL's scheme; this holds redirects to the same two.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, LargestDownloadBytes);
    // Without this, the body of a 404 answer would be stored as the file and count as success.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // No write callback is set, so libcurl writes to this FILE with fwrite.
    curl_easy_setopt(c, CURLOPT_WRITEDATA, file.get());
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        reason = error[0] ? error : curl_easy_strerror(result);
        return false;
    }
    // Buffered bytes may meet a full disk only now, and the result of the later fclose is dropped.
    if (std::fflush(file.get()) != 0) {
        reason = "cannot write the file it goes to";
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& contents, size_t largestBytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    contents.clear();
    char buffer[64 * 1024];
    // The last block is usually short: read then fails although gcount is above zero. A file of
    // 100000 bytes gives 65536, then 34464, then 0, which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        contents.append(buffer, static_cast<size_t>(file.gcount()));
        // A file of exactly largestBytes passes. On false, contents may hold the part read so far.
        if (contents.size() > largestBytes) return false;
    }
    return !file.bad();
}
