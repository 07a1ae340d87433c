// What other folders may use of the geometry library: the drawable base and the
// geometry tables (positions, normals, position/normal pairs, and the table base).
#pragma once

#include "objects/Item3Dtable.h"
#include "objects/Object3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"
