// Loads a scene entry's model when the viewpoint first enters its sphere: the entry's
// image store, then the model loader for its kind.
#pragma once

#include "viewer/DynamicScenery.h"

// The scene container's loading callback: 1 loaded, 0 cannot be loaded, -1 out of memory.
int loadSceneEntry(SceneEntry& entry);
