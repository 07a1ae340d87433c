// The picture an instance draws, as a browser asks for it (NPP_SetValue with
// NPNVkelmiraPicture) and reads it back (NPP_GetValue with NPPVkelmiraPicture), and its
// names "faithful" and "enhanced", which command lines and page settings give.
//
// The faithful picture is the one the viewer always drew; the enhanced one draws with
// per-pixel depth, perspective-correct and filtered textures and, at rest, finer frames.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

enum class PictureMode : int32_t { Faithful = 0, Enhanced = 1 };

// A value a browser handed over is one of the two, or nothing the module takes.
inline bool isPictureMode(int32_t value) {
    return value == static_cast<int32_t>(PictureMode::Faithful) || value == static_cast<int32_t>(PictureMode::Enhanced);
}

inline const char* pictureModeName(PictureMode mode) { return mode == PictureMode::Enhanced ? "enhanced" : "faithful"; }

// "faithful" or "enhanced", exactly; false, leaving mode as it was, for anything else.
inline bool parsePictureMode(const char* text, PictureMode& mode) {
    if (!text) return false;
    for (const PictureMode m : {PictureMode::Faithful, PictureMode::Enhanced})
        if (std::strcmp(text, pictureModeName(m)) == 0) {
            mode = m;
            return true;
        }
    return false;
}
