// Lights, the Phong sum for one point, and the two per-mesh lighting caches.
#include "lighting/Lights3D.h"
#include "camera/Vector3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "camera/Allocation.h"
#include "camera/Projector3D.h"
#include "camera/Transform3D.h"
#include "display/Numeric.h"
#include "objects/Geometry.h"

// Entries are indexed by pair number: entry 0 stays zero, pair k is entry k.
struct DiffuseCache {
    // Compared by address in prepareSpecularAt, so a diffuse cache is accepted for the mesh object
    // it was prepared from and no other.
    const VertexNormal3Dtable* mesh = nullptr;
    uint32_t pairRoom = 0;   // entries the arrays hold
    uint32_t lightRoom = 0;  // lights the reflections hold
    uint32_t pairs = 0;      // entries filled by the last preparation (mesh capacity + 1)
    uint32_t lights = 0;     // lights in use then, in table order
    uint32_t changeCounter = 0;
    // Material and scale as they were at preparation. prepareSpecularAt takes ks, n and scale from
    // here, so the highlights agree with the diffuse sums.
    float ka = 0, kd = 0, ks = 0, ia = 0, n = 0, scale = 1;
    std::unique_ptr<float[]> front;         // 3 per entry: light reaching the normal's side
    std::unique_ptr<float[]> back;          // 3 per entry: light reaching the other side
    std::unique_ptr<Vector3D[]> reflected;  // light j, pair k at j * pairs + k: 2(N·L)N - L
};

struct SpecularCache {
    uint32_t pairRoom = 0;
    uint32_t pairs = 0;
    std::unique_ptr<uint8_t[]> facing;     // 1 where N · (eye - P) >= 0
    std::unique_ptr<uint8_t[]> highlight;  // 3 per entry
};

namespace {

constexpr float ByteToUnit = 0.003921569f;

// Callers pass the surface point first, so the result points away from it, towards the light or
// the eye; the signs of the dot products with the normal depend on this.
Vector3D unitFrom(const Vector3D& from, const Vector3D& to) {
    Vector3D direction{to.x - from.x, to.y - from.y, to.z - from.z};
    setVectorLength(direction, 1.0f);
    return direction;
}

// Mirrors the light direction about the normal; cosine must be the dot product of the two. Normal
// (0, 0, 1), light direction (0.6, 0, 0.8) and cosine 0.8 give (-0.6, 0, 0.8).
Vector3D reflection(const Vector3D& normal, const Vector3D& toLight, float cosine) {
    return {2 * cosine * normal.x - toLight.x, 2 * cosine * normal.y - toLight.y, 2 * cosine * normal.z - toLight.z};
}

// The lights in use, in table order.
template <typename Visit> void forEachLight(const Item3Dtable& lights, Visit visit) {
    const uint8_t* inUse = lights.flags();
    const LightRecord* records = reinterpret_cast<const LightRecord*>(lights.items());
    // Free slots are skipped, so a caller that counts visits numbers the lights without gaps:
    // lights in the first and third slots are visits 0 and 1. Both preparations count this way and
    // agree while the list is unchanged.
    for (uint32_t k = 0; records && k < lights.capacity(); ++k)
        if (inUse[k] != FreeFlag) visit(records[k]);
}

// Position and normal of pair k as drawn; false for a pair not in use or whose
// vertices lie outside their tables.
bool pairGeometry(const VertexNormal3Dtable& mesh, uint32_t k, Vector3D& position, Vector3D& normal) {
    const VertexNormalPair* pair = mesh.pairAt(k);
    if (!pair) return false;
    const vertex3Dtable& positions = *mesh.positionTable();
    const vertex3Dtable& normals = *mesh.normalTable();
    // Numbers start at 1. The cast turns a negative one into a huge value, so the range test below
    // rejects it too.
    uint32_t p = static_cast<uint32_t>(pair->position), n = static_cast<uint32_t>(pair->normal);
    if (p < 1 || p > positions.capacity() || n < 1 || n > normals.capacity()) return false;
    position = positions.currentVertices()[p - 1];
    normal = normals.currentVertices()[n - 1];
    return true;
}

void channelsToColour(const float channels[3], uint8_t out[3]) {
    saturateColour(truncateToInt(channels[0]), truncateToInt(channels[1]), truncateToInt(channels[2]), out);
}

}  // namespace

uint32_t nextChangeCounter(uint32_t counter) { return counter == 0xFFFFFFFFu ? 1 : counter + 1; }

// Takes one round per bit of n, so even the largest exponent needs just 32. For n = 5 the result
// picks up x in the first round and x⁴ in the third.
float specularPower(float x, uint32_t n) {
    float result = 1.0f;
    float square = x;  // x to the power of the bit being looked at
    while (n != 0) {
        if (n & 1) result *= square;
        n >>= 1;
        if (n != 0) square *= square;
    }
    return result;
}

uint32_t shininessExponent(float n) {
    // Written as a negation because NaN fails the comparison and has to return here: casting it to
    // an integer is undefined.
    if (!(n > 0.0f)) return 0;
    // As a float this limit is 2^32, and the largest float below it is 4294967040, so the cast
    // that follows stays in range.
    if (n >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(n);
}

void saturateColour(int red, int green, int blue, uint8_t out[3]) {
    // 64 bits, because a channel near the int limit plus the spill of the two others would
    // overflow an int.
    int64_t channels[3] = {std::max(red, 0), std::max(green, 0), std::max(blue, 0)};
    int64_t spill[3];
    // For (300, 100, 0) red spills 45 >> 1 = 22, and the result is (255, 122, 22).
    for (int c = 0; c < 3; ++c) spill[c] = channels[c] > 255 ? (channels[c] - 255) >> 1 : 0;
    for (int c = 0; c < 3; ++c) {
        int64_t value = channels[c] + spill[(c + 1) % 3] + spill[(c + 2) % 3];
        out[c] = static_cast<uint8_t>(std::min<int64_t>(value, 255));
    }
}

static_assert(std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits,
              "the texture intensity needs more precision than a double");

int32_t textureIntensity(const float light[3]) {
    float sum = light[0] + light[1] + light[2];
    // Just below 256 / 3, and in extended precision, so that full light on all three
    // channels truncates to 255 rather than rounding up to 256 first.
    long double product = static_cast<long double>(sum) * 85.33333333333333L;
    // Truncated while still in extended precision: for a sum of 3 the product lies about 1e-14
    // below 256, and narrowing it to double first would round it to 256.
    int32_t intensity = truncateToInt(static_cast<double>(std::trunc(product)));
    // Compared as unsigned, so negative light also gives the brightest value.
    return static_cast<uint32_t>(intensity) > 1023u ? 1023 : intensity;
}

int32_t textureHighlight(const uint8_t highlight[3]) {
    // Multiplying first keeps the thirds: a sum of 10 gives 320 / 3 = 106, where dividing first
    // would give 96. The largest result is 765 * 32 / 3 = 8160.
    return (int32_t{highlight[0]} + highlight[1] + highlight[2]) * 32 / 3;
}

Lights3D::Lights3D(uint32_t capacity) : m_lights(capacity, sizeof(LightRecord)) {}

Lights3D::~Lights3D() = default;

int Lights3D::isUsable() const { return m_lights.isValid(); }

void Lights3D::bump() { m_changeCounter = nextChangeCounter(m_changeCounter); }

uint32_t Lights3D::changeCounter() const { return m_changeCounter; }

uint32_t Lights3D::addLight(const Vector3D& position, const uint8_t colour[3]) {
    LightRecord record{};
    record.position = position;
    for (int c = 0; c < 3; ++c) {
        record.colour[c] = colour[c];
        // Both forms of the colour have to be set together: the specular sums use the bytes, the
        // diffuse sums these floats.
        record.colourFloats[c] = colour[c] * ByteToUnit;
    }
    uint32_t number = m_lights.add(&record, 1);
    if (number != 0) bump();
    return number;
}

// Edits a copy of the record and stores it back before the counter moves. An unknown number
// returns early with the counter untouched, so prepared caches stay usable.
template <typename Change> int Lights3D::changeLight(uint32_t number, Change change) {
    LightRecord record;
    if (!m_lights.get(number, &record)) return 0;
    change(record);
    m_lights.set(number, &record);
    bump();
    return 1;
}

int Lights3D::moveLight(uint32_t number, const Vector3D& offset) {
    return changeLight(number, [&](LightRecord& record) {
        record.position = {record.position.x + offset.x, record.position.y + offset.y, record.position.z + offset.z};
    });
}

int Lights3D::setLightPosition(uint32_t number, const Vector3D& position) {
    return changeLight(number, [&](LightRecord& record) { record.position = position; });
}

int Lights3D::setLightColour(uint32_t number, const uint8_t colour[3]) {
    return changeLight(number, [&](LightRecord& record) {
        for (int c = 0; c < 3; ++c) {
            record.colour[c] = colour[c];
            record.colourFloats[c] = colour[c] * ByteToUnit;
        }
    });
}

int Lights3D::getLight(uint32_t number, Vector3D& position, uint8_t colour[3]) const {
    LightRecord record;
    if (!m_lights.get(number, &record)) return 0;
    position = record.position;
    std::memcpy(colour, record.colour, 3);
    return 1;
}

int Lights3D::removeLight(uint32_t number) {
    if (m_lights.release(number) == 0) return 0;
    // Removing a light shifts the visit numbers of those after it, so stored reflections would be
    // paired with the wrong lights if the counter stayed the same.
    bump();
    return 1;
}

uint32_t Lights3D::removeAllLights() {
    m_lights.clear();
    bump();
    return m_changeCounter;
}

// These values serve shadePoint; the mesh preparations get their material as arguments, so
// changing them here leaves prepared caches valid and does not move the counter.
void Lights3D::setSurfaceParameters(float ka, float kd, float ks, float ia, float n) {
    m_ka = ka;
    m_kd = kd;
    m_ks = ks;
    m_ia = ia;
    m_n = n;
    m_ambient = ka * ia;
}

// A divisor for ambient, diffuse and specular light alike: 2 halves all three. A prepared diffuse
// cache keeps the scale it was made with until it is prepared again.
void Lights3D::setIntensityScale(float s) { m_scale = s; }

void Lights3D::shadePoint(const Vector3D& point, const Vector3D& normal, const uint8_t front[3],
                          const uint8_t back[3], const Vector3D& eye, uint8_t out[3]) const {
    Vector3D toEye = unitFrom(point, eye);
    float d = dot(normal, toEye);  // > 0: the eye is on the normal's side
    float diffuse[3] = {m_ambient, m_ambient, m_ambient};
    float specular[3] = {0, 0, 0};
    float specularFactor = m_ks / m_scale;
    uint32_t exponent = shininessExponent(m_n);
    forEachLight(m_lights, [&](const LightRecord& light) {
        Vector3D toLight = unitFrom(point, light.position);
        // With the light in front (c = 0.5) and the eye behind (d = -0.3), the k below is 0 and
        // this light adds no diffuse part.
        float c = dot(normal, toLight);
        // A side is lit only where the light and the eye are both on it.
        float k = c >= 0 && d >= 0 ? c : c <= 0 && d <= 0 ? -c : 0.0f;
        for (int ch = 0; ch < 3; ++ch) diffuse[ch] += k * m_kd * light.colourFloats[ch];
        float rv = dot(reflection(normal, toLight, c), toEye);
        // A negative value means the eye is over 90 degrees from the mirrored ray. Without this
        // test an even exponent would turn it into a highlight.
        if (rv >= 0) {
            float power = specularPower(rv, exponent) * specularFactor;
            for (int ch = 0; ch < 3; ++ch) specular[ch] += power * light.colour[ch];
        }
    });
    const uint8_t* surface = d < 0 ? back : front;
    float channels[3];
    // The specular sum is already on the byte scale and takes the light's colour, not the
    // surface's. Diffuse 0.5, scale 1, surface 200 and specular 30 give 130.
    for (int ch = 0; ch < 3; ++ch) channels[ch] = specular[ch] + diffuse[ch] / m_scale * surface[ch];
    channelsToColour(channels, out);
}

// Fills both sides of each pair without knowing the eye, so a moved viewpoint needs just the
// specular preparation again. The sums are stored with ambient light included and the scale
// already divided out.
DiffuseCache* Lights3D::prepareDiffuse(const VertexNormal3Dtable& mesh, float ka, float kd, float ks, float ia,
                                       float n, DiffuseCache* cache) {
    if (!mesh.isValid()) {
        freeDiffuseCache(cache);
        return nullptr;
    }
    uint32_t pairs = mesh.capacity() + 1;  // a valid table's capacity + 1 fits
    uint32_t lights = m_lights.count();
    // Both dimensions must fit: a mesh with fewer pairs still needs a new cache if lights were
    // added beyond its room. Freeing the old one first also clears it as the current preparation.
    if (!cache || cache->pairRoom < pairs || cache->lightRoom < lights) {
        freeDiffuseCache(cache);
        cache = new (std::nothrow) DiffuseCache;
        if (!cache) return nullptr;
        cache->front = allocateArray<float>(int64_t{pairs} * 3);
        cache->back = allocateArray<float>(int64_t{pairs} * 3);
        // Both factors are below 2^32, so the product fits before it is bounded.
        const uint64_t reflections = uint64_t{pairs} * std::max(lights, 1u);
        // The bound keeps the conversion to a signed size from turning negative.
        cache->reflected = allocateArray<Vector3D>(static_cast<int64_t>(std::min<uint64_t>(reflections, INT64_MAX)));
        if (!cache->front || !cache->back || !cache->reflected) {
            delete cache;
            return nullptr;
        }
        cache->pairRoom = pairs;
        cache->lightRoom = std::max(lights, 1u);
    }
    cache->mesh = &mesh;
    cache->pairs = pairs;
    cache->lights = lights;
    cache->changeCounter = m_changeCounter;
    cache->ka = ka, cache->kd = kd, cache->ks = ks, cache->ia = ia, cache->n = n, cache->scale = m_scale;

    float ambient = ka * ia / m_scale;
    for (uint32_t k = 0; k < pairs; ++k) {
        float* front = &cache->front[3 * size_t{k}];
        float* back = &cache->back[3 * size_t{k}];
        Vector3D position, normal;
        bool inUse = pairGeometry(mesh, k, position, normal);
        // Entries of pairs not in use are zeroed as well, since a reused cache still holds the
        // sums of its previous preparation.
        for (int ch = 0; ch < 3; ++ch) front[ch] = back[ch] = inUse ? ambient : 0.0f;
        uint32_t j = 0;
        forEachLight(m_lights, [&](const LightRecord& light) {
            // The row length is pairs, not pairRoom, and prepareSpecularAt must index the same
            // way. With 5 pairs, light 1 and pair 3 land at 1 * 5 + 3 = 8.
            Vector3D& reflected = cache->reflected[size_t{j++} * pairs + k];
            if (!inUse) {
                reflected = {};
                return;
            }
            Vector3D toLight = unitFrom(position, light.position);
            float c = dot(normal, toLight);
            float w = c * kd / m_scale;
            for (int ch = 0; ch < 3; ++ch) {
                // The sign of w picks the side. With c = -0.5, kd = 0.6 and scale 1, w is -0.3, so
                // the back gains 0.3 times the light's colour and the front nothing.
                if (w >= 0) front[ch] += w * light.colourFloats[ch];
                if (w <= 0) back[ch] -= w * light.colourFloats[ch];
            }
            reflected = reflection(normal, toLight, c);
        });
    }
    return cache;
}

SpecularCache* Lights3D::prepareSpecular(const VertexNormal3Dtable& mesh, Projector3D& camera,
                                         const DiffuseCache* diffuse, SpecularCache* cache) {
    Vector3D eye;
    camera.eyePosition(eye);
    return prepareSpecularAt(mesh, eye, diffuse, cache);
}

SpecularCache* Lights3D::prepareSpecularAt(const VertexNormal3Dtable& mesh, const Vector3D& eye,
                                           const DiffuseCache* diffuse, SpecularCache* cache) {
    // The reflections are per light in table order: usable only while no light changed.
    if (!diffuse || diffuse->mesh != &mesh || diffuse->changeCounter != m_changeCounter ||
        !mesh.isValid() || diffuse->pairs != mesh.capacity() + 1) {
        // The cache passed in is used up on failure too, so the caller has to replace its pointer
        // with the null returned here.
        freeSpecularCache(cache);
        return nullptr;
    }
    uint32_t pairs = diffuse->pairs;
    if (!cache || cache->pairRoom < pairs) {
        freeSpecularCache(cache);
        cache = new (std::nothrow) SpecularCache;
        if (!cache) return nullptr;
        cache->facing = allocateArray<uint8_t>(pairs);
        cache->highlight = allocateArray<uint8_t>(int64_t{pairs} * 3);
        if (!cache->facing || !cache->highlight) {
            delete cache;
            return nullptr;
        }
        cache->pairRoom = pairs;
    }
    cache->pairs = pairs;

    uint32_t exponent = shininessExponent(diffuse->n);
    float specularFactor = diffuse->ks / diffuse->scale;
    for (uint32_t k = 0; k < pairs; ++k) {
        uint8_t* highlight = &cache->highlight[3 * size_t{k}];
        Vector3D position, normal;
        if (!pairGeometry(mesh, k, position, normal)) {
            cache->facing[k] = 0;
            std::memset(highlight, 0, 3);
            continue;
        }
        Vector3D toEye = unitFrom(position, eye);
        // An eye exactly edge-on counts as facing, which matches shadePoint's choice of the front
        // colour when d is 0.
        cache->facing[k] = dot(normal, toEye) >= 0 ? 1 : 0;
        float sums[3] = {0, 0, 0};
        uint32_t j = 0;
        forEachLight(m_lights, [&](const LightRecord& light) {
            // The counter advances inside the index, before the early return, so a light without a
            // highlight still uses up its row and later lights stay aligned.
            float rv = dot(diffuse->reflected[size_t{j++} * pairs + k], toEye);
            if (rv < 0) return;
            float power = specularPower(rv, exponent) * specularFactor;
            for (int ch = 0; ch < 3; ++ch) sums[ch] += power * light.colour[ch];
        });
        // Highlights are saturated to bytes here and once more after colourCorners adds the
        // surface, so a corner can differ slightly from shadePoint's result.
        channelsToColour(sums, highlight);
    }
    setCurrentPreparation(diffuse, cache);
    return cache;
}

void Lights3D::setCurrentPreparation(const DiffuseCache* diffuse, const SpecularCache* specular) {
    m_currentDiffuse = diffuse;
    m_currentSpecular = specular;
}

int Lights3D::colourCorners(const int32_t* pairs, int count, const uint8_t front[3], const uint8_t back[3],
                            uint8_t* out) {
    int done = 0;
    int faced = 0;
    if (m_currentDiffuse && m_currentSpecular) {
        // One pair number indexes both caches, so the smaller count is the limit.
        uint32_t limit = std::min(m_currentDiffuse->pairs, m_currentSpecular->pairs);
        for (; done < count; ++done) {
            // A negative pair number becomes a huge unsigned value and ends the list at the limit
            // test.
            uint32_t k = static_cast<uint32_t>(pairs[done]);
            if (k == 0 || k >= limit) break;
            bool facing = m_currentSpecular->facing[k] != 0;
            const uint8_t* colour = facing ? front : back;
            const float* sums = facing ? &m_currentDiffuse->front[3 * size_t{k}] : &m_currentDiffuse->back[3 * size_t{k}];
            const uint8_t* highlight = &m_currentSpecular->highlight[3 * size_t{k}];
            float channels[3];
            for (int ch = 0; ch < 3; ++ch) channels[ch] = colour[ch] * sums[ch] + highlight[ch];
            channelsToColour(channels, out + 3 * done);
            faced += facing ? 1 : 0;
        }
    }
    // With no current preparation, or a list that ends at once, no corner faced the viewer and
    // this becomes 1.
    m_allBack = faced == 0 ? 1 : 0;
    return done;
}

int Lights3D::allBack() const { return m_allBack; }

uint32_t Lights3D::classifyFacing(const int32_t* pairs, int count) const {
    if (!m_currentSpecular) return 0;
    uint32_t looked = 0, faced = 0;
    for (int k = 0; k < count; ++k) {
        uint32_t pair = static_cast<uint32_t>(pairs[k]);
        if (pair == 0 || pair >= m_currentSpecular->pairs) break;
        ++looked;
        faced += m_currentSpecular->facing[pair];
    }
    if (looked == 0) return 0;
    // Three pairs with two facing give 3 here and 0x00030003 in all. The count is capped
    // afterwards, so a long list is still judged on its true numbers.
    uint32_t facing = faced == looked ? 1 : faced == 0 ? 2 : 3;
    return std::min(looked, 0xFFFFu) << 16 | facing;
}

void Lights3D::freeDiffuseCache(DiffuseCache* cache) {
    if (!cache) return;
    // Cleared before the delete, so that colourCorners finds no preparation instead of reading
    // released memory. This is why caches have to be freed through the light list.
    if (cache == m_currentDiffuse) m_currentDiffuse = nullptr;
    delete cache;
}

void Lights3D::freeSpecularCache(SpecularCache* cache) {
    if (!cache) return;
    if (cache == m_currentSpecular) m_currentSpecular = nullptr;
    delete cache;
}

// The pointer leads into the cache itself, so it holds until that cache is freed or handed to
// another preparation.
const float* Lights3D::pairLight(const DiffuseCache* cache, uint32_t pair, Side side) {
    if (!cache || pair == 0 || pair >= cache->pairs) return nullptr;
    return side == Side::Front ? &cache->front[3 * size_t{pair}] : &cache->back[3 * size_t{pair}];
}

const uint8_t* Lights3D::pairHighlight(const SpecularCache* cache, uint32_t pair) {
    if (!cache || pair == 0 || pair >= cache->pairs) return nullptr;
    return &cache->highlight[3 * size_t{pair}];
}
