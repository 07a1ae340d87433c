// Bicubic patches that may carry an image on each side, with the image's texture
// coordinates given at the patch's four corners. The split gives every quadrilateral of a
// patch with an image its images, flags and corner coordinates, interpolated over the
// patch by chord length; the polygon object must therefore be a TexturePolygons3D.
//
// A side's four corner coordinates belong, in order, to the control points net[0][0],
// net[0][3], net[3][0] and net[3][3]. The first coordinate (u) is interpolated down the
// rows and the second (v) along the columns, each by the distance travelled over the grid
// of surface points, so unevenly spaced control points stretch the image accordingly.
#pragma once

#include <cstdint>
#include <memory>

#include "objects/ColorPatches3D.h"

class TexturePolygons3D;

class TexturePatches3D : public ColorPatches3D {
public:
    // As ColorPatches3D; isValid is also 0 when the per-patch texture arrays cannot be had.
    TexturePatches3D(uint32_t patchCapacity, vertex3Dtable* patchVertices, Lights3D* lights,
                     ColorPolygons3D* polygonObject, Transform3D* transform);
    ~TexturePatches3D() override;

    const char* className() const override;
    int isA(const char* name) const override;

    // Takes polygons only when it is a TexturePolygons3D. Refused, nothing changes: the
    // object handed back is still this object's own, and polygons stays the caller's.
    ColorPolygons3D* setPolygonObject(ColorPolygons3D* polygons, const SplitSettings& settings) override;
    // ColorPatches3D's, then the texture grid of the same size.
    int prepareSplit(const SplitSettings& settings) override;
    // ColorPatches3D's, then the texture of every quadrilateral when the target is a
    // TexturePolygons3D and the patch has an image on either side.
    int splitPatch(const PatchElement& patch, const SplitSettings& settings, ColorPolygons3D* target) override;
    void freeSplit() override;

    // Images (pixmap ids, 0 none), the four corner coordinates of each side and the flags
    // bytes (TextureSideFlags; a back flags byte of BackFlagsAsFront takes the front
    // flags). The next split uses them. 0 for a patch not in use.
    virtual int setPatchTexture(uint32_t index, int32_t frontImage, int32_t backImage,
                                const int32_t frontCorners[4][2], const int32_t backCorners[4][2], int frontFlags,
                                int backFlags);
    // What setPatchTexture stored (the back flags as stored, BackFlagsAsFront already
    // replaced), so that a caller can give a loaded patch its images and keep the rest. 0
    // for a patch not in use.
    int getPatchTexture(uint32_t index, int32_t& frontImage, int32_t& backImage, int32_t frontCorners[4][2],
                        int32_t backCorners[4][2], int& frontFlags, int& backFlags) const;

private:
    // Per grid vertex during a split: the (u, v) of both sides, and the row parameter t and
    // column parameter s, each running from 0 to 1 over the patch by chord length.
    struct TextureGridEntry {
        int32_t front[2];
        int32_t back[2];
        float t;
        float s;
    };
    // A side's (u, v) at the four corners of one patch.
    struct PatchCorners {
        int32_t uv[4][2];
    };

    TextureGridEntry& textureAt(int row, int column) const {
        return m_textureGrid[static_cast<size_t>(row) * (static_cast<size_t>(gridColumns()) + 1) + column];
    }
    // Fills t and s of the texture grid from the positions of the grid of surface points.
    void chordParameters();
    // The coordinates of one side over the grid from its four corner pairs.
    void interpolateSide(const PatchCorners& corners, int32_t (TextureGridEntry::*side)[2]);
    void mapTexture(TexturePolygons3D& target, uint32_t patch);

    std::unique_ptr<TextureGridEntry[]> m_textureGrid;
    std::unique_ptr<PatchCorners[]> m_frontCorners;  // patch i's at i
    std::unique_ptr<PatchCorners[]> m_backCorners;
    std::unique_ptr<int32_t[]> m_frontImages;
    std::unique_ptr<int32_t[]> m_backImages;
    std::unique_ptr<uint8_t[]> m_frontFlags;
    std::unique_ptr<uint8_t[]> m_backFlags;
};
