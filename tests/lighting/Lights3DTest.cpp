/*
 * Checks the lighting of single points and of prepared mesh corners, mostly against figures worked
 * out by hand. Points go through shadePoint alone. Corners need two steps first: prepareDiffuse,
 * then a specular preparation that takes the diffuse cache; colourCorners and classifyFacing then
 * read what the light list holds as current. Moving a light makes a diffuse cache stale, and the
 * specular step refuses it until it is prepared again. The helper functions for adding colours,
 * powers, texture figures and the change counter are tested on their own.
 */
#include "lighting/Lights3D.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "camera/Projector3D.h"
#include "camera/Transform3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"

namespace {

// Wraps the three bytes so that colours can be compared and kept in a vector. It must hold nothing
// else: corners passes a vector of these to colourCorners as one packed run of bytes, three per
// corner.
struct Rgb {
    uint8_t c[3];
    bool operator==(const Rgb& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
};
// Used by the test library to print a failed comparison. The casts to int matter, since a uint8_t
// would be printed as a character.
std::ostream& operator<<(std::ostream& out, const Rgb& rgb) {
    return out << '(' << int(rgb.c[0]) << ", " << int(rgb.c[1]) << ", " << int(rgb.c[2]) << ')';
}

const uint8_t White[3] = {255, 255, 255};

// The eye's side of the surface, as given by the normal, chooses between the front and the back
// colour.
Rgb shade(const Lights3D& lights, Vector3D point, Vector3D normal, Rgb front, Rgb back, Vector3D eye) {
    Rgb out{};
    lights.shadePoint(point, normal, front.c, back.c, eye, out.c);
    return out;
}

TEST(Lights3D, ShadePointSumsAmbientDiffuseAndSpecularOnTheSideTheEyeSees) {
    Lights3D lights(1);
    ASSERT_EQ(lights.isUsable(), 1);
    lights.addLight({0, 0, 10}, White);
    const Vector3D up{0, 0, 1};
    struct ShadeCase { const char* what; Vector3D light, eye; Rgb expected; };
    const ShadeCase cases[] = {
        // 0.2 ambient + 0.6 diffuse of 100, and 0.2 x 255 of highlight: 51 + 80.
        {"light and eye along the normal", {0, 0, 10}, {0, 0, 5}, {{131, 131, 131}}},
        // The back colour, lit the same way from behind.
        {"light and eye behind", {0, 0, -10}, {0, 0, -5}, {{131, 91, 51}}},
        // Seen from behind, lit in front: ambient on the back colour, no highlight.
        {"light in front, eye behind", {0, 0, 10}, {0, 0, -5}, {{20, 10, 0}}},
        // Seen from the front, lit from behind: ambient on the front colour only.
        {"light behind, eye in front", {0, 0, -10}, {0, 0, 5}, {{20, 20, 20}}},
    };
    // In the second case the back colour (100, 50, 0) gives 80 + 51, 40 + 51 and 0 + 51: the
    // highlight takes the light's colour and not the surface's, so even a channel at 0 gets it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lights.setLightPosition(1, c.light);
        EXPECT_EQ(shade(lights, {0, 0, 0}, up, {{100, 100, 100}}, {{100, 50, 0}}, c.eye), c.expected);
    }
    lights.setLightPosition(1, {0, 0, 10});
    // Over-bright light turns towards white: 3.2 x (100, 40, 20) is (320, 128, 64).
    lights.setSurfaceParameters(0.2f, 3.0f, 0.0f, 1.0f, 10.0f);
    // Red is 65 over 255; half of that, rounded down to 32, is added to the other two: 128 + 32 =
    // 160 and 64 + 32 = 96.
    EXPECT_EQ(shade(lights, {0, 0, 0}, up, {{100, 40, 20}}, {{0, 0, 0}}, {0, 0, 5}), (Rgb{{255, 160, 96}}));
}

TEST(Lights3D, SurfaceParametersAndTheIntensityScaleWeighTheTerms) {
    Lights3D lights(2);
    lights.addLight({0, 0, 10}, White);
    const Rgb grey{{100, 100, 100}};
    // Ambient only: ka x ia of the colour.
    lights.setSurfaceParameters(0.5f, 0.0f, 0.0f, 0.8f, 10.0f);
    EXPECT_EQ(shade(lights, {0, 0, 0}, {0, 0, 1}, grey, grey, {0, 0, 5}), (Rgb{{40, 40, 40}}));
    // Defaults, halved: (0.2 + 0.6) / 2 of 100 plus 0.2 / 2 x 255.
    lights.setSurfaceParameters(0.2f, 0.6f, 0.2f, 1.0f, 10.0f);
    // The scale divides the light, so 2 halves it. The terms 40 and 25.5 come out as 65, the
    // fraction being dropped.
    lights.setIntensityScale(2.0f);
    EXPECT_EQ(shade(lights, {0, 0, 0}, {0, 0, 1}, grey, grey, {0, 0, 5}), (Rgb{{65, 65, 65}}));
    // Shininess sharpens the highlight: eye 45 degrees off the reflected ray.
    lights.setIntensityScale(1.0f);
    // The cosine of 45 degrees squared is 0.5, and half of 255 is 127 after rounding down. With
    // the exponent 0 below, the power is 1 at any angle and the highlight is full.
    lights.setSurfaceParameters(0.0f, 0.0f, 1.0f, 1.0f, 2.0f);
    const Rgb black{{0, 0, 0}};
    EXPECT_EQ(shade(lights, {0, 0, 0}, {0, 0, 1}, black, black, {0, 5, 5}), (Rgb{{127, 127, 127}}));
    lights.setSurfaceParameters(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(shade(lights, {0, 0, 0}, {0, 0, 1}, black, black, {0, 5, 5}), (Rgb{{255, 255, 255}}));
}

TEST(Lights3D, TheAdderSpillsHalfTheExcessIntoTheOtherChannels) {
    struct AdderCase { int r, g, b; Rgb expected; };
    // The first case has an excess of 45, so 22 goes to each other channel. In the second, red and
    // green each send 22 to blue. In the fourth, -5 is raised to 0 before the spill of 72 arrives;
    // otherwise red would be 67. The INT_MAX case asks that adding the spills does not wrap round
    // to a dark colour.
    const AdderCase cases[] = {
        {300, 100, 100, {{255, 122, 122}}},
        {300, 300, 0, {{255, 255, 44}}},    // each spill measured before the other's
        {256, 10, 10, {{255, 10, 10}}},     // an excess of 1 spills nothing
        {-5, 10, 400, {{72, 82, 255}}},     // a negative channel is dark, not bright
        {INT_MAX, INT_MAX, INT_MAX, {{255, 255, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        Rgb out{};
        saturateColour(c.r, c.g, c.b, out.c);
        EXPECT_EQ(out, c.expected);
    }
}

// Exponent 10 is 8 + 2, so the result is the eighth power times the square. That grouping is
// compared exactly, because another order of multiplying may round differently; 13 is set against
// std::pow with a tolerance instead.
TEST(Lights3D, SpecularPowerSquaresOverTheBitsOfTheExponent) {
    for (float x : {0.9f, 0.37f, 1.0f, 0.0f}) {
        SCOPED_TRACE(x);
        float x2 = x * x;
        EXPECT_EQ(specularPower(x, 10), ((x2 * x2) * (x2 * x2)) * x2);
        EXPECT_EQ(specularPower(x, 0), 1.0f);
        EXPECT_EQ(specularPower(x, 1), x);
        EXPECT_NEAR(specularPower(x, 13), std::pow(x, 13.0f), 1e-6f);
    }
    // The fraction is dropped, negative values and NaN become 0, and a value too large for 32 bits
    // becomes the largest one. A bare cast of the last three floats to unsigned would be
    // undefined.
    EXPECT_EQ(shininessExponent(10.9f), 10u);
    EXPECT_EQ(shininessExponent(-3.0f), 0u);
    EXPECT_EQ(shininessExponent(std::nanf("")), 0u);
    EXPECT_EQ(shininessExponent(1e20f), 0xFFFFFFFFu);
}

// The counter is what shows a prepared cache to be out of date, so a change that did not bump it
// would leave old light in use.
TEST(Lights3D, EveryChangeOfALightBumpsTheCounterAndNothingElseDoes) {
    Lights3D lights(2);
    EXPECT_EQ(lights.changeCounter(), 1u);
    const uint8_t red[3] = {255, 0, 0};
    uint32_t first = lights.addLight({1, 2, 3}, red);
    EXPECT_EQ(first, 1u);
    // Equal lights are two lights.
    EXPECT_EQ(lights.addLight({1, 2, 3}, red), 2u);
    // The list was made for two lights, so the third is refused with handle 0, and the counter
    // stays at 3: its start of 1 and two additions.
    EXPECT_EQ(lights.addLight({1, 2, 3}, red), 0u);
    EXPECT_EQ(lights.changeCounter(), 3u);

    // moveLight adds its vector to the position, giving (1, 2, 3) + (1, 1, 1) = (2, 3, 4);
    // setLightPosition replaces it. The move, the new colour and the removal take the counter from
    // 3 to 6.
    EXPECT_EQ(lights.moveLight(first, {1, 1, 1}), 1);
    EXPECT_EQ(lights.setLightColour(first, White), 1);
    Vector3D position;
    uint8_t colour[3];
    ASSERT_EQ(lights.getLight(first, position, colour), 1);
    EXPECT_EQ(position, (Vector3D{2, 3, 4}));
    EXPECT_EQ(colour[1], 255);
    EXPECT_EQ(lights.removeLight(first), 1);
    EXPECT_EQ(lights.changeCounter(), 6u);

    // No light has handle 0, light 1 has just been removed, and 3 is past the list's two places.
    // Each call must fail and leave the counter alone.
    for (uint32_t bad : {0u, 1u, 3u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(lights.moveLight(bad, {1, 1, 1}), 0);
        EXPECT_EQ(lights.setLightPosition(bad, {1, 1, 1}), 0);
        EXPECT_EQ(lights.setLightColour(bad, red), 0);
        EXPECT_EQ(lights.getLight(bad, position, colour), 0);
        EXPECT_EQ(lights.removeLight(bad), 0);
    }
    // These change how light is weighed and not the lights themselves, so the counter stays at 6.
    lights.setSurfaceParameters(0.1f, 0.1f, 0.1f, 0.1f, 1.0f);
    lights.setIntensityScale(3.0f);
    EXPECT_EQ(lights.changeCounter(), 6u);
    // Returns the counter after its bump, and light 2, which had survived the removal of light 1,
    // is gone as well.
    EXPECT_EQ(lights.removeAllLights(), 7u);
    EXPECT_EQ(lights.getLight(2, position, colour), 0);
}

// A plain increment of 0xFFFFFFFF would give 0, so the step after it has to skip to 1.
TEST(Lights3D, TheCounterWrapsPast0xFFFFFFFFToOneNeverZero) {
    EXPECT_EQ(nextChangeCounter(1), 2u);
    EXPECT_EQ(nextChangeCounter(0xFFFFFFFEu), 0xFFFFFFFFu);
    EXPECT_EQ(nextChangeCounter(0xFFFFFFFFu), 1u);
}

TEST(Lights3D, TextureIntensityAndHighlightFigures) {
    struct IntensityCase { float light[3]; int32_t intensity; };
    const IntensityCase cases[] = {
        {{4, 4, 4}, 1023},
        {{1, 1, 1}, 255},
        {{-0.1f, 0, 0}, 1023},  // negative light compares as a huge unsigned value
        {{0.5f, 0.25f, 0}, 63},  // the factor is a little below 256 / 3
    };
    // The channels are added, scaled and cut to a whole number: 12 comes just short of 1024 and
    // gives 1023, 3 gives 255, and 0.75 lands just under 64 and gives 63.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light[0]);
        EXPECT_EQ(textureIntensity(c.light), c.intensity);
    }
    const uint8_t highlight[3] = {10, 20, 30};
    // Both figures are the channel sum times 32 / 3: 60 gives 640, and 765 gives 8160.
    EXPECT_EQ(textureHighlight(highlight), 640);
    EXPECT_EQ(textureHighlight(White), 8160);
}

// Two corners of a flat mesh at z = 0: pair 1 with the normal up, pair 2 with the
// normal down, lit and seen from above.
struct Mesh {
    // The order of the members matters, as they are initialised from top to bottom: pairs takes
    // the addresses of both tables, and up and down are the results of adding to pairs.
    vertex3Dtable positions{4};
    vertex3Dtable normals{4};
    VertexNormal3Dtable pairs{4, &positions, &normals};
    uint32_t up = pairs.addPair({0, 0, 0}, {0, 0, 1}, 0);
    uint32_t down = pairs.addPair({1, 0, 0}, {0, 0, -1}, 0);
};

// Holds the two caches for a test and frees them at its end. It refers to the light list, so it
// must be declared after it in order to go first.
struct Prepared {
    Lights3D& lights;
    DiffuseCache* diffuse = nullptr;
    SpecularCache* specular = nullptr;
    bool prepare(const VertexNormal3Dtable& mesh, Vector3D eye) {
        // The old cache is handed in for reuse and the pointer replaced by the result, since the
        // cache that comes back may be another one. The specular step needs the diffuse cache just
        // made.
        diffuse = lights.prepareDiffuse(mesh, 0.2f, 0.6f, 0.2f, 1.0f, 10.0f, diffuse);
        if (!diffuse) return false;
        specular = lights.prepareSpecularAt(mesh, eye, diffuse, specular);
        return specular != nullptr;
    }
    ~Prepared() {
        lights.freeDiffuseCache(diffuse);
        lights.freeSpecularCache(specular);
    }
};

// Returns only the corners that were coloured: colourCorners may stop early, and its count cuts
// the vector to size. The list must hold at least one entry, because out[0] is read.
std::vector<Rgb> corners(Lights3D& lights, std::vector<int32_t> pairs, Rgb front, Rgb back) {
    std::vector<Rgb> out(pairs.size());
    int done = lights.colourCorners(pairs.data(), static_cast<int>(pairs.size()), front.c, back.c, out[0].c);
    out.resize(static_cast<size_t>(done));
    return out;
}

// The prepared path and shadePoint must agree on the same two corners. Two lights off the axis,
// one of them coloured, give each channel a different figure, so mixed-up channels or lights would
// show.
TEST(Lights3D, PreparedCornersMatchShadingEachPoint) {
    Lights3D lights(2);
    lights.addLight({3, 1, 4}, White);
    const uint8_t bluish[3] = {60, 90, 200};
    lights.addLight({-2, 5, 6}, bluish);
    Mesh mesh;
    Prepared prepared{lights};
    const Vector3D eye{1, -2, 5};
    ASSERT_TRUE(prepared.prepare(mesh.pairs, eye));
    const Rgb front{{180, 120, 60}}, back{{30, 200, 90}};

    std::vector<Rgb> colours = corners(lights, {int32_t(mesh.up), int32_t(mesh.down)}, front, back);
    ASSERT_EQ(colours.size(), 2u);
    // The pair facing down is seen from behind: its back colour, lit by the lights on
    // that side (both are above).
    const Vector3D points[2] = {{0, 0, 0}, {1, 0, 0}};
    const Vector3D normals[2] = {{0, 0, 1}, {0, 0, -1}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        Rgb expected = shade(lights, points[k], normals[k], front, back, eye);
        // The highlight is rounded down on its own first, so a channel may be one lower.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(colours[k].c[ch], expected.c[ch], 1);
    }
    EXPECT_EQ(lights.allBack(), 0);

    // allBack speaks of the latest colourCorners call: 0 for the list with one corner of each
    // facing, 1 when all its corners are seen from behind.
    EXPECT_EQ(corners(lights, {int32_t(mesh.down)}, front, back).size(), 1u);
    EXPECT_EQ(lights.allBack(), 1);
    // Lists end at 0 and at pairs the preparation does not cover.
    EXPECT_EQ(corners(lights, {int32_t(mesh.up), 0, int32_t(mesh.down)}, front, back).size(), 1u);
    EXPECT_EQ(corners(lights, {int32_t(mesh.up), 5, int32_t(mesh.down)}, front, back).size(), 1u);
    // A bad first entry leaves nothing to colour, so the count is 0. In the two lists before it,
    // the last pair is valid but is not reached.
    EXPECT_EQ(corners(lights, {-1}, front, back).size(), 0u);
}

TEST(Lights3D, PreparedSumsAreWhatTexturedCornersRead) {
    Lights3D lights(1);
    lights.addLight({0, 0, 10}, White);
    Mesh mesh;
    Prepared prepared{lights};
    ASSERT_TRUE(prepared.prepare(mesh.pairs, {0, 0, 5}));
    const float* light = Lights3D::pairLight(prepared.diffuse, mesh.up, Side::Front);
    ASSERT_NE(light, nullptr);
    // The sums are stored without the surface colour: 0.2 ambient + 0.6 diffuse on the side
    // towards the light, and the ambient 0.2 alone on the other.
    EXPECT_NEAR(light[0], 0.8f, 1e-6f);
    EXPECT_NEAR(Lights3D::pairLight(prepared.diffuse, mesh.up, Side::Back)[1], 0.2f, 1e-6f);
    // The pair facing down is lit on its back: 0.2 + 0.6 x cos(light angle).
    EXPECT_NEAR(Lights3D::pairLight(prepared.diffuse, mesh.down, Side::Front)[2], 0.2f, 1e-6f);
    // The corner is at (1, 0, 0) and the light at (0, 0, 10), so the ray between them is the
    // square root of 101 long and its cosine with the upward back side is 10 over that length.
    EXPECT_NEAR(Lights3D::pairLight(prepared.diffuse, mesh.down, Side::Back)[2], 0.2f + 0.6f * 10 / std::sqrt(101.0f),
                1e-6f);
    const uint8_t* highlight = Lights3D::pairHighlight(prepared.specular, mesh.up);
    ASSERT_NE(highlight, nullptr);
    // 0.2 x 255 = 51, kept as a byte apart from the diffuse sums. Pair numbers 0 and 5 lie outside
    // the mesh's pairs and give null below.
    EXPECT_EQ(highlight[0], 51);
    EXPECT_EQ(Lights3D::pairLight(prepared.diffuse, 0, Side::Front), nullptr);
    EXPECT_EQ(Lights3D::pairLight(prepared.diffuse, 5, Side::Front), nullptr);
    EXPECT_EQ(Lights3D::pairHighlight(prepared.specular, 5), nullptr);
}

TEST(Lights3D, ClassifyFacingCountsInTheHighHalf) {
    Lights3D lights(1);
    lights.addLight({0, 0, 10}, White);
    Mesh mesh;
    Prepared prepared{lights};
    const int32_t none[1] = {1};
    EXPECT_EQ(lights.classifyFacing(none, 1), 0u);  // nothing prepared yet
    ASSERT_TRUE(prepared.prepare(mesh.pairs, {0, 0, 5}));
    struct FacingCase { std::vector<int32_t> pairs; int count; uint32_t expected; };
    const int32_t up = int32_t(mesh.up), down = int32_t(mesh.down);
    const FacingCase cases[] = {
        {{up, up}, 2, 2u << 16 | 1},
        {{down, down, 0, up}, 4, 2u << 16 | 2},
        {{down, up, down}, 3, 3u << 16 | 3},
        {{down, up, down}, 1, 1u << 16 | 2},
        {{0, up}, 2, 0u},
    };
    // The high half is the number of corners counted, the low half 1 for front only, 2 for back
    // only and 3 for both. The second list stops at its 0, so two corners facing away give 2 and
    // 2; the fourth has three entries, but the count lets only the first be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(lights.classifyFacing(c.pairs.data(), c.count), c.expected);
    }
}

TEST(Lights3D, PreparationReadsTheTransformedCopyAndReusesItsCaches) {
    Lights3D lights(2);
    lights.addLight({0, 0, 10}, White);
    Mesh mesh;
    Prepared prepared{lights};
    ASSERT_TRUE(prepared.prepare(mesh.pairs, {0, 0, 5}));
    DiffuseCache* firstDiffuse = prepared.diffuse;
    SpecularCache* firstSpecular = prepared.specular;
    const Rgb grey{{100, 100, 100}};
    EXPECT_EQ(corners(lights, {int32_t(mesh.up)}, grey, grey)[0], (Rgb{{131, 131, 131}}));

    // Drawn 20 higher, the corner is above the light: lit from behind, ambient only.
    Transform3D lift;
    lift.translate({0, 0, 20});
    ASSERT_EQ(mesh.positions.makeTransformedCopy(&lift), 1);
    ASSERT_TRUE(prepared.prepare(mesh.pairs, {0, 0, 25}));
    // The caches still fit this mesh and this number of lights, so they are filled anew in place
    // and the pointers stay the same.
    EXPECT_EQ(prepared.diffuse, firstDiffuse);
    EXPECT_EQ(prepared.specular, firstSpecular);
    EXPECT_EQ(corners(lights, {int32_t(mesh.up)}, grey, grey)[0], (Rgb{{20, 20, 20}}));
    // Goes back to the mesh's own positions. The figures below rely on it: at a height of 20 the
    // corner would still be above both lights.
    mesh.positions.makeTransformedCopy(nullptr);

    // A second light does not fit the old cache; the new one sees both lights:
    // (0.2 + 2 x 0.6) x 100 + 2 x 51.
    lights.addLight({0, 0, 10}, White);
    ASSERT_TRUE(prepared.prepare(mesh.pairs, {0, 0, 5}));
    EXPECT_EQ(corners(lights, {int32_t(mesh.up)}, grey, grey)[0], (Rgb{{242, 242, 242}}));
}

TEST(Lights3D, ACacheMadeBeforeALightChangedOrForAnotherMeshIsStale) {
    Lights3D lights(2);
    uint32_t light = lights.addLight({0, 0, 10}, White);
    Mesh mesh, other;
    DiffuseCache* diffuse = lights.prepareDiffuse(mesh.pairs, 0.2f, 0.6f, 0.2f, 1.0f, 10.0f, nullptr);
    ASSERT_NE(diffuse, nullptr);
    // The diffuse cache was made for the first mesh, so it is refused for the other one, although
    // no light has changed.
    EXPECT_EQ(lights.prepareSpecularAt(other.pairs, {0, 0, 5}, diffuse, nullptr), nullptr);
    SpecularCache* specular = lights.prepareSpecularAt(mesh.pairs, {0, 0, 5}, diffuse, nullptr);
    ASSERT_NE(specular, nullptr);

    lights.moveLight(light, {0, 0, 1});
    // The specular cache handed in for reuse is consumed: freed, and no longer current.
    EXPECT_EQ(lights.prepareSpecularAt(mesh.pairs, {0, 0, 5}, diffuse, specular), nullptr);
    // After the refusal nothing is current, so the corner functions answer 0 and do not fall back
    // on the earlier preparation.
    const int32_t pairs[1] = {int32_t(mesh.up)};
    uint8_t out[3];
    EXPECT_EQ(lights.colourCorners(pairs, 1, White, White, out), 0);
    EXPECT_EQ(lights.classifyFacing(pairs, 1), 0u);

    // The stale diffuse cache still belongs to the test and may be handed in for reuse. The
    // specular one was freed by the refused call, so null is passed in its place.
    diffuse = lights.prepareDiffuse(mesh.pairs, 0.2f, 0.6f, 0.2f, 1.0f, 10.0f, diffuse);
    specular = lights.prepareSpecularAt(mesh.pairs, {0, 0, 5}, diffuse, nullptr);
    EXPECT_NE(specular, nullptr);
    lights.freeDiffuseCache(diffuse);
    lights.freeSpecularCache(specular);
    lights.freeDiffuseCache(nullptr);
}

TEST(Lights3D, SpecularPreparationTakesTheEyeFromTheCamera) {
    Lights3D lights(1);
    lights.addLight({0, 0, 10}, White);
    Mesh mesh;
    const int32_t both[2] = {int32_t(mesh.up), int32_t(mesh.down)};
    // Looking down from above, then up from below; the eye is behind the view origin.
    struct CameraCase { Vector3D origin, forward; };
    const CameraCase cases[] = {{{0, 0, 8}, {0, 0, -1}}, {{0, 0, -8}, {0, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin.z);
        Projector3D camera({1, 0, 0}, {0, 1, 0}, c.forward, c.origin, 1.0f, 1.0f, 1.0f, nullptr);
        Vector3D eye;
        camera.eyePosition(eye);
        // A positive product means that the eye lies on the same side of the mesh as the view
        // origin, which the expected facings depend on.
        ASSERT_GT(eye.z * c.origin.z, 0.0f);
        DiffuseCache* diffuse = lights.prepareDiffuse(mesh.pairs, 0.2f, 0.6f, 0.2f, 1.0f, 10.0f, nullptr);
        SpecularCache* specular = lights.prepareSpecular(mesh.pairs, camera, diffuse, nullptr);
        ASSERT_NE(specular, nullptr);
        const int32_t up[1] = {int32_t(mesh.up)};
        // From either side one pair shows its front and the other its back, so this value is the
        // same for both cameras; only the upward pair alone, below, tells them apart.
        EXPECT_EQ(lights.classifyFacing(both, 2), 2u << 16 | 3);
        EXPECT_EQ(lights.classifyFacing(up, 1) & 0xFFFF, c.origin.z > 0 ? 1u : 2u);
        lights.freeDiffuseCache(diffuse);
        lights.freeSpecularCache(specular);
    }
}

}  // namespace
