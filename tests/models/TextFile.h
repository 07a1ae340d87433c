// A temporary file holding given text, for feeding readers and loaders in tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/TemporaryPath.h"

class TextFile {
public:
    explicit TextFile(const std::string& text) : m_path(temporaryPath("kelmira-model-").string()) {
        std::FILE* out = std::fopen(m_path.c_str(), "wb");
        if (!out) std::abort();
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    ~TextFile() {
        if (m_file) std::fclose(m_file);
        std::remove(m_path.c_str());
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    const std::string& path() const { return m_path; }
    // The file opened for reading (once; closed with this object).
    std::FILE* get() {
        if (!m_file) m_file = std::fopen(m_path.c_str(), "rb");
        return m_file;
    }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};
