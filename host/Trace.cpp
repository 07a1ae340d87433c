// The trace lines of `kelmira render --trace`.
#include "host/Trace.h"

#include "platform/Desktop.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

bool on = false;
desktop::CursorShape lastCursor = desktop::CursorShape::Arrow;

// The text without its line ends, for one trace line.
std::string oneLine(const char* text) {
    // A null text becomes an empty one. Only line ends at the end are cut: "a\nb\r\n" becomes
    // "a\nb".
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace

// Forgets the last cursor too, so each traced run starts from the arrow.
void setTracing(bool enabled) {
    on = enabled;
    lastCursor = desktop::CursorShape::Arrow;
}

bool tracing() { return on; }

void traceLine(const char* format, ...) {
    if (!on) return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    // Flushed line by line, since standard output into a pipe or file is otherwise written only in
    // blocks.
    std::fflush(stdout);
}

void traceCursor() {
    const desktop::CursorShape shape = desktop::cursorShape();
    if (shape == lastCursor) return;
    // Remembered even while tracing is off, when traceLine prints nothing.
    lastCursor = shape;
    traceLine("cursor %s", shape == desktop::CursorShape::UpArrow ? "uparrow" : "arrow");
}

int TracingBackend::messageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // Traced before the base class answers the box, and that answer is returned unchanged.
    traceLine("messagebox %s: %s", caption ? caption : "", oneLine(text).c_str());
    return HeadlessBackend::messageBox(owner, text, caption, type);
}

// Unlike messageBox this does not call the base class, so with tracing off the text is dropped.
void TracingBackend::debugOutput(const char* text) { traceLine("debug %s", oneLine(text).c_str()); }
