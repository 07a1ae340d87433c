// The polygon model loaders: textured rectangles requested from the browser one texture
// at a time, and the two colour-only formats read straight into a ColorPolygons3D.
#include <cstdio>
#include <new>

#include "models/ModelLoading.h"
#include "models/PolygonModelFile.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/TexturePolygons3D.h"
#include "pixmap/PixmapTable.h"

namespace {

// Completes each record with the fields every request of this model shares and hands it on.
class ModelRequester : public TextureRequester {
public:
    ModelRequester(TextureRequester& next, const TextureRequest& model) : m_next(next), m_model(model) {}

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
    TextureRequester& m_next;
    const TextureRequest& m_model;
};

class PolygonAdder : public ColourPolygonTaker {
public:
    explicit PolygonAdder(ColorPolygons3D& object) : m_object(object) {}
    bool take(const Vector3D* positions, const Vector3D* normals, int corners, const uint8_t* frontColour,
              const uint8_t* backColour) override {
        return m_object.addPolygonByVertices(positions, normals, corners, frontColour, backColour, 0, 1) != 0;
    }

private:
    ColorPolygons3D& m_object;
};

// Material and back faces as every polygon loader sets them.
void prepareObject(ColorPolygons3D& object, int oneSided) {
    object.setMaterial(0.2f, 1.3f, 0.9f, 1.0f, 10.0f);
    if (oneSided) object.setBackFaces(0);
}

void printStatistics(const char* fileName, const ModelTables& tables, const ColorPolygons3D& object,
                     const VertexRange& range) {
    if (!verboseLoading) return;
    std::printf("\n\r");
    std::printf("%s: Total %d vertices, %d normals, %d pairs, %d polygons,\n\r", fileName,
                static_cast<int>(tables.vertices->count()), static_cast<int>(tables.normals->count()),
                static_cast<int>(tables.pairs->count()), static_cast<int>(object.count()));
    range.print();
}

// The progress line's start and the file, or null (loadError 2) after the open error line.
std::FILE* openModelFile(const char* fileName, const char* openErrorFormat) {
    if (verboseLoading) std::printf("Loading File %s....         0", fileName);
    // Binary, the same bytes on every system: CR is white space to the reader.
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) {
        std::printf(openErrorFormat, fileName);
        loadError = 2;
    }
    return file;
}

int loadColourPolygons(const char* fileName, int corners, const char* tableFullFormat, int vertexCapacity,
                       int normalCapacity, int pairCapacity, int polygonCapacity, ModelTables& modelTables,
                       Lights3D* lights, int oneSided) {
    loadError = 0;
    if (!createModelTables(vertexCapacity, normalCapacity, pairCapacity, modelTables, fileName)) return 0;
    auto* object = polygonCapacity < 0
                       ? nullptr
                       : new (std::nothrow) ColorPolygons3D(polygonCapacity, corners, modelTables.vertices,
                                                            modelTables.normals, modelTables.pairs, lights, nullptr);
    if (!object || !object->isValid()) {
        delete object;
        std::printf("Cannot create ColorPolygons3D (memory?) [%s]\n\r", fileName);
        loadError = 1;
        return 0;
    }
    modelTables.object = object;
    prepareObject(*object, oneSided);
    if (fileName[0] == '\0') return 1;
    std::FILE* file = openModelFile(fileName, "[%s] OPEN ERROR\n\r");
    if (!file) return 0;

    ModelReader reader(file);
    VertexRange range;
    PolygonAdder adder(*object);
    bool full;
    readColourPolygons(reader, corners, adder, range, full);
    if (full) std::printf(tableFullFormat, fileName);
    printStatistics(fileName, modelTables, *object, range);
    std::fclose(file);
    return 1;
}

}  // namespace

int loadPolygonModel(TextureRequester& fetcher, const char* fileName, int vertexCapacity, int normalCapacity, int pairCapacity,
                     int polygonCapacity, ModelTables& modelTables, Lights3D* lights, PixmapTable* pixmapTable,
                     int drawOption, int oneSided) {
    loadError = 0;
    if (!createModelTables(vertexCapacity, normalCapacity, pairCapacity, modelTables, fileName)) return 0;
    auto* object = polygonCapacity < 0
                       ? nullptr
                       : new (std::nothrow) TexturePolygons3D(polygonCapacity, 4, modelTables.vertices,
                                                              modelTables.normals, modelTables.pairs, lights,
                                                              pixmapTable, drawOption, nullptr);
    if (!object || !object->isValid()) {
        delete object;
        std::printf("Cannot create TexturePolygons3D (memory?) [%s]\n\r", fileName);
        loadError = 1;
        return 0;
    }
    modelTables.object = object;
    prepareObject(*object, oneSided);
    if (fileName[0] == '\0') return 1;
    std::FILE* file = openModelFile(fileName, "[%s]: OPEN ERROR\n\r");
    if (!file) return 0;

    TextureRequest model;
    model.pixmapTable = pixmapTable;
    model.pixmapTableHandle = pixmapTable ? pixmapTable->handle() : 0;
    model.modelTables = &modelTables;
    model.objectHandle = object->ownerHandle();
    model.polygonCapacity = polygonCapacity;
    ModelRequester requester(fetcher, model);
    ModelReader reader(file);
    VertexRange range;
    readTexturedPolygons(reader, requester, range);
    printStatistics(fileName, modelTables, *object, range);
    std::fclose(file);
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
