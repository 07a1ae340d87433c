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
    // The line, from 1, on which the word last read begins.
    int line() const { return m_wordLine; }

    // A value, read as a formatted read takes it: the number at the start of the next
    // word, whose rest is read next ("8.0" read as an integer gives 8, then ".0"). True
    // and the number (in range for the integer forms); false when the word does not
    // start with a number, which is then left to be read again as a word.
    bool readFloat(float& value);
    bool readInt(int& value);
    bool readLong(long& value);
    // A word taken as it is (a file name), valid until the next read; null at the end of
    // the file or for a word too long to keep.
    const char* readName();

private:
    // After a number was parsed from the last word up to end: leaves the rest of the word
    // to be read next; false (the word unread) when no number was there.
    bool keepRest(const char* end);

    std::FILE* m_file;
    char m_word[MaxWordLength + 1] = {};
    size_t m_length = 0;
    bool m_tooLong = false;
    bool m_pushedBack = false;
    int m_line = 1;      // of the next character
    int m_wordLine = 0;  // of the word in m_word
};
