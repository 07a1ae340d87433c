// Reads a model file as a stream of whitespace-separated words, integers and floats.
//
// Model files come from web servers, so nothing in them is trusted: a word is kept to at
// most MaxWordLength characters (the rest of an over-long word is dropped, never taken for
// the next word), and a number is a whole word that parses completely and fits its type.
// Anything else is a failed read, which the loaders treat like the end of the file.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int MaxWordLength = 99;
constexpr int WordBufferSize = MaxWordLength + 1;

class ModelReader {
public:
    // The file stays the caller's; the reader only pulls bytes from it.
    explicit ModelReader(std::FILE* file) : m_file(file) {}
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    // The next word, zero-terminated; false when no word is left.
    bool readWord(char (&word)[WordBufferSize]);
    // The next word as a decimal int (sign allowed); false when it is missing, is not
    // wholly a number or does not fit an int.
    bool readInteger(int& value);
    // The next word as a float; false when it is missing, is not wholly a number, or is
    // NaN or infinite (coordinates must stay finite).
    bool readFloat(float& value);
    // Drops the rest of the current line, the line break included.
    void skipLine();

    // A "//" at the start of a word opens a comment that runs to the end of the line.
    static bool isComment(const char* word) { return word[0] == '/' && word[1] == '/'; }
    // Keywords are lower-case ASCII words matched in any letter case.
    static bool isKeyword(const char* word, const char* keyword);

private:
    // -1 at the end of the file (or on a read error).
    int peek();
    void advance() { ++m_position; }
    // Collects the next word; returns its kept length (0: none) and sets cut when the word
    // was longer than the buffer.
    int collect(char (&word)[WordBufferSize], bool& cut);

    std::FILE* m_file;
    unsigned char m_buffer[65536];
    size_t m_position = 0;
    size_t m_filled = 0;
};
