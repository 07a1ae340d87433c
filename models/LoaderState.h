// The loaders' module-wide values, shared with the viewer.
#pragma once

// Result of the last model load: 0 none, 1 an object or a table could not be created
// (memory), 2 the file could not be opened. Reset at the start of every load.
extern int loadError;
// Progress and statistics on standard output; on at first, the viewer switches it off
// before it loads models. Error lines are printed either way.
extern int verboseLoading;
