// Mottled plain colours for the rooms' surfaces.
#include "tools/SurfaceTextures.h"

namespace {

// The viewer shows 5-6-5 pixels: red and blue change in steps of 8, green in steps of 4.
// Each base colour lies in the middle of its steps and the mottle moves all three
// channels by whole steps of 8, so neither the JPEG's small errors nor the conversion
// tint the surface: it only gets lighter or darker in patches.
constexpr int ChangeStep = 8;

struct SurfaceLook {
    const char* name;
    int red, green, blue;
    int steps;  // largest change, in steps of ChangeStep either way
    unsigned seed;
};

// A light warm wall, slightly darker end walls that mark where a room ends, a darker
// floor and a pale ceiling; none bright enough to pass for the white of an empty frame,
// and no channel leaves 0..255 however the mottle moves it.
SurfaceLook lookOf(Surface surface) {
    switch (surface) {
    case Surface::Wall: return {"wall.jpg", 204, 198, 180, 1, 1};
    case Surface::EndWall: return {"endwall.jpg", 180, 178, 164, 1, 2};
    case Surface::Floor: return {"floor.jpg", 116, 98, 84, 2, 3};
    case Surface::Ceiling: return {"ceiling.jpg", 228, 226, 220, 1, 4};
    case Surface::Picture: break;
    }
    return {nullptr, 0, 0, 0, 0, 0};
}

// A well-mixed byte from a lattice point and a seed.
int hashByte(int i, int j, unsigned seed) {
    unsigned h = static_cast<unsigned>(i) * 0x8DA6B343u ^ static_cast<unsigned>(j) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<int>(h & 0xFF);
}

// Lattice spacing of the mottle; the texture's side is a whole number of cells, and the
// lattice wraps around, so the texture repeats without a seam.
constexpr int Cell = 8;
constexpr int Cells = SurfaceTexels / Cell;
static_assert(SurfaceTexels % Cell == 0, "the mottle's lattice tiles the texture");

// Value noise: the lattice bytes blended bilinearly, 0..255.
int mottleAt(int u, int v, unsigned seed) {
    const int i = u / Cell, j = v / Cell, fu = u % Cell, fv = v % Cell;
    const int i1 = (i + 1) % Cells, j1 = (j + 1) % Cells;
    const int top = hashByte(i, j, seed) * (Cell - fu) + hashByte(i1, j, seed) * fu;
    const int bottom = hashByte(i, j1, seed) * (Cell - fu) + hashByte(i1, j1, seed) * fu;
    return (top * (Cell - fv) + bottom * fv) / (Cell * Cell);
}

}  // namespace

const char* surfaceTextureName(Surface surface) { return lookOf(surface).name; }

bool makeSurfaceTexture(Surface surface, RgbImage& out) {
    const SurfaceLook look = lookOf(surface);
    ByteBlock pixels = allocateBytes(static_cast<std::size_t>(SurfaceTexels) * SurfaceTexels * 3);
    if (!look.name || !pixels.data) return false;
    out.width = out.height = SurfaceTexels;
    out.pixels = std::move(pixels);
    unsigned char* texel = out.pixels.data.get();
    for (int v = 0; v < SurfaceTexels; ++v)
        for (int u = 0; u < SurfaceTexels; ++u, texel += 3) {
            // -steps .. +steps, mostly 0: the noise's middle range keeps the base colour.
            const int change = (mottleAt(u, v, look.seed) - 128) * (2 * look.steps + 1) / 256 * ChangeStep;
            texel[0] = static_cast<unsigned char>(look.red + change);
            texel[1] = static_cast<unsigned char>(look.green + change);
            texel[2] = static_cast<unsigned char>(look.blue + change);
        }
    return true;
}
