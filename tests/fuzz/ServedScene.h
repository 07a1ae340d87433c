// A fuzz input as a scene in the viewer tests' browser stand-in: its files (see splitInput:
// the first is the embedded configuration) written into the page's folder, the instance
// opened, and the plug-in's requests served by their exact names, every other failing as a
// fetch that finds nothing, up to as many as a browser lets one page make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "../viewer/BrowserStandIn.h"

class ServedScene {
public:
    ServedScene(const uint8_t* data, size_t size);
    // False for an input without a configuration, or when the instance cannot be opened.
    bool ready() const { return m_ready; }
    BrowserStandIn& browser() { return m_browser; }
    // Serves every pending request, within what is left of the page's budget.
    void serve();

private:
    BrowserStandIn m_browser{96, 72};
    std::set<std::string> m_names;
    int m_budget = 256;
    bool m_ready = false;
};
