// The loaders' module-wide state.
#include "models/ModelLoading.h"

int loadError = 0;
int verboseLoading = 1;
