// `--at X,Y,Z,HEADING,TILT` of render and view: the viewpoint the plug-in starts at.
#pragma once

#include "host/CommandLine.h"
#include "plugin/Viewpoint.h"

#include <optional>

// The option; its value, once read, is in viewpoint. A value that is not five numbers
// separated by commas is a usage error that says so.
CommandOption viewpointOption(std::optional<Viewpoint>& viewpoint);
