// What the viewer uses of the model files: the loaders, the record of a model's tables,
// the texture requests the polygon loader hands to the browser, and the loaders' shared
// state.
#pragma once

#include "models/ModelTables.h"

class PixmapTable;

// Result of the last model load: 0 none, 1 an object or a table could not be created
// (memory), 2 the file could not be opened. Reset at the start of every load.
extern int loadError;
// Progress and statistics on standard output; on at first, the viewer switches it off
// before it loads models. Error lines are printed either way.
extern int verboseLoading;

// Reads a stroke model file into a Strokes3D made on new tables (a pair capacity of 1:
// strokes use no pairs) and stored in modelTables. drawOption and faceViewer go to the
// Strokes3D unchanged. 1 on success, also when the file's content ends the reading early;
// 0 when the tables or the object cannot be made (loadError 1), the file cannot be opened
// (loadError 2), or no pixmap table is given (loadError 0).
int loadStrokeModel(const char* fileName, int strokeCapacity, int vertexCapacity, int normalCapacity,
                    ModelTables& modelTables, PixmapTable* pixmapTable, int drawOption, int faceViewer);
