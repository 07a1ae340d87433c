// The kelmira program: one subcommand per use, each in the host library.
#include "host/ImageCommand.h"
#include "host/RenderCommand.h"
#include "host/ViewCommand.h"
#include "tools/Gallery.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return renderCommand(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "view") == 0) return viewCommand(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "image") == 0) return runImageCommand(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "gallery") == 0) return runGalleryCommand(argc - 1, argv + 1, KELMIRA_WEB_FILES);
    std::fprintf(stderr,
                 "usage: kelmira render TARGET --out FRAME.png [--width W] [--height H] [--events FILE] [--trace]\n"
                 "       kelmira view TARGET [--width W] [--height H] [--scale N]\n"
                 "       kelmira image FILE --out OUT.png [--mode 1|2|3]\n"
                 "       kelmira gallery IMAGE... --out DIR [--title TEXT] [--web [--web-files DIR]]\n"
                 "       kelmira gallery --synthetic N --out DIR [--title TEXT] [--web [--web-files DIR]]\n");
    return 2;
}
