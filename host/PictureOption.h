// `--picture faithful|enhanced` of render and view: the picture the plug-in draws.
#pragma once

#include "host/CommandLine.h"
#include "plugin/PictureMode.h"

#include <optional>

// The option; its value, once read, is in picture. Any other word is a usage error that
// says so.
CommandOption pictureOption(std::optional<PictureMode>& picture);
