// The viewer's camera: a Projector3D that knows the screen. It divides by depth onto the
// screen, turns each sorted polygon into a clipped integer outline and hands textured
// polygons to the scan converter, and it brackets a frame with openViewport/closeViewport.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Projector3D.h"
#include "display/Target.h"
#include "raster/EnhancedRaster.h"
#include "raster/Raster.h"

// Polygon types, the first byte of a polygon's attribute record; what follows it is in
// camera/TextureSources.h for the textured types.
enum PolygonType : uint8_t {
    FlatColourPolygon = 1,     // one colour (3 bytes)
    CornerColourPolygon = 2,   // a colour per corner (3 bytes each)
    BillboardPrimitive = 3,    // one vertex, an image drawn facing the viewer (BillboardAttributes)
    LitTexture16 = 4,          // texture with lighting, 16-byte corner records
    LitTexture24 = 5,          // texture with coloured lighting, 24-byte corner records
    Texture16 = 6,             // texture only, 16-byte records (drawn as type 7 when those fail)
    Texture24 = 7,             // texture only, 24-byte records
    OutlinePolygon = 8,        // the edges as lines in one colour (3 bytes)
    TexturedRectangle = 9,     // a pixmap stretched over four corners (StrokeImageAttributes)
};

// Where openViewport sends the frame.
enum class ViewportMode { OnScreen, Offscreen };

class MainProjector : public Projector3D {
public:
    // (centreX, centreY) is the view's centre on the screen in pixels; the view covers
    // halfExtentX pixels to either side and halfExtentY above and below.
    MainProjector(const Vector3D& right, const Vector3D& up, const Vector3D& forward, const Vector3D& origin,
                  float distance, float halfWidth, float halfHeight, Transform3D* transform, int centreX,
                  int centreY, int halfExtentX, int halfExtentY);
    ~MainProjector() override;

    int openViewport() override;
    void closeViewport() override;
    // Camera space to screen: (px + hw x / z, py - hh y / z, z).
    void perspective(Vector3D& point) override;
    void inversePerspective(Vector3D& point) override;
    // The enhanced picture needs a depth buffer of the target's size; without one the frame
    // is drawn as the faithful picture.
    void render(SortMode sortMode, Filter filter, Picture picture) override;
    void drawPolygon(const int* vertexNumbers, const uint8_t* attributeRecord, int fullyInside, Filter filter,
                     Picture picture) override;

    virtual void setScreen(int centreX, int centreY, int halfExtentX, int halfExtentY);
    // Pixels per world unit at the view distance; sets the view window, keeping d.
    virtual void setScale(float scaleX, float scaleY);
    // Called before polygons 0, mask + 1, 2 (mask + 1), ... of the camera's life (mask of
    // the form 2^k - 1).
    virtual void setProgressCallback(void (*callback)(), int mask);
    // The closed integer outline of one polygon (outline()), clipped to the view when it
    // is not known to be inside. attributes, when given, points at one record of
    // attributeSize bytes per vertex and is turned to the clipped records; firstClipped,
    // when given, gets the first clipped vertex (null when no clipping took place).
    // Returns the number of outline vertices, 0 when there is nothing to draw.
    virtual int screenPolygon(const int* vertexNumbers, int count, int fullyInside, uint8_t** attributes,
                              int attributeSize, Vector3D** firstClipped);

    // A frame drawn at `multiple` (2 up to LargestResolutionMultiple) times the current
    // target's resolution: until closeInternalFrame the target is a frame of the camera's
    // own, multiple times as wide and high. The enhanced fills use its finer pixels; lines
    // and billboards are drawn on the target's pixels, each a block of the frame's, so that
    // they come out as they would without it (projection itself is unchanged).
    // closeInternalFrame gives the target back and filters the frame down onto it. False,
    // and nothing changed, when the frame cannot be had.
    bool openInternalFrame(int multiple);
    void closeInternalFrame();
    int resolutionMultiple() const { return m_multiple; }

    void setViewportMode(ViewportMode mode) { m_offscreen = mode == ViewportMode::Offscreen; }
    void setClearOnOpen(bool clear) { m_clearOnOpen = clear; }
    // Shows the off-screen surface at (left, top) of the screen when the viewport closes;
    // without one the frame redraw copies the surface itself.
    void setPresenter(void (*present)(int left, int top)) { m_present = present; }

    // The last outline: count + 1 points, the last a copy of the first.
    const ScreenPoint* outline() const { return m_outline.get(); }
    // Per-vertex values of the last outline (palette values of a corner-coloured polygon
    // on an 8-bit target).
    const int* vertexValues() const { return m_vertexValues.get(); }
    void projectionCentre(int& x, int& y) const { x = m_centreX; y = m_centreY; }

private:
    // How a textured polygon's corner records light its texture.
    enum class TextureLight { None, Intensity, Colour };

    // The depth buffer as the enhanced fills reach it.
    class DepthAccess final : public DepthRows {
    public:
        explicit DepthAccess(Projector3D& camera) : m_camera(camera) {}
        uint32_t* depthRow(int x0, int x1, int y) override { return m_camera.depthRow(x0, x1, y); }
        uint32_t* depthRowToWrite(int x0, int x1, int y, bool& fresh) override {
            return m_camera.depthRowToWrite(x0, x1, y, fresh);
        }

    private:
        Projector3D& m_camera;
    };

    bool growOutline(int count);
    // Where a projected vertex lies in the enhanced picture's frame, and its inverse depth.
    DepthPoint framePlace(const Vector3D& v) const;
    // The last outline's n vertices for the enhanced fills, at the frame's resolution, from
    // the clipped vertices or, when there are none, the buffered ones.
    void depthOutline(const int* vertexNumbers, int n, const Vector3D* clipped);
    // The last outline's edges as lines; in an internal frame, as lines as many of its
    // pixels wide as the multiple.
    void drawLines(int n, RgbColour colour);
    // Types 1 and 8: the polygon's one colour filled, or its outline drawn.
    void drawColour(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside, bool outlineOnly,
                    Picture picture);
    void drawCornerColours(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                           Picture picture);
    // The owner's corner records, the clipped outline and the locked pixmap of a textured
    // polygon, filled; false when any of them cannot be had.
    bool drawTexture(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                     InterpolationMode mode, int recordBytes, TextureLight light, Filter filter, Picture picture);
    // n corner records of recordBytes each copied with u and v in 1/256 texels, as the
    // enhanced fills take them, so that clipping keeps their fractions; null when the copy
    // cannot be had.
    uint8_t* finerTextureRecords(const uint8_t* records, int n, int recordBytes);
    // The last outline, n vertices, filled from n records of recordBytes each.
    void fillTexture(int n, const uint8_t* records, int recordBytes, TextureLight light, const TexelMap& map,
                     Transparency transparency, Filter filter, Picture picture);
    void drawTexturedRectangle(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                               Filter filter, Picture picture);
    void drawBillboard(const int* vertexNumbers, const uint8_t* record, int fullyInside);

    int m_homeX, m_homeY;
    int m_centreX, m_centreY;
    int m_halfExtentX, m_halfExtentY;
    int m_offscreen = 1;
    int m_clearOnOpen = 1;

    // Each m_outlineCapacity + 1 long. The fillers take their records in these, which they
    // may change; the camera's own stay as they are.
    std::unique_ptr<ScreenPoint[]> m_outline;
    std::unique_ptr<int[]> m_vertexValues;
    std::unique_ptr<TextureVertex[]> m_textureVertices;
    std::unique_ptr<LitTextureVertex[]> m_litVertices;
    std::unique_ptr<ColourLitTextureVertex[]> m_colourLitVertices;
    std::unique_ptr<RgbColour[]> m_cornerColours;
    std::unique_ptr<DepthPoint[]> m_depthPoints;
    std::unique_ptr<ScreenPoint[]> m_lineOutline;  // the outline moved for each pixel of a wide line
    int m_outlineCapacity = 0;
    std::unique_ptr<uint8_t[]> m_finerRecords;
    int64_t m_finerCapacity = 0;  // bytes

    DepthAccess m_depthAccess{*this};
    int m_multiple = 1;  // the frame's resolution as a multiple of the target's
    // While an internal frame is open: its pixels, and the target's own surface and size.
    struct InternalFrame {
        std::unique_ptr<uint16_t[]> pixels;
        int64_t capacity = 0;  // pixels
        bool open = false;
        DrawingTargetId target = ScreenTarget;
        uint8_t* base = nullptr;
        int pitchBytes = 0, width = 0, height = 0;
    } m_internal;

    void (*m_progress)() = nullptr;
    uint32_t m_progressMask = 0;
    uint32_t m_polygonCounter = 0;  // counts every polygon of the camera's life; wraps harmlessly

    void (*m_present)(int left, int top) = nullptr;
    std::unique_ptr<uint8_t[]> m_cornerRecords;  // corner records of textured rectangles
    int m_cornerCapacity = 0;
};
