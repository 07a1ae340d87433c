// `kelmira gallery`: makes a walk-through scene (page, configuration, room models,
// textures and one page per picture) from picture files or from generated pictures.
#pragma once

// argv[0] is "gallery". Returns 0 on success, 1 when nothing could be made or written,
// 2 for a usage error. Problems go to standard error, one line each; the summary to
// standard output. With --web the page also carries the web edition (its script line and
// its built files), so the gallery works on any static web host; the files come from
// --web-files DIR, else from webFilesFolder when it holds them all (a usage error when it
// does not).
int runGalleryCommand(int argc, char** argv, const char* webFilesFolder = nullptr);

// The command's usage lines, as its help and its usage errors print them.
extern const char GalleryUsage[];
