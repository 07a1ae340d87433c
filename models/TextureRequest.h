// The record the polygon model loader hands to the browser with each texture fetch, and
// that the arrival path reads back when the file has come: it describes the textured
// polygon to add once its image is in the model's image store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera/Vector3D.h"
#include "models/ModelReader.h"

class PixmapTable;
struct ModelTables;

// The first field of every request record the viewer hands to the browser tells the
// records apart: configured model files carry 0, texture requests this.
constexpr int32_t TextureRequestTag = 1;

// How a texture-mapped rectangle carries its image (the model file's keyword).
enum RectangleKind : int32_t {
    Untextured = 0,         // any other word: a label; the polygon gets no image
    TexturedBothSides = 1,  // "texturerectangle"
    TexturedFront = 2,      // "singletexturerectangle"
    TexturedBack = 3,       // "singlebacktexturerectangle": with the back coordinates
    TexturedTwice = 4,      // "doubletexturerectangle": each side its own coordinates
};

// Allocated by the loader with newTextureRequest and listed as outstanding until the
// arrival path takes it back with takeTextureRequest. The texts hold at most MaxWordLength characters and their terminator.
struct TextureRequest {
    int32_t tag = TextureRequestTag;
    char textureName[WordBufferSize] = {};
    // Set only when the texture had a link of non-zero extent over a rectangle of non-zero
    // width and height; then linkText and linkCorners hold it.
    int32_t hasLink = 0;
    char linkText[WordBufferSize] = {};
    Vector3D linkCorners[4];
    // The model's image store and drawable, and their 32-bit handles as registered when the
    // request was made: an arrival whose handles no longer resolve finds its model unloaded.
    PixmapTable* pixmapTable = nullptr;
    uint32_t pixmapTableHandle = 0;
    int32_t frontId = 0;  // filled by the arrival path
    int32_t backId = 0;   // filled by the arrival path
    int32_t polygon = 0;  // filled by the arrival path
    ModelTables* modelTables = nullptr;
    uint32_t objectHandle = 0;
    Vector3D positions[4];
    Vector3D normals[4];
    uint8_t frontColour[3] = {};  // red, green, blue
    uint8_t backColour[3] = {};
    int32_t rectangleKind = Untextured;
    int32_t frontCoordinates[4][2] = {};  // (u, v) per corner
    int32_t backCoordinates[4][2] = {};   // a copy of the front ones for kinds 1 to 3
    int32_t stateBits = 0;  // TextureSideFlags the file's state keywords had set
    int32_t polygonCapacity = 0;
};

// Takes each polygon record of a textured file as a filled-in request (texture name,
// link, corners, colours, kind, coordinates, state bits, and, from the polygon loader,
// the model's own fields). Returning false ends the reading.
class TextureRequester {
public:
    virtual bool request(const TextureRequest& record) = 0;

protected:
    ~TextureRequester() = default;
};

// Texture requests on their way to the browser and back. Every record handed to the browser
// is listed until its notification takes it back, so a notification is only ever read
// through a record this module still owns, and records whose fetch never came back are
// freed at shutdown.
TextureRequest* newTextureRequest(const TextureRequest& fields);   // listed; null without memory
std::unique_ptr<TextureRequest> takeTextureRequest(const void* notifyData);  // null when not listed
void freeTextureRequests();
size_t outstandingTextureRequests();
