// Console output shared by the model loaders: the running count and the range of the
// positions read. Lines end in "\n\r", as the loaders have always written them.
#pragma once

#include "camera/Vector3D.h"

// Overwrites the previous ten-digit count with the new one (ten backspaces), when
// verboseLoading is on.
void printProgress(unsigned count);

// The per-axis range of the positions read. The maximum starts at 0 and the minimum at
// 1e10, so a model that lies wholly below 0 (or above 1e10) on an axis reports 0 (or
// 1e10) for that end.
struct VertexRange {
    float minimum[3] = {1e10f, 1e10f, 1e10f};
    float maximum[3] = {0.0f, 0.0f, 0.0f};

    void widen(const Vector3D& position);
    void print() const;
};
