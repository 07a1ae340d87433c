// Serving a fuzz input's scene.
#include "ServedScene.h"

#include "FuzzInput.h"
#include "models/ModelLoading.h"

ServedScene::ServedScene(const uint8_t* data, size_t size) {
    const std::vector<InputFile> files = splitInput(data, size, "scene.cfg");
    for (const InputFile& file : files) m_names.insert(file.name);
    // Leaving here keeps m_ready false, and the browser is never opened.
    if (!m_names.count("scene.cfg")) return;
    verboseLoading = 0;
    for (const InputFile& file : files) m_browser.writeFile(file.name, file.contents);
    m_ready = m_browser.open();
}

void ServedScene::serve() {
    // Serving one request may queue others, so the queue is checked afresh each time. The budget
    // carries over between calls, which stops a scene that keeps asking.
    while (m_budget > 0 && !m_browser.pending.empty()) {
        const std::string url = m_browser.pending.front().url;
        if (m_names.count(url))
            m_browser.deliverFirst(url);
        else
            m_browser.failFirst();
        --m_budget;
    }
}
