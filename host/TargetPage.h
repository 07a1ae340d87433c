// The target of `kelmira render` and `kelmira view` as a page: a local page or an http or
// https one read as it is, or a scene file (by the module's extension) with the page the
// host writes around it.
#pragma once

#include "host/Fetcher.h"
#include "host/Url.h"

#include <string>

struct TargetPage {
    Url url;
    std::string html;
};

// The page of target. A scene file's page embeds it at width x height. False after a
// line on standard error when the target cannot be read.
bool readTargetPage(const std::string& target, const std::string& sceneExtension, int width, int height,
                    Fetcher& fetcher, TargetPage& page);
