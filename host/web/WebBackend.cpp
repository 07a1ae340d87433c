// Message boxes of the web edition.
#include "host/web/WebBackend.h"

// Only OK boxes exist, so the answer is known before the page has shown the box.
int WebBackend::messageBox(HWND, const char* text, const char* caption, UINT) {
    m_page.showMessage(caption, text);
    return IDOK;
}
