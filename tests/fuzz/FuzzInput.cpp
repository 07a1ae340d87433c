// Input files of the fuzz targets.
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// Removes the folder when the process ends normally.
struct Folder {
    std::string path;
    Folder() {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kelmira-fuzz-XXXXXX";
        // mkdtemp replaces the six X's in place and creates the folder, so fuzzers running side by
        // side never share files.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() {
        // With an error code, a failed removal is ignored. The throwing form would end the process
        // from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// With no slash allowed and no leading dot, a name taken from the input cannot point outside the
// folder.
bool isFileName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

const std::string& inputFolder() {
    static Folder folder;
    return folder.path;
}

std::string writeInputFile(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = inputFolder() + "/" + name;
    // Opening for writing truncates, so an input reusing a name replaces the earlier file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

// With firstName f, the text "=== a", "xy", "=== b" on three lines gives a holding "xy" and its
// line break, then an empty b. There is no f, since nothing precedes the first marker. Repeated
// names are kept as separate entries, in input order.
std::vector<InputFile> splitInput(const uint8_t* data, size_t size, const std::string& firstName) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string marker = "=== ";
    std::vector<InputFile> files;
    InputFile current{firstName, ""};
    bool implicit = true;  // current is the text before the first marker
    size_t position = 0;
    // The test is <= so that empty text still gets one pass. After a final line break the extra
    // pass sees an empty line and adds nothing.
    while (position <= text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(position, end - position);
        if (line.compare(0, marker.size(), marker) == 0) {
            if (isFileName(current.name) && !(implicit && current.contents.empty())) files.push_back(current);
            current = InputFile{line.substr(marker.size()), ""};
            implicit = false;
        } else {
            current.contents += line;
            // The last line gains no break it did not have, so contents keep the input's exact
            // bytes.
            if (end < text.size()) current.contents += '\n';
        }
        position = end + 1;
    }
    // Unlike the push above, this one keeps an empty implicit file: empty input yields firstName
    // with no contents.
    if (isFileName(current.name)) files.push_back(current);
    return files;
}
