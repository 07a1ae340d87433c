// Reading the textured and the colour-only polygon formats.
#include "models/PolygonModelFile.h"

#include <cmath>
#include <cstdio>

#include "objects/TexturePolygons3D.h"

namespace {

// What the "texture" items and the state keywords have set for the records that follow.
struct TextureState {
    char name[WordBufferSize] = {};
    bool linked = false;
    char link[WordBufferSize] = {};
    int x = 0, y = 0, w = 0, h = 0;
    int32_t bits = 0;
};

// Colours are reduced to their low 8 bits.
bool readColours(ModelReader& reader, uint8_t (&front)[3], uint8_t (&back)[3]) {
    int values[6];
    for (int& value : values)
        if (!reader.readInteger(value)) return false;
    for (int k = 0; k < 3; ++k) {
        front[k] = static_cast<uint8_t>(values[k] & 0xFF);
        back[k] = static_cast<uint8_t>(values[3 + k] & 0xFF);
    }
    return true;
}

bool readVertex(ModelReader& reader, Vector3D& position, Vector3D& normal, VertexRange& range) {
    float values[6];
    for (float& value : values)
        if (!reader.readFloat(value)) return false;
    position = {values[0], values[1], values[2]};
    normal = {values[3], values[4], values[5]};
    range.widen(position);
    return true;
}

bool readCoordinates(ModelReader& reader, int32_t (&pair)[2]) {
    int u, v;
    if (!reader.readInteger(u) || !reader.readInteger(v)) return false;
    pair[0] = u;
    pair[1] = v;
    return true;
}

// The colours and four vertices of a record of the given kind into the request; false at
// the first short read (the record is then dropped).
bool readPolygonRecord(ModelReader& reader, RectangleKind kind, TextureRequest& record, VertexRange& range) {
    if (!readColours(reader, record.frontColour, record.backColour)) return false;
    for (int k = 0; k < 4; ++k) {
        if (!readVertex(reader, record.positions[k], record.normals[k], range)) return false;
        if (kind == Untextured) continue;
        if (!readCoordinates(reader, record.frontCoordinates[k])) return false;
        if (kind == TexturedTwice) {
            if (!readCoordinates(reader, record.backCoordinates[k])) return false;
        } else {
            record.backCoordinates[k][0] = record.frontCoordinates[k][0];
            record.backCoordinates[k][1] = record.frontCoordinates[k][1];
        }
    }
    return true;
}

// The "texture" item after its keyword; false when it ends the loading.
bool readTexture(ModelReader& reader, TextureState& texture) {
    char second[WordBufferSize];
    if (!reader.readWord(texture.name) || !reader.readWord(second)) return false;
    if (ModelReader::isKeyword(second, "noobject")) {
        texture.linked = false;
        texture.x = texture.y = texture.w = texture.h = 0;
        return true;
    }
    if (!ModelReader::isKeyword(second, "object")) return false;
    if (!reader.readWord(texture.link) || !reader.readInteger(texture.x) || !reader.readInteger(texture.y) ||
        !reader.readInteger(texture.w) || !reader.readInteger(texture.h))
        return false;
    texture.linked = true;
    return true;
}

// The state keywords, which set and clear texture flags; false for any other word.
bool applyStateKeyword(const char* word, int32_t& bits) {
    if (ModelReader::isKeyword(word, "shading"))
        bits &= ~TextureNoShading;
    else if (ModelReader::isKeyword(word, "noshading"))
        bits |= TextureNoShading;
    else if (ModelReader::isKeyword(word, "zeroopaque"))
        bits &= ~TextureZeroTransparent;
    else if (ModelReader::isKeyword(word, "zerotransparent"))
        bits |= TextureZeroTransparent;
    else if (ModelReader::isKeyword(word, "flash"))
        bits |= TextureFlash;
    else
        return false;
    return true;
}

RectangleKind rectangleKind(const char* word) {
    if (ModelReader::isKeyword(word, "texturerectangle")) return TexturedBothSides;
    if (ModelReader::isKeyword(word, "singletexturerectangle")) return TexturedFront;
    if (ModelReader::isKeyword(word, "singlebacktexturerectangle")) return TexturedBack;
    if (ModelReader::isKeyword(word, "doubletexturerectangle")) return TexturedTwice;
    return Untextured;
}

}  // namespace

bool linkCorners(const Vector3D (&corners)[4], int x, int y, int w, int h, Vector3D (&out)[4]) {
    const Vector3D& c0 = corners[0];
    const Vector3D& c1 = corners[1].z == c0.z ? corners[3] : corners[1];
    const Vector3D& c2 = corners[2];
    double dx = double{c2.x} - c0.x;
    double dy = double{c2.y} - c0.y;
    double length = std::sqrt(dx * dx + dy * dy);
    double dz = double{c1.z} - c0.z;
    double height = std::fabs(std::trunc(dz));
    if (length == 0.0 || height == 0.0) return false;
    // In double, so that x + w and y + h cannot overflow.
    const double left = x, right = left + w, bottom = y, top = bottom + h;
    const double s[4] = {left, left, right, right};
    const double t[4] = {bottom, top, top, bottom};
    for (int k = 0; k < 4; ++k) {
        out[k] = {static_cast<float>(c0.x + dx * s[k] / length), static_cast<float>(c0.y + dy * s[k] / length),
                  static_cast<float>(c0.z + dz * t[k] / height)};
        if (!std::isfinite(out[k].x) || !std::isfinite(out[k].y) || !std::isfinite(out[k].z)) return false;
    }
    return true;
}

unsigned readTexturedPolygons(ModelReader& reader, TextureRequester& requester, VertexRange& range) {
    TextureState texture;
    unsigned polygons = 0;
    reader.readItems([&](const char* word) {
        if (ModelReader::isKeyword(word, "notexture") || applyStateKeyword(word, texture.bits)) return true;
        if (ModelReader::isKeyword(word, "texture")) return readTexture(reader, texture);
        // Any other word is a label that starts a polygon record.
        TextureRequest record;
        record.rectangleKind = rectangleKind(word);
        if (!readPolygonRecord(reader, static_cast<RectangleKind>(record.rectangleKind), record, range)) return false;
        // Before any texture item there is no file to fetch: an empty name would name the
        // page's own folder, or the scene file itself.
        if (texture.name[0] == '\0') return true;
        std::snprintf(record.textureName, sizeof record.textureName, "%s", texture.name);
        // A link of no width or height, or over a rectangle without extent, is no link.
        if (texture.linked && texture.w != 0 && texture.h != 0 &&
            linkCorners(record.positions, texture.x, texture.y, texture.w, texture.h, record.linkCorners)) {
            record.hasLink = 1;
            std::snprintf(record.linkText, sizeof record.linkText, "%s", texture.link);
        }
        record.stateBits = texture.bits;
        if (!requester.request(record)) return false;
        if (++polygons % 64 == 0) printProgress(polygons);
        return true;
    });
    printProgress(polygons);
    return polygons;
}

unsigned readColourPolygons(ModelReader& reader, int corners, ColourPolygonTaker& taker, VertexRange& range,
                            bool& full) {
    full = false;
    unsigned polygons = 0;
    char label[WordBufferSize];
    uint8_t front[3], back[3];
    Vector3D positions[4], normals[4];
    if (corners < 1 || corners > 4) return 0;
    while (reader.readWord(label) && readColours(reader, front, back)) {
        int k = 0;
        while (k < corners && readVertex(reader, positions[k], normals[k], range)) ++k;
        if (k < corners) break;
        if (!taker.take(positions, normals, corners, front, back)) {
            full = true;
            break;
        }
        if (++polygons % 64 == 0) printProgress(polygons);
    }
    printProgress(polygons);
    return polygons;
}
