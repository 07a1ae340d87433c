// The run's private folder of fetched files.
#include "host/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Makes a folder of its own under TMPDIR, or under /tmp when that is unset or not absolute, and
// removes the whole tree at the end. An empty m_root means that this failed: newSubfolder then
// returns an empty string and the destructor removes nothing.
TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kelmira-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) m_root = name.data();  // mkdtemp makes it 0700
}

TempFolder::~TempFolder() {
    if (m_root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::string TempFolder::newSubfolder() {
    if (m_root.empty()) return "";
    // The first subfolder is "1"; a number is used up even when mkdir fails.
    const std::string folder = m_root + "/" + std::to_string(++m_made);
    return mkdir(folder.c_str(), 0700) == 0 ? folder : "";
}
