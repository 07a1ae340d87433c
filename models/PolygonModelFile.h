// The two polygon model formats as streams of records, apart from what the loaders do
// with them: a textured file yields one texture request per polygon record, a colour file
// one polygon per record.
#pragma once

#include <cstdint>

#include "camera/Vector3D.h"
#include "models/LoaderOutput.h"
#include "models/ModelReader.h"
#include "models/TextureRequest.h"

// Words and numbers in the shortest record of either format: a label, six colour
// integers and six numbers per corner (a textured record has four corners and may add
// texture coordinates).
constexpr int shortestRecordTokens(int corners) { return 1 + 6 + 6 * corners; }

// Reads the items of a textured polygon file up to the end of the file or the first item
// that ends the loading, printing the running count every 64 records and at the end.
// Each record reaches the requester with the model's own fields left empty. Returns the
// number of records taken.
unsigned readTexturedPolygons(ModelReader& reader, TextureRequester& requester, VertexRange& range);

// Takes each record of a colour file: corners positions and normals, two colours.
// Returning false (no room) ends the reading.
class ColourPolygonTaker {
public:
    virtual bool take(const Vector3D* positions, const Vector3D* normals, int corners, const uint8_t* frontColour,
                      const uint8_t* backColour) = 0;

protected:
    ~ColourPolygonTaker() = default;
};

// Reads records of corners (3 or 4) vertex lines each, as readTexturedPolygons does.
// full is set when the taker refused a record.
unsigned readColourPolygons(ModelReader& reader, int corners, ColourPolygonTaker& taker, VertexRange& range,
                            bool& full);

// The link area over a rectangle: point (s, t) lies s world units from corner 0 towards
// corner 2 horizontally and t whole units of height up from corner 0 towards corner 1
// (corner 3 when corner 1 is level with corner 0). The area's corners are (x, y),
// (x, y + h), (x + w, y + h), (x + w, y). false when the rectangle has no horizontal
// extent or less than one whole unit of height, or a corner would not be finite.
bool linkCorners(const Vector3D (&corners)[4], int x, int y, int w, int h, Vector3D (&out)[4]);
