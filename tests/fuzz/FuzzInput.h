// What the fuzz targets share: the input as a file for the readers that open files by
// name, and the input cut into named files for a whole scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the input into a file of this process, under the given name (its extension picks
// the reader), and returns the file's path. The folder lives for the process.
std::string writeInputFile(const uint8_t* data, size_t size, const std::string& name);

// The process's own folder for the files a target writes.
const std::string& inputFolder();

// Targets with a choice to make (a loader, a pixel mode) take it from the input's last
// byte; the bytes before it are the file. An empty input has no choice and no file.
struct ChoiceAndFile {
    uint8_t choice = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool empty() const { return data == nullptr; }
};
inline ChoiceAndFile splitChoice(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    return {data[size - 1], data, size - 1};
}

// An input cut into files: a line "=== NAME" starts the file NAME, up to the next such
// line. Text before the first such line, if any, is the file firstName. Names are kept to
// letters, digits, '.', '-' and '_' (at most 64, not starting with '.'); a file of any
// other name is dropped.
struct InputFile {
    std::string name;
    std::string contents;
};
std::vector<InputFile> splitInput(const uint8_t* data, size_t size, const std::string& firstName);
