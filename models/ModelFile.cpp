// The loaders' shared steps: file bounds, object checks, opening.
#include "models/ModelFile.h"

#include <filesystem>
#include <system_error>

uint64_t recordsFileCanHold(const char* fileName, int tokensPerRecord) {
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(fileName, error);
    if (error || tokensPerRecord < 1) return 0;
    const uint64_t tokens = bytes / 2 + 1;
    return tokens / static_cast<uint64_t>(tokensPerRecord);
}

int atMost(int capacity, uint64_t bound) {
    if (capacity < 0 || static_cast<uint64_t>(capacity) <= bound) return capacity;
    return static_cast<int>(bound);
}

uint64_t saturatingProduct(uint64_t a, uint64_t b) {
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

namespace {

std::FILE* openAnnounced(const char* fileName) {
    if (verboseLoading) std::printf("Loading File %s....         0", fileName);
    // Binary, the same bytes on every system: CR is white space to the reader.
    return std::fopen(fileName, "rb");
}

}  // namespace

ModelFile::ModelFile(const char* fileName, const char* openErrorFormat)
    : m_file(openAnnounced(fileName)), m_reader(m_file) {
    if (m_file) return;
    std::printf(openErrorFormat, fileName);
    loadError = 2;
}

ModelFile::~ModelFile() {
    if (m_file) std::fclose(m_file);
}
