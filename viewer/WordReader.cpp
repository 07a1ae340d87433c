// Words, numbers and comments of a configuration file.
#include "viewer/WordReader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// A word pushed back, or the rest that keepRest left, is handed out before the file is read
// further. At the end of the file tooLong is left unset. A newline that ends a word goes back
// uncounted, so it is counted once, by whichever read takes it next.
const char* WordReader::next(bool& tooLong) {
    if (m_pushedBack) {
        m_pushedBack = false;
        tooLong = m_tooLong;
        return m_word;
    }
    int c = std::fgetc(m_file);
    for (; c != EOF && std::isspace(c); c = std::fgetc(m_file))
        if (c == '\n') ++m_line;
    if (c == EOF) return nullptr;
    m_wordLine = m_line;
    m_length = 0;
    m_tooLong = false;
    for (; c != EOF && !std::isspace(c); c = std::fgetc(m_file)) {
        if (m_length < MaxWordLength)
            m_word[m_length++] = static_cast<char>(c);
        else
            m_tooLong = true;
    }
    m_word[m_length] = '\0';
    // The white space that ended the word belongs to what follows it (a comment's rest).
    if (c != EOF) std::ungetc(c, m_file);
    tooLong = m_tooLong;
    return m_word;
}

// The line end counts towards the limit: 78 characters and a newline are taken whole, while after
// 79 characters the newline stays for next to skip and count.
void WordReader::skipCommentRest() {
    for (int taken = 0; taken < CommentRestLength; ++taken) {
        int c = std::fgetc(m_file);
        if (c == '\n') ++m_line;
        if (c == EOF || c == '\n') return;
    }
}

bool WordReader::keepRest(const char* end) {
    const size_t parsed = static_cast<size_t>(end - m_word);
    // No number at the start of the word, or one that may go on past what was kept.
    if (parsed == 0 || (m_tooLong && parsed == m_length)) {
        unread();
        return false;
    }
    if (parsed < m_length) {
        // Moves the terminator too. For "8.0" read as an integer, parsed is 1, three bytes move
        // and ".0" with length 2 remains.
        std::memmove(m_word, m_word + parsed, m_length - parsed + 1);
        m_length -= parsed;
        unread();
    }
    return true;
}

bool WordReader::readFloat(float& value) {
    bool tooLong = false;
    const char* word = next(tooLong);
    if (!word) return false;
    char* end = nullptr;
    // A number too large for a float comes through as infinity, not as a failure.
    const float number = std::strtof(word, &end);
    if (!keepRest(end)) return false;
    value = number;
    return true;
}

bool WordReader::readLong(long& value) {
    bool tooLong = false;
    const char* word = next(tooLong);
    if (!word) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long number = std::strtol(word, &end, 10);
    if (!keepRest(end)) return false;
    if (errno == ERANGE) return false;
    value = number;
    return true;
}

bool WordReader::readInt(int& value) {
    long number = 0;
    if (!readLong(number)) return false;
    // Matters only where long is wider than int; where they are equally wide, readLong has already
    // refused the number.
    if (number < INT_MIN || number > INT_MAX) {
        unread();
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

const char* WordReader::readName() {
    bool tooLong = false;
    const char* word = next(tooLong);
    return (word && !tooLong) ? word : nullptr;
}
