// Capturing a standard stream into a temporary file.
#include "host/ConsoleCapture.h"

#include <unistd.h>

namespace {

// The most kept of what one piece of work prints; a loader in a loop prints no more.
constexpr size_t LargestCaptureBytes = 1 << 20;

}  // namespace

ConsoleCapture::ConsoleCapture(std::FILE* stream) : m_stream(stream) {
    // Text already buffered belongs to the old destination; without this flush it would land in
    // the capture.
    std::fflush(m_stream);
    m_file = std::tmpfile();
    if (!m_file) return;
    m_saved = dup(fileno(m_stream));
    if (m_saved < 0 || dup2(fileno(m_file), fileno(m_stream)) < 0) {
        if (m_saved >= 0) close(m_saved);
        m_saved = -1;
    }
}

ConsoleCapture::~ConsoleCapture() {
    restore();
    if (m_file) std::fclose(m_file);
}

// Works once: m_saved goes back to -1, so the destructor changes nothing after finish.
void ConsoleCapture::restore() {
    if (m_saved < 0) return;
    std::fflush(m_stream);
    dup2(m_saved, fileno(m_stream));
    close(m_saved);
    m_saved = -1;
}

std::vector<std::string> ConsoleCapture::finish() {
    // Has to be read before restore, which resets m_saved.
    const bool captured = m_saved >= 0;
    restore();
    std::vector<std::string> lines;
    if (!captured || !m_file) return lines;
    std::rewind(m_file);
    std::string line;
    size_t read = 0;
    auto keep = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line.substr(line.find_first_not_of(' ')));
        line.clear();
    };
    for (int c; read < LargestCaptureBytes && (c = std::fgetc(m_file)) != EOF; ++read) {
        // A carriage return ends a line too, so "10%\r20%\n" gives two lines. Tabs become spaces,
        // and other control characters below 0x20 are dropped.
        if (c == '\n' || c == '\r') keep();
        else if (c >= 0x20 || c == '\t') line += static_cast<char>(c == '\t' ? ' ' : c);
    }
    // Keeps a last line without a line break, or one cut by the size limit.
    keep();
    return lines;
}
