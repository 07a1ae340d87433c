// `kelmira image`: shows what the image store holds for a file, by loading it as the
// viewer does and writing the pixels as a PNG (host/CommandLine.cpp has its usage and help).
#pragma once

// argv[0] is "image". Returns 0 on success, 1 when the image cannot be loaded or written
// (the store's message is printed), 2 for a wrong command line, 4 when there is no memory
// for the picture (said on standard error).
int runImageCommand(int argc, char** argv);
