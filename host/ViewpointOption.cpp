// Reading `--at`.
#include "host/ViewpointOption.h"

// Parses into a local first, so a rejected value leaves the caller's viewpoint as it was; that
// reference must outlive the returned option.
CommandOption viewpointOption(std::optional<Viewpoint>& viewpoint) {
    return CommandOption::read("--at", [&viewpoint](const char* value, std::string& error) {
        Viewpoint read;
        if (!parseViewpoint(value, read)) {
            error = "--at takes X,Y,Z,HEADING,TILT: five decimal numbers separated by commas";
            return false;
        }
        viewpoint = read;
        return true;
    });
}
