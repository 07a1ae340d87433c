// Plays the browser in-process for the viewer's tests: a headless desktop, the plug-in's
// entry points and function tables, a page window with the plug-in area in it, and the
// fetches the plug-in asks for, served from a folder the test writes its files into.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "plugin/NPAPI.h"
#include "plugin/PictureMode.h"
#include "plugin/SceneCheck.h"
#include "plugin/Viewpoint.h"
#include "platform/Win32.h"

class BrowserStandIn {
public:
    // The plug-in area is width x height at (AreaLeft, AreaTop) of a screen of the layout.
    static constexpr int AreaLeft = 40;
    static constexpr int AreaTop = 30;

    BrowserStandIn(int width = 160, int height = 120, desktop::ScreenLayout layout = desktop::ScreenLayout::Rgb565);
    ~BrowserStandIn();
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;

    // A file in the page's folder.
    std::string path(const std::string& name) const { return m_folder + "/" + name; }
    void writeFile(const std::string& name, const std::string& contents) const;
    // A JPEG of one colour (0xRRGGBB).
    bool writeJpeg(const std::string& name, int width, int height, uint32_t rgb) const;

    // Creates the instance and gives it the plug-in window (with the focus), as a page load does.
    bool open();
    // The same with the tag's attributes (names and values, in order) as given; open() gives
    // src, width and height of the plug-in area.
    bool openWithTag(std::vector<std::pair<std::string, std::string>> attributes);
    // Streams the embedded scene file (a name in the folder).
    void embed(const std::string& configName);
    // The instance's viewpoint, given and read through the plug-in table.
    NPError setViewpoint(Viewpoint viewpoint);
    NPError viewpoint(Viewpoint& viewpoint);
    // The instance's picture, asked for and read through the plug-in table.
    NPError setPicture(PictureMode mode);
    NPError picture(PictureMode& mode);
    // A scene check given to the instance, and one step of its walk.
    NPError setSceneCheck(SceneCheck* check);
    NPError sceneCheckStep(SceneCheck* check);
    // Serves the requests in the order they were made, and those they cause, until none
    // is left; a file missing from the folder fails its fetch. Returns how many were served.
    int deliverAll();
    // Serves the first pending request for url only; false when there is none.
    bool deliverFirst(const std::string& url);
    // Fails the first pending request, as a fetch that finds nothing; false when none is left.
    bool failFirst();
    // Runs the desktop's messages and lets time pass.
    void pump() { desktop::pumpMessages(); }
    void wait(uint64_t ms) { desktop::runFor(ms); }
    // Mouse and keys in plug-in area coordinates.
    void moveTo(int x, int y) { desktop::moveMouse(AreaLeft + x, AreaTop + y); }
    // Breaks off the fetches still pending, then destroys the instance.
    void closeInstance();

    // The plug-in area's pixels as 8-bit red, green, blue.
    std::vector<uint8_t> shot() const;
    // The colour at (x, y) of the area as 0xRRGGBB.
    uint32_t pixel(int x, int y) const;

    HWND pluginWindow() const { return m_area; }
    NPP instance() { return &m_instance; }
    const std::vector<HeadlessBackend::MessageBoxRecord>& messageBoxes() const { return m_backend.messageBoxes(); }
    void clearMessageBoxes() { m_backend.clearMessageBoxes(); }

    struct Request {
        std::string url;
        void* notifyData;
    };
    std::vector<std::string> fetched;  // URLs in the order they were asked for
    std::vector<std::string> failed;
    std::vector<std::string> opened;   // "<target>: <url>" of NPN_GetURL
    std::vector<Request> pending;
    std::vector<UINT> browserMessages;  // what reached the page's own window procedure

private:
    static NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);
    static NPError getUrl(NPP instance, const char* url, const char* target);
    void deliver(const std::string& url, const std::string& file, void* notifyData);

    int m_width, m_height;
    std::string m_folder;
    HeadlessBackend m_backend;
    NPPluginFuncs m_plugin = {};
    NPNetscapeFuncs m_browser = {};
    NPP_t m_instance = {};
    NPWindow m_npWindow = {};
    NPStream m_stream = {};
    HWND m_page = nullptr;
    HWND m_area = nullptr;
    bool m_instanceOpen = false;
};
