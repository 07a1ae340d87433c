// The patch model loader: colour and state keywords and patch records into a patch object,
// then the split into its polygon object.
#include "models/PatchModel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "models/LoaderOutput.h"
#include "models/ModelFile.h"
#include "models/ModelLoading.h"
#include "models/ModelReader.h"
#include "objects/ColorPatches3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/TexturePatches3D.h"
#include "objects/TexturePolygons3D.h"
#include "pixmap/Pixmap.h"

namespace {

// How a patch record carries texture coordinates, by its first word.
enum PatchKind : int {
    Untextured = 0,    // any other word: a label
    BothSides = 1,     // "texturepatch"
    FrontSide = 2,     // "singletexturepatch"
    BackSide = 3,      // "singlebacktexturepatch"
    TwoSets = 4,       // "doubletexturepatch": front coordinates, then back
};

// What carries over from item to item: colours and flags set by keywords apply to the patches
// after them, while the count and range gather totals for the closing lines.
struct ReadingState {
    uint8_t front[3] = {220, 0, 220};
    uint8_t back[3] = {220, 220, 0};
    int bits = 0;
    unsigned patches = 0;
    VertexRange range;
};

// EndOfReading stops the item loop without failing the load: the patches stored so far are still
// split.
enum class Item { Read, EndOfReading };

// A word that matches no keyword is a label, so it also starts a patch and 48 floats must follow
// it.
int patchKind(const char* word) {
    if (ModelReader::isKeyword(word, "texturepatch")) return BothSides;
    if (ModelReader::isKeyword(word, "singletexturepatch")) return FrontSide;
    if (ModelReader::isKeyword(word, "singlebacktexturepatch")) return BackSide;
    if (ModelReader::isKeyword(word, "doubletexturepatch")) return TwoSets;
    return Untextured;
}

// count integers as colour bytes (their low 8 bits); false on a short read.
bool readColour(ModelReader& reader, uint8_t* colour, int count) {
    for (int k = 0; k < count; ++k) {
        int value;
        if (!reader.readInteger(value)) return false;
        // The mask wraps values outside 0 to 255: 300 gives 44 and -1 gives 255.
        colour[k] = static_cast<uint8_t>(value & 0xFF);
    }
    return true;
}

// Sixteen points, scaled. A scaled coordinate beyond float range counts as a bad read.
bool readPoints(ModelReader& reader, float scale, Vector3D (&points)[16]) {
    for (Vector3D& point : points) {
        float* coordinates[3] = {&point.x, &point.y, &point.z};
        for (float* coordinate : coordinates) {
            if (!reader.readFloat(*coordinate)) return false;
            *coordinate *= scale;
            // The reader passes only finite values, but the product can still overflow: 1e30
            // scaled by 1e10 becomes infinite.
            if (!std::isfinite(*coordinate)) return false;
        }
    }
    return true;
}

// Four (u, v) pairs of whole numbers. A value such as 12.5 reads as 12 and leaves ".5", which is
// no integer, so the next integer read fails.
bool readCorners(ModelReader& reader, int32_t (&corners)[4][2]) {
    for (int32_t(&corner)[2] : corners)
        if (!reader.readInteger(corner[0]) || !reader.readInteger(corner[1])) return false;
    return true;
}

// Takes one record in three steps: the points, the patch with the current colours, then the
// corners its kind calls for. A failure in the points adds nothing; one in the corners comes after
// the patch is stored, so the patch stays and is counted, but setPatchTexture is not called for
// it.
Item readPatch(ModelReader& reader, int kind, ColorPatches3D& patches, TexturePatches3D* textured,
               ReadingState& state, float scale, const char* fileName) {
    Vector3D points[16];
    if (!readPoints(reader, scale, points)) return Item::EndOfReading;
    // Done once all sixteen points are read, so a record cut short does not touch the range.
    for (const Vector3D& point : points) state.range.widen(point);
    // Control points shared with neighbouring patches are stored once; each patch is its own.
    const uint32_t index = patches.addPatch(points, state.front, state.back, 0, 1);
    // Index 0 means that the patch was not stored.
    if (index == 0) {
        std::printf("  \a[%s]:Table Full\a                ", fileName);
        return Item::EndOfReading;
    }
    Item item = Item::Read;
    if (kind != Untextured) {
        int32_t front[4][2], back[4][2];
        // The corners are read even when textured is null. Otherwise a colour-only load would take
        // the first coordinate for the label of a new patch.
        if (!readCorners(reader, front) || (kind == TwoSets && !readCorners(reader, back))) {
            item = Item::EndOfReading;
        } else if (textured) {
            // Only TwoSets fills back; the other kinds pass the front set for both sides, so the
            // uninitialised array is not used.
            textured->setPatchTexture(index, 0, 0, front, kind == TwoSets ? back : front, state.bits, state.bits);
        }
    }
    ++state.patches;
    // Flash lasts for one stored patch, even an untextured one; the other flags hold until a
    // keyword changes them.
    state.bits &= ~TextureFlash;
    return item;
}

// Reads items until one ends the reading or no word is left.
void readItems(ModelReader& reader, ColorPatches3D& patches, TexturePatches3D* textured, ReadingState& state,
               float scale, const char* fileName) {
    // Returning false ends the reader's loop. The reader skips comments only between items: inside
    // a record a comment word is a failed number read and ends the reading.
    reader.readItems([&](const char* word) {
        // The empty branch is needed: without it the word would reach the last else and be taken
        // for a patch label.
        if (ModelReader::isKeyword(word, "notexture")) {
        } else if (ModelReader::isKeyword(word, "color")) {
            if (!readColour(reader, state.front, 3) || !readColour(reader, state.back, 3)) return false;
        } else if (ModelReader::isKeyword(word, "bothcolor")) {
            if (!readColour(reader, state.front, 3)) return false;
            for (int k = 0; k < 3; ++k) state.back[k] = state.front[k];
        } else if (ModelReader::isKeyword(word, "shading")) {
            state.bits &= ~TextureNoShading;
        } else if (ModelReader::isKeyword(word, "noshading")) {
            state.bits |= TextureNoShading;
        } else if (ModelReader::isKeyword(word, "zeroopaque")) {
            state.bits &= ~TextureZeroTransparent;
        } else if (ModelReader::isKeyword(word, "zerotransparent")) {
            state.bits |= TextureZeroTransparent;
        } else if (ModelReader::isKeyword(word, "flash")) {
            state.bits |= TextureFlash;
        } else {
            if (readPatch(reader, patchKind(word), patches, textured, state, scale, fileName) == Item::EndOfReading)
                return false;
            // Redraws the count at multiples of eight; 13 patches show 8 here, and the loader's
            // closing call shows 13.
            if (state.patches % 8 == 0) printProgress(state.patches);
        }
        return true;
    });
}

// Words and numbers of the shortest patch record: a label and sixteen points.
constexpr int PatchTokens = 1 + 16 * 3;

// The capacities the loader was given, lowered to what the file can fill: one patch per
// record with its sixteen control points, and from each patch a grid of
// (2^u + 1) x (2^v + 1) split points, each at most one position, normal and pair.
struct PatchCapacities {
    // boundByFile initialises these by position, so a change of their order must be made there
    // too.
    int patches, patchVertices, vertices, normals, pairs;
};

PatchCapacities boundByFile(const char* fileName, int patchCapacity, int patchVertexCapacity, int u, int v,
                            int vertexCapacity, int normalCapacity, int pairCapacity) {
    // For example, 9800 bytes hold at most 4901 words, which at 49 per record makes 100 patches
    // and 1600 control points.
    const uint64_t patches = recordsFileCanHold(fileName, PatchTokens);
    PatchCapacities bounded{atMost(patchCapacity, patches), atMost(patchVertexCapacity, saturatingProduct(patches, 16)),
                            vertexCapacity, normalCapacity, pairCapacity};
    // Exponents out of range fail the polygon object's capacity below.
    if (u < 0 || v < 0 || u > 32 || v > 32) return bounded;
    // With u = v = 3 the grid has 9 x 9 = 81 points, so 100 patches give at most 8100. At u = v =
    // 32 the product no longer fits 64 bits and saturates instead of wrapping round to a much
    // smaller bound.
    const uint64_t gridPoints = saturatingProduct((uint64_t{1} << u) + 1, (uint64_t{1} << v) + 1);
    const uint64_t splitPoints = saturatingProduct(patches, gridPoints);
    bounded.vertices = atMost(vertexCapacity, splitPoints);
    bounded.normals = atMost(normalCapacity, splitPoints);
    bounded.pairs = atMost(pairCapacity, splitPoints);
    return bounded;
}

// patchCapacity x 2^u x 2^v, when the exponents are in range and the product fits.
bool polygonCapacity(int patchCapacity, int u, int v, uint32_t& capacity) {
    if (patchCapacity < 0 || u < 0 || v < 0 || u + v > 32) return false;
    // 100 patches with u = v = 3 give 100 << 6 = 6400. A capacity below 2^31 shifted by at most 32
    // stays below 2^63, so nothing is lost before the comparison with UINT32_MAX.
    const uint64_t product = static_cast<uint64_t>(patchCapacity) << (u + v);
    if (product > UINT32_MAX) return false;
    capacity = static_cast<uint32_t>(product);
    return true;
}

// The pixmap table decides the class, and both are handed back as ColorPolygons3D so the loader
// can treat them alike. The result may be null or not valid; madeWhole checks it.
ColorPolygons3D* createPolygonObject(uint32_t capacity, ModelTables& tables, Lights3D* lights,
                                     PixmapTable* pixmapTable, int drawOption) {
    if (pixmapTable)
        return new (std::nothrow) TexturePolygons3D(capacity, 4, tables.vertices, tables.normals, tables.pairs,
                                                    lights, pixmapTable, drawOption, nullptr);
    return new (std::nothrow) ColorPolygons3D(capacity, 4, tables.vertices, tables.normals, tables.pairs, lights,
                                              nullptr);
}

}  // namespace

// Makes everything before it opens the file, in order of dependence: model tables, polygon object,
// patch vertex table, patch object. Then it reads the patches and splits them. After a failure,
// what is already in the two records stays there for the caller to release.
int loadPatchModel(const char* fileName, int patchCapacity, int patchVertexCapacity, ModelTables& patchTables,
                   int uExponent, int vExponent, int vertexCapacity, int normalCapacity, int pairCapacity,
                   ModelTables& modelTables, float scale, PixmapTable* pixmapTable, int drawOption, Lights3D* lights,
                   int oneSided) {
    loadError = 0;
    const PatchCapacities capacities = boundByFile(fileName, patchCapacity, patchVertexCapacity, uExponent,
                                                   vExponent, vertexCapacity, normalCapacity, pairCapacity);
    if (!createModelTables(capacities.vertices, capacities.normals, capacities.pairs, modelTables, fileName))
        return 0;

    uint32_t capacity = 0;
    // The condition runs first and fills capacity for the creation. Exponents out of range give
    // null, which madeWhole reports like a failed allocation, with loadError 1.
    ColorPolygons3D* polygons = polygonCapacity(capacities.patches, uExponent, vExponent, capacity)
                                    ? createPolygonObject(capacity, modelTables, lights, pixmapTable, drawOption)
                                    : nullptr;
    if (!madeWhole(polygons, "Cannot create ColorPolygons3D (memory?) [%s]\n\r", fileName)) return 0;

    // The object field is set only once the patch object is whole, and earlier returns leave this
    // record untouched, so it must come in empty if it is to be released after a failure.
    patchTables.normals = nullptr;
    patchTables.pairs = nullptr;
    patchTables.vertices = capacities.patchVertices < 0
                               ? nullptr
                               : new (std::nothrow) vertex3Dtable(static_cast<uint32_t>(capacities.patchVertices));
    if (!madeWhole(patchTables.vertices, "Cannot create vertex3Dtable for %s. (memory?)\n\r", fileName)) {
        // No patch object exists yet to own the polygon object, so it is deleted here.
        delete polygons;
        return 0;
    }

    // The patch object takes the polygon object, whether or not it can be made whole.
    const uint32_t patchSlots = static_cast<uint32_t>(capacities.patches);
    // Both pointers name the same object in a textured load: patches for the common work, textured
    // for setPatchTexture. In a colour-only load textured stays null.
    TexturePatches3D* textured = nullptr;
    ColorPatches3D* patches = nullptr;
    if (pixmapTable)
        patches = textured =
            new (std::nothrow) TexturePatches3D(patchSlots, patchTables.vertices, lights, polygons, nullptr);
    else
        patches = new (std::nothrow) ColorPatches3D(patchSlots, patchTables.vertices, lights, polygons, nullptr);
    // Only for a failed allocation, where no constructor ran to take the polygon object. A patch
    // object that exists but is not valid already owns it, and madeWhole deletes that one;
    // deleting polygons as well would free it twice.
    if (!patches) delete polygons;
    if (!madeWhole(patches,
                   pixmapTable ? "Cannot create TexturePatches3D for %s. (memory?)\n\r"
                               : "Cannot create ColorPatches3D for %s. (memory?)\n\r",
                   fileName))
        return 0;
    // From here the record holds the patch object and, through it, the polygon object, so the
    // return below deletes nothing.
    patchTables.object = patches;

    polygons->setMaterial(0.2f, 1.3f, 0.9f, 1.0f, 10.0f);
    if (oneSided) polygons->setBackFaces(0);

    {
        // The enclosing block closes the file before the split, which works from the stored
        // patches alone.
        ModelFile file(fileName, "[%s]:OPEN ERROR\n\r");
        // ModelFile has already printed the message and set loadError to 2.
        if (!file.isOpen()) return 0;
        ReadingState state;
        readItems(file.reader(), *patches, textured, state, scale, fileName);
        printProgress(state.patches);
        if (verboseLoading) {
            std::printf("\n\r");
            // Shared control points count once: two patches that meet along a row of four can show
            // 28 vertices instead of 32.
            std::printf("Total %d patches, %d vertices\n\r", static_cast<int>(patches->count()),
                        static_cast<int>(patchTables.vertices->count()));
            state.range.print();
        }
    }

    // The exponents must be those given to polygonCapacity, as the polygon object has room for
    // just that many: u = 2 and v = 1 make 8 per patch. A failure is printed even when
    // verboseLoading is off.
    if (!patches->split(uExponent, vExponent, -1, nullptr)) std::printf("Error spliting [%s]......\a\a\n\r", fileName);
    if (verboseLoading) {
        std::printf("%s (split to):Total %d vertices, %d normals, %d pairs, %d polygons,\n\r", fileName,
                    static_cast<int>(modelTables.vertices->count()), static_cast<int>(modelTables.normals->count()),
                    static_cast<int>(modelTables.pairs->count()), static_cast<int>(polygons->count()));
    }
    return 1;
}
