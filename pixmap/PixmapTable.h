// The image store's base table: pixmaps by 1-based id in memory-manager blocks, lent out
// a run of rows at a time, swapped out when memory runs short, read from image files.
//
// A pixmap is stored row after row, top row first, each row width x bytesPerPixel bytes
// (the pitch) with no gaps. Pixel forms by bytes per pixel:
//   1: an index into the table palette
//   2: a 5-6-5 value, low byte first (red in bits 15-11, green 10-5, blue 4-0)
//   3: the bytes blue, green, red
// Ids run from 1 to the capacity; 0 is none and the failure result of every operation that
// returns an id. Every failing operation returns 0 (or null) and leaves its reason in
// lastMessage(); the table itself prints nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "camera/HandleRegistry.h"
#include "camera/TextureSources.h"
#include "camera/Vector3D.h"
#include "display/Target.h"

class MemoryManager;

// Which reader a file goes to; Pcx24 is set by the PCX reader for three-plane files.
enum class PixmapKind : int32_t { None = 0, Pcx = 1, Bpc = 2, Hpc = 3, Tpc = 4, Jpg = 5, Pcx24 = 6 };

// The pixel form images are converted to as they are read: Keep leaves them as read.
enum class PixelMode : int32_t { Keep = 0, OneByte = 1, TwoBytes = 2, ThreeBytes = 3 };

// What swapping out does with the pixels: DropAndReread reads the image file again on the
// next access; SwapFile writes a swap file and deletes it at swap-in; KeepSwapFile keeps it
// after swap-in, so that the next swap-out of the unchanged pixels writes nothing.
enum class SwapPolicy : int32_t { DropAndReread = 1, SwapFile = 2, KeepSwapFile = 3 };

// PixmapEntry::flags bits.
constexpr uint32_t PixmapPrivate = 1;      // never returned by the name sharing of addFile
constexpr uint32_t PixmapSwappable = 2;    // may be swapped out
constexpr uint32_t PixmapNotResident = 4;  // the pixels are not in memory
constexpr uint32_t PixmapHasSwapFile = 8;  // the pixmap's swap file exists on disk

// A link area attached to a pixmap by addFile with a link text.
struct LinkRecord {
    Vector3D corners[4];  // from the caller
    Vector3D extent[4];   // picking compares the pointer with x and y of these (projected by the scene)
    int32_t hover;        // 1 while picking finds the pointer over the area
    char* text;           // owned
};

struct PixmapEntry {
    int32_t width;
    int32_t height;
    uint32_t flags;
    int32_t drawn;          // set by the camera when it draws the pixmap; picking reads it
    char* name;             // owned copy, or null
    PixmapKind kind;
    uint32_t handle;        // memory-manager handle of the pixels; 0 when not in memory
    int32_t bytesPerPixel;  // 1, 2 or 3 (0 for a JPEG pixmap never decoded)
    int32_t pitch;          // bytesPerPixel x width
    int32_t hasLink;
    LinkRecord* link;
};

static_assert(sizeof(PaletteEntry) == 3, "palettes are 256 packed RGB triples");

class PixmapTable : public PixmapSource {
public:
    PixmapTable(uint32_t capacity, MemoryManager* memoryManager);
    // Frees every pixel block, deletes every swap file the table wrote, releases names.
    virtual ~PixmapTable();

    // The virtual operations keep this order; derived tables append theirs after them.
    // corners (four points) is read only with a link text. kind None: from the name.
    virtual int addFile(const char* fileName, const char* linkText, const Vector3D* corners, PixmapKind kind,
                        bool isPrivate, bool swappable);
    // A private pixmap with uninitialised pixels.
    virtual int addBlank(int width, int height, int bytesPerPixel, const char* name);
    virtual int remove(int id);
    int getWidth(int id) override;
    int getHeight(int id) override;
    virtual const char* getName(int id);
    // Pointer to pixel (x, y), bringing the pixmap back into memory first. rows asks for
    // that many rows and comes back as the whole rows lent from row y on; rowsBefore, when
    // given, gets the whole rows lent before row y. Ends the previous loan.
    uint8_t* lockRows(int id, int& rows, int x, int y, int* rowsBefore) override;
    void unlock() override;
    virtual void release();
    // Pixel codecs of the mode set with setMode. The errors are what is stored minus what
    // was wanted, per channel; each error output may be null.
    virtual void pixelToRgb(const uint8_t* pixel, float& red, float& green, float& blue);
    virtual void rgbToPixel(float red, float green, float blue, uint8_t* pixel, float* redError,
                            float* greenError, float* blueError);
    // value's low bytesPerPixel bytes, lowest first.
    virtual int setPixel(int id, int x, int y, uint32_t value);
    virtual int fillRect(int id, uint32_t value, int x, int y, int w, int h);
    virtual void setMode(PixelMode mode);
    // palette: 256 entries, not owned; the entries greyBase.. greyBase + greyCount - 1 hold
    // a grey ramp from black to white.
    virtual void setPalette(const PaletteEntry* palette, int greyBase, int greyCount);
    // Brings back the swapped-out pixmap highest in the swapping order; its id, or 0.
    virtual int swapInBest();
    virtual void swapOutAll();
    // A block for totalBytes, evicting pixmaps lowest in the swapping order while the
    // manager refuses; the handle, or 0.
    virtual uint32_t allocatePixels(uint32_t totalBytes, uint32_t rowBytes);
    virtual void setSwapPolicy(SwapPolicy policy);
    virtual void setRefuseSwappedAccess(bool refuse);
    virtual int fix(int id);
    virtual int unfix(int id);
    virtual int isFixed(int id);
    virtual int dropSwapFile(int id);
    virtual int reload(int id);
    virtual int getCount();
    virtual int isValid(int id);
    // The rectangle in the raw xPC layout; w or h <= 0 means up to the right or bottom edge.
    virtual int write(int id, const char* fileName, int x, int y, int w, int h);
    virtual int duplicate(int id, const char* name);
    virtual MemoryManager* memoryManager();
    virtual int find(const char* name);

    // The steps the operations above are built from, in slot order after them. index is
    // the 0-based entry index (id - 1); isNew is true on the first read of a file.
    virtual int load(int index, bool isNew);
    virtual int swapIn(int id);
    virtual int swapOut(int id);
    // Called before eviction chooses its victims; derived tables may refresh their order.
    virtual void beforeEviction();
    // 1, 0 or -1: a comes above, level with or below b in the swapping order (the pixmaps
    // lowest in it are evicted first, the highest brought back first).
    virtual int compare(int a, int b);
    // 0 on failure, 1 for an 8-bit image, 2 for a 24-bit image.
    virtual int readPcx(std::FILE* file, int index);
    virtual int readXpc(std::FILE* file, int index, int bytesPerPixel);
    virtual int readJpeg(std::FILE* file, int index);
    // Maps each image palette colour to the nearest table palette colour (or to itself).
    virtual void buildRemap(const PaletteEntry* palette);
    virtual PixmapKind kindFromName(const char* fileName);
    // Converts a freshly read pixmap to the table's PixelMode.
    virtual int convertToMode(int index, PixmapKind kind);

    // The camera's view of a pixmap's form: its bytes per pixel, 0 for an invalid id.
    int getBytesPerPixel(int id) override;
    // The camera drew this pixmap in the current frame.
    void markDrawn(int id) override;

    // False when construction could not finish; the owner then destroys the table.
    bool isConstructed() const { return m_constructed; }
    const char* lastMessage() const { return m_lastMessage; }
    // The 32-bit handle under which records name this table (camera/TextureSources.h).
    uint32_t handle() const { return m_registration.handle(); }
    // The entry of a 1-based id, null outside 1..capacity (picking reads drawn and link).
    PixmapEntry* entry(int id);
    PixelMode mode() const { return m_mode; }

protected:
    static constexpr int PaletteSize = 256;

    PixmapEntry& entryAt(int index) { return m_entries[index + 1]; }
    int fail(const char* message) {
        m_lastMessage = message;
        return 0;
    }
    // Lends the first row and ends the loan at once, so that the pixmap is in memory with
    // the size its pixels have now (an image file read again may have changed it).
    bool lendFirstRow(int id);
    // Frees an entry's pixel block (ending the loan when it is on loan); handle becomes 0.
    void freePixels(PixmapEntry& entry);
    // Drops the entry's name, link and flags, leaving the entry free.
    void clearEntry(PixmapEntry& entry);
    // The first resident, non-private pixmap of that file name (swappable ones only when
    // swappableToo is set); 0 when there is none.
    int sharedId(const char* fileName, bool swappableToo) const;
    int firstFreeIndex() const;
    // Copies link text and corners into a new LinkRecord; no link when a copy fails.
    void attachLink(PixmapEntry& entry, const char* linkText, const Vector3D* corners);
    // The grey ramp index of an intensity 0..255.
    uint8_t greyIndex(int intensity) const;
    // The swap file's name for an id; buffer holds at least 20 characters.
    static void swapFileName(int id, char* buffer);
    void deleteSwapFile(int id);
    // The pixels were written: a swap file kept from before holds the old ones, so it
    // goes, and the next swap-out writes a new one.
    void pixelsChanged(int id);
    // write's body; exclusive refuses to replace a file that already exists, and removes
    // what it wrote when it fails.
    int writeRectangle(int id, const char* fileName, int x, int y, int w, int h, bool exclusive);
    // Whether eviction may take this pixmap now.
    bool isEvictionCandidate(int id);
    // Whether swapInBest may try this swapped-out pixmap: one that is known to fail would
    // be chosen again at every call and keep the others out.
    virtual bool canSwapIn(int id);
    // total = width x height x bytesPerPixel, when all three are positive, a row fits a
    // signed 32-bit pitch and the total fits the memory manager's 32-bit sizes.
    static bool pixelBytes(int64_t width, int64_t height, int64_t bytesPerPixel, uint32_t& total);
    static char* copyText(const char* text);

    uint32_t m_capacity;
    PixmapEntry* m_entries;  // capacity + 1, reached by id; entry 0 is never used
    MemoryManager* m_memory;
    uint32_t m_loanHandle = 0;  // the block and offset of the current loan; handle 0: none
    uint32_t m_loanOffset = 0;
    const PaletteEntry* m_palette = nullptr;
    int m_greyBase = 0;
    int m_greyCount = 255;
    uint8_t m_remapTable[PaletteSize];
    PaletteEntry m_imagePalette[PaletteSize];
    bool m_imageHadPalette = false;
    bool m_constructed = false;
    const char* m_lastMessage = "";
    PixelMode m_mode = PixelMode::Keep;
    PixelMode m_codecMode = PixelMode::OneByte;  // whose codecs pixelToRgb and rgbToPixel use
    SwapPolicy m_swapPolicy = SwapPolicy::DropAndReread;
    int m_protectedId = 0;
    bool m_refuseSwappedAccess = false;
    HandleRegistration m_registration{HandleKind::PixmapTable, static_cast<PixmapSource*>(this)};
};
