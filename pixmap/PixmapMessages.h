// The texts the image store leaves in lastMessage, each written once. Private to pixmap/.
#pragma once

namespace PixmapMessage {

// The table.
constexpr const char* TableFull = "Table full";
// Left by addFile when the name cannot be copied; the slot is free again afterwards.
constexpr const char* CannotRecordName = "Cannot record file name";
// Also the answer to sizes that pixelBytes refuses and, in addBlank, to a pixel size outside 1..3.
constexpr const char* NoManagerMemory = "No available memory from memory manager";
// swapIn could not make room, even by eviction.
constexpr const char* MemoryNotEnough = "Memory Not Enough.";
constexpr const char* CannotSwapOut = "Can not be swapped out.";
// Set by swapping, writing and duplicating; the plain getters return 0 or null without a message.
constexpr const char* IllegalId = "Illegal ID.";
constexpr const char* CannotOpenToWrite = "Can not open file to write.";
constexpr const char* ErrorWriting = "Error Writing Image.";
constexpr const char* CannotClose = "Cannot Close written file.";
// Covers a rectangle outside the pixmap as well as a failed loan.
constexpr const char* ErrorAccessing = "Error accessing pixmap.";

// The readers.
constexpr const char* CannotOpen = "Cannot open file";
// Reached when neither the caller nor the file extension gave a kind.
constexpr const char* NoSuchKind = "No such kind";
constexpr const char* PcxHeader = "Error loading PCX header";
constexpr const char* Not256Colour = "Not 256-color PCX";
// Mostly a file shorter than its header calls for.
constexpr const char* ErrorLoading = "Error loading picture";
constexpr const char* XpcHeaderRead = "Error loading xPC image header";
constexpr const char* XpcHeader = "xPC: Header Error";
// The memory manager lent nothing, or too little to go on.
constexpr const char* CannotAccessMemory = "Cannot Access Memory?";
constexpr const char* JpegNotBuiltIn = "JPEG not supported. Recompile pixmap with #def.";

// Colour conversion.
constexpr const char* NoPaletteToExtend = "No Palette to extend pseudo-color image";
constexpr const char* NoPaletteToGenerate = "No Palette to generate pseudo-color image";
constexpr const char* NoConversionMemory = "No memory for converted image";
// A lock failed or lent less than one row.
constexpr const char* CannotAccessForConversion = "Cannot access image for conv.";

// JPEG pixmaps.
constexpr const char* CannotOpenJpeg = "Cannot open JPEG file.";
constexpr const char* NoJpegMemory = "No memory for JPEG data";
constexpr const char* JpegReadError = "JPEG data read error";
constexpr const char* JpegDecodeError = "JPEG decorder decoding errror";

}  // namespace PixmapMessage
