// `kelmira gallery`: makes a walk-through scene (page, configuration, room models,
// textures and one page per picture) from picture files or from generated pictures.
#pragma once

// argv[0] is "gallery". Returns 0 on success, 1 when nothing could be made or written,
// 2 for a usage error. Problems go to standard error, one line each; the summary to
// standard output.
int runGalleryCommand(int argc, char** argv);

// The command's usage lines, as its help and its usage errors print them.
extern const char GalleryUsage[];
