// The Windows test host's browser services and the delivery of files from one folder.
#include "host/win32/FolderBrowser.h"

#include "host/FileStream.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Reaches the browser from the plug-in's calls: getUrl and getUrlNotify are plain static functions
// in the table and get only an NPP, so they find the queue through this pointer. The last browser
// constructed holds it; while it is null both refuse with NPERR_INVALID_PARAM.
FolderBrowser* active = nullptr;

void* memAlloc(uint32 size) { return std::malloc(size); }
void memFree(void* pointer) { std::free(pointer); }

// A page for a window of the browser: written down, never opened.
void open(const char* reference, const char* target) {
    std::printf("open %s: %s\n", target, reference);
    std::fflush(stdout);
}

}  // namespace

FolderBrowser::FolderBrowser(const std::string& folder) : m_folder(folder) {
    m_functions.size = sizeof m_functions;
    // Major version in the high byte, minor in the low one: 1 and 2 would give 0x0102.
    m_functions.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    m_functions.geturl = getUrl;
    m_functions.geturlnotify = getUrlNotify;
    m_functions.memalloc = memAlloc;
    m_functions.memfree = memFree;
    active = this;
}

FolderBrowser::~FolderBrowser() {
    // Cleared only by the browser that still holds it, so destroying an earlier one leaves a later
    // one reachable.
    if (active == this) active = nullptr;
}

void FolderBrowser::attach(NPPluginFuncs* plugin, NPP instance) {
    m_plugin = plugin;
    m_instance = instance;
}

bool FolderBrowser::setPluginPicture(PictureMode picture) {
    return m_plugin && m_plugin->setvalue && m_plugin->setvalue(m_instance, NPNVkelmiraPicture, &picture) == NPERR_NO_ERROR;
}

NPError FolderBrowser::getUrl(NPP, const char* url, const char* target) {
    if (!active || !url) return NPERR_INVALID_PARAM;
    if (target) open(url, target);
    else active->m_pending.push_back({url, nullptr, false, false});
    return NPERR_NO_ERROR;
}

// Nothing is delivered from inside this call; the request waits for deliverNext. One with a target
// is queued too, marked opened, because its notification is still owed.
NPError FolderBrowser::getUrlNotify(NPP, const char* url, const char* target, void* notifyData) {
    if (!active || !url) return NPERR_INVALID_PARAM;
    if (target) open(url, target);
    active->m_pending.push_back({url, notifyData, true, target != nullptr});
    return NPERR_NO_ERROR;
}

// A reference is a file of the folder or below it, named relative to it: no drive, no
// root, no way up; what follows '?' or '#' is no part of the name.
bool FolderBrowser::localPath(const std::string& reference, std::string& path) const {
    // "maps/a.cfg?x=1" is cut to "maps/a.cfg"; a reference that is all query, such as "?x=1",
    // becomes empty and is refused.
    const std::string name = reference.substr(0, reference.find_first_of("?#"));
    if (name.empty() || name.find(':') != std::string::npos || name[0] == '/' || name[0] == '\\') return false;
    path = m_folder;
    std::string segment;
    // Runs one step past the end so that the last segment is closed like the others. With folder
    // C:\s, "maps//./a.cfg" gives C:\s\maps\a.cfg: empty and "." segments add nothing. Any ".." is
    // refused, even in "a/../b", and path may then be half built.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            segment += name[i];
            continue;
        }
        if (segment == "..") return false;
        if (!segment.empty() && segment != ".") path += "\\" + segment;
        segment.clear();
    }
    return true;
}

bool FolderBrowser::deliverSource(const std::string& name, const std::string& type) {
    std::string path;
    struct stat status;
    if (!localPath(name, path) || stat(path.c_str(), &status) != 0) {
        std::fprintf(stderr, "kelmira-host: cannot read %s\n", name.c_str());
        return false;
    }
    // Needs attach to have run, since m_plugin is dereferenced unchecked.
    streamFile(*m_plugin, m_instance, this, path, path, type, nullptr);
    return true;
}

bool FolderBrowser::deliverNext() {
    if (m_pending.empty()) return false;
    // Copied and taken off the queue before the plug-in is called: requests it makes meanwhile
    // line up behind, and the reference stays alive until urlnotify returns.
    const Request request = m_pending.front();
    m_pending.pop_front();
    // Stands unchanged for an opened request, which skips the file and is only notified.
    NPReason reason = NPRES_DONE;
    if (!request.opened) {
        std::string path;
        struct stat status;
        if (localPath(request.reference, path) && stat(path.c_str(), &status) == 0) {
            reason = streamFile(*m_plugin, m_instance, this, path, path, "application/octet-stream", request.notifyData)
                         ? NPRES_DONE
                         : NPRES_NETWORK_ERR;
        } else {
            std::fprintf(stderr, "kelmira-host: cannot fetch %s: no such file in the scene's folder\n",
                         request.reference.c_str());
            reason = NPRES_NETWORK_ERR;
        }
    }
    if (request.notify && m_plugin->urlnotify)
        m_plugin->urlnotify(m_instance, request.reference.c_str(), reason, request.notifyData);
    return true;
}

void FolderBrowser::breakOff() {
    // Tests the queue afresh each round, so a request added during a notification is ended as
    // well. Those without notification are simply dropped.
    while (!m_pending.empty()) {
        const Request request = m_pending.front();
        m_pending.pop_front();
        if (request.notify && m_plugin && m_plugin->urlnotify)
            m_plugin->urlnotify(m_instance, request.reference.c_str(), NPRES_USER_BREAK, request.notifyData);
    }
}
