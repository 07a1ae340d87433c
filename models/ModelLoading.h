// What the viewer uses of the model files: the loaders (billboard images included), the
// record of a model's tables, the texture requests the polygon loader hands to the
// browser, and the loaders' shared state.
#pragma once

#include <cstdint>

#include "models/LoaderState.h"
#include "models/ModelTables.h"
#include "models/PixmapObject.h"
#include "models/TextureRequest.h"

class Lights3D;
class PixmapTable;

// Reads a textured polygon model file into a TexturePolygons3D (four corners per polygon)
// made on new tables and stored in modelTables. Each polygon record becomes a
// TextureRequest, completed with the model's fields, that the requester fetches; the
// polygons themselves are added by the arrival path as their textures come. drawOption goes to
// the object unchanged; oneSided switches its back faces off. An empty file name gives an
// empty object. 1 on success, also when the file's content ends the reading early; 0
// when the tables or the object cannot be made (loadError 1) or the file cannot be
// opened (loadError 2).
int loadPolygonModel(TextureRequester& requester, const char* fileName, int vertexCapacity, int normalCapacity, int pairCapacity,
                     int polygonCapacity, ModelTables& modelTables, Lights3D* lights, PixmapTable* pixmapTable,
                     int drawOption, int oneSided);
// Colour-only triangle and quadrilateral files, read straight into a ColorPolygons3D;
// results as loadPolygonModel.
int loadColourTriangles(const char* fileName, int vertexCapacity, int normalCapacity, int pairCapacity,
                        int polygonCapacity, ModelTables& modelTables, Lights3D* lights, int oneSided);
int loadColourQuads(const char* fileName, int vertexCapacity, int normalCapacity, int pairCapacity,
                    int polygonCapacity, ModelTables& modelTables, Lights3D* lights, int oneSided);

// The most polygon records (strokes) the model file can hold: what the polygon (stroke)
// capacity of a load of it, and whatever is sized by it, need at most. 0 for a file that
// cannot be measured.
uint64_t polygonsFileCanHold(const char* fileName);
uint64_t strokesFileCanHold(const char* fileName);
// capacity lowered to bound; a negative capacity stays as it is (and fails as before).
int atMost(int capacity, uint64_t bound);

// Reads a stroke model file into a Strokes3D made on new tables (a pair capacity of 1:
// strokes use no pairs) and stored in modelTables. drawOption and faceViewer go to the
// Strokes3D unchanged. 1 on success, also when the file's content ends the reading early;
// 0 when the tables or the object cannot be made (loadError 1), the file cannot be opened
// (loadError 2), or no pixmap table is given (loadError 0).
int loadStrokeModel(const char* fileName, int strokeCapacity, int vertexCapacity, int normalCapacity,
                    ModelTables& modelTables, PixmapTable* pixmapTable, int drawOption, int faceViewer);
