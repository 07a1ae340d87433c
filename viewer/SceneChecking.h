// The scene check a browser may ask for (plugin/SceneCheck.h): what a visitor would miss,
// told to the browser's SceneCheck where the viewer finds it, and the walk that loads every
// entry in turn through the scene container, as walking into each would.
#pragma once

#include "plugin/SceneCheck.h"

struct ObjectRequest;
struct SceneEntry;
struct TextureRequest;

// True while a browser checks the scene: no frames are drawn, so only the walk loads entries.
bool sceneCheckRuns();

// Tells a finding to the check; nothing happens without one. file and reference may be null.
void tellFinding(SceneFindingKind kind, const char* file, int line, const char* text, const char* reference);

// What the arrival of files tells the check. An entry registered from its request: where the
// configuration placed it, which the findings about the entry name.
void noteEntryOrigin(unsigned index, const ObjectRequest& request);
// A configured file that could not be fetched.
void tellEntryUnfetched(const ObjectRequest& request);
// A texture of a loaded entry that could not be fetched (message null), or was fetched and
// could not be read (message the image store's).
void tellTextureMissed(const SceneEntry& entry, const TextureRequest& request, const char* message);
