// The pixmap table the viewer uses: JPEG files are kept compressed in a memory-manager
// block and decoded with libjpeg, straight into the table's pixel form, whenever their
// pixels are needed. Swapping a JPEG pixmap out drops the decoded pixels only. Files of
// other kinds go through the tables below.
#pragma once

#include "pixmap/OrientedPixmapTable.h"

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
    // notify may be null.
    JpegPixmapTable(uint32_t capacity, MemoryManager* memoryManager, JpegNotify notify);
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
    // 1 when the pixels are in memory afterwards (or the pixmap is no JPEG).
    virtual int decodeJpeg(int id);
    virtual int hasJpegData(int id);

    // A JPEG pixmap not decoded yet reports the form its decode will give.
    int getBytesPerPixel(int id) override;

    struct DecodeState;  // the decoder's working record, private to the implementation

private:
    struct JpegRecord {
        uint32_t data;   // memory-manager handle of the compressed file; 0: not a JPEG
        uint32_t size;   // compressed bytes
        uint32_t flags;  // SizeRecorded once the first decode stored width and height
    };
    static constexpr uint32_t SizeRecorded = 1;

    int addJpeg(const char* fileName, const char* linkText, const Vector3D* corners, bool isPrivate);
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
