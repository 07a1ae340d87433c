// Words, numbers and comments of a configuration file.
#include "viewer/WordReader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

const char* WordReader::next(bool& tooLong) {
    if (m_pushedBack) {
        m_pushedBack = false;
        tooLong = m_tooLong;
        return m_word;
    }
    int c = std::fgetc(m_file);
    while (c != EOF && std::isspace(c)) c = std::fgetc(m_file);
    if (c == EOF) return nullptr;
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

void WordReader::skipCommentRest() {
    for (int taken = 0; taken < CommentRestLength; ++taken) {
        int c = std::fgetc(m_file);
        if (c == EOF || c == '\n') return;
    }
}

bool WordReader::readFloat(float& value) {
    bool tooLong = false;
    const char* word = next(tooLong);
    if (!word) return false;
    char* end = nullptr;
    float number = std::strtof(word, &end);
    // The whole word must be the number: "12abc" is not 12.
    if (tooLong || m_length == 0 || end != word + m_length) {
        unread();
        return false;
    }
    value = number;
    return true;
}

bool WordReader::readLong(long& value) {
    bool tooLong = false;
    const char* word = next(tooLong);
    if (!word) return false;
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(word, &end, 10);
    if (tooLong || m_length == 0 || end != word + m_length || errno == ERANGE) {
        unread();
        return false;
    }
    value = number;
    return true;
}

bool WordReader::readInt(int& value) {
    long number = 0;
    if (!readLong(number)) return false;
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
