// The record of one model's geometry tables and its drawable, made by every model loader
// and kept by the viewer for as long as the model is loaded.
#pragma once

class Object3D;
class VertexNormal3Dtable;
class vertex3Dtable;

// Fields in this order: the position table, the normal table, the position/normal pair
// table over the two, then the drawable the loader makes on them. The record belongs to the
// caller, who destroys what it holds (releaseModelTables) when the model is unloaded.
struct ModelTables {
    vertex3Dtable* vertices = nullptr;
    vertex3Dtable* normals = nullptr;
    VertexNormal3Dtable* pairs = nullptr;
    Object3D* object = nullptr;
};

// Creates the three tables into the record, stopping at the first that cannot be made
// (which stays in the record with those before it; the later fields are left as they
// were). Prints why and sets loadError to 1 on failure; a negative capacity counts as a
// table that cannot be made. fileName only names the model in the messages. 1 when all
// three are valid, else 0.
int createModelTables(int vertexCapacity, int normalCapacity, int pairCapacity, ModelTables& modelTables,
                      const char* fileName);

// Destroys the drawable first (it uses the tables), then the tables, and empties the record.
void releaseModelTables(ModelTables& modelTables);
