// The arrival of requested files (see Viewer.h for the entry the plug-in calls).
#pragma once

// Textures that came back since the module was loaded, failed and stale ones included,
// counted against the fetching requester's texturesRequested; when the two meet, every
// outstanding texture is in.
extern int texturesArrived;
