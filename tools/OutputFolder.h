// The folder a gallery is written into. Files are written under a temporary name and
// renamed into place, so a name that already exists there as a link (symbolic or hard)
// is replaced as a directory entry: nothing outside the folder is ever written through it.
#pragma once

#include <cstddef>
#include <string>

class OutputFolder {
public:
    // Creates the folder and any missing parents. isValid() is false when that fails,
    // with the reason in lastMessage().
    explicit OutputFolder(const std::string& path);

    bool isValid() const { return m_valid; }
    const std::string& lastMessage() const { return m_message; }

    // name is a plain file name made by the gallery (no '/'). Returns 1, or 0 with the
    // reason in lastMessage().
    int writeFile(const std::string& name, const void* data, std::size_t size);
    int writeFile(const std::string& name, const std::string& text) {
        return writeFile(name, text.data(), text.size());
    }

private:
    int fail(const std::string& what);

    std::string m_path;
    bool m_valid = false;
    std::string m_message;
};
