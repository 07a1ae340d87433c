// The in-process browser of the viewer's tests.
#include "BrowserStandIn.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "models/ModelLoading.h"
#include "plugin/EntryPoints.h"
#include "plugin/Plugin.h"
#include "TestScenes.h"
#include "viewer/Arrival.h"
#include "viewer/FetchingRequester.h"
#include "viewer/HotSpots.h"
#include "viewer/Navigation.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

namespace {

BrowserStandIn* current = nullptr;

char MimeType[] = "application/x-Kelmira";

LRESULT CALLBACK pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (current) current->browserMessages.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

BrowserStandIn::BrowserStandIn(int width, int height, desktop::ScreenLayout layout)
    : m_width(width), m_height(height) {
    char folder[] = "/tmp/kelmira-viewer-XXXXXX";
    // mkdtemp replaces the X's in the array itself, so on success the array holds the new folder's
    // name. On failure the shared /tmp is used, which the destructor must then leave in place.
    m_folder = mkdtemp(folder) ? folder : "/tmp";
    current = this;

    // What a fresh load of the module would hold.
    viewerSettings = ViewerSettings();
    frame = FrameState();
    navigation = NavigationState();
    hotSpots = HotSpotState();
    texturesArrived = texturesRequested = 0;
    registerViewer();

    desktop::setBackend(&m_backend);
    desktop::Config screen;
    screen.layout = layout;
    desktop::reset(screen);
    m_browser.size = sizeof m_browser;
    m_browser.version = 9;
    // malloc and free are handed over as a pair, so a block allocated through the table on one
    // side can be released through it on the other.
    m_browser.memalloc = [](uint32 size) { return std::malloc(size); };
    m_browser.memfree = [](void* pointer) { std::free(pointer); };
    m_browser.geturlnotify = getUrlNotify;
    m_browser.geturl = getUrl;
    m_plugin.size = sizeof m_plugin;
    // Fills m_plugin with the function pointers through which later calls reach the plug-in, so it
    // has to come before any use of that table.
    NP_GetEntryPoints(&m_plugin);
    NP_Initialize(&m_browser);

    WNDCLASSA page = {};
    page.lpfnWndProc = pageProcedure;
    page.lpszClassName = "page";
    RegisterClassA(&page);
    m_page = CreateWindowExA(0, "page", "", WS_OVERLAPPEDWINDOW, 0, 0, AreaLeft + width + 20, AreaTop + height + 20,
                             nullptr, nullptr, nullptr, nullptr);
    m_area = CreateWindowExA(0, "page", "", WS_CHILD | WS_VISIBLE, AreaLeft, AreaTop, width, height, m_page, nullptr,
                             nullptr, nullptr);
}

BrowserStandIn::~BrowserStandIn() {
    // The instance goes first because closing it still calls through the plug-in's table, which
    // NP_Shutdown ends.
    closeInstance();
    NP_Shutdown();
    registerViewerHooks(noViewerHooks());
    // The backend is a member of this object, so the desktop must let go of it before the members
    // are destroyed.
    desktop::setBackend(nullptr);
    current = nullptr;
    std::error_code ignored;
    if (m_folder != "/tmp") std::filesystem::remove_all(m_folder, ignored);
}

void BrowserStandIn::writeFile(const std::string& name, const std::string& contents) const {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // plug-in can read it. Binary mode keeps line ends and image bytes as given.
    std::ofstream(path(name), std::ios::binary) << contents;
}

bool BrowserStandIn::writeJpeg(const std::string& name, int width, int height, uint32_t rgb) const {
    return writeJpegFile(path(name), width, height, rgb);
}

bool BrowserStandIn::open() {
    return openWithTag({{"src", "scene.cfg"}, {"width", std::to_string(m_width)}, {"height", std::to_string(m_height)}});
}

bool BrowserStandIn::openWithTag(std::vector<std::pair<std::string, std::string>> attributes) {
    std::vector<char*> names, values;
    // Bound by reference so that the pointers lead into the attributes parameter, which outlives
    // the newp call. Copies would leave them dangling after each pass.
    for (auto& [name, value] : attributes) {
        names.push_back(name.data());
        values.push_back(value.data());
    }
    if (m_plugin.newp(MimeType, &m_instance, NP_EMBED, static_cast<int16>(names.size()), names.data(),
                      values.data(), nullptr) != NPERR_NO_ERROR)
        return false;
    // Set only once newp has succeeded, so after a refused instance closeInstance has nothing to
    // destroy.
    m_instanceOpen = true;
    m_npWindow.window = m_area;
    m_npWindow.width = m_width;
    m_npWindow.height = m_height;
    m_plugin.setwindow(&m_instance, &m_npWindow);
    SetFocus(m_area);
    pump();
    return true;
}

NPError BrowserStandIn::setViewpoint(Viewpoint viewpoint) {
    return m_plugin.setvalue(&m_instance, NPNVkelmiraViewpoint, &viewpoint);
}

NPError BrowserStandIn::viewpoint(Viewpoint& viewpoint) {
    return m_plugin.getvalue(&m_instance, NPPVkelmiraViewpoint, &viewpoint);
}

NPError BrowserStandIn::setPicture(PictureMode mode) { return m_plugin.setvalue(&m_instance, NPNVkelmiraPicture, &mode); }

NPError BrowserStandIn::picture(PictureMode& mode) { return m_plugin.getvalue(&m_instance, NPPVkelmiraPicture, &mode); }

NPError BrowserStandIn::setSceneCheck(SceneCheck* check) {
    return m_plugin.setvalue(&m_instance, NPNVkelmiraSceneCheck, check);
}

NPError BrowserStandIn::sceneCheckStep(SceneCheck* check) {
    return m_plugin.setvalue(&m_instance, NPNVkelmiraSceneCheckStep, check);
}

void BrowserStandIn::embed(const std::string& configName) {
    uint16 type = 0;
    // This stream carries no notifyData and gets no urlnotify afterwards, since the plug-in did
    // not ask for it. That sets the embedded file apart from the fetches made in deliver.
    m_plugin.newstream(&m_instance, MimeType, &m_stream, 0, &type);
    m_plugin.asfile(&m_instance, &m_stream, path(configName).c_str());
    m_plugin.destroystream(&m_instance, &m_stream, NPRES_DONE);
    pump();
}

int BrowserStandIn::deliverAll() {
    int served = 0;
    while (!pending.empty()) {
        // Copied and removed before delivery, because the plug-in may ask for more files during
        // the call and so grow the vector. A model that asks for four textures makes five passes;
        // a file that turns out missing still counts as served.
        Request request = pending.front();
        pending.erase(pending.begin());
        deliver(request.url, path(request.url), request.notifyData);
        ++served;
        pump();
    }
    return served;
}

bool BrowserStandIn::deliverFirst(const std::string& url) {
    for (auto request = pending.begin(); request != pending.end(); ++request) {
        if (request->url != url) continue;
        // The copy is needed because erase invalidates the iterator. The loop is left right after
        // the delivery, so the stale iterator is not advanced.
        const Request served = *request;
        pending.erase(request);
        deliver(served.url, path(served.url), served.notifyData);
        pump();
        return true;
    }
    return false;
}

bool BrowserStandIn::failFirst() {
    if (pending.empty()) return false;
    const Request refused = pending.front();
    pending.erase(pending.begin());
    failed.push_back(refused.url);
    // The folder is not consulted, so this fails a fetch even when its file exists. No stream is
    // opened; the plug-in learns of the failure from the notification alone.
    m_plugin.urlnotify(&m_instance, refused.url.c_str(), NPRES_NETWORK_ERR, refused.notifyData);
    pump();
    return true;
}

void BrowserStandIn::deliver(const std::string& url, const std::string& file, void* notifyData) {
    if (!std::filesystem::exists(file)) {
        failed.push_back(url);
        m_plugin.urlnotify(&m_instance, url.c_str(), NPRES_NETWORK_ERR, notifyData);
        return;
    }
    uint16 type = 0;
    NPStream stream = {};
    stream.url = url.c_str();
    stream.notifyData = notifyData;
    m_plugin.newstream(&m_instance, MimeType, &stream, 0, &type);
    m_plugin.asfile(&m_instance, &stream, file.c_str());
    m_plugin.destroystream(&m_instance, &stream, NPRES_DONE);
    // The notification comes last, after the stream has ended. It carries the same notifyData as
    // the stream, so the plug-in can match both to its request.
    m_plugin.urlnotify(&m_instance, url.c_str(), NPRES_DONE, notifyData);
}

// Leaving the page breaks off the fetches still under way before the instance goes, so
// the plug-in gets back every record it handed over.
void BrowserStandIn::closeInstance() {
    // Makes a second call harmless, as when a test closes the instance itself and the destructor
    // closes it again.
    if (!m_instanceOpen) return;
    for (const Request& request : pending)
        m_plugin.urlnotify(&m_instance, request.url.c_str(), NPRES_USER_BREAK, request.notifyData);
    pending.clear();
    m_plugin.destroy(&m_instance, nullptr);
    m_instanceOpen = false;
}

std::vector<uint8_t> BrowserStandIn::shot() const {
    // The right and bottom edges are exclusive: the default area runs from (40, 30) to (200, 150)
    // and gives 160 x 120 x 3 = 57600 bytes.
    return desktop::readScreenRgb(RECT{AreaLeft, AreaTop, AreaLeft + m_width, AreaTop + m_height});
}

uint32_t BrowserStandIn::pixel(int x, int y) const {
    std::vector<uint8_t> rgb = desktop::readScreenRgb(RECT{AreaLeft + x, AreaTop + y, AreaLeft + x + 1, AreaTop + y + 1});
    // Red goes in the high byte: 0xE0, 0x20, 0x20 becomes 0xE02020.
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

NPError BrowserStandIn::getUrlNotify(NPP, const char* url, const char*, void* notifyData) {
    // fetched keeps the whole history while pending shrinks as requests are served. Both store
    // their own copy of the URL, so the plug-in's string need not outlive the call.
    current->fetched.push_back(url);
    current->pending.push_back({url, notifyData});
    return NPERR_NO_ERROR;
}

NPError BrowserStandIn::getUrl(NPP, const char* url, const char* target) {
    // A null target is recorded as empty text, which gives ": " followed by the URL.
    current->opened.push_back(std::string(target ? target : "") + ": " + url);
    return NPERR_NO_ERROR;
}
