// The trace lines of `kelmira render --trace`.
#include "host/Trace.h"

#include "platform/Desktop.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool on = false;
desktop::CursorShape lastCursor = desktop::CursorShape::Arrow;

}  // namespace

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
    std::fflush(stdout);
}

void traceCursor() {
    const desktop::CursorShape shape = desktop::cursorShape();
    if (shape == lastCursor) return;
    lastCursor = shape;
    traceLine("cursor %s", shape == desktop::CursorShape::UpArrow ? "uparrow" : "arrow");
}
