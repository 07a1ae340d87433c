// Creation and release of a model's tables.
#include "models/ModelTables.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "models/LoaderState.h"
#include "objects/Geometry.h"

namespace {

// A table of that capacity; null when the capacity is negative or memory runs out.
template <class Table, class... Tables>
Table* createTable(int capacity, Tables*... tables) {
    // The sign is tested before the cast, which would turn -1 into 4294967295. nothrow makes a
    // failed allocation of the table object null, so callers test the pointer before isValid.
    return capacity < 0 ? nullptr : new (std::nothrow) Table(static_cast<uint32_t>(capacity), tables...);
}

}  // namespace

int createModelTables(int vertexCapacity, int normalCapacity, int pairCapacity, ModelTables& modelTables,
                      const char* fileName) {
    // Stored before the check, so a table that exists but is not valid can still be deleted by
    // releaseModelTables.
    modelTables.vertices = createTable<vertex3Dtable>(vertexCapacity);
    if (!modelTables.vertices || !modelTables.vertices->isValid()) {
        std::printf("Cannot create vertex3Dtable for %s. (memory?)\n\r", fileName);
        loadError = 1;
        return 0;
    }
    modelTables.normals = createTable<vertex3Dtable>(normalCapacity);
    if (!modelTables.normals || !modelTables.normals->isValid()) {
        std::printf("Cannot create vertex3Dtable for Normals (memory?) [%s]\n\r", fileName);
        loadError = 1;
        return 0;
    }
    // Built on the other two tables, so it comes after both are known to be valid.
    modelTables.pairs = createTable<VertexNormal3Dtable>(pairCapacity, modelTables.vertices, modelTables.normals);
    if (!modelTables.pairs || !modelTables.pairs->isValid()) {
        std::printf("Cannot create VertexNormal3Dtable (memory?) [%s]\n\r", fileName);
        loadError = 1;
        return 0;
    }
    return 1;
}

void releaseModelTables(ModelTables& modelTables) {
    // delete passes over null fields, so a record that started empty and was only partly filled
    // can be released too.
    delete modelTables.object;
    delete modelTables.pairs;
    delete modelTables.normals;
    delete modelTables.vertices;
    modelTables = ModelTables{};
}
