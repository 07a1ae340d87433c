// The private folder that holds every fetched file of one run: mode 0700, one subfolder
// per request, removed with everything in it when the run ends.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !m_root.empty(); }
    const std::string& path() const { return m_root; }
    // A new empty subfolder; empty when it cannot be made.
    std::string newSubfolder();

private:
    std::string m_root;
    int m_made = 0;
};
