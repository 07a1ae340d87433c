// Reads a configuration file as words separated by white space, with the numbers that
// follow keywords and the "//" comments that run to the end of a line.
#pragma once

#include <cstddef>
#include <cstdio>

class WordReader {
public:
    // Longest word kept. A longer word is consumed whole and reported as too long, so that
    // its tail is never read as another word.
    static constexpr size_t MaxWordLength = 1023;
    // A comment takes at most this many characters of the rest of its line (through the
    // line end); a longer rest goes on being read as words.
    static constexpr int CommentRestLength = 79;

    explicit WordReader(std::FILE* file) : m_file(file) {}

    // The next word, valid until the next call; null at the end of the file.
    const char* next(bool& tooLong);
    // The word last read is handed out again by the next call.
    void unread() { m_pushedBack = true; }
    void skipCommentRest();

    // A value word: true and the number when the whole word is one (in range for the
    // integer forms). Otherwise the word is left to be read again as a word, and false.
    bool readFloat(float& value);
    bool readInt(int& value);
    bool readLong(long& value);
    // A word taken as it is (a file name), valid until the next read; null at the end of
    // the file or for a word too long to keep.
    const char* readName();

private:
    std::FILE* m_file;
    char m_word[MaxWordLength + 1] = {};
    size_t m_length = 0;
    bool m_tooLong = false;
    bool m_pushedBack = false;
};
