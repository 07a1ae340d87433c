// Cutting a room's box into panels around its pictures.
#include "tools/RoomBox.h"

#include <cassert>

namespace {

// A face of the box in its own coordinates (s, t): the point origin + s * right + t * up,
// seen from the front with s growing to the right and t upwards; right x up = normal.
struct Face {
    Surface surface;
    Point origin, right, up, normal;
};

const Face LeftWall{Surface::Wall, {-WallDistance, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
const Face RightWall{Surface::Wall, {WallDistance, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
const Face StartWall{Surface::EndWall, {0, -BoxHalfLength, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
const Face EndWall{Surface::EndWall, {0, BoxHalfLength, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
const Face Floor{Surface::Floor, {0, 0, FloorLevel}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const Face Ceiling{Surface::Ceiling, {0, 0, CeilingLevel}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};

// Where the long walls' end cuts, and so the end walls, are split.
constexpr int EndLow = -MaxTexels / 2;
constexpr int EndHigh = MaxTexels / 2;

// A cut across a long wall at s, with corners at the floor, low, high and the ceiling.
struct Cut {
    int s, low, high;
};

// The slot rectangle of one long wall in one column: a picture, or a plain panel.
struct SlotRectangle {
    WallPicture placed;
    int picture;  // index over the gallery, or -1 for a plain panel
};

class PanelList {
public:
    explicit PanelList(RoomPanels& panels) : m_panels(panels) {}

    // Corners in face coordinates, top left, bottom left, bottom right, top right.
    void addSurface(const Face& face, const int s[4], const int t[4]) {
        Panel& panel = next(face.surface, -1, face.normal);
        for (int k = 0; k < 4; ++k) {
            panel.corners[k] = pointOn(face, s[k], t[k]);
            // Offset so that no coordinate is negative anywhere in the box.
            panel.u[k] = s[k] + BoxHalfLength;
            panel.v[k] = BoxHalfLength - t[k];
        }
    }

    // The first texel at corner 0 and the last at corner 2: the picture spans the
    // rectangle, one texel per unit, and no corner asks for a texel outside it.
    void addPicture(const WallPicture& placed, int picture, TextureSize size) {
        Panel& panel = next(Surface::Picture, picture, placed.normal);
        const int lastU = size.width - 1, lastV = size.height - 1;
        const int u[4] = {0, 0, lastU, lastU};
        const int v[4] = {0, lastV, lastV, 0};
        for (int k = 0; k < 4; ++k) {
            panel.corners[k] = placed.corners[k];
            panel.u[k] = u[k];
            panel.v[k] = v[k];
        }
    }

    // Three panels between two cuts: below the low corners, between low and high, above
    // the high corners; the middle one is left out where a picture fills it.
    void addColumn(const Face& face, Cut left, Cut right, bool middle) {
        const int s[4] = {left.s, left.s, right.s, right.s};
        const int below[4] = {left.low, FloorLevel, FloorLevel, right.low};
        const int between[4] = {left.high, left.low, right.low, right.high};
        const int above[4] = {CeilingLevel, left.high, right.high, CeilingLevel};
        addSurface(face, s, below);
        if (middle) addSurface(face, s, between);
        addSurface(face, s, above);
    }

    int count() const { return m_count; }

private:
    static Point pointOn(const Face& face, int s, int t) {
        return {face.origin.x + s * face.right.x + t * face.up.x, face.origin.y + s * face.right.y + t * face.up.y,
                face.origin.z + s * face.right.z + t * face.up.z};
    }

    Panel& next(Surface surface, int picture, Point normal) {
        Panel& panel = m_panels[m_count++];
        panel.surface = surface;
        panel.picture = picture;
        panel.normal = normal;
        return panel;
    }

    RoomPanels& m_panels;
    int m_count = 0;
};

// One long wall: its cuts from its left end to its right end (as seen from the room),
// and the panels between them. Slot k of the left wall holds the room's picture 2k and
// of the right wall picture 2k + 1; the right wall runs along -y, so its slots come in
// reverse order.
void buildLongWall(const Face& face, int room, const TextureSize* sizes, int pictures, PanelList& panels,
                   Cut cuts[WallCuts]) {
    const bool left = face.normal.x > 0;
    SlotRectangle slots[SlotsPerWall];
    for (int k = 0; k < SlotsPerWall; ++k) {
        const int slot = left ? k : SlotsPerWall - 1 - k;
        const int index = (room - 1) * PicturesPerRoom + 2 * slot + (left ? 0 : 1);
        const bool hung = index < pictures;
        slots[k].picture = hung ? index : -1;
        slots[k].placed = hung ? placePicture(index, sizes[index].width, sizes[index].height)
                               : placePicture(index, MaxTexels, MaxTexels);
    }
    // Along the face, s is y on the left wall and -y on the right wall.
    const auto along = [left](const Point& p) { return left ? p.y : -p.y; };
    int n = 0;
    cuts[n++] = {-BoxHalfLength, EndLow, EndHigh};
    for (const SlotRectangle& slot : slots) {
        const Point* c = slot.placed.corners;
        cuts[n++] = {along(c[0]), c[1].z, c[0].z};
        cuts[n++] = {along(c[2]), c[1].z, c[0].z};
    }
    cuts[n++] = {BoxHalfLength, EndLow, EndHigh};
    for (int column = 0; column < WallColumns; ++column) {
        // Odd columns lie between the two cuts of one slot.
        const SlotRectangle* slot = column % 2 == 1 ? &slots[column / 2] : nullptr;
        const bool picture = slot && slot->picture >= 0;
        panels.addColumn(face, cuts[column], cuts[column + 1], !picture);
        if (picture) panels.addPicture(slot->placed, slot->picture, sizes[slot->picture]);
    }
}

// Floor or ceiling: one panel between each two neighbouring cuts of the long walls,
// joining the left wall's cut (at y = leftY) to the right wall's (at y = rightY).
void buildLevel(const Face& face, const int leftY[WallCuts], const int rightY[WallCuts], PanelList& panels) {
    // The floor's s is x, the ceiling's -x: the wall at the face's left side differs.
    const bool leftWallFirst = face.right.x > 0;
    const int* first = leftWallFirst ? leftY : rightY;
    const int* second = leftWallFirst ? rightY : leftY;
    for (int j = 0; j < WallColumns; ++j) {
        const int s[4] = {-WallDistance, -WallDistance, WallDistance, WallDistance};
        const int t[4] = {first[j + 1], first[j], second[j], second[j + 1]};
        panels.addSurface(face, s, t);
    }
}

void buildEndWall(const Face& face, PanelList& panels) {
    panels.addColumn(face, {-WallDistance, EndLow, EndHigh}, {WallDistance, EndLow, EndHigh}, true);
}

}  // namespace

void buildRoomBox(int room, const TextureSize* sizes, int pictures, RoomPanels& out) {
    PanelList panels(out);
    Cut leftCuts[WallCuts], rightCuts[WallCuts];
    buildLongWall(LeftWall, room, sizes, pictures, panels, leftCuts);
    buildLongWall(RightWall, room, sizes, pictures, panels, rightCuts);
    // Both lists of cuts as y, from the room's start to its end.
    int leftY[WallCuts], rightY[WallCuts];
    for (int i = 0; i < WallCuts; ++i) {
        leftY[i] = leftCuts[i].s;
        rightY[i] = -rightCuts[WallCuts - 1 - i].s;
    }
    buildLevel(Floor, leftY, rightY, panels);
    buildLevel(Ceiling, leftY, rightY, panels);
    buildEndWall(StartWall, panels);
    buildEndWall(EndWall, panels);
    assert(panels.count() == PanelsPerRoom);
}
