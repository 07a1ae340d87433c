// A place in a scene, as a browser gives it to the module and reads it back (NPP_SetValue
// and NPP_GetValue with the viewpoint variables of NPAPI.h), and its text form
// "X,Y,Z,HEADING,TILT", which command lines and page addresses carry.
//
// HEADING is the turn about the world's up axis in degrees, positive to the left, 0 where
// a scene's view starts; TILT the angle of the view above the horizontal, in degrees.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct Viewpoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float headingDegrees = 0.0f;
    float tiltDegrees = 0.0f;
};

// The longest text form read; longer texts are refused whole.
constexpr size_t LongestViewpointText = 256;

namespace viewpoint_text {

// One decimal number at text: an optional sign, digits with an optional fraction, an
// optional exponent, blanks around it; no hexadecimal, infinity or NaN. Advances text past
// it; false when there is none or it is beyond the range of a float.
inline bool readNumber(const char*& text, float& value) {
    const char* c = text;
    while (*c == ' ' || *c == '\t') ++c;
    const char* start = c;
    if (*c == '+' || *c == '-') ++c;
    int digits = 0;
    for (; *c >= '0' && *c <= '9'; ++c) ++digits;
    if (*c == '.')
        for (++c; *c >= '0' && *c <= '9'; ++c) ++digits;
    if (digits == 0) return false;
    if (*c == 'e' || *c == 'E') {
        ++c;
        if (*c == '+' || *c == '-') ++c;
        if (*c < '0' || *c > '9') return false;
        while (*c >= '0' && *c <= '9') ++c;
    }
    // The number's characters alone, so that strtod reads no further than they go.
    char number[LongestViewpointText + 1];
    const size_t length = static_cast<size_t>(c - start);
    std::memcpy(number, start, length);
    number[length] = '\0';
    const double parsed = std::strtod(number, nullptr);
    if (!(std::fabs(parsed) <= FLT_MAX)) return false;
    value = static_cast<float>(parsed);
    while (*c == ' ' || *c == '\t') ++c;
    text = c;
    return true;
}

// A value with at most two decimals, without trailing zeros: "12.5", "-3", "0".
inline std::string number(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string shown = text;
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') shown.pop_back();
    return shown == "-0" ? "0" : shown;
}

}  // namespace viewpoint_text

// Reads "X,Y,Z,HEADING,TILT"; false, leaving viewpoint as it was, for anything else.
inline bool parseViewpoint(const char* text, Viewpoint& viewpoint) {
    if (!text || std::strlen(text) > LongestViewpointText) return false;
    float values[5];
    for (int i = 0; i < 5; ++i) {
        if (!viewpoint_text::readNumber(text, values[i])) return false;
        if (i < 4 && *text++ != ',') return false;
    }
    if (*text != '\0') return false;
    viewpoint = {values[0], values[1], values[2], values[3], values[4]};
    return true;
}

inline std::string viewpointText(const Viewpoint& viewpoint) {
    using viewpoint_text::number;
    return number(viewpoint.x) + "," + number(viewpoint.y) + "," + number(viewpoint.z) + "," +
           number(viewpoint.headingDegrees) + "," + number(viewpoint.tiltDegrees);
}
