// Reading picture files: the bytes, the format by signature, and the way to a texture.
#include "tools/PictureFile.h"

#include "tools/BoxFilter.h"
#include "tools/JpegCodec.h"
#include "tools/PngReader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opening without blocking keeps a named pipe from hanging the command; it is then
// refused as not a regular file.
int readFileBytes(const char* path, ByteBlock& out, std::string& message) {
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        message = std::strerror(errno);
        return 0;
    }
    struct stat facts;
    int result = 0;
    if (fstat(file, &facts) != 0) {
        message = std::strerror(errno);
    } else if (!S_ISREG(facts.st_mode)) {
        message = "not a regular file";
    } else if (facts.st_size > MaxPictureFileBytes) {
        message = "file too large";
    } else {
        // An empty file gives a non-null block of size 0, so the loop is skipped and the read
        // succeeds.
        ByteBlock bytes = allocateBytes(static_cast<std::size_t>(facts.st_size));
        std::size_t done = 0;
        while (bytes.data && done < bytes.size) {
            const ssize_t got = read(file, bytes.data.get() + done, bytes.size - done);
            if (got < 0 && errno == EINTR) continue;
            // Zero means the file ended before the size fstat gave, for example because it was
            // shortened meanwhile. The comparison of done with bytes.size then reports it.
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        if (!bytes.data) {
            message = "out of memory";
        } else if (done != bytes.size) {
            message = "cannot read the file";
        } else {
            // out is assigned only on success, so a failed read leaves the caller's block as it
            // was.
            out = std::move(bytes);
            result = 1;
        }
    }
    close(file);
    return result;
}

namespace {

bool startsWith(const ByteBlock& bytes, const unsigned char* signature, std::size_t length) {
    // The length test comes first, so memcmp never reads past a file shorter than the signature.
    return bytes.size >= length && std::memcmp(bytes.data.get(), signature, length) == 0;
}

const unsigned char JpegSignature[] = {0xFF, 0xD8, 0xFF};
const unsigned char PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

int textureFromImage(const RgbImage& image, Texture& out, std::string& message) {
    // The dimensions are set only after encoding succeeds, and they are the image's own: nothing
    // is scaled here.
    if (!encodeJpeg(image, TextureQuality, out.jpeg, message)) return 0;
    out.width = image.width;
    out.height = image.height;
    return 1;
}

int loadPictureFile(const char* path, int maxSide, Texture& out, std::string& message) {
    ByteBlock bytes;
    if (!readFileBytes(path, bytes, message)) return 0;
    // Both decoders feed their rows to this one sink, so the steps after the branches do not
    // depend on the input format.
    BoxFilter filter(maxSide);
    if (startsWith(bytes, JpegSignature, sizeof JpegSignature)) {
        JpegFacts facts;
        // Even a JPEG that will be kept is decoded in full first, because facts.warned can only be
        // relied on once the decoder has read to the end.
        if (!decodeJpeg(bytes.data.get(), bytes.size, filter, facts, message)) return 0;
        const TextureSize fitted = fittedSize(facts.width, facts.height, maxSide);
        // Every condition must hold to keep the original bytes. A baseline JPEG of 300 KiB that
        // already fits is still encoded again, as the limit is 262144 bytes. Equal fitted and
        // original dimensions mean no shrinking is needed.
        if (facts.baseline && facts.plainColours && !facts.warned && bytes.size <= MaxKeptJpegBytes &&
            fitted.width == facts.width && fitted.height == facts.height) {
            out.width = facts.width;
            out.height = facts.height;
            // The block is handed over without copying, and the rows gathered in filter are
            // discarded.
            out.jpeg = std::move(bytes);
            return 1;
        }
    } else if (startsWith(bytes, PngSignature, sizeof PngSignature)) {
        if (!readPng(bytes.data.get(), bytes.size, filter, message)) return 0;
    } else {
        message = "not a JPEG or PNG picture";
        return 0;
    }
    RgbImage image;
    // Reached by every PNG and by JPEGs that were not kept; the filter now yields the picture
    // built from the rows it received.
    if (!filter.finish(image)) {
        message = "out of memory";
        return 0;
    }
    return textureFromImage(image, out, message);
}
