// The light list and shading engine: point lights, surface parameters, the Phong sum
// for one point, and per-vertex lighting prepared once per draw for whole meshes.
//
// Colours are three bytes: red, green, blue. Lights are numbered from 1 (0 is none).
// Every change of a light bumps the change counter, so prepared lighting can tell when
// it was made for lights that are no longer there.
//
// Mesh lighting is two caches per mesh, owned by the object that asked for them and
// freed through the light list: a diffuse cache (per pair, the front and back diffuse
// sums; per light and pair, the reflected light direction) and a specular cache (per
// pair, whether it faces the viewer, and the highlight colour). A draw prepares both
// and then colours its corners from them.
#pragma once

#include <cstdint>

#include "camera/Vector3D.h"
#include "objects/Geometry.h"

class Projector3D;
class VertexNormal3Dtable;
struct DiffuseCache;
struct SpecularCache;

struct LightRecord {
    Vector3D position;
    uint8_t colour[3];
    uint8_t padding;
    float colourFloats[3];  // colour / 255
};
static_assert(sizeof(LightRecord) == 28, "light records are 28 bytes");

// A surface's two sides: Front is where its normal points.
enum class Side { Front, Back };

class Lights3D {
public:
    explicit Lights3D(uint32_t capacity);
    virtual ~Lights3D();
    Lights3D(const Lights3D&) = delete;
    Lights3D& operator=(const Lights3D&) = delete;

    virtual int isUsable() const;
    // Returns the light's number, or 0 when the list is full.
    virtual uint32_t addLight(const Vector3D& position, const uint8_t colour[3]);
    // The next four answer 0 for a number that is not a light, else 1.
    virtual int moveLight(uint32_t number, const Vector3D& offset);
    virtual int setLightPosition(uint32_t number, const Vector3D& position);
    virtual int setLightColour(uint32_t number, const uint8_t colour[3]);
    virtual int getLight(uint32_t number, Vector3D& position, uint8_t colour[3]) const;
    virtual int removeLight(uint32_t number);
    // Returns the new change counter.
    virtual uint32_t removeAllLights();
    // Ambient, diffuse and specular coefficients, ambient intensity, shininess.
    virtual void setSurfaceParameters(float ka, float kd, float ks, float ia, float n);
    // The colour of a surface point with unit normal seen from eye: ambient + diffuse +
    // specular over all lights, the back colour when the eye is behind the surface.
    virtual void shadePoint(const Vector3D& point, const Vector3D& normal, const uint8_t front[3],
                            const uint8_t back[3], const Vector3D& eye, uint8_t out[3]) const;
    virtual uint32_t changeCounter() const;

    // Diffuse lighting of every pair in use of mesh (positions and normals as drawn: the
    // transformed copies while they exist), with these material values. The cache passed
    // in is reused when it is big enough and is consumed either way: keep the result in
    // its place. Null when memory runs out.
    virtual DiffuseCache* prepareDiffuse(const VertexNormal3Dtable& mesh, float ka, float kd, float ks, float ia,
                                         float n, DiffuseCache* cache);
    // Facing and highlights of every pair seen from the camera's eye, from a diffuse
    // cache prepared for this mesh since the lights last changed (else null, and the
    // specular cache passed in is freed). Makes both caches current for colourCorners.
    virtual SpecularCache* prepareSpecular(const VertexNormal3Dtable& mesh, Projector3D& camera,
                                           const DiffuseCache* diffuse, SpecularCache* cache);
    virtual void setCurrentPreparation(const DiffuseCache* diffuse, const SpecularCache* specular);
    // One colour (3 bytes) per listed pair into out, from the current preparation: the
    // front colour lit from the front where the pair faces the viewer, else the back
    // colour lit from behind, plus its highlight. The list ends at its first 0, at a pair
    // the preparation does not cover, or after count entries. Returns the corners done.
    virtual int colourCorners(const int32_t* pairs, int count, const uint8_t front[3], const uint8_t back[3],
                              uint8_t* out);
    // 1 when no corner of the last colourCorners faced the viewer.
    virtual int allBack() const;
    // Low 16 bits: 1 every listed pair faces the viewer, 2 none does, 3 some do (0 when
    // there is nothing to look at). High 16 bits: how many pairs were looked at.
    virtual uint32_t classifyFacing(const int32_t* pairs, int count) const;
    virtual void freeDiffuseCache(DiffuseCache* cache);
    virtual void freeSpecularCache(SpecularCache* cache);
    // Divides the diffuse sums and the specular coefficient.
    virtual void setIntensityScale(float s);

    // prepareSpecular with the eye given directly.
    SpecularCache* prepareSpecularAt(const VertexNormal3Dtable& mesh, const Vector3D& eye, const DiffuseCache* diffuse,
                                     SpecularCache* cache);

    // Per-pair data of a prepared mesh for drawing textured corners: the diffuse sums of
    // one side (red, green, blue; 1.0 = full light), and the highlight colour. Null for a
    // pair the cache does not cover.
    static const float* pairLight(const DiffuseCache* cache, uint32_t pair, Side side);
    static const uint8_t* pairHighlight(const SpecularCache* cache, uint32_t pair);

private:
    void bump();
    // Calls change on the record of light number and stores it back; 0 when not a light.
    template <typename Change> int changeLight(uint32_t number, Change change);

    Item3Dtable m_lights;  // LightRecord elements, each added locked: lights are never shared
    uint32_t m_changeCounter = 1;
    const DiffuseCache* m_currentDiffuse = nullptr;
    const SpecularCache* m_currentSpecular = nullptr;
    float m_ka = 0.2f;
    float m_kd = 0.6f;
    float m_ks = 0.2f;
    float m_ia = 1.0f;
    float m_n = 10.0f;
    float m_ambient = 0.2f * 1.0f;
    float m_scale = 1.0f;
    int m_allBack = 0;
};

// The counter after one more change: 0xFFFFFFFF wraps to 1, never to 0.
uint32_t nextChangeCounter(uint32_t counter);

// x to the power n by squaring over the bits of n, lowest first; n = 10 comes out as
// ((x²)²)² × x², and n = 0 as 1.
float specularPower(float x, uint32_t n);

// A shininess value as the exponent: truncated, negatives and NaN as 0.
uint32_t shininessExponent(float n);

// Channels to bytes, turning over-bright colours towards white: a channel above 255
// gives half its excess to each of the other two (all three measured before any spill),
// then every channel stops at 255. Negative channels are black.
void saturateColour(int red, int green, int blue, uint8_t out[3]);

// The per-corner values of a lit texture of depth 1: the intensity, 0 to 1023, from a
// side's diffuse sums (1.0 on every channel gives 255; above 1023, and negative, give
// 1023), and the highlight, the sum of a highlight colour's bytes times 32 / 3.
int32_t textureIntensity(const float light[3]);
int32_t textureHighlight(const uint8_t highlight[3]);
