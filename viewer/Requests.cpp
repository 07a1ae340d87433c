// The outstanding object requests, a singly linked list newest first.
#include "viewer/Requests.h"

#include <new>

namespace {

// Head of the list that owns its records until takeObjectRequest passes one to its caller.
ObjectRequest* outstanding = nullptr;

}  // namespace

ObjectRequest* newObjectRequest() {
    ObjectRequest* request = new (std::nothrow) ObjectRequest();
    if (!request) return nullptr;
    request->next = outstanding;
    outstanding = request;
    return request;
}

std::unique_ptr<ObjectRequest> takeObjectRequest(const void* notifyData) {
    // link points at the pointer leading to the current record, either the head or a next field,
    // so unlinking the first record needs no special case. notifyData is only compared as an
    // address, so a foreign pointer just yields null.
    for (ObjectRequest** link = &outstanding; *link; link = &(*link)->next) {
        if (*link != notifyData) continue;
        ObjectRequest* request = *link;
        *link = request->next;
        request->next = nullptr;
        return std::unique_ptr<ObjectRequest>(request);
    }
    return nullptr;
}

void retireObjectRequests() {
    for (ObjectRequest* request = outstanding; request; request = request->next) request->retired = true;
}

void freeObjectRequests() {
    while (outstanding) {
        ObjectRequest* request = outstanding;
        outstanding = request->next;
        delete request;
    }
}
