// The polygon model loaders: textured rectangles requested from the browser one texture
// at a time, and the two colour-only formats read straight into a ColorPolygons3D.
#include <cstdio>
#include <new>

#include "models/ModelFile.h"
#include "models/ModelLoading.h"
#include "models/PolygonModelFile.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/TexturePolygons3D.h"
#include "pixmap/Pixmap.h"

namespace {

// Completes each record with the fields every request of this model shares and hands it on.
class ModelRequester final : public TextureRequester {
public:
    ModelRequester(TextureRequester& next, const TextureRequest& model) : m_next(next), m_model(model) {}

    // The record arrives with the model's own fields empty, so it is copied and the five shared
    // ones are filled in from the model. The answer of the next requester goes straight back to
    // readTexturedPolygons, where false ends the reading of the file.
    bool request(const TextureRequest& record) override {
        TextureRequest complete = record;
        complete.pixmapTable = m_model.pixmapTable;
        complete.pixmapTableHandle = m_model.pixmapTableHandle;
        complete.modelTables = m_model.modelTables;
        complete.objectHandle = m_model.objectHandle;
        complete.polygonCapacity = m_model.polygonCapacity;
        return m_next.request(complete);
    }

private:
    // Both members are references, so the next requester and the model request must outlive this
    // object. In loadPolygonModel they do: the fetcher belongs to the caller and the model is a
    // local declared before the requester.
    TextureRequester& m_next;
    const TextureRequest& m_model;
};

class PolygonAdder final : public ColourPolygonTaker {
public:
    explicit PolygonAdder(ColorPolygons3D& object) : m_object(object) {}
    bool take(const Vector3D* positions, const Vector3D* normals, int corners, const uint8_t* frontColour,
              const uint8_t* backColour) override {
        // A zero from addPolygonByVertices becomes false, which readColourPolygons takes as a
        // refused record: it sets full and stops.
        return m_object.addPolygonByVertices(positions, normals, corners, frontColour, backColour, 0, 1) != 0;
    }

private:
    ColorPolygons3D& m_object;
};

// The capacities a polygon loader was given, each lowered to what the file can fill:
// one polygon per record, and each record brings at most its corners to each table.
struct PolygonCapacities {
    int vertices, normals, pairs, polygons;

    PolygonCapacities(const char* fileName, int corners, int vertexCapacity, int normalCapacity, int pairCapacity,
                      int polygonCapacity)
        : vertices(vertexCapacity), normals(normalCapacity), pairs(pairCapacity), polygons(polygonCapacity) {
        // An empty name reads no file: the empty object keeps what the caller asked for.
        if (fileName[0] == '\0') return;
        // A triangle record has at least 1 + 6 + 18 = 25 tokens and a rectangle record 1 + 6 + 24
        // = 31, so the number of corners decides how many records a file of a given size can hold.
        const uint64_t records = recordsFileCanHold(fileName, shortestRecordTokens(corners));
        // With room for 100 rectangle records this gives 400 elements: a vertex capacity of 1000
        // drops to 400 and a polygon capacity of 1000 to 100, while smaller requests stay as they
        // are. The product saturates, so a huge record count cannot wrap round to a small
        // capacity.
        const uint64_t elements = saturatingProduct(records, static_cast<uint64_t>(corners));
        vertices = atMost(vertices, elements);
        normals = atMost(normals, elements);
        pairs = atMost(pairs, elements);
        polygons = atMost(polygons, records);
    }
};

// The tables and the polygon object every polygon loader starts with, the object in the
// record with the material and back faces set; false (reported) when any cannot be made.
template <class Object, class... ObjectArguments>
bool createPolygonModel(const char* fileName, const PolygonCapacities& capacities, int corners,
                        ModelTables& modelTables, Lights3D* lights, int oneSided, const char* failureFormat,
                        ObjectArguments... objectArguments) {
    // Cleared before the first allocation, so that an error left by an earlier load is not taken
    // for one of this load.
    loadError = 0;
    if (!createModelTables(capacities.vertices, capacities.normals, capacities.pairs, modelTables, fileName))
        return false;
    // A negative capacity takes the same null path as a failed allocation, so the constructor
    // never sees it. The extra arguments go between the lights and the final null:
    // TexturePolygons3D gets its pixmap table and draw option there, ColorPolygons3D nothing.
    Object* object = capacities.polygons < 0
                         ? nullptr
                         : new (std::nothrow) Object(capacities.polygons, corners, modelTables.vertices,
                                                     modelTables.normals, modelTables.pairs, lights,
                                                     objectArguments..., nullptr);
    // The check has to come before the object is stored and used, since the pointer may be null
    // here.
    if (!madeWhole(object, failureFormat, fileName)) return false;
    modelTables.object = object;
    object->setMaterial(0.2f, 1.3f, 0.9f, 1.0f, 10.0f);
    if (oneSided) object->setBackFaces(0);
    return true;
}

// Counts what the tables and the object hold at the moment of the call. It serves textured models
// too, so the cast needs TexturePolygons3D to remain a kind of ColorPolygons3D.
void printStatistics(const char* fileName, const ModelTables& tables, const VertexRange& range) {
    if (!verboseLoading) return;
    std::printf("\n\r");
    std::printf("%s: Total %d vertices, %d normals, %d pairs, %d polygons,\n\r", fileName,
                static_cast<int>(tables.vertices->count()), static_cast<int>(tables.normals->count()),
                static_cast<int>(tables.pairs->count()),
                static_cast<int>(static_cast<ColorPolygons3D*>(tables.object)->count()));
    range.print();
}

// The common body of the two colour loaders, which differ only in the number of corners and the
// message for a full table. That message is used as a printf format and must take exactly one
// string, the file name.
int loadColourPolygons(const char* fileName, int corners, const char* tableFullFormat, int vertexCapacity,
                       int normalCapacity, int pairCapacity, int polygonCapacity, ModelTables& modelTables,
                       Lights3D* lights, int oneSided) {
    const PolygonCapacities capacities(fileName, corners, vertexCapacity, normalCapacity, pairCapacity,
                                       polygonCapacity);
    if (!createPolygonModel<ColorPolygons3D>(fileName, capacities, corners, modelTables, lights, oneSided,
                                             "Cannot create ColorPolygons3D (memory?) [%s]\n\r"))
        return 0;
    // An empty name is a success: the caller gets an empty object with the capacities it asked
    // for.
    if (fileName[0] == '\0') return 1;
    ModelFile file(fileName, "[%s] OPEN ERROR\n\r");
    // The tables and the object are already in modelTables here, so a result of 0 does not mean
    // that nothing was made.
    if (!file.isOpen()) return 0;

    VertexRange range;
    PolygonAdder adder(*static_cast<ColorPolygons3D*>(modelTables.object));
    // Needs no initial value, because readColourPolygons clears it before anything else.
    bool full;
    readColourPolygons(file.reader(), corners, adder, range, full);
    // A full table is reported but is no failure: the polygons taken so far stay in the object and
    // the result is still 1.
    if (full) std::printf(tableFullFormat, fileName);
    printStatistics(fileName, modelTables, range);
    return 1;
}

}  // namespace

uint64_t polygonsFileCanHold(const char* fileName) { return recordsFileCanHold(fileName, shortestRecordTokens(4)); }

// Returns 1 once the file has been read, whatever the number of records taken. Polygons are not
// added here: each record goes to the fetcher as a request carrying what is needed to find the
// model again.
int loadPolygonModel(TextureRequester& fetcher, const char* fileName, int vertexCapacity, int normalCapacity,
                     int pairCapacity,
                     int polygonCapacity, ModelTables& modelTables, Lights3D* lights, PixmapTable* pixmapTable,
                     int drawOption, int oneSided) {
    const PolygonCapacities capacities(fileName, 4, vertexCapacity, normalCapacity, pairCapacity, polygonCapacity);
    if (!createPolygonModel<TexturePolygons3D>(fileName, capacities, 4, modelTables, lights, oneSided,
                                               "Cannot create TexturePolygons3D (memory?) [%s]\n\r", pixmapTable,
                                               drawOption))
        return 0;
    if (fileName[0] == '\0') return 1;
    ModelFile file(fileName, "[%s]: OPEN ERROR\n\r");
    if (!file.isOpen()) return 0;

    TextureRequest model;
    model.pixmapTable = pixmapTable;
    model.pixmapTableHandle = pixmapTable ? pixmapTable->handle() : 0;
    // Requests carry the address of the caller's modelTables, not a copy, so that structure must
    // stay in place for as long as a request may be used.
    model.modelTables = &modelTables;
    model.objectHandle = static_cast<TexturePolygons3D*>(modelTables.object)->ownerHandle();
    // The lowered capacity, the same one the object was made with, and not the caller's figure.
    model.polygonCapacity = capacities.polygons;
    ModelRequester requester(fetcher, model);
    VertexRange range;
    readTexturedPolygons(file.reader(), requester, range);
    printStatistics(fileName, modelTables, range);
    return 1;
}

int loadColourTriangles(const char* fileName, int vertexCapacity, int normalCapacity, int pairCapacity,
                        int polygonCapacity, ModelTables& modelTables, Lights3D* lights, int oneSided) {
    return loadColourPolygons(fileName, 3, "[%s]:  \aTable Full\a                ", vertexCapacity, normalCapacity,
                              pairCapacity, polygonCapacity, modelTables, lights, oneSided);
}

int loadColourQuads(const char* fileName, int vertexCapacity, int normalCapacity, int pairCapacity,
                    int polygonCapacity, ModelTables& modelTables, Lights3D* lights, int oneSided) {
    return loadColourPolygons(fileName, 4, "  \a[%s]Table Full\a                ", vertexCapacity, normalCapacity,
                              pairCapacity, polygonCapacity, modelTables, lights, oneSided);
}
