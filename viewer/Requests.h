// The records handed to the browser as the notification data of the configuration's
// fetches, read back when the file arrives. The viewer keeps every outstanding record,
// so an arrival is recognised as one of its own and each record is freed exactly once:
// when its file has been handled, or at shutdown.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Vector3D.h"
#include "viewer/DynamicScenery.h"
#include "viewer/WordReader.h"

// One per object or stroke line of the configuration.
struct ObjectRequest {
    int32_t stage = 0;  // 0: a configured model file
    int32_t kind = 0;   // PolygonModelEntry or StrokeModelEntry
    Vector3D position;
    float visibleRange = 0.0f;
    int32_t capacityA = 0, capacityB = 0, capacityC = 0, capacityD = 0;
    EntryPlacement placement;
    char url[WordReader::MaxWordLength + 1] = {};  // as written in the file, for reports
    int32_t line = 0;                              // of its line in the file, from 1
    bool retired = false;                          // made for a viewer since replaced
    ObjectRequest* next = nullptr;                 // the outstanding list
};

// A new record on the outstanding list; null when memory runs out.
ObjectRequest* newObjectRequest();
// Takes the record off the outstanding list for its arrival; null when notifyData is not
// an outstanding object request.
std::unique_ptr<ObjectRequest> takeObjectRequest(const void* notifyData);
// A new start of the viewer: the files still on their way belong to the configuration it
// replaces. Their records stay until they arrive, so the arrival still knows them.
void retireObjectRequests();
// Frees every record still outstanding (shutdown).
void freeObjectRequests();
