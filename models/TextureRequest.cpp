// The outstanding texture requests: a set, since a large model has thousands in flight and
// each arrival must find its own at once.
#include "models/TextureRequest.h"

#include <new>
#include <unordered_set>

namespace {

std::unordered_set<const TextureRequest*>& outstanding() {
    static std::unordered_set<const TextureRequest*> requests;
    return requests;
}

}  // namespace

TextureRequest* newTextureRequest(const TextureRequest& fields) {
    auto* request = new (std::nothrow) TextureRequest(fields);
    if (!request) return nullptr;
    try {
        outstanding().insert(request);
    } catch (const std::bad_alloc&) {
        delete request;
        return nullptr;
    }
    return request;
}

std::unique_ptr<TextureRequest> takeTextureRequest(const void* notifyData) {
    auto found = outstanding().find(static_cast<const TextureRequest*>(notifyData));
    if (found == outstanding().end()) return nullptr;
    auto* request = const_cast<TextureRequest*>(*found);
    outstanding().erase(found);
    return std::unique_ptr<TextureRequest>(request);
}

void freeTextureRequests() {
    for (const TextureRequest* request : outstanding()) delete request;
    outstanding().clear();
}

size_t outstandingTextureRequests() { return outstanding().size(); }
