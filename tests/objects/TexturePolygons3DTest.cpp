/*
 * Checks the records a textured polygon mesh adds to a camera and the answers it gives when asked
 * about them. The drawing tests fill a TexturedMesh, draw it into a RecordingCamera and read back
 * polygon types and attribute bytes; the last test renders with a real camera. A textured record
 * starts with the mesh's owner handle, the polygon number and flags, followed by room for lighting
 * per corner. Whoever renders it resolves the handle and calls textureRecords16 or
 * textureRecords24, which join that lighting to the stored coordinates.
 */
#include "objects/TexturePolygons3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ColorPolygons3DFixtures.h"
#include "camera/MainProjector.h"
#include "display/Target.h"

namespace {

// An image store that records which images were made resident.
class RecordingImageStore final : public PixmapSource {
public:
    struct Loan {
        int id, rows, x, y;
        bool wantsRowsBefore;
    };
    int getWidth(int) override { return 4; }
    int getHeight(int) override { return 4; }
    int getBytesPerPixel(int) override { return 2; }
    uint8_t* lockRows(int id, int& rows, int x, int y, int* rowsBefore) override {
        loans.push_back({id, rows, x, y, rowsBefore != nullptr});
        return pixels;
    }
    void unlock() override { ++unlocks; }
    void markDrawn(int) override {}

    std::vector<Loan> loans;
    int unlocks = 0;
    alignas(uint16_t) uint8_t pixels[32] = {};  // 4 x 4 texels of 2 bytes
};

// Copies the bytes instead of casting, since an offset in a byte vector need not be aligned for
// int32_t. Nothing checks the range: offset + 4 must lie within the vector.
int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    int32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

const int32_t FrontCoordinates[4][2] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
// No two of these pairs are alike and none occurs on the front, so a record built from the wrong
// side or corner shows up.
const int32_t BackCoordinates[4][2] = {{100, 1}, {101, 2}, {102, 3}, {103, 4}};

struct TexturedMesh {
    explicit TexturedMesh(int depth, Lights3D* lights = nullptr)
        : mesh(32, 4, &model.positions, &model.normals, &model.pairs, lights ? lights : &model.lights, &store, depth,
               nullptr) {}
    // A quad with the given images and flags on its two sides.
    uint32_t addTextured(const Quad& quad, int32_t frontImage, int32_t backImage, int frontFlags = 0,
                         int backFlags = 0xFF, Colour front = {{1, 0, 0}}, Colour back = {{101, 0, 0}}) {
        const uint32_t index = addQuad(mesh, quad, front, back);
        mesh.setPolygonTexture(index, 4, frontImage, backImage, FrontCoordinates, BackCoordinates, frontFlags,
                               backFlags);
        return index;
    }
    // Draws into a fresh camera and returns it.
    std::unique_ptr<RecordingCamera> draw(Transform3D& transform) {
        // With a new camera for every draw, polygons[0] belongs to this draw alone. The mesh
        // itself carries over from draw to draw, which the flash tests depend on.
        auto camera = std::make_unique<RecordingCamera>();
        mesh.draw(*camera, transform);
        return camera;
    }
    std::unique_ptr<RecordingCamera> draw() {
        Transform3D identity;
        return draw(identity);
    }

    // The order of declaration matters: the mesh is built with pointers to the model's tables and
    // to the store, so both must exist before it and outlive it.
    Model model;
    RecordingImageStore store;
    TexturePolygons3D mesh;
};

// A half turn about z sends (x, y, z) to (-x, -y, z), so a polygon that showed its front now shows
// its back.
Transform3D halfTurn() {
    Transform3D transform;
    transform.rotateDegrees({0, 0, 1}, 180.0f, nullptr);
    return transform;
}

TEST(TexturePolygons3DConstruction, AttributeSizeFollowsTheDepthInEveryMethod) {
    // With textures a record has a 12-byte header and 8 or 16 bytes for each of 4 corners: 12 + 4
    // x 8 = 44 and 12 + 4 x 16 = 76, whatever the method. At depth 0 only colours remain: 3 bytes
    // for a polygon, or 4 x 3 = 12 in method 2, with one colour per corner.
    const struct {
        int depth, attributeSize;
        std::vector<int> reported;  // methods 0 to 4
    } cases[] = {{1, 44, {44, 44, 44, 44, 44}}, {2, 76, {76, 76, 76, 76, 76}}, {0, 0, {3, 3, 12, 3, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        TexturedMesh textured(c.depth);
        ASSERT_EQ(textured.mesh.isValid(), 1);
        EXPECT_EQ(textured.mesh.attributeSize(), c.attributeSize);
        std::vector<int> reported;
        for (int method = 0; method <= 4; ++method) {
            textured.mesh.setShadingMethod(method);
            int polygons, vertices, slots, attributeBytes;
            textured.mesh.reportSizes(polygons, vertices, slots, attributeBytes);
            reported.push_back(attributeBytes);
        }
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(TexturePolygons3DConstruction, TypeTestAndOwnerHandle) {
    uint32_t handle;
    {
        TexturedMesh textured(1);
        EXPECT_STREQ(textured.mesh.className(), "TexturePolygons3D");
        for (const char* name : {"TexturePolygons3D", "ColorPolygons3D", "Object3D"}) EXPECT_EQ(textured.mesh.isA(name), 1);
        EXPECT_EQ(textured.mesh.isA("ColorPatches3D"), 0);
        handle = textured.mesh.ownerHandle();
        EXPECT_EQ(resolvePolygonOwner(handle), static_cast<TextureRecordSource*>(&textured.mesh));
    }
    EXPECT_EQ(resolvePolygonOwner(handle), nullptr);  // a record that outlives the mesh names nothing

    Model model;
    RecordingImageStore store;
    TexturePolygons3D refused(8, 0, &model.positions, &model.normals, &model.pairs, &model.lights, &store, 1, nullptr);
    EXPECT_EQ(refused.isValid(), 0);
}

TEST(TexturePolygons3DSides, BackFlagsOf0xFFTakeTheFrontFlags) {
    TexturedMesh textured(1);
    const uint32_t index = textured.addTextured(quadAt(5), 5, 6, TextureZeroTransparent | TextureFlash, 0xFF);
    int32_t front, back;
    int frontFlags, backFlags;
    ASSERT_EQ(textured.mesh.getPolygonTexture(index, front, back, &frontFlags, &backFlags), 1);
    EXPECT_EQ(front, 5);
    EXPECT_EQ(back, 6);
    EXPECT_EQ(frontFlags, 6);
    EXPECT_EQ(backFlags, 6);
    // A back value of 0 is a setting in its own right and must not be replaced by the front flags.
    // The flag pointers may be null when the caller wants only part of the answer.
    ASSERT_EQ(textured.mesh.setPolygonTexture(index, 4, 5, 6, FrontCoordinates, BackCoordinates, 1, 0), 1);
    ASSERT_EQ(textured.mesh.getPolygonTexture(index, front, back, nullptr, &backFlags), 1);
    EXPECT_EQ(backFlags, 0);

    EXPECT_EQ(textured.mesh.setPolygonTexture(9, 4, 5, 6, FrontCoordinates, BackCoordinates, 0, 0), 0);
    EXPECT_EQ(textured.mesh.getPolygonTexture(9, front, back, nullptr, nullptr), 0);
}

TEST(TexturePolygons3DStored, DepthZeroIgnoresTheImages) {
    TexturedMesh textured(0);
    textured.mesh.setShadingMethod(StoredColour);
    textured.addTextured(quadAt(5), 5, 5);
    auto camera = textured.draw();
    ASSERT_EQ(camera->polygons.size(), 1u);
    EXPECT_EQ(camera->polygons[0].type, 1);
    EXPECT_EQ(camera->polygons[0].attributes, (std::vector<uint8_t>{1, 0, 0}));
}

TEST(TexturePolygons3DStored, TheSortedPathAndUnknownMethodsAddNothing) {
    TexturedMesh textured(1);
    textured.addTextured(quadAt(5), 5, 5);
    addQuad(textured.mesh, quadAt(6), {{2, 0, 0}});
    for (int method : {static_cast<int>(SortedPath), 9}) {
        SCOPED_TRACE(method);
        textured.mesh.setShadingMethod(method);
        auto camera = textured.draw();
        EXPECT_TRUE(camera->polygons.empty());
        EXPECT_TRUE(camera->direct.empty());
        EXPECT_EQ(camera->vertexCount(), 64);  // the positions were still projected
    }
}

TEST(TexturePolygons3DStored, TheSideSeenChoosesImageOrColour) {
    for (int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        TexturedMesh textured(depth);
        textured.mesh.setShadingMethod(StoredColour);
        const uint32_t index = textured.addTextured(quadAt(5), 5, 0, 0, 0);

        auto front = textured.draw();
        ASSERT_EQ(front->polygons.size(), 1u);
        const auto& polygon = front->polygons[0];
        // Types 6 and 7 are the texture-only polygons of depth 1 and 2. They keep the full 44 or
        // 76 bytes although RecordTextureOnly marks them as having no lighting to use.
        EXPECT_EQ(polygon.type, depth == 1 ? 6 : 7);
        ASSERT_EQ(polygon.attributes.size(), depth == 1 ? 44u : 76u);
        EXPECT_EQ(static_cast<uint32_t>(wordAt(polygon.attributes, 0)), textured.mesh.ownerHandle());
        EXPECT_EQ(static_cast<uint32_t>(wordAt(polygon.attributes, 4)), index);
        EXPECT_EQ(polygon.attributes[8], RecordTextureOnly);
        EXPECT_EQ(front->slotsOf(0), (std::vector<int>{1, 2, 3, 4}));

        Transform3D turned = halfTurn();
        auto back = textured.draw(turned);
        ASSERT_EQ(back->polygons.size(), 1u);
        EXPECT_EQ(back->polygons[0].type, 1);
        EXPECT_EQ(back->polygons[0].attributes, (std::vector<uint8_t>{101, 0, 0}));
    }
}

TEST(TexturePolygons3DStored, RecordFlagsNameTheBackSideAndTransparency) {
    TexturedMesh textured(1);
    textured.mesh.setShadingMethod(StoredColour);
    // The back's flags do not include TextureNoShading, and the front's do not count once the mesh
    // is turned. RecordTextureOnly is expected all the same, because the stored-colour method has
    // no lighting to add.
    textured.addTextured(quadAt(5), 5, 6, TextureNoShading, TextureZeroTransparent);
    Transform3D turned = halfTurn();
    auto camera = textured.draw(turned);
    ASSERT_EQ(camera->polygons.size(), 1u);
    EXPECT_EQ(camera->polygons[0].attributes[8], RecordBackSide | RecordTextureOnly | RecordZeroTransparent);

    textured.mesh.setShadingMethod(OutlineOnly);
    camera = textured.draw(turned);
    ASSERT_EQ(camera->polygons.size(), 1u);
    EXPECT_EQ(camera->polygons[0].type, 8);
}

// One light of colour (10, 20, 30) at the eye, shining straight along the normal of a
// polygon whose four corners are one pair: the reflection meets the eye exactly, so the
// highlight is ks x the light's colour, and with kd = 0 the diffuse sums are ka.
struct LitCorner {
    LitCorner(int depth, float ka) : textured(depth, &lights) {
        const uint8_t colour[3] = {10, 20, 30};
        lights.addLight({0, -10, 0}, colour);
        textured.mesh.setMaterial(ka, 0.0f, 1.0f, 1.0f, 10.0f);
        textured.mesh.setShadingMethod(CornerLit);
        Quad point = quadAt(5);
        // All four corners fall on one point, straight along y from the light at (0, -10, 0), so
        // they get the same lighting and one expected value serves for all of them.
        for (Vector3D& corner : point.positions) corner = {0, 5, 0};
        index = addQuad(textured.mesh, point, {{1, 0, 0}});
        textured.mesh.setPolygonTexture(index, 4, 5, 0, FrontCoordinates, BackCoordinates, 0, 0);
    }
    Lights3D lights{2};
    TexturedMesh textured;
    uint32_t index;
};

TEST(TexturePolygons3DLit, DepthOneCornersCarryIntensityAndHighlight) {
    // A ka of 4 gives 1023, and a negative sum ends there as well, not at 0. In between, 1 gives
    // 255 and 0.5 gives 127.
    const struct {
        float ka;
        int32_t intensity;
    } cases[] = {{4.0f, 1023}, {1.0f, 255}, {-0.1f, 1023}, {0.5f, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ka);
        LitCorner lit(1, c.ka);
        auto camera = lit.textured.draw();
        ASSERT_EQ(camera->polygons.size(), 1u);
        const auto& polygon = camera->polygons[0];
        EXPECT_EQ(polygon.type, 4);
        EXPECT_EQ(polygon.attributes[8], 0);
        for (int k = 0; k < 4; ++k) {
            // A corner takes 8 bytes after the 12-byte header: the intensity, then the highlight.
            // The last highlight starts at 16 + 8 x 3 = 40 and ends the record at 44.
            EXPECT_EQ(wordAt(polygon.attributes, 12 + 8 * k), c.intensity);
            EXPECT_EQ(wordAt(polygon.attributes, 16 + 8 * k), 640);
        }
    }
}

TEST(TexturePolygons3DLit, DepthTwoCornersCarryLightAndHighlightColour) {
    LitCorner lit(2, 0.5f);
    auto camera = lit.textured.draw();
    ASSERT_EQ(camera->polygons.size(), 1u);
    const auto& polygon = camera->polygons[0];
    EXPECT_EQ(polygon.type, 5);
    for (int k = 0; k < 4; ++k) {
        // At depth 2 a corner takes 16 bytes: three light words, three highlight bytes and a zero.
        // The light is 0.5 x 256 = 128, one more than the 127 that depth 1 stores for the same ka.
        const size_t corner = 12 + 16 * static_cast<size_t>(k);
        EXPECT_EQ(wordAt(polygon.attributes, corner), 128);
        EXPECT_EQ(wordAt(polygon.attributes, corner + 4), 128);
        EXPECT_EQ(wordAt(polygon.attributes, corner + 8), 128);
        EXPECT_EQ(std::vector<int>(polygon.attributes.begin() + corner + 12, polygon.attributes.begin() + corner + 16),
                  (std::vector<int>{10, 20, 30, 0}));
    }
}

TEST(TexturePolygons3DLit, NoShadingGivesTheTextureOnlyType) {
    for (int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        LitCorner lit(depth, 1.0f);
        // The shading method still asks for lit corners; the flag on the side overrides it for
        // this polygon, so the record has type 6 or 7 instead of 4 or 5.
        lit.textured.mesh.setPolygonTexture(lit.index, 4, 5, 0, FrontCoordinates, BackCoordinates, TextureNoShading, 0);
        auto camera = lit.textured.draw();
        ASSERT_EQ(camera->polygons.size(), 1u);
        EXPECT_EQ(camera->polygons[0].type, depth == 1 ? 6 : 7);
        EXPECT_EQ(camera->polygons[0].attributes[8], RecordTextureOnly);
    }
}

TEST(TexturePolygons3DLit, ATexturedBackIsDrawnEvenWithBackFacesOff) {
    TexturedMesh textured(1);
    textured.mesh.setShadingMethod(FlatLit);
    // With back faces off, the polygon whose back has image 6 is kept and the one without a back
    // image is dropped. Turning them on brings the second one in as a colour polygon with 4 x 3 =
    // 12 bytes of corner colours.
    textured.mesh.setBackFaces(0);
    textured.addTextured(quadAt(5, false), 5, 6, 0, 0);  // facing away, back image 6
    textured.addTextured(quadAt(6, false), 5, 0, 0, 0);  // facing away, no back image
    auto camera = textured.draw();
    ASSERT_EQ(camera->polygons.size(), 1u);
    EXPECT_EQ(camera->polygons[0].type, 4);
    EXPECT_EQ(camera->polygons[0].attributes[8], RecordBackSide);

    textured.mesh.setBackFaces(1);
    camera = textured.draw();
    ASSERT_EQ(camera->polygons.size(), 2u);
    EXPECT_EQ(camera->polygons[1].type, 2);  // lit per corner in method 1 too
    EXPECT_EQ(camera->polygons[1].attributes.size(), 12u);
}

// What the camera does while it renders: ask the owner named in the record.
int recordImage(const RecordingCamera::Polygon& polygon) {
    // The mesh must still exist, or its handle resolves to null and the result is -1. A refusal
    // gives -1 too, which cannot be mistaken for an image number used here or for the 0 that
    // stands for a colour polygon. The lighting starts right after the 12-byte header.
    TextureRecordSource* owner = resolvePolygonOwner(static_cast<uint32_t>(wordAt(polygon.attributes, 0)));
    PixmapSource* pixmaps = nullptr;
    int id = 0;
    uint8_t* records = nullptr;
    if (!owner || !owner->textureRecords16(4, polygon.attributes.data(), polygon.attributes.data() + 12, pixmaps,
                                           id, records))
        return -1;
    return id;
}

TEST(TexturePolygons3DFlash, ImagesTakeTurnsFromDrawToDraw) {
    TexturedMesh textured(1);
    textured.mesh.setShadingMethod(StoredColour);
    // The flash flag is on the front alone, the side that faces the camera in all three draws. It
    // shows its own image 3 first, then the back's 7, then its own again.
    textured.addTextured(quadAt(5), 3, 7, TextureFlash, 0);
    std::vector<int> shown;
    for (int draw = 0; draw < 3; ++draw) {
        auto camera = textured.draw();
        ASSERT_EQ(camera->polygons.size(), 1u);
        shown.push_back(recordImage(camera->polygons[0]));
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 7, 3}));
}

TEST(TexturePolygons3DFlash, ASideWithoutPartnerAlternatesWithItsColour) {
    for (int method : {StoredColour, CornerLit}) {
        SCOPED_TRACE(method);
        TexturedMesh textured(1);
        textured.mesh.setShadingMethod(method);
        // TextureNoShading keeps the textured record at type 6 in both methods. Without it the
        // corner-lit method would give type 4, and the type test below would count a textured draw
        // as 0.
        textured.addTextured(quadAt(5), 3, 0, TextureFlash | TextureNoShading, 0);
        std::vector<int> shown;  // the image the camera textures with, or 0 for a colour polygon
        for (int draw = 0; draw < 4; ++draw) {
            auto camera = textured.draw();
            ASSERT_EQ(camera->polygons.size(), 1u);
            const auto& polygon = camera->polygons[0];
            shown.push_back(polygon.type == 6 ? recordImage(polygon) : 0);
        }
        EXPECT_EQ(shown, (std::vector<int>{3, 0, 3, 0}));
    }
}

TEST(TexturePolygons3DRecords, CornersTakeTheSidesCoordinatesAndTheRecordsLighting) {
    TexturedMesh textured(2);
    const uint32_t index = textured.addTextured(quadAt(5), 5, 6);
    // The size is the 12-byte header and 4 corners of 16 lighting bytes. The loop fills the
    // lighting with 0 to 63, all different, so a shifted or swapped corner is noticed.
    std::vector<uint8_t> attributes(76, 0);
    std::memcpy(attributes.data() + 4, &index, 4);
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 16; ++b) attributes[12 + 16 * k + b] = static_cast<uint8_t>(16 * k + b);

    PixmapSource* pixmaps = nullptr;
    int id = 0;
    uint8_t* records = nullptr;
    attributes[8] = RecordBackSide;
    // A 24-byte record is 8 bytes of u and v followed by the corner's 16 lighting bytes,
    // unchanged. Asking for 3 corners of a polygon that has 4 is allowed.
    ASSERT_EQ(textured.mesh.textureRecords24(3, attributes.data(), attributes.data() + 12, pixmaps, id, records), 1);
    EXPECT_EQ(pixmaps, &textured.store);
    EXPECT_EQ(id, 6);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        TextureCoordinate uv;
        std::memcpy(&uv, records + 24 * k, sizeof uv);
        EXPECT_EQ(uv.u, BackCoordinates[k][0]);
        EXPECT_EQ(uv.v, BackCoordinates[k][1]);
        EXPECT_EQ(std::memcmp(records + 24 * k + 8, attributes.data() + 12 + 16 * k, 16), 0);
    }

    attributes[8] = RecordTextureOnly;
    // A texture-only record needs no lighting, so the 16-byte call works on this depth 2 mesh with
    // a null pointer. Corner 3 starts at 16 x 3 = 48.
    ASSERT_EQ(textured.mesh.textureRecords16(4, attributes.data(), nullptr, pixmaps, id, records), 1);
    EXPECT_EQ(id, 5);
    TextureCoordinate uv;
    std::memcpy(&uv, records + 16 * 3, sizeof uv);
    EXPECT_EQ(uv.u, FrontCoordinates[3][0]);
    EXPECT_EQ(uv.v, FrontCoordinates[3][1]);

    struct Refusal {
        const char* what;
        uint32_t polygon;
        uint8_t flags;
        int corners;
        bool sixteen;
    };
    // Each row breaks one rule: the polygon must be in use, numbers start at 1, at most 4 corners
    // fit, and without RecordTextureOnly a mesh of depth 2 does not answer the 16-byte call.
    const Refusal refusals[] = {
        {"polygon not in use", 2, RecordTextureOnly, 4, false},
        {"polygon 0", 0, RecordTextureOnly, 4, false},
        {"more corners than slots", index, RecordTextureOnly, 5, false},
        {"lighting of another depth", index, 0, 4, true},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        std::memcpy(attributes.data() + 4, &r.polygon, 4);
        attributes[8] = r.flags;
        const uint8_t* lighting = attributes.data() + 12;
        EXPECT_EQ(r.sixteen ? textured.mesh.textureRecords16(r.corners, attributes.data(), lighting, pixmaps, id, records)
                            : textured.mesh.textureRecords24(r.corners, attributes.data(), lighting, pixmaps, id, records),
                  0);
    }
}

TEST(TexturePolygons3DResidency, ImagesInViewAreTouchedOnceTexturesAreReady) {
    TexturedMesh textured(1);
    textured.mesh.setShadingMethod(StoredColour);
    textured.addTextured(quadAt(5), 5, 0, 0, 0);
    textured.addTextured(quadAt(-30, false), 8, 0, 0, 0);  // behind the eye, facing it
    textured.addTextured(quadAt(6), 0, 0, 0, 0);           // a colour polygon

    auto camera = textured.draw();
    EXPECT_EQ(camera->polygons.size(), 3u);
    EXPECT_TRUE(textured.store.loans.empty());

    textured.mesh.setTextureReady(1);
    camera = textured.draw();
    // Only image 5 is borrowed, although all three polygons reached the camera: image 8 lies
    // behind the eye and the third polygon has no image. The loan is a single row at (0, 0), and
    // the unlock count must match it.
    ASSERT_EQ(textured.store.loans.size(), 1u);
    const auto& loan = textured.store.loans[0];
    EXPECT_EQ(loan.id, 5);
    EXPECT_EQ(loan.rows, 1);
    EXPECT_EQ(loan.x, 0);
    EXPECT_EQ(loan.y, 0);
    EXPECT_FALSE(loan.wantsRowsBefore);
    EXPECT_EQ(textured.store.unlocks, 1);
}

// The whole way through the viewer's camera: the record this mesh adds names it, the
// camera asks it for the corners and fills the wall with the 4 x 4 image whose texel
// (u, v) is 0x0100 + 4 v + u, upright.
TEST(TexturePolygons3DCamera, AWallIsTexturedOnTheScreen) {
    constexpr int Width = 160, Height = 120;
    std::vector<uint16_t> screen(Width * Height);
    // These functions set drawing state that lives outside the test, so it describes its own
    // target in full, with rows of 160 x 2 = 320 bytes. The screen starts at zero, which pixels
    // outside the wall must keep.
    installPixelFunctions(2);
    setSixteenBitLayout(SixteenBitLayout::Rgb565);
    setRequestedSize(Width, Height);
    setBackSurfaceExists(false);
    setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(screen.data()), Width * 2);
    selectTarget(ScreenTarget);
    resetClipAndClearState();

    TexturedMesh textured(2);
    for (int i = 0; i < 16; ++i) {
        const uint16_t texel = static_cast<uint16_t>(0x0100 + i);
        std::memcpy(textured.store.pixels + 2 * i, &texel, 2);
    }
    textured.mesh.setShadingMethod(StoredColour);
    Quad wall = quadAt(20);
    for (Vector3D& corner : wall.positions) corner = {corner.x * 10, corner.y, corner.z * 10};
    const uint32_t index = addQuad(textured.mesh, wall, {{1, 0, 0}});
    // v grows downwards in the image, so the two corners with v = 3 are the lower ones.
    const int32_t upright[4][2] = {{0, 3}, {3, 3}, {3, 0}, {0, 0}};
    textured.mesh.setPolygonTexture(index, 4, 5, 5, upright, upright, 0, 0xFF);

    // With the wall at depth 30, an edge 5 units off centre lands 5 x 80 / 30 = 13.3 pixels from
    // column 80, or 5 x 60 / 30 = 10 pixels from row 60.
    MainProjector camera({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10, 10, 10, nullptr, 80, 60, 79, 59);
    int polygons, vertices, slots, attributeBytes;
    // The buffers are sized from what the mesh reports and must exist before draw fills them;
    // render then paints what was drawn.
    textured.mesh.reportSizes(polygons, vertices, slots, attributeBytes);
    ASSERT_EQ(camera.allocateBuffers(polygons, vertices, slots, attributeBytes), 1);
    Transform3D identity;
    textured.mesh.draw(camera, identity);
    camera.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);

    // The wall (-5..5 across and up, camera z = 30) covers 66..93 x 50..69.
    const auto pixel = [&](int x, int y) { return screen[static_cast<size_t>(y) * Width + x]; };
    EXPECT_EQ(pixel(66, 50), 0x0100);
    EXPECT_EQ(pixel(93, 50), 0x0103);
    // Here u = 3 and v = 3, so the texel is 0x0100 + 4 x 3 + 3 = 0x010F, the last one in the
    // image.
    EXPECT_EQ(pixel(93, 69), 0x010F);
    EXPECT_EQ(pixel(65, 50), 0);
}

}  // namespace
