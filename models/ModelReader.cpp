// Bounded word and number reading for the model loaders.
#include "models/ModelReader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int ModelReader::peek() {
    if (m_position == m_filled) {
        m_position = 0;
        m_filled = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
        if (m_filled == 0) return -1;
    }
    return m_buffer[m_position];
}

int ModelReader::collect(char (&word)[WordBufferSize], bool& cut) {
    if (m_restLength > 0) {
        std::memcpy(word, m_rest, static_cast<size_t>(m_restLength) + 1);
        const int length = m_restLength;
        cut = m_restCut;
        m_restLength = 0;
        return length;
    }
    int c;
    while ((c = peek()) != -1 && isSpace(c)) advance();
    int length = 0;
    cut = false;
    // The word ends before the whitespace that follows it, which stays unread so that a
    // comment word at the end of a line does not swallow the next line.
    while ((c = peek()) != -1 && !isSpace(c)) {
        if (length < MaxWordLength)
            word[length++] = static_cast<char>(c);
        else
            cut = true;
        advance();
    }
    word[length] = '\0';
    return length;
}

bool ModelReader::keepRest(const char (&word)[WordBufferSize], int length, bool cut, size_t parsedLength) {
    if (parsedLength == 0) return false;
    // A number that reaches the cut may go on in the dropped part: it is not taken for a
    // shorter one.
    if (parsedLength == static_cast<size_t>(length)) return !cut;
    m_restLength = length - static_cast<int>(parsedLength);
    std::memcpy(m_rest, word + parsedLength, static_cast<size_t>(m_restLength) + 1);
    m_restCut = cut;
    return true;
}

bool ModelReader::readWord(char (&word)[WordBufferSize]) {
    bool cut;
    return collect(word, cut) > 0;
}

bool ModelReader::readInteger(int& value) {
    char word[WordBufferSize];
    bool cut;
    const int length = collect(word, cut);
    if (length == 0) return false;
    char* end;
    errno = 0;
    const long parsed = std::strtol(word, &end, 10);
    if (!keepRest(word, length, cut, static_cast<size_t>(end - word))) return false;
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ModelReader::readFloat(float& value) {
    char word[WordBufferSize];
    bool cut;
    const int length = collect(word, cut);
    if (length == 0) return false;
    char* end;
    const float parsed = std::strtof(word, &end);
    if (!keepRest(word, length, cut, static_cast<size_t>(end - word))) return false;
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

void ModelReader::skipCommentRest() {
    int c;
    for (int taken = 0; taken < CommentRestLength && (c = peek()) != -1; ++taken) {
        advance();
        if (c == '\n') return;
    }
}

bool ModelReader::isKeyword(const char* word, const char* keyword) {
    for (; *keyword != '\0'; ++word, ++keyword)
        if (lowerAscii(*word) != *keyword) return false;
    return *word == '\0';
}
