// The loaders' shared steps: file bounds, object checks, opening.
#include "models/ModelFile.h"

#include <sys/stat.h>

namespace {

// The size of a regular file, in 64 bits on every system (msvcrt's plain stat has 32).
// The C runtime's stat rather than std::filesystem, which would bring the C++ library's
// locales and streams into the Windows module.
bool regularFileBytes(const char* fileName, uint64_t& bytes) {
#ifdef _WIN32
    struct _stat64 status;
    if (_stat64(fileName, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
    struct stat status;
    if (stat(fileName, &status) != 0 || !S_ISREG(status.st_mode)) return false;
#endif
    bytes = static_cast<uint64_t>(status.st_size);
    return true;
}

std::FILE* openAnnounced(const char* fileName) {
    if (verboseLoading) std::printf("Loading File %s....         0", fileName);
    // Binary, the same bytes on every system: CR is white space to the reader.
    return std::fopen(fileName, "rb");
}

}  // namespace

uint64_t recordsFileCanHold(const char* fileName, int tokensPerRecord) {
    uint64_t bytes = 0;
    if (!regularFileBytes(fileName, bytes) || tokensPerRecord < 1) return 0;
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

ModelFile::ModelFile(const char* fileName, const char* openErrorFormat)
    : m_file(openAnnounced(fileName)), m_reader(m_file) {
    if (m_file) return;
    std::printf(openErrorFormat, fileName);
    loadError = 2;
}

ModelFile::~ModelFile() {
    if (m_file) std::fclose(m_file);
}
