// Textured bicubic patches: per-patch images and corner coordinates, and the chord-length
// mapping of those coordinates over each split patch.
#include "objects/TexturePatches3D.h"

#include <cmath>
#include <cstring>

#include "camera/Allocation.h"
#include "camera/Transform3D.h"
#include "display/Numeric.h"
#include "objects/TexturePolygons3D.h"

namespace {

float distance(const Vector3D& a, const Vector3D& b) { return vectorLength({b.x - a.x, b.y - a.y, b.z - a.z}); }

// at(0) .. at(count - 1) are the lengths of the edges along one row or column of the grid;
// each becomes the length before it divided by the total, so the parameter runs from 0 at
// the first vertex. A total of 0 (coincident grid vertices) or one beyond float range
// spaces the vertices evenly instead.
template <class At>
void normaliseChords(int count, At at) {
    float total = 0.0f;
    for (int k = 0; k < count; ++k) total += at(k);
    const bool measurable = total > 0.0f && std::isfinite(total);
    float before = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float length = at(k);
        at(k) = measurable ? before / total : static_cast<float>(k) / static_cast<float>(count);
        before += length;
    }
}

// from + w (to - from), truncated toward zero.
int32_t mix(int32_t from, int32_t to, float w) {
    return truncateToInt(static_cast<double>(from) + static_cast<double>(w) * (static_cast<double>(to) - from));
}

}  // namespace

TexturePatches3D::TexturePatches3D(uint32_t patchCapacity, vertex3Dtable* patchVertices, Lights3D* lights,
                                   ColorPolygons3D* polygonObject, Transform3D* transform)
    : ColorPatches3D(patchCapacity, patchVertices, lights, polygonObject, transform) {
    if (!m_patchValid) return;
    m_patchValid = 0;
    const int64_t entries = static_cast<int64_t>(capacity()) + 1;
    m_frontImages = allocateArray<int32_t>(entries);
    m_backImages = allocateArray<int32_t>(entries);
    m_frontFlags = allocateArray<uint8_t>(entries);
    m_backFlags = allocateArray<uint8_t>(entries);
    m_frontCorners = allocateArray<PatchCorners>(entries);
    m_backCorners = allocateArray<PatchCorners>(entries);
    if (m_frontImages && m_backImages && m_frontFlags && m_backFlags && m_frontCorners && m_backCorners)
        m_patchValid = 1;
}

TexturePatches3D::~TexturePatches3D() = default;

const char* TexturePatches3D::className() const { return "TexturePatches3D"; }

int TexturePatches3D::isA(const char* name) const {
    return nameIsOneOf(name, {"TexturePatches3D", "ColorPatches3D", "Object3D"});
}

ColorPolygons3D* TexturePatches3D::setPolygonObject(ColorPolygons3D* polygons, const SplitSettings& settings) {
    if (!polygons || !polygons->isA("TexturePolygons3D")) return ownPolygonObject();
    return ColorPatches3D::setPolygonObject(polygons, settings);
}

int TexturePatches3D::prepareSplit(const SplitSettings& settings) {
    if (!ColorPatches3D::prepareSplit(settings)) return 0;
    m_textureGrid = allocateArray<TextureGridEntry>(gridEntries(settings.u, settings.v));
    if (!m_textureGrid) {
        freeSplit();
        return 0;
    }
    return 1;
}

int TexturePatches3D::splitPatch(const PatchElement& patch, const SplitSettings& settings, ColorPolygons3D* target) {
    if (!ColorPatches3D::splitPatch(patch, settings, target)) return 0;
    const uint32_t index = currentPatch();
    if (!m_patchValid || !m_textureGrid || index > capacity() || !target->isA("TexturePolygons3D")) return 1;
    if (m_frontImages[index] == 0 && m_backImages[index] == 0) return 1;
    mapTexture(static_cast<TexturePolygons3D&>(*target), index);
    return 1;
}

void TexturePatches3D::freeSplit() {
    m_textureGrid.reset();
    ColorPatches3D::freeSplit();
}

int TexturePatches3D::setPatchTexture(uint32_t index, int32_t frontImage, int32_t backImage,
                                      const int32_t frontCorners[4][2], const int32_t backCorners[4][2],
                                      int frontFlags, int backFlags) {
    if (!m_patchValid || !patchInUse(index)) return 0;
    m_frontImages[index] = frontImage;
    m_backImages[index] = backImage;
    std::memcpy(m_frontCorners[index].uv, frontCorners, sizeof(PatchCorners));
    std::memcpy(m_backCorners[index].uv, backCorners, sizeof(PatchCorners));
    m_frontFlags[index] = static_cast<uint8_t>(frontFlags);
    m_backFlags[index] = static_cast<uint8_t>(static_cast<uint8_t>(backFlags) == BackFlagsAsFront ? frontFlags : backFlags);
    // The quadrilaterals already made carry the old texture: the next use splits again.
    markChanged();
    return 1;
}

int TexturePatches3D::getPatchTexture(uint32_t index, int32_t& frontImage, int32_t& backImage,
                                      int32_t frontCorners[4][2], int32_t backCorners[4][2], int& frontFlags,
                                      int& backFlags) const {
    if (!m_patchValid || !patchInUse(index)) return 0;
    frontImage = m_frontImages[index];
    backImage = m_backImages[index];
    std::memcpy(frontCorners, m_frontCorners[index].uv, sizeof(PatchCorners));
    std::memcpy(backCorners, m_backCorners[index].uv, sizeof(PatchCorners));
    frontFlags = m_frontFlags[index];
    backFlags = m_backFlags[index];
    return 1;
}

void TexturePatches3D::chordParameters() {
    const int rows = gridRows(), columns = gridColumns();
    // Edge lengths first: t down from each grid vertex, s along to the right; the last row
    // has t = 1 and the last column s = 1.
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            TextureGridEntry& entry = textureAt(r, c);
            entry.t = r < rows ? distance(gridAt(r, c).position, gridAt(r + 1, c).position) : 1.0f;
            entry.s = c < columns ? distance(gridAt(r, c).position, gridAt(r, c + 1).position) : 1.0f;
        }
    }
    for (int r = 0; r <= rows; ++r) normaliseChords(columns, [&](int c) -> float& { return textureAt(r, c).s; });
    for (int c = 0; c <= columns; ++c) normaliseChords(rows, [&](int r) -> float& { return textureAt(r, c).t; });
}

void TexturePatches3D::interpolateSide(const PatchCorners& corners, int32_t (TextureGridEntry::*side)[2]) {
    const int rows = gridRows(), columns = gridColumns();
    const int32_t(&k0)[2] = corners.uv[0];
    const int32_t(&k1)[2] = corners.uv[1];
    const int32_t(&k2)[2] = corners.uv[2];
    const int32_t(&k3)[2] = corners.uv[3];
    auto set = [side](TextureGridEntry& entry, int32_t u, int32_t v) {
        (entry.*side)[0] = u;
        (entry.*side)[1] = v;
    };
    // The left and right columns, then the top and bottom rows, which therefore decide the
    // four corners; u follows t and v follows s throughout.
    for (int r = 0; r <= rows; ++r) {
        TextureGridEntry& left = textureAt(r, 0);
        set(left, mix(k0[0], k2[0], left.t), mix(k0[1], k2[1], left.s));
        TextureGridEntry& right = textureAt(r, columns);
        set(right, mix(k1[0], k3[0], right.t), mix(k1[1], k3[1], right.s));
    }
    for (int c = 0; c <= columns; ++c) {
        TextureGridEntry& top = textureAt(0, c);
        set(top, mix(k0[0], k1[0], top.t), mix(k0[1], k1[1], top.s));
        TextureGridEntry& bottom = textureAt(rows, c);
        set(bottom, mix(k2[0], k3[0], bottom.t), mix(k2[1], k3[1], bottom.s));
    }
    // Inside, u runs between the top and bottom rows and v between the left and right columns.
    for (int r = 1; r < rows; ++r) {
        for (int c = 1; c < columns; ++c) {
            TextureGridEntry& entry = textureAt(r, c);
            set(entry, mix((textureAt(0, c).*side)[0], (textureAt(rows, c).*side)[0], entry.t),
                mix((textureAt(r, 0).*side)[1], (textureAt(r, columns).*side)[1], entry.s));
        }
    }
}

void TexturePatches3D::mapTexture(TexturePolygons3D& target, uint32_t patch) {
    chordParameters();
    interpolateSide(m_frontCorners[patch], &TextureGridEntry::front);
    interpolateSide(m_backCorners[patch], &TextureGridEntry::back);
    const int rows = gridRows(), columns = gridColumns();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The quadrilateral's corner order: (r, c), (r + 1, c), (r + 1, c + 1), (r, c + 1).
            const TextureGridEntry* corners[4] = {&textureAt(r, c), &textureAt(r + 1, c), &textureAt(r + 1, c + 1),
                                                  &textureAt(r, c + 1)};
            int32_t front[4][2], back[4][2];
            for (int k = 0; k < 4; ++k) {
                std::memcpy(front[k], corners[k]->front, sizeof front[k]);
                std::memcpy(back[k], corners[k]->back, sizeof back[k]);
            }
            // A quadrilateral the target refuses a texture stays coloured.
            target.setPolygonTexture(static_cast<uint32_t>(gridAt(r, c).polygon), 4, m_frontImages[patch],
                                     m_backImages[patch], front, back, m_frontFlags[patch], m_backFlags[patch]);
        }
    }
}
