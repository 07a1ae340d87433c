// Reading `--picture`.
#include "host/PictureOption.h"

// The reader keeps a reference to picture, which must outlive the parsing; a wrong word leaves its
// value unchanged.
CommandOption pictureOption(std::optional<PictureMode>& picture) {
    return CommandOption::read("--picture", [&picture](const char* value, std::string& error) {
        PictureMode read;
        if (!parsePictureMode(value, read)) {
            error = "--picture takes faithful or enhanced";
            return false;
        }
        picture = read;
        return true;
    });
}
