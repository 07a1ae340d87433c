// What a browser that checks a site asks of the module (NPP_SetValue with the scene check
// variables of NPAPI.h): the scene's entries loaded one after another, as a visitor walking
// into each would have them loaded, and everything such a visitor would miss, told to the
// browser as it is found.
//
// The browser gives its SceneCheck before the scene file (so that the configuration's own
// messages are told too) and keeps it until the instance is destroyed; then, after every
// file the module asked for has been delivered, it asks for one step at a time until the
// check is finished, delivering what each step asks for. A step loads one entry, or looks
// at the one loaded before, so what the module prints meanwhile is about that entry. The
// module draws no frames while a check is given: the walk alone loads entries.
#pragma once

#include <cstdint>

// What a visitor would miss, and why; the text says it in words.
enum SceneFindingKind : int32_t {
    SceneMessage = 1,     // a message box the viewer showed: its text
    SceneUnfetched = 2,   // reference could not be fetched (the browser knows why)
    SceneUnreadable = 3,  // reference, a model or an image, came but cannot be read
    SceneEmpty = 4,       // an entry whose model holds nothing to draw, or that cannot be drawn at all
    SceneHidden = 5,      // an entry never shown: its sphere lies inside that of an earlier one
    SceneLink = 6,        // not a problem: a picture's link, reference the page a double click asks for
    SceneImage = 7,       // not a problem: an image looked at, reference its file
};

struct SceneFinding {
    int32_t kind;
    // The local file the finding is in (the configuration or a model, as the browser
    // delivered it); empty when it is in none.
    const char* file;
    int32_t line;           // its line in file, from 1; 0 when not known
    const char* text;       // in words; empty for a link
    const char* reference;  // the file or page concerned, as the scene names it; may be empty
};

struct SceneCheck {
    void* context;
    // Called for every finding; the strings live until it returns.
    void (*found)(void* context, const SceneFinding* finding);
    // Written by the module at each step.
    int32_t finished;   // 1 once every entry has been loaded and looked at
    int32_t entries;    // entries looked at so far
    int32_t entryLine;  // the configuration's line of the entry the step was about; 0 for none
};
