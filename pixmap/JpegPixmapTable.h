// The pixmap table the viewer uses: JPEG files are kept compressed in a memory-manager
// block and decoded with libjpeg, straight into the table's pixel form, whenever their
// pixels are needed. Swapping a JPEG pixmap out drops the decoded pixels only. Files of
// other kinds go through the tables below.
#pragma once

#include "pixmap/OrientedPixmapTable.h"

// The largest JPEG texture, texels a side. Compressed data can declare any size in a few
// bytes, so a file's size is checked before anything is allocated or decoded for it: a
// larger image fails its decode as a damaged file does.
constexpr int MaxJpegTextureSide = 4096;
// Every 8 x 8 block of every component takes at least one bit of Huffman-coded data, so a
// whole file holds at most eight blocks per byte; a file that declares more blocks is
// mostly missing and fails its decode.
constexpr uint64_t MaxJpegBlocksPerByte = 8;
// The decoder's own working memory (the coefficients of a progressive file), enough for a
// colour texture of MaxJpegTextureSide a side.
constexpr long MaxJpegWorkingBytes = 128L << 20;

// Called with one of the codes below and the pixmap's file name.
using JpegNotify = void (*)(int code, const char* fileName);

enum JpegNotifyCode : int {
    JpegDecodeStarts = 1,
    JpegSwappedOut = 2,
    JpegDecodeFailed = 4,
    JpegDecoded = 5,
};

class JpegPixmapTable : public OrientedPixmapTable {
public:
    // notifier may be null.
    JpegPixmapTable(uint32_t capacity, MemoryManager* memoryManager, JpegNotify notifier);
    ~JpegPixmapTable() override;
    // A JPEG file is read whole into memory and stays not resident until it is needed;
    // other kinds are added by the oriented table as private pixmaps.
    int addFile(const char* fileName, const char* linkText, const Vector3D* corners, PixmapKind kind,
                bool isPrivate, bool swappable) override;
    int remove(int id) override;
    // Of a JPEG pixmap never decoded: the fixed size when one is set, else it is decoded.
    int getWidth(int id) override;
    int getHeight(int id) override;
    int swapIn(int id) override;
    int swapOut(int id) override;

    // Both 0 or more: the size getWidth and getHeight report for JPEG pixmaps not yet
    // decoded; otherwise no fixed size.
    virtual void setJpegSize(int width, int height);
    // 1 and the fixed size when one is set, else 0.
    virtual int getJpegSize(int& width, int& height);
    // 1 when the pixels are in memory afterwards (or the pixmap is no JPEG). A file the
    // decoder refused is not decoded again: its pixmap stays not resident until the table
    // is given the file again (a new entry) or the pixmap is removed.
    virtual int decodeJpeg(int id);
    virtual int hasJpegData(int id);

    // A JPEG pixmap not decoded yet reports the form its decode will give.
    int getBytesPerPixel(int id) override;

    struct DecodeState;  // the decoder's working record, private to the implementation

protected:
    bool canSwapIn(int id) override;

private:
    struct JpegRecord {
        uint32_t data;   // memory-manager handle of the compressed file; 0: not a JPEG
        uint32_t size;   // compressed bytes
        uint32_t flags;  // SizeRecorded, DecodeRefused
    };
    static constexpr uint32_t SizeRecorded = 1;   // the first decode stored width and height
    static constexpr uint32_t DecodeRefused = 2;  // the decoder stopped with an error

    int addJpeg(const char* fileName, const char* linkText, const Vector3D* corners, bool isPrivate);
    // getWidth and getHeight: side is the entry's width or height, fixedSide the fixed one.
    int reportedSide(int id, int32_t PixmapEntry::*side, int fixedSide);
    // Runs libjpeg over the compressed data; the one frame the decoder's error exit returns to.
    int runDecoder(DecodeState* state);
    // The decoded form of the table's PixelMode: 1, 2, and 3 for any other mode.
    int decodedBytesPerPixel() const;
    void notify(int code, int id);

    JpegRecord* m_jpeg;  // capacity + 1, reached by id
    JpegNotify m_notify;
    bool m_hasFixedSize = false;
    int m_fixedWidth = 0;
    int m_fixedHeight = 0;
};
