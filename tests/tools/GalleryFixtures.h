// Helpers for the gallery tests: a scratch folder, running the command in-process,
// writing picture fixtures and reading back what the gallery wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct CommandResult {
    int exitCode;
    std::string errors;  // what went to standard error
    std::string output;  // what went to standard output
};

// Runs `kelmira gallery` with the given arguments (argv[0] is added); webFilesFolder stands
// for the web edition installed with the program.
CommandResult runGallery(const std::vector<std::string>& arguments, const char* webFilesFolder = nullptr);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

// Texels as red, green, blue bytes, rows top first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int u, int v) const { return &rgb[(static_cast<size_t>(v) * width + u) * 3]; }
};

struct DecodedJpeg {
    bool ok = false;
    bool progressive = false;
    Pixels pixels;
};
DecodedJpeg decodeJpegFile(const std::string& path);

enum class JpegMode { Baseline, Progressive };
void writeJpegFile(const std::string& path, const Pixels& pixels, JpegMode mode);
// An 8-bit RGBA PNG with one alpha byte per texel.
void writePngFile(const std::string& path, const Pixels& pixels, const std::vector<unsigned char>& alpha);

// The configuration as the viewer reads it: comment lines dropped, words in order.
std::vector<std::string> configurationWords(const std::string& text);

// One textured rectangle of a room model; the link is empty for a texture without one.
struct ModelRectangle {
    std::string texture, link;
    int linkX, linkY, linkW, linkH;
    float position[4][3];
    float normal[4][3];
    int u[4], v[4];
};
struct RoomModel {
    bool ok = false;
    std::string problem;
    bool noShading = false;
    std::vector<ModelRectangle> rectangles;
};
// Reads a room model with the keywords the gallery uses; any other word is a problem.
RoomModel readRoomModel(const std::string& text);
