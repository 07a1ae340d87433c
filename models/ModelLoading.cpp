// The loaders' module-wide state.
#include "models/LoaderState.h"

int loadError = 0;
int verboseLoading = 1;
