// The browser's services to the plug-in and the delivery of its files.
#include "host/Browser.h"

#include "host/FileStream.h"
#include "host/Trace.h"
#include "platform/Desktop.h"

#include <cstdio>
#include <cstdlib>

namespace {

// More requests than any page of scenes makes; past it the plug-in is asking in a loop.
constexpr int RequestLimit = 10000;
const char* const UserAgent = "Kelmira host (headless)";

// The function table holds plain function pointers with no room for a Browser, so getUrl and
// getUrlNotify find theirs here. The constructor sets it; while it is null both refuse the call.
Browser* active = nullptr;

// A reference as it may be printed: control characters shown as '?'.
std::string printable(const char* text) {
    std::string shown = text ? text : "(null)";
    // A reference "a<newline>b" comes out as "a?b", so what the plug-in wrote cannot break a
    // report line in two. The cast matters: where char is signed, bytes from 0x80 up are negative
    // and would all count as below 0x20.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

void logUnsupported(const char* service) {
    std::fprintf(stderr, "kelmira: the plug-in asked for %s, which this host does not provide\n", service);
}

// Services the host lacks still get an entry in the table. A plug-in calling one receives an error
// code and a line appears on standard error, where an empty slot would be a call through null.
NPError postUrl(NPP, const char*, const char*, uint32, const char*, NPBool) {
    logUnsupported("NPN_PostURL");
    return NPERR_GENERIC_ERROR;
}
NPError postUrlNotify(NPP, const char*, const char*, uint32, const char*, NPBool, void*) {
    logUnsupported("NPN_PostURLNotify");
    return NPERR_GENERIC_ERROR;
}
NPError requestRead(NPStream*, NPByteRange*) {
    logUnsupported("NPN_RequestRead");
    return NPERR_GENERIC_ERROR;
}
NPError newStream(NPP, NPMIMEType, const char*, NPStream**) {
    logUnsupported("NPN_NewStream");
    return NPERR_GENERIC_ERROR;
}
// NPN_Write returns a byte count rather than an NPError, so failure is a negative number.
int32 write(NPP, NPStream*, int32, void*) {
    logUnsupported("NPN_Write");
    return -1;
}
NPError destroyStream(NPP, NPStream*, NPReason) {
    logUnsupported("NPN_DestroyStream");
    return NPERR_GENERIC_ERROR;
}
void status(NPP, const char*) {}
const char* userAgent(NPP) { return UserAgent; }
// memAlloc and memFree must stay a matching pair: a block from one is given back through the
// other.
void* memAlloc(uint32 size) { return std::malloc(size); }
void memFree(void* pointer) { std::free(pointer); }
uint32 memFlush(uint32) { return 0; }
void reloadPlugins(NPBool) {}
JRIEnv* javaEnv() { return nullptr; }
jref javaPeer(NPP) { return nullptr; }

}  // namespace

// The fetcher is kept by reference and must outlive the browser; the page is copied, and every
// later reference is resolved against that copy.
Browser::Browser(Fetcher& fetcher, const Url& page) : m_fetcher(fetcher), m_page(page) {
    m_functions.size = sizeof m_functions;
    // Major version in the high byte, minor in the low one: 1 and 2 would give 0x0102.
    m_functions.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    m_functions.geturl = getUrl;
    m_functions.posturl = postUrl;
    m_functions.requestread = requestRead;
    m_functions.newstream = newStream;
    m_functions.write = write;
    m_functions.destroystream = destroyStream;
    m_functions.status = status;
    m_functions.uagent = userAgent;
    m_functions.memalloc = memAlloc;
    m_functions.memfree = memFree;
    m_functions.memflush = memFlush;
    m_functions.reloadplugins = reloadPlugins;
    m_functions.getJavaEnv = javaEnv;
    m_functions.getJavaPeer = javaPeer;
    m_functions.geturlnotify = getUrlNotify;
    m_functions.posturlnotify = postUrlNotify;
    m_fetcher.setPage(page);
    active = this;
}

// Only the browser still registered clears the pointer, so destroying an older one leaves a newer
// one reachable.
Browser::~Browser() {
    if (active == this) active = nullptr;
}

// Keeps the pointers without copying the table, so it must stay valid while requests are
// delivered. Has to run before deliverSource or deliverPending, which use m_plugin unchecked.
void Browser::attach(NPPluginFuncs* plugin, NPP instance) {
    m_plugin = plugin;
    m_instance = instance;
}

// Without a target the request is only queued, so nothing is fetched or streamed inside the
// plug-in's own call. NPERR_NO_ERROR then means accepted, not fetched; a later failure shows up in
// deliver.
NPError Browser::getUrl(NPP, const char* url, const char* target) {
    if (!active || !url) return NPERR_INVALID_PARAM;
    if (target) return active->open(url, target);
    active->m_pending.push_back({url, nullptr, false, false, NPRES_DONE});
    return NPERR_NO_ERROR;
}

NPError Browser::getUrlNotify(NPP, const char* url, const char* target, void* notifyData) {
    if (!active || !url) return NPERR_INVALID_PARAM;
    if (target) {
        const NPError opened = active->open(url, target);
        // The page has been opened or refused by now, so this entry carries only the notification.
        // deliver sends it in its turn among the other requests, with notifyData and the reason
        // stored here.
        active->m_pending.push_back({url, notifyData, true, true, opened == NPERR_NO_ERROR ? NPRES_DONE : NPRES_NETWORK_ERR});
        return opened;
    }
    active->m_pending.push_back({url, notifyData, true, false, NPRES_DONE});
    Url resolved;
    // Resolved here just for the trace; the queue keeps the reference as written and deliver
    // resolves it again.
    traceLine("fetch %s", active->resolve(url, resolved) ? resolved.text.c_str() : printable(url).c_str());
    return NPERR_NO_ERROR;
}

// A page for a window of the browser: given to the opener, or else (headless) written
// down, never run.
NPError Browser::open(const char* reference, const char* target) {
    Url url;
    // The scheme is tested after resolving, so a relative "next.html" takes the page's scheme and
    // passes, while a "mailto:" reference is turned away.
    if (!resolve(reference, url) || (url.scheme != "http" && url.scheme != "https" && url.scheme != "file")) {
        std::fprintf(stderr, "kelmira: not opening %s: only http, https and file pages are opened\n",
                     printable(reference).c_str());
        return NPERR_INVALID_URL;
    }
    // An opener that returns false is no error for the plug-in: the request falls through to the
    // printed line and still counts as opened.
    if (m_opener && m_opener(url)) return NPERR_NO_ERROR;
    std::printf("open %s: %s\n", printable(target).c_str(), url.text.c_str());
    // Flushed at once, since standard output may be a pipe that would hold the line back.
    std::fflush(stdout);
    return NPERR_NO_ERROR;
}

bool Browser::deliverSource(const std::string& reference, const std::string& type) {
    Url url;
    // reason starts out with the text for a failed resolve, because fetch is then skipped and
    // cannot supply one.
    std::string path, reason = "it is not a valid URL";
    const bool resolved = resolve(reference, url);
    // Set before the fetch: a failure listener may ask source() for the file's name while
    // fetchFailed is still running, as the scene check does.
    m_source = resolved ? url.text : reference;
    if (!resolved || !m_fetcher.fetch(url, path, reason)) {
        fetchFailed(reference, printable(m_source.c_str()), reason);
        return false;
    }
    // The result tells whether the file was fetched; what the plug-in made of the stream does not
    // change it.
    handOver(url.text, path, type, nullptr);
    return true;
}

bool Browser::deliverPending() {
    while (!m_pending.empty()) {
        // The count runs over the browser's whole life, not one call, and notifications of opened
        // pages count too. Request 10000 is still delivered; the next one ends the loop.
        if (++m_deliveries > RequestLimit) {
            std::fprintf(stderr, "kelmira: the plug-in asked for more than %d files; the rest are not fetched\n",
                         RequestLimit);
            m_pending.clear();
            return false;
        }
        // Copied and taken off the queue before delivery, because the plug-in may queue more
        // requests while it reads this one. Those go to the back, and the loop reaches them in
        // order.
        const Request request = m_pending.front();
        m_pending.pop_front();
        deliver(request);
        desktop::pumpMessages();
    }
    return true;
}

// Nothing is fetched here, and requests that want no notification are just dropped. The queue is
// tested afresh each round, so a request made from inside urlnotify is ended as well.
void Browser::breakOff() {
    while (!m_pending.empty()) {
        const Request request = m_pending.front();
        m_pending.pop_front();
        if (request.notify && m_plugin && m_plugin->urlnotify)
            m_plugin->urlnotify(m_instance, printable(request.reference.c_str()).c_str(), NPRES_USER_BREAK,
                                request.notifyData);
    }
}

// The listener gets the raw reference, so it can match it with what the plug-in names; shown is
// the form meant for printing.
void Browser::fetchFailed(const std::string& reference, const std::string& shown, const std::string& reason) {
    if (m_fetchFailures) m_fetchFailures(reference, reason);
    else std::fprintf(stderr, "kelmira: cannot fetch %s: %s\n", shown.c_str(), reason.c_str());
}

// The plug-in gets the address of the caller's own object, and the caller reads its progress
// there, so the check has to outlive its use by the instance. A plug-in without setvalue counts as
// taking none.
bool Browser::setPluginSceneCheck(SceneCheck* check) {
    return m_plugin && m_plugin->setvalue &&
           m_plugin->setvalue(m_instance, NPNVkelmiraSceneCheck, check) == NPERR_NO_ERROR;
}

bool Browser::pluginSceneCheckStep(SceneCheck* check) {
    return m_plugin && m_plugin->setvalue &&
           m_plugin->setvalue(m_instance, NPNVkelmiraSceneCheckStep, check) == NPERR_NO_ERROR;
}

bool Browser::setPluginViewpoint(const Viewpoint& viewpoint) {
    // setvalue takes a pointer to non-const data, so it is given a copy and the caller's viewpoint
    // stays as it was.
    Viewpoint value = viewpoint;
    return m_plugin && m_plugin->setvalue &&
           m_plugin->setvalue(m_instance, NPNVkelmiraViewpoint, &value) == NPERR_NO_ERROR;
}

bool Browser::setPluginPicture(PictureMode picture) {
    return m_plugin && m_plugin->setvalue && m_plugin->setvalue(m_instance, NPNVkelmiraPicture, &picture) == NPERR_NO_ERROR;
}

bool Browser::pluginPicture(PictureMode& picture) {
    return m_plugin && m_plugin->getvalue && m_plugin->getvalue(m_instance, NPPVkelmiraPicture, &picture) == NPERR_NO_ERROR;
}

// The plug-in writes straight into the caller's variable; use it only when the result is true.
bool Browser::pluginViewpoint(Viewpoint& viewpoint) {
    return m_plugin && m_plugin->getvalue &&
           m_plugin->getvalue(m_instance, NPPVkelmiraViewpoint, &viewpoint) == NPERR_NO_ERROR;
}

// Handles both kinds of request: one already opened keeps its stored reason and skips the fetch,
// any other is fetched and streamed and gets its reason from that.
void Browser::deliver(const Request& request) {
    Url url;
    const bool resolved = resolve(request.reference, url);
    const std::string shown = resolved ? url.text : printable(request.reference.c_str());
    NPReason reason = request.openReason;
    if (!request.opened) {
        std::string path, why = "it is not a valid URL";
        if (resolved && m_fetcher.fetch(url, path, why)) {
            // The fetcher yields a path but no type, so the generic one is passed. If streaming
            // fails the reason is a network error, yet fetchFailed stays out of it, since the file
            // itself did arrive.
            reason = handOver(url.text, path, "application/octet-stream", request.notifyData) ? NPRES_DONE
                                                                                               : NPRES_NETWORK_ERR;
        } else {
            fetchFailed(request.reference, shown, why);
            reason = NPRES_NETWORK_ERR;
        }
    }
    if (!request.opened && request.notify) traceLine("%s %s", reason == NPRES_DONE ? "fetched" : "failed", shown.c_str());
    // Comes last, after the stream has ended, and names the resolved URL rather than the reference
    // as written. Requests from getUrl have notify false and end silently.
    if (request.notify && m_plugin->urlnotify) m_plugin->urlnotify(m_instance, shown.c_str(), reason, request.notifyData);
}

// One file offered to the plug-in, known by its path from then on (the plug-in may name it
// while it reads it).
bool Browser::handOver(const std::string& url, const std::string& path, const std::string& type, void* notifyData) {
    // A path delivered again keeps only its latest URL.
    m_delivered[path] = url;
    return streamFile(*m_plugin, m_instance, this, url, path, type, notifyData);
}
