// `kelmira gallery`: reads the arguments, turns each picture into a texture, lays the
// textures out in rooms and writes the scene.
#include "tools/Gallery.h"

#include "tools/GalleryLayout.h"
#include "tools/GalleryPages.h"
#include "tools/OutputFolder.h"
#include "tools/PictureFile.h"
#include "tools/SceneFiles.h"
#include "tools/SurfaceTextures.h"
#include "tools/SyntheticPicture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

const char GalleryUsage[] =
    "usage: kelmira gallery IMAGE... --out DIR [--title TEXT] [--web [--web-files DIR]]\n"
    "       kelmira gallery --synthetic N --out DIR [--title TEXT] [--web [--web-files DIR]]\n";

namespace {

// Generated galleries stay this small; a larger set is asked for by mistake.
constexpr int MaxSyntheticPictures = 1000;

// What a page needs to show its scene in a browser of today, as ./scripts/web builds it.
const char* const WebEditionFiles[] = {"kelmira.js", "kelmira-module.js", "kelmira-module.wasm"};

struct GalleryOptions {
    std::vector<const char*> images;
    const char* outDir = nullptr;
    std::string title = "Kelmira gallery";
    int synthetic = 0;
    bool web = false;               // the page carries the web edition
    const char* webFiles = nullptr;  // where its built files are
};

struct WebFile {
    const char* name;
    ByteBlock bytes;
};

struct GalleryPicture {
    Texture texture;
    std::string label;  // shown on the picture's page
};

// Text from the command line or a file name, made fit for one line of a message.
std::string printable(const char* text) {
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return line;
}

int usageError(const char* problem) {
    std::fprintf(stderr, "gallery: %s\n%s", problem, GalleryUsage);
    return 2;
}

// A count of 1..MaxSyntheticPictures written in decimal digits only; else 0.
int parseCount(const char* text) {
    int count = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        count = count * 10 + (*c - '0');
        if (count > MaxSyntheticPictures) return 0;
    }
    return count;
}

// Returns 0 when the options are complete, -1 after printing the help, else the usage
// error's exit code.
int parseOptions(int argc, char** argv, GalleryOptions& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (optionsEnded || word[0] != '-') {
            options.images.push_back(word);
            continue;
        }
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            std::fputs(GalleryUsage, stdout);
            return -1;
        }
        if (std::strcmp(word, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (std::strcmp(word, "--web") == 0) {
            options.web = true;
            continue;
        }
        const bool takesValue = std::strcmp(word, "--out") == 0 || std::strcmp(word, "--title") == 0 ||
                                std::strcmp(word, "--synthetic") == 0 || std::strcmp(word, "--web-files") == 0;
        if (!takesValue) return usageError(("unknown option " + printable(word)).c_str());
        if (i + 1 >= argc) return usageError((std::string(word) + " needs a value").c_str());
        const char* value = argv[++i];
        if (std::strcmp(word, "--out") == 0) {
            options.outDir = value;
        } else if (std::strcmp(word, "--title") == 0) {
            options.title = value;
        } else if (std::strcmp(word, "--web-files") == 0) {
            options.webFiles = value;
        } else {
            options.synthetic = parseCount(value);
            if (options.synthetic == 0) return usageError("--synthetic needs a count from 1 to 1000");
        }
    }
    if (!options.outDir || !options.outDir[0]) return usageError("--out DIR is required");
    if (options.synthetic > 0 && !options.images.empty()) return usageError("give pictures or --synthetic, not both");
    if (options.synthetic == 0 && options.images.empty()) return usageError("no pictures given");
    if (options.webFiles && !options.web) return usageError("--web-files goes with --web");
    return 0;
}

// The web edition's files, read whole before anything is written.
// Whether the folder holds every file of the web edition.
bool holdsWebEdition(const char* folder) {
    for (const char* name : WebEditionFiles)
        if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / name)) return false;
    return true;
}

bool readWebEdition(const char* folder, std::vector<WebFile>& files) {
    for (const char* name : WebEditionFiles) {
        const std::string path = std::string(folder) + "/" + name;
        WebFile file = {name, {}};
        std::string message;
        if (!readFileBytes(path.c_str(), file.bytes, message)) {
            std::fprintf(stderr, "gallery: --web needs the web edition built by ./scripts/web: %s: %s\n",
                         printable(path.c_str()).c_str(), message.c_str());
            return false;
        }
        files.push_back(std::move(file));
    }
    return true;
}

// Every picture is read before anything is written, so an input inside the output
// folder is never replaced before it has been read.
void collectPictures(const GalleryOptions& options, std::vector<GalleryPicture>& pictures) {
    std::string message;
    for (int number = 1; number <= options.synthetic; ++number) {
        GalleryPicture picture;
        RgbImage image;
        if (!makeSyntheticPicture(number, image) || !textureFromImage(image, picture.texture, message)) {
            std::fprintf(stderr, "gallery: picture %d: %s\n", number, message.empty() ? "out of memory" : message.c_str());
            continue;
        }
        picture.label = "Picture " + std::to_string(number);
        pictures.push_back(std::move(picture));
    }
    for (const char* path : options.images) {
        GalleryPicture picture;
        if (!loadPictureFile(path, MaxTexels, picture.texture, message)) {
            std::fprintf(stderr, "gallery: %s: %s, skipped\n", printable(path).c_str(), printable(message.c_str()).c_str());
            continue;
        }
        const char* slash = std::strrchr(path, '/');
        picture.label = slash ? slash + 1 : path;
        pictures.push_back(std::move(picture));
    }
}

bool writeSurfaceTexture(OutputFolder& folder, Surface surface) {
    RgbImage image;
    Texture texture;
    std::string message;
    if (!makeSurfaceTexture(surface, image) || !textureFromImage(image, texture, message)) {
        std::fprintf(stderr, "gallery: %s: %s\n", surfaceTextureName(surface),
                     message.empty() ? "out of memory" : message.c_str());
        return false;
    }
    return folder.writeFile(surfaceTextureName(surface), texture.jpeg.data.get(), texture.jpeg.size);
}

int writeGallery(const GalleryOptions& options, const std::vector<GalleryPicture>& pictures,
                 const std::vector<WebFile>& webFiles) {
    OutputFolder folder(options.outDir);
    if (!folder.isValid()) {
        std::fprintf(stderr, "gallery: %s\n", printable(folder.lastMessage().c_str()).c_str());
        return 1;
    }
    const int count = static_cast<int>(pictures.size());
    const int rooms = roomCount(count);
    std::vector<TextureSize> sizes;
    for (const GalleryPicture& picture : pictures) sizes.push_back({picture.texture.width, picture.texture.height});
    bool written = true;
    for (int number = 1; number <= count && written; ++number) {
        const GalleryPicture& picture = pictures[number - 1];
        const std::string name = pictureName(number);
        written = folder.writeFile(name + ".jpg", picture.texture.jpeg.data.get(), picture.texture.jpeg.size) &&
                  folder.writeFile(name + ".html", picturePage(picture.label, number, count, picture.texture.width,
                                                               picture.texture.height));
    }
    for (const Surface surface : BoxSurfaces)
        written = written && writeSurfaceTexture(folder, surface);
    for (const WebFile& file : webFiles)
        written = written && folder.writeFile(file.name, file.bytes.data.get(), file.bytes.size);
    for (int room = 1; room <= rooms && written; ++room)
        for (int entry = 0; entry < EntriesPerRoom && written; ++entry)
            written = folder.writeFile(roomFileName(room, entry), roomModel(room, entry, sizes.data(), count));
    // The configuration and the page come last: a gallery that could not be written
    // completely is never announced by a fresh index page.
    written = written && folder.writeFile(SceneConfigName, sceneConfiguration(rooms)) &&
              folder.writeFile("index.html", indexPage(options.title, count, rooms,
                                                       options.web ? PageScript::WebEdition : PageScript::None));
    if (!written) {
        // A surface texture that could not be made has said why already.
        if (!folder.lastMessage().empty())
            std::fprintf(stderr, "gallery: %s\n", printable(folder.lastMessage().c_str()).c_str());
        return 1;
    }
    std::printf("gallery: %d %s in %d %s written to %s/index.html\n", count, count == 1 ? "picture" : "pictures", rooms,
                rooms == 1 ? "room" : "rooms", printable(options.outDir).c_str());
    return 0;
}

}  // namespace

int runGalleryCommand(int argc, char** argv, const char* webFilesFolder) {
    GalleryOptions options;
    if (const int error = parseOptions(argc, argv, options)) return error < 0 ? 0 : error;
    std::vector<WebFile> webFiles;
    if (options.web) {
        // Without --web-files the folder the program was installed with must hold the web
        // edition; a program built without one needs to be told where it is.
        const char* folder = options.webFiles ? options.webFiles : webFilesFolder;
        if (!options.webFiles && !(folder && holdsWebEdition(folder))) {
            const std::string problem = "--web needs --web-files DIR, the folder ./scripts/web builds" +
                                        (folder ? "; there is no web edition in " + printable(folder) : std::string());
            return usageError(problem.c_str());
        }
        if (!readWebEdition(folder, webFiles)) return 1;
    }
    std::vector<GalleryPicture> pictures;
    collectPictures(options, pictures);
    if (pictures.empty()) {
        std::fprintf(stderr, "gallery: no usable pictures\n");
        return 1;
    }
    return writeGallery(options, pictures, webFiles);
}
