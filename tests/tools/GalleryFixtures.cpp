// Test helpers for the gallery: folders, command runs, JPEG and PNG fixtures, readers.
#include "GalleryFixtures.h"

#include "tools/Gallery.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <jpeglib.h>
#include <png.h>

// Surrounds a gallery test with what it needs: a temporary folder, picture files to feed in, an
// in-process run of the command, and readers for the results. The folder lives as long as its
// object, so results must be read before that goes out of scope. JPEG decoding leaves libjpeg
// errors by longjmp and reports them in the result, while the writers use fatal assertions. The
// two text parsers take contents, not paths.
ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gallery-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the writable buffer. On
    // failure m_path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) m_path = pattern;
    EXPECT_FALSE(m_path.empty());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

CommandResult runGallery(const std::vector<std::string>& arguments, const char* webFilesFolder) {
    std::vector<std::string> words = {"gallery"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, so words must not grow or change after this
    // loop.
    for (std::string& word : words) argv.push_back(word.data());
    // The null entry ends argv as it does for main; it is not counted in argc, which comes from
    // words.
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int exitCode = runGalleryCommand(static_cast<int>(words.size()), argv.data(), webFilesFolder);
    const std::string output = testing::internal::GetCapturedStdout();
    return {exitCode, testing::internal::GetCapturedStderr(), output};
}

std::string readText(const std::string& path) {
    // Binary mode keeps every byte, so pictures can be compared too. A file that can't be opened
    // reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file can be read back at
    // once. Old contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

struct TestJpegErrors {
    // Must stay the first member: jumpOnError casts the pointer to it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; the default one ends the process.
void jumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<TestJpegErrors*>(info->err)->jump, 1); }

// No local in this frame may have a destructor: error exits longjmp back here.
bool decodeInFrame(jpeg_decompress_struct* info, TestJpegErrors* errors, FILE* file, DecodedJpeg* out) {
    // Zero on the direct call; an error in the calls below comes back here with 1.
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    out->progressive = info->progressive_mode;
    // Set after jpeg_read_header, which chooses a default output space, and before decompression
    // starts.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    out->pixels.width = static_cast<int>(info->output_width);
    out->pixels.height = static_cast<int>(info->output_height);
    // The buffer belongs to the caller's result, so a later longjmp does not skip its destructor.
    out->pixels.rgb.resize(static_cast<size_t>(info->output_width) * info->output_height * 3);
    while (info->output_scanline < info->output_height) {
        // jpeg_read_scanlines advances output_scanline, which moves the row on: at width 40, row 2
        // starts at byte 2 * 40 * 3 = 240.
        JSAMPROW row = &out->pixels.rgb[static_cast<size_t>(info->output_scanline) * info->output_width * 3];
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

}  // namespace

DecodedJpeg decodeJpegFile(const std::string& path) {
    DecodedJpeg result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return result;
    jpeg_decompress_struct info;
    TestJpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    // Replaced after jpeg_std_error, which fills in all handlers. Warnings keep the default
    // handling, so decoding goes on after them.
    errors.manager.error_exit = jumpOnError;
    // Size and pixels may be partly filled when this is false, so callers check ok first.
    result.ok = decodeInFrame(&info, &errors, file, &result);
    std::fclose(file);
    return result;
}

void writeJpegFile(const std::string& path, const Pixels& pixels, JpegMode mode) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal assertion only leaves this function; the calling test runs on.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the coding parameters, so quality and
    // progression must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (mode == JpegMode::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The cast only satisfies libjpeg's non-const row type; compression reads the row.
        JSAMPROW row = const_cast<unsigned char*>(pixels.at(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void writePngFile(const std::string& path, const Pixels& pixels, const std::vector<unsigned char>& alpha) {
    std::vector<unsigned char> rgba;
    // The alpha bytes set the number of texels copied, so there must be width * height of them.
    for (size_t i = 0; i < alpha.size(); ++i) {
        rgba.insert(rgba.end(), &pixels.rgb[i * 3], &pixels.rgb[i * 3] + 3);
        rgba.push_back(alpha[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_RGBA;
    // Row stride 0 means tightly packed rows.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << image.message;
}

std::vector<std::string> configurationWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream lineWords(line);
        std::string word;
        while (lineWords >> word) {
            // Drops the rest of the line only where a word begins with the slashes; "a//b" stays
            // one word.
            if (word.rfind("//", 0) == 0) break;
            words.push_back(word);
        }
    }
    return words;
}

RoomModel readRoomModel(const std::string& text) {
    RoomModel model;
    std::istringstream words(text);
    std::string word;
    // The latest texture item applies to all rectangles after it, until another replaces it.
    std::string texture, link;
    int linkArea[4] = {0, 0, 0, 0};
    while (words >> word) {
        if (word.rfind("//", 0) == 0) {
            std::string rest;
            std::getline(words, rest);
        } else if (word == "noshading") {
            model.noShading = true;
        } else if (word == "texture") {
            std::string kind;
            words >> texture >> kind;
            // Without this, a "noobject" texture would inherit the previous link and its area.
            link.clear();
            for (int& value : linkArea) value = 0;
            if (kind == "object")
                words >> link >> linkArea[0] >> linkArea[1] >> linkArea[2] >> linkArea[3];
            if (!words || (kind != "object" && kind != "noobject")) {
                model.problem = "bad texture item for " + texture;
                return model;
            }
        } else if (word == "texturerectangle") {
            ModelRectangle rectangle{texture, link, linkArea[0], linkArea[1], linkArea[2], linkArea[3], {}, {}, {}, {}};
            int colour;
            // Six integers are read past and dropped to reach the corners.
            for (int k = 0; k < 6; ++k) words >> colour;
            for (int k = 0; k < 4; ++k)
                words >> rectangle.position[k][0] >> rectangle.position[k][1] >> rectangle.position[k][2] >>
                    rectangle.normal[k][0] >> rectangle.normal[k][1] >> rectangle.normal[k][2] >> rectangle.u[k] >>
                    rectangle.v[k];
            // A failed read makes the later ones fail too, so one check covers all 6 + 4 * 8 = 38
            // numbers.
            if (!words) {
                model.problem = "short rectangle record";
                return model;
            }
            model.rectangles.push_back(rectangle);
        } else {
            model.problem = "unexpected word " + word;
            return model;
        }
    }
    // Reached only when the whole text parsed; after a problem, the rectangles read before it
    // remain in the model.
    model.ok = true;
    return model;
}
