// What other folders use of the image store: the three pixmap tables. The viewer makes a
// JpegPixmapTable for every textured model; the camera reaches tables through their
// handle() as PixmapSource (camera/TextureSources.h).
#pragma once

#include "pixmap/JpegPixmapTable.h"
#include "pixmap/OrientedPixmapTable.h"
#include "pixmap/PixmapTable.h"
