// What the plug-in module prints on standard output or standard error while some of its
// work runs: its model loaders and the JPEG decoder tell their troubles there, and a site
// check reports them as they wrote them (and keeps its own report apart). The stream goes
// to a private file meanwhile, so it can never block.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class ConsoleCapture {
public:
    // stream is stdout or stderr.
    explicit ConsoleCapture(std::FILE* stream);
    // Puts the stream back, if finish has not.
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Puts the stream back and returns the lines written meanwhile, without the bells,
    // backspaces and carriage returns the loaders write; blank lines left out. Empty when
    // nothing could be captured.
    std::vector<std::string> finish();

private:
    void restore();

    std::FILE* m_stream;
    std::FILE* m_file = nullptr;
    int m_saved = -1;  // the descriptor the stream had
};
