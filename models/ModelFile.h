// What every model loader does around its own items: the bound the file's size puts on
// the tables, the check of each object it makes, and the opening of the file with the
// progress line. Private to models/.
#pragma once

#include <cstdint>
#include <cstdio>

#include "models/LoaderState.h"
#include "models/ModelReader.h"

// Each word or number of a model file takes a character at least, and one more sets it
// off from the next (white space, or the sign or point that starts a number straight
// after another), so a file of n bytes holds at most (n + 1) / 2 of them. A model's
// tables need never hold more than the records of tokensPerRecord words that many
// allow: a capacity beyond that would only reserve memory no file content can fill.
// A file that cannot be measured holds none.
uint64_t recordsFileCanHold(const char* fileName, int tokensPerRecord);

// a x b, or UINT64_MAX when that does not fit.
uint64_t saturatingProduct(uint64_t a, uint64_t b);

// True when the loader's new object (or table) exists and is valid. Otherwise it is
// deleted and set to null, failureFormat is printed with the file name, and loadError
// becomes 1.
template <class Made>
bool madeWhole(Made*& made, const char* failureFormat, const char* fileName) {
    if (made && made->isValid()) return true;
    delete made;
    made = nullptr;
    std::printf(failureFormat, fileName);
    loadError = 1;
    return false;
}

// An open model file and its reader. Opening prints the progress line's start when
// verboseLoading is on; a file that cannot be opened prints openErrorFormat with the
// file name and sets loadError to 2.
class ModelFile {
public:
    ModelFile(const char* fileName, const char* openErrorFormat);
    ~ModelFile();
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Only while the file is open.
    ModelReader& reader() { return m_reader; }

private:
    std::FILE* m_file;
    ModelReader m_reader;
};
