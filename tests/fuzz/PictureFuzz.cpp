// Fuzz target: the gallery's picture readers, JPEG and PNG, by the file's own signature,
// up to the texture they make.
#include "FuzzInput.h"

#include "tools/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    const std::string path = writeInputFile(input.data, input.size, "picture");
    Texture texture;
    std::string message;
    // The last byte's low bit: small or large textures (the large side keeps most
    // pictures as they are).
    loadPictureFile(path.c_str(), input.choice & 1 ? 64 : 1024, texture, message);
    return 0;
}
