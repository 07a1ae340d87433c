// `kelmira render --trace`: one line on standard output for each thing the plug-in makes
// visible besides pixels, in the order they happen: message boxes, cursor shapes, pages
// opened, debug messages, and the files it asks for with how each fetch ended.
#pragma once

#include "platform/HeadlessBackend.h"

void setTracing(bool on);
bool tracing();
// Writes one trace line (format without the line end) when tracing is on.
void traceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes "cursor arrow" or "cursor uparrow" when the shape differs from the last one seen
// (the arrow at first).
void traceCursor();

// The headless desktop of `kelmira render`, whose message boxes and debug messages are
// trace lines too ("messagebox CAPTION: TEXT", "debug TEXT").
class TracingBackend : public HeadlessBackend {
public:
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void debugOutput(const char* text) override;
};
