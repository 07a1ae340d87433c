// The module-wide table behind the 32-bit object handles.
#include "camera/HandleRegistry.h"

#include <new>
#include <unordered_map>

namespace {

struct Registered {
    HandleKind kind;
    void* object;
};

struct Registry {
    std::unordered_map<uint32_t, Registered> objects;
    uint32_t lastHandle = 0;
};

// Made on first use, by the first object to register, and freed when the module unloads.
// Every object registers from its constructor, after which the registry is complete, so
// static destruction ends the objects that hold handles before the registry.
Registry* registry() {
    static Registry instance;
    return &instance;
}

}  // namespace

uint32_t registerHandle(HandleKind kind, void* object) {
    Registry* r = registry();
    if (!r || !object || r->lastHandle == UINT32_MAX) return 0;  // exhausted: never wrap to reuse
    try {
        r->objects.emplace(r->lastHandle + 1, Registered{kind, object});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return ++r->lastHandle;
}

void* resolveHandle(uint32_t handle, HandleKind kind) {
    Registry* r = registry();
    if (!r || handle == 0) return nullptr;
    const auto found = r->objects.find(handle);
    if (found == r->objects.end() || found->second.kind != kind) return nullptr;
    return found->second.object;
}

void withdrawHandle(uint32_t handle) {
    Registry* r = registry();
    if (r) r->objects.erase(handle);
}
