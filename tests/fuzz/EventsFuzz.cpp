// Fuzz target: the events script of `kelmira render`.
#include <string>
#include <vector>

#include "host/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Event> events;
    std::string error;
    parseEvents(std::string(reinterpret_cast<const char*>(data), size), events, error);
    return 0;
}
