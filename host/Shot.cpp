// Pictures of the plug-in area, through the project's PNG writer.
#include "host/Shot.h"

#include "host/PngWriter.h"
#include "platform/Desktop.h"

bool writeShot(const std::string& path, const RECT& area, std::string& reason) {
    const std::vector<uint8_t> rgb = desktop::readScreenRgb(area);
    if (writePng(path.c_str(), area.right - area.left, area.bottom - area.top, rgb.data())) return true;
    reason = "the PNG file cannot be written";
    return false;
}
