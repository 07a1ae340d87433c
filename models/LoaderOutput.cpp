// Progress and range lines of the model loaders.
#include "models/LoaderOutput.h"

#include <cstdio>

#include "models/LoaderState.h"

// Shows loading progress in place and gathers, through widen, the per-axis extremes that print
// writes out.
void printProgress(unsigned count) {
    if (verboseLoading) std::printf("\b\b\b\b\b\b\b\b\b\b%10u", count);
}

void VertexRange::widen(const Vector3D& position) {
    const float values[3] = {position.x, position.y, position.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Both tests run for each value, since one position can set both ends: 5 turns the initial
        // (1e10, 0) into (5, 5).
        if (values[axis] < minimum[axis]) minimum[axis] = values[axis];
        if (values[axis] > maximum[axis]) maximum[axis] = values[axis];
    }
}

void VertexRange::print() const {
    std::printf("Vertex Range: X (%7.1f, %7.1f), Y (%7.1f, %7.1f), Z (%7.1f, %7.1f)\n\r", minimum[0], maximum[0],
                minimum[1], maximum[1], minimum[2], maximum[2]);
}
