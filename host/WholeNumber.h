// The one reader of whole numbers that the command lines and the events files share:
// decimal digits with an optional sign, the whole text, within a range.
#pragma once

#include <cerrno>
#include <cstdlib>

inline bool wholeNumber(const char* text, int lowest, int highest, int& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno || end == text || *end || parsed < lowest || parsed > highest) return false;
    value = static_cast<int>(parsed);
    return true;
}
