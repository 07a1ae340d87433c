// Reads a model file as a stream of whitespace-separated words, integers and floats.
//
// Model files come from web servers, so nothing in them is trusted: a word is kept to at
// most MaxWordLength characters (the rest of an over-long word is dropped, never taken for
// the next word). Numbers are read as a formatted read takes them: the longest start of
// the next word that is a number, so "49.0" read as an integer gives 49 and leaves ".0" to
// be read next. A number that does not fit its type, is not finite or runs past the word
// bound is a failed read, which the loaders treat like the end of the file.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int MaxWordLength = 99;
constexpr int WordBufferSize = MaxWordLength + 1;
// A comment takes at most this many characters of the rest of its line, the line break
// included; a longer rest goes on being read as words.
constexpr int CommentRestLength = 119;

class ModelReader {
public:
    // The file stays the caller's; the reader only pulls bytes from it.
    explicit ModelReader(std::FILE* file) : m_file(file) {}
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    // The next word, zero-terminated; false when no word is left.
    bool readWord(char (&word)[WordBufferSize]);
    // A decimal int (sign allowed) from the start of the next word; false when the word
    // does not start with one or it does not fit an int.
    bool readInteger(int& value);
    // A float from the start of the next word; false when it does not start with one, or
    // the number is NaN or infinite (coordinates must stay finite).
    bool readFloat(float& value);
    // Drops what is left of the current line after a comment word, up to
    // CommentRestLength characters.
    void skipCommentRest();

    // Reads items until none is left or readItem(word) returns false. Each item starts
    // with a word; comment words and the rest of their line are skipped here.
    template <class ItemReader>
    void readItems(ItemReader&& readItem) {
        char word[WordBufferSize];
        while (readWord(word)) {
            if (isComment(word)) {
                skipCommentRest();
                continue;
            }
            if (!readItem(static_cast<const char*>(word))) return;
        }
    }

    // A "//" at the start of a word opens a comment.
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
    // A number parsed from the start of word (kept length, cut as collect gave them)
    // leaves the rest of the word to be read next; parsedLength 0 means no number.
    bool keepRest(const char (&word)[WordBufferSize], int length, bool cut, size_t parsedLength);

    std::FILE* m_file;
    unsigned char m_buffer[65536];
    size_t m_position = 0;
    size_t m_filled = 0;
    // What a number read left of its word: handed out as the next word.
    char m_rest[WordBufferSize] = {};
    int m_restLength = 0;
    bool m_restCut = false;  // the word the rest came from was cut at the bound
};
