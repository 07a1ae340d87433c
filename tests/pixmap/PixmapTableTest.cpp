/*
 * Checks how a pixmap table loads image files, shares them by name, changes their pixels, swaps
 * them out and in, and copies or saves them. A typical test writes tiny files into the scratch
 * directory, adds them to a table, and compares ids, messages, pixel bytes and files on disk with
 * exact values. Ids start at 1 and 0 reports failure, so expected ids depend on the order of the
 * adds. Reading a swapped-out pixmap brings it back, so readPixels both triggers a swap-in and
 * checks its result. Where eviction or split rows matter, a budgeted or three-row manager replaces
 * the fixture's own.
 */
#include "PixmapTestSupport.h"

#include <cstring>

#include "camera/TextureSources.h"

namespace {

class PixmapTableTest : public ScratchDirectory {
protected:
    // A 2 x 2 BPC file whose four pixels are value.
    static void writeBpc(const std::string& name, uint8_t value, int width = 2, int height = 2) {
        // The file is two 16-bit sizes, low byte first, then one byte per pixel. With the default
        // size and value 5 that is 02 00 02 00 05 05 05 05.
        writeFile(name, xpcFile(width, height, Bytes(static_cast<size_t>(width * height), value)));
    }
    // As a fixture member it outlives the tables declared inside a test, so bytesInUse can still
    // be checked after a table is destroyed. Tables in the same test can share it.
    SingleBlockMemoryManager memory{64};
};

}  // namespace

TEST_F(PixmapTableTest, AddFileSharesResidentPixmapsByNameUntilTheTableIsFull) {
    for (const char* name : {"a.bpc", "b.bpc", "c.bpc", "d.bpc"}) writeBpc(name, 1);
    PixmapTable table(3, &memory);
    ASSERT_TRUE(table.isConstructed());
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, false), 1);
    EXPECT_EQ(table.addFile("b.bpc", nullptr, nullptr, PixmapKind::None, false, false), 2);
    // The repeated name returns the existing id and takes no entry, which is why c.bpc still gets
    // the third and last one.
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, false), 1);
    EXPECT_EQ(table.addFile("c.bpc", nullptr, nullptr, PixmapKind::None, false, false), 3);
    EXPECT_EQ(table.addFile("d.bpc", nullptr, nullptr, PixmapKind::None, false, false), 0);
    EXPECT_STREQ(table.lastMessage(), "Table full");
    // A private pixmap is never shared, so it needs an entry of its own.
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, true, false), 0);
    EXPECT_STREQ(table.lastMessage(), "Table full");
}

TEST_F(PixmapTableTest, SharingRespectsPrivateSwappableAndResidence) {
    writeBpc("a.bpc", 1);
    PixmapTable table(8, &memory);
    // The last argument makes pixmap 1 swappable and the one before it asks for a private pixmap.
    // The ids below depend on this order of adds.
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    // A swappable pixmap is only shared with callers that accept swappable ones.
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, false), 2);
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, true, false), 3);
    // Three pixmaps now carry this name. Pixmap 1 is swappable and pixmap 3 private, so only
    // pixmap 2 suits this caller.
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, false), 2);
    // Swapped out, pixmap 1 is no longer found by name.
    ASSERT_EQ(table.swapOut(1), 1);
    // Accepting swappable pixmaps does not demand one: the caller gets pixmap 2, which was added
    // as not swappable.
    EXPECT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true), 2);
    ASSERT_EQ(table.swapOut(2), 0);  // pixmap 2 was added not swappable
    EXPECT_STREQ(table.lastMessage(), "Can not be swapped out.");
}

TEST_F(PixmapTableTest, AFailedAddFileLeavesItsEntryFree) {
    // The content has the same layout as good.bpc, so the refusal of this file below comes from
    // its name and not from its bytes.
    writeBpc("wall.gif", 1);
    writeBpc("good.bpc", 4);
    PixmapTable table(4, &memory);
    const Vector3D corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // Link text and corners are passed on purpose: entry 1 must not keep them when the load fails,
    // which the hasLink check at the end confirms.
    EXPECT_EQ(table.addFile("missing.bpc", "page", corners, PixmapKind::None, false, false), 0);
    EXPECT_STREQ(table.lastMessage(), "Cannot open file");
    EXPECT_EQ(table.addFile("wall.gif", nullptr, nullptr, PixmapKind::None, false, false), 0);
    EXPECT_STREQ(table.lastMessage(), "No such kind");
    EXPECT_EQ(table.isValid(1), 0);
    EXPECT_EQ(table.find("wall.gif"), 0);
    // Both failures left entry 1 free, so the first successful add gets id 1 and not 2 or 3.
    EXPECT_EQ(table.addFile("good.bpc", nullptr, nullptr, PixmapKind::None, false, false), 1);
    EXPECT_EQ(table.entry(1)->hasLink, 0);
}

TEST_F(PixmapTableTest, LinkRecordsCarryTextAndCornersUntilRemoved) {
    writeBpc("a.bpc", 1);
    PixmapTable table(4, &memory);
    const Vector3D corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const int id = table.addFile("a.bpc", "gallery.htm", corners, PixmapKind::None, false, false);
    ASSERT_EQ(id, 1);
    const PixmapEntry* e = table.entry(id);
    ASSERT_EQ(e->hasLink, 1);
    EXPECT_STREQ(e->link->text, "gallery.htm");
    EXPECT_EQ(e->link->hover, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e->link->corners[i], corners[i]);
        EXPECT_EQ(e->link->extent[i], corners[i]);
    }
    EXPECT_EQ(table.remove(id), 1);
    // The id is already free, so a second remove reports 0. The entry can still be looked up
    // afterwards, and its link pointer is null.
    EXPECT_EQ(table.remove(id), 0);
    EXPECT_EQ(table.entry(id)->link, nullptr);
    EXPECT_EQ(memory.bytesInUse(), 0u);
}

TEST_F(PixmapTableTest, FillRectClampsToThePixmap) {
    PixmapTable table(4, &memory);
    const int id = table.addBlank(100, 3, 1, "blank");
    ASSERT_EQ(id, 1);
    struct Case { int x, w; int result; int first, last; };  // columns first..last filled
    // A negative x moves the start to 0 but keeps the width: x = -5 with w = 10 fills columns 0 to
    // 9, not 0 to 4. On the right the width is cut, so x = 95 fills 95 to 99. A start past the
    // last column or a zero width fills nothing and returns 0.
    const Case cases[] = {{-5, 10, 1, 0, 9}, {95, 10, 1, 95, 99}, {100, 5, 0, -1, -1}, {3, 0, 0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Clears what the previous case filled, so that the column checks see this case alone.
        ASSERT_EQ(table.fillRect(id, 0, 0, 0, 100, 3), 1);
        // One byte per pixel keeps only the low byte of 0x1207, which is 0x07. Only row 1 is
        // filled; with 100 bytes per row it occupies bytes 100 to 199, and rows 0 and 2 must stay
        // 0.
        EXPECT_EQ(table.fillRect(id, 0x1207, c.x, 1, c.w, 1), c.result);
        const Bytes pixels = readPixels(table, id);
        for (int x = 0; x < 100; ++x) {
            const bool filled = x >= c.first && x <= c.last;
            ASSERT_EQ(pixels[100 + x], filled ? 0x07 : 0) << "column " << x;
            ASSERT_EQ(pixels[x], 0);
            ASSERT_EQ(pixels[200 + x], 0);
        }
    }
}

TEST_F(PixmapTableTest, SetPixelAndFillRectWriteTheLowBytesLowestFirst) {
    PixmapTable table(4, &memory);
    const int two = table.addBlank(2, 1, 2, nullptr), three = table.addBlank(2, 1, 3, nullptr);
    EXPECT_EQ(table.fillRect(two, 0xAABBCCDD, 0, 0, 2, 1), 1);
    EXPECT_EQ(table.setPixel(three, 1, 0, 0x11223344), 1);
    // Pixel 0 is written after pixel 1 to catch a write of four bytes: the top byte 00 would land
    // on byte 3 and destroy the 0x44 that starts pixel 1.
    EXPECT_EQ(table.setPixel(three, 0, 0, 0x00556677), 1);
    EXPECT_EQ(readPixels(table, two), (Bytes{0xDD, 0xCC, 0xDD, 0xCC}));
    EXPECT_EQ(readPixels(table, three), (Bytes{0x77, 0x66, 0x55, 0x44, 0x33, 0x22}));
    EXPECT_EQ(table.setPixel(three, 2, 0, 1), 0);
    EXPECT_EQ(table.setPixel(three, 0, -1, 1), 0);
}

TEST_F(PixmapTableTest, LockRowsLendsTheWholeRowsOfOnePiece) {
    ThreeRowPieceManager pieces(8);
    PixmapTable table(4, &pieces);
    const int id = table.addBlank(5, 10, 2, nullptr);  // pieces: rows 0-2, 3-5, 6-8, 9
    ASSERT_EQ(id, 1);
    // Marks column 2 of each row with a value that names the row, so a loan can be checked to
    // start at the right row and column.
    for (int y = 0; y < 10; ++y) ASSERT_EQ(table.setPixel(id, 2, y, 0x100 + y), 1);
    struct Case { int y, asked, rows, rowsBefore; };
    // A loan ends at the end of its piece or at the number of rows asked for, whichever comes
    // first. Row 4 lies in the piece of rows 3 to 5, so asking for 10 lends rows 4 and 5, with row
    // 3 before them.
    const Case cases[] = {{4, 10, 2, 1}, {0, 2, 2, 0}, {3, 1, 1, 0}, {8, 10, 1, 2}, {9, 10, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // rows carries the request in and the number of rows lent out. before starts at -1 so that
        // an expected 0 proves it was written.
        int rows = c.asked, before = -1;
        const uint8_t* pixel = table.lockRows(id, rows, 2, c.y, &before);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(before, c.rowsBefore);
        EXPECT_EQ(pixel[0] | pixel[1] << 8, 0x100 + c.y);
        if (rows > 1) {
            // One row is 5 pixels of 2 bytes, so the same column of the next row is 10 bytes
            // further on. This is only valid inside the loan, hence the test of rows.
            EXPECT_EQ(pixel[10] | pixel[11] << 8, 0x100 + c.y + 1);
        }
        // Ends the loan before the next case asks for another.
        table.unlock();
    }
    int rows = 1;
    // Column 5, row 10 and id 2 each lie just past the last valid value. A refused loan returns
    // null, and no unlock follows it here.
    EXPECT_EQ(table.lockRows(id, rows, 5, 0, nullptr), nullptr);
    EXPECT_EQ(table.lockRows(id, rows, 0, 10, nullptr), nullptr);
    EXPECT_EQ(table.lockRows(2, rows, 0, 0, nullptr), nullptr);
}

// A pixmap's pitch is a signed 32-bit value: rows longer than that are refused, also
// when the whole block would fit the memory manager's sizes.
TEST_F(PixmapTableTest, AddBlankRefusesSizesItsRowsCannotHold) {
    PixmapTable table(4, &memory);
    struct Case { int width, height, bytesPerPixel; };
    // The first four have an empty size or a pixel size outside 1 to 3. A row of 2^30 pixels of 3
    // bytes is 3221225472 bytes, which fits 32 unsigned bits but not a signed pitch. For 65536 x
    // 65536 the pitch fits, but the total is 2^32, one more than a 32-bit size can hold.
    const Case cases[] = {{0, 1, 1}, {1, -1, 1}, {1, 1, 0}, {1, 1, 4}, {1 << 30, 1, 3}, {65536, 65536, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                     std::to_string(c.bytesPerPixel));
        EXPECT_EQ(table.addBlank(c.width, c.height, c.bytesPerPixel, nullptr), 0);
        EXPECT_STREQ(table.lastMessage(), "No available memory from memory manager");
    }
    EXPECT_EQ(memory.bytesInUse(), 0u);
}

TEST_F(PixmapTableTest, DropAndRereadReadsTheImageFileAgain) {
    writeBpc("a.bpc", 5);
    PixmapTable table(4, &memory);
    const int id = table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true);
    ASSERT_EQ(table.swapOut(id), 1);
    EXPECT_EQ(table.swapOut(id), 1);  // already out: nothing to do
    EXPECT_EQ(memory.bytesInUse(), 0u);
    // No swap policy was set, and the default drops the pixels without writing a swap file. The
    // image file is the only source left.
    EXPECT_FALSE(fileExists("z_m_0001.i_g"));
    // The new value tells the sources apart: 9 can only come from reading the file again.
    writeBpc("a.bpc", 9);
    // With refusal on, lockRows returns null for a swapped-out pixmap instead of bringing it back.
    // It is turned off again below so that readPixels can trigger the swap-in.
    table.setRefuseSwappedAccess(true);
    int rows = 1;
    EXPECT_EQ(table.lockRows(id, rows, 0, 0, nullptr), nullptr);
    table.setRefuseSwappedAccess(false);
    EXPECT_EQ(readPixels(table, id), Bytes(4, 9));
}

TEST_F(PixmapTableTest, SwapFilePolicyDeletesTheFileAtSwapIn) {
    for (const char* name : {"a.bpc", "b.bpc", "c.bpc"}) writeBpc(name, 5);
    PixmapTable table(4, &memory);
    table.setSwapPolicy(SwapPolicy::SwapFile);
    for (const char* name : {"a.bpc", "b.bpc", "c.bpc"})
        ASSERT_NE(table.addFile(name, nullptr, nullptr, PixmapKind::None, false, true), 0);
    // Makes the pixels differ from c.bpc, so the swap file must hold the current pixels and not a
    // copy of the image file.
    ASSERT_EQ(table.fillRect(3, 6, 0, 0, 1, 1), 1);
    ASSERT_EQ(table.swapOut(3), 1);
    // The file name carries the id in four digits, 0003 for pixmap 3, and the content has the same
    // layout as an image file.
    EXPECT_EQ(readFile("z_m_0003.i_g"), xpcFile(2, 2, {6, 5, 5, 5}));
    writeBpc("c.bpc", 9);  // the swap file, not the image, brings the pixels back
    EXPECT_EQ(readPixels(table, 3), (Bytes{6, 5, 5, 5}));
    EXPECT_FALSE(fileExists("z_m_0003.i_g"));
}

TEST_F(PixmapTableTest, KeptSwapFileIsWrittenOnceAndDeletedWithTheTable) {
    writeBpc("a.bpc", 5);
    {
        // The table lives in an inner block so that its destructor runs before the last check,
        // which expects the kept file to be gone.
        PixmapTable table(4, &memory);
        table.setSwapPolicy(SwapPolicy::KeepSwapFile);
        const int id = table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true);
        ASSERT_EQ(table.swapOut(id), 1);
        EXPECT_EQ(readPixels(table, id), Bytes(4, 5));
        ASSERT_TRUE(fileExists("z_m_0001.i_g"));
        // Unchanged pixels are not written again: a mark put into the kept file is what
        // comes back after the next swap-out.
        writeFile("z_m_0001.i_g", xpcFile(2, 2, Bytes(4, 9)));
        ASSERT_EQ(table.swapOut(id), 1);
        EXPECT_EQ(readPixels(table, id), Bytes(4, 9));
        // Changed pixels are: the kept file goes with the change and the next swap-out
        // writes the new pixels.
        ASSERT_EQ(table.setPixel(id, 0, 0, 7), 1);
        // The change itself deletes the file, before any swap-out, so outdated pixels cannot be
        // read back from it.
        EXPECT_FALSE(fileExists("z_m_0001.i_g"));
        ASSERT_EQ(table.swapOut(id), 1);
        EXPECT_EQ(readFile("z_m_0001.i_g"), xpcFile(2, 2, {7, 9, 9, 9}));
        EXPECT_EQ(readPixels(table, id), (Bytes{7, 9, 9, 9}));
        ASSERT_EQ(table.fillRect(id, 3, 1, 1, 1, 1), 1);
        ASSERT_EQ(table.swapOut(id), 1);
        // fillRect must invalidate the kept file as setPixel does. Pixel (1, 1) of a 2 x 2 pixmap
        // is byte 1 * 2 + 1 = 3, the last one.
        EXPECT_EQ(readPixels(table, id), (Bytes{7, 9, 9, 3}));
        EXPECT_EQ(table.dropSwapFile(id), 1);
        EXPECT_FALSE(fileExists("z_m_0001.i_g"));
        // The pixels have not changed since the last swap-in, but without a kept file they have to
        // be written again.
        ASSERT_EQ(table.swapOut(id), 1);
        EXPECT_TRUE(fileExists("z_m_0001.i_g"));
        // A removed pixmap takes its kept file with it.
        writeBpc("b.bpc", 4);
        const int other = table.addFile("b.bpc", nullptr, nullptr, PixmapKind::None, false, true);
        ASSERT_EQ(table.swapOut(other), 1);
        ASSERT_TRUE(fileExists("z_m_0002.i_g"));
        ASSERT_EQ(table.remove(other), 1);
        EXPECT_FALSE(fileExists("z_m_0002.i_g"));
    }
    EXPECT_FALSE(fileExists("z_m_0001.i_g"));
}

TEST_F(PixmapTableTest, TablesWithTheSameIdsKeepTheirOwnPixels) {
    writeBpc("a.bpc", 1);
    writeBpc("b.bpc", 2);
    // Both tables number from 1 and work in the same directory, so their swap files would have the
    // same name.
    PixmapTable first(4, &memory), second(4, &memory);
    first.setSwapPolicy(SwapPolicy::SwapFile);
    second.setSwapPolicy(SwapPolicy::SwapFile);
    ASSERT_EQ(first.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    ASSERT_EQ(second.addFile("b.bpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    ASSERT_EQ(first.fillRect(1, 3, 0, 0, 2, 2), 1);  // only the swap file holds these
    ASSERT_EQ(first.swapOut(1), 1);
    ASSERT_EQ(second.swapOut(1), 1);  // z_m_0001.i_g is taken: second rereads b.bpc
    // second comes back first: had it read or deleted the file that belongs to first, the 3s
    // expected below would be lost.
    EXPECT_EQ(readPixels(second, 1), Bytes(4, 2));
    EXPECT_EQ(readPixels(first, 1), Bytes(4, 3));
}

TEST_F(PixmapTableTest, AllocatePixelsEvictsOnlyWhenThatMakesRoom) {
    writeBpc("a.bpc", 1, 5, 5);
    writeBpc("b.bpc", 2, 5, 5);
    // The two 5 x 5 pixmaps take 50 of the 64 bytes and leave 14.
    BudgetMemoryManager budget(16, 64);
    PixmapTable table(4, &budget);
    ASSERT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    ASSERT_EQ(table.addFile("b.bpc", nullptr, nullptr, PixmapKind::None, false, true), 2);
    // 25 + 25 + 36 does not fit in 64; evicting the lowest id (all level) makes room.
    EXPECT_EQ(table.addBlank(6, 6, 1, nullptr), 3);
    EXPECT_TRUE(table.entry(1)->flags & PixmapNotResident);
    EXPECT_FALSE(table.entry(2)->flags & PixmapNotResident);
    // 64 bytes cannot be had even by evicting pixmap 2, so nothing is evicted.
    EXPECT_EQ(table.addBlank(8, 8, 1, nullptr), 0);
    EXPECT_STREQ(table.lastMessage(), "No available memory from memory manager");
    EXPECT_FALSE(table.entry(2)->flags & PixmapNotResident);
    // While pixmap 1 comes back as the best, only pixmaps below it may go, and in this
    // table all are level.
    EXPECT_EQ(table.swapInBest(), 0);
    EXPECT_STREQ(table.lastMessage(), "Memory Not Enough.");
    // An access brings it back by evicting pixmap 2.
    EXPECT_EQ(readPixels(table, 1), Bytes(25, 1));
    EXPECT_TRUE(table.entry(2)->flags & PixmapNotResident);
}

// Memory the manager still has counts with the candidates: a 9000-byte request with 2320
// bytes free and one 7680-byte pixmap to evict evicts it and succeeds.
TEST_F(PixmapTableTest, AllocatePixelsCountsFreeMemoryWithTheCandidates) {
    writeBpc("a.bpc", 1, 96, 80);
    BudgetMemoryManager budget(16, 10000);
    PixmapTable table(4, &budget);
    ASSERT_EQ(table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    ASSERT_EQ(budget.bytesAvailable(), 2320u);
    // Counting only the evictable 7680 bytes would refuse the request; with the 2320 free ones
    // there are 10000.
    EXPECT_NE(table.allocatePixels(9000, 90), 0u);
    EXPECT_TRUE(table.entry(1)->flags & PixmapNotResident);
}

TEST_F(PixmapTableTest, FixedPixmapsStayInMemory) {
    writeBpc("a.bpc", 1);
    PixmapTable table(4, &memory);
    const int id = table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true);
    ASSERT_EQ(table.swapOut(id), 1);
    EXPECT_EQ(table.fix(id), 1);  // brings it back
    EXPECT_EQ(table.isFixed(id), 1);
    // The pixmap was added as swappable, so it is the fix that makes this swap-out fail.
    EXPECT_EQ(table.swapOut(id), 0);
    EXPECT_EQ(table.unfix(id), 1);
    EXPECT_EQ(table.isFixed(id), 0);
    EXPECT_EQ(table.swapOut(id), 1);
    EXPECT_EQ(table.fix(9), 0);
    EXPECT_EQ(table.unfix(9), 0);
}

TEST_F(PixmapTableTest, WriteSavesARectangleInTheXpcLayout) {
    PixmapTable table(4, &memory);
    const int id = table.addBlank(3, 3, 3, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(table.setPixel(id, x, y, 0x010203 * (3 * y + x)), 1);
    EXPECT_EQ(table.write(id, "part.tpc", 1, 1, 2, 2), 1);
    EXPECT_EQ(readFile("part.tpc"), xpcFile(2, 2, {0x0C, 0x08, 0x04, 0x0F, 0x0A, 0x05,  //
                                                   0x15, 0x0E, 0x07, 0x18, 0x10, 0x08}));
    // w and h of 0 or less reach the right and bottom edges.
    EXPECT_EQ(table.write(id, "corner.tpc", 2, 1, -1, 0), 1);
    EXPECT_EQ(readFile("corner.tpc"), xpcFile(1, 2, {0x0F, 0x0A, 0x05, 0x18, 0x10, 0x08}));
    const int copy = table.addFile("part.tpc", nullptr, nullptr, PixmapKind::None, false, false);
    EXPECT_EQ(table.getWidth(copy), 2);
    EXPECT_EQ(readPixels(table, copy)[0], 0x0C);

    EXPECT_EQ(table.write(7, "x.tpc", 0, 0, 1, 1), 0);
    EXPECT_STREQ(table.lastMessage(), "Illegal ID.");
    EXPECT_EQ(table.write(id, "no/such/dir/x.tpc", 0, 0, 1, 1), 0);
    EXPECT_STREQ(table.lastMessage(), "Can not open file to write.");
    // Columns 2 and 3 are asked for but the last one is 2. Unlike fillRect, write refuses such a
    // rectangle instead of cutting it.
    EXPECT_EQ(table.write(id, "x.tpc", 2, 0, 2, 1), 0);
    EXPECT_STREQ(table.lastMessage(), "Error accessing pixmap.");
}

TEST_F(PixmapTableTest, DuplicateCopiesThePixelsAndFindIgnoresFlags) {
    writeBpc("a.bpc", 5, 3, 4);
    ThreeRowPieceManager pieces(8);
    PixmapTable table(4, &pieces);
    const int id = table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, true);
    // This change is lost on purpose: the default policy drops the pixels at swap-out, so the copy
    // must show 5 everywhere.
    ASSERT_EQ(table.setPixel(id, 2, 3, 8), 1);
    ASSERT_EQ(table.swapOut(id), 1);  // duplicate brings it back itself
    // With three rows to a piece, the four rows of source and copy are split into rows 0 to 2 and
    // row 3, so the copy has to cross a piece boundary.
    const int copy = table.duplicate(id, "copy");
    ASSERT_EQ(copy, 2);
    Bytes expected(12, 5);
    EXPECT_EQ(readPixels(table, copy), expected);  // pixmap 1 was read again from its file
    EXPECT_TRUE(table.entry(copy)->flags & PixmapPrivate);
    // find returns the private copy, although addFile would not share it.
    EXPECT_EQ(table.find("copy"), copy);
    EXPECT_EQ(table.find("a.bpc"), id);
    EXPECT_EQ(table.find("b.bpc"), 0);
    EXPECT_STREQ(table.getName(copy), "copy");
    EXPECT_EQ(table.duplicate(3, "none"), 0);
}

// An image file read again after a swap-out may have another size than before. Writing
// and copying take the size the pixels have now, and never read beyond their rows.
TEST_F(PixmapTableTest, WriteTakesTheSizeOfThePixelsReadAgain) {
    writeFile("a.tpc", xpcFile(4, 4, Bytes(48, 1)));
    PixmapTable table(4, &memory);
    const int id = table.addFile("a.tpc", nullptr, nullptr, PixmapKind::None, false, true);
    ASSERT_EQ(table.swapOut(id), 1);
    const Bytes narrower = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    writeFile("a.tpc", xpcFile(2, 2, narrower));
    // The edges must be worked out after the swap-in. With the old 4 x 4 size the call would read
    // 48 bytes where the pixels now take 12.
    ASSERT_EQ(table.write(id, "out.tpc", 0, 0, -1, -1), 1) << table.lastMessage();
    EXPECT_EQ(readFile("out.tpc"), xpcFile(2, 2, narrower));
}

TEST_F(PixmapTableTest, DuplicateStopsCopyingWhenTheSourceChangesItsRows) {
    writeFile("a.tpc", xpcFile(4, 4, Bytes(48, 1)));
    writeFile("b.tpc", xpcFile(4, 4, Bytes(48, 2)));
    // Two blocks of 48 bytes leave 4 of the 100 free, so neither the copy nor even the 12 bytes of
    // the smaller image fit without an eviction.
    BudgetMemoryManager budget(8, 100);
    PixmapTable table(4, &budget);
    ASSERT_EQ(table.addFile("a.tpc", nullptr, nullptr, PixmapKind::None, false, true), 1);
    ASSERT_EQ(table.addFile("b.tpc", nullptr, nullptr, PixmapKind::None, false, true), 2);
    writeFile("a.tpc", xpcFile(2, 2, Bytes(12, 9)));
    // The copy's block evicts pixmap 1; bringing it back for the rows evicts pixmap 2 and
    // reads the narrower file, whose rows are shorter than the copy's.
    EXPECT_EQ(table.duplicate(1, "copy"), 3);
    EXPECT_EQ(table.entry(1)->pitch, 6);
    EXPECT_EQ(table.entry(3)->pitch, 12);
    EXPECT_TRUE(table.entry(2)->flags & PixmapNotResident);
}

TEST_F(PixmapTableTest, ReloadReadsTheImageFileAgain) {
    writeBpc("a.bpc", 5);
    PixmapTable table(4, &memory);
    const int id = table.addFile("a.bpc", nullptr, nullptr, PixmapKind::None, false, false);
    writeBpc("a.bpc", 6);
    EXPECT_EQ(table.reload(id), 1);
    EXPECT_EQ(readPixels(table, id), Bytes(4, 6));
    std::remove("a.bpc");
    EXPECT_EQ(table.reload(id), 0);
    EXPECT_STREQ(table.lastMessage(), "Cannot open file");
    // A failed reload leaves the entry in place but without its pixels in memory.
    EXPECT_TRUE(table.entry(id)->flags & PixmapNotResident);
    EXPECT_EQ(table.reload(3), 0);
}

TEST_F(PixmapTableTest, TheCameraFindsTheTableByItsHandle) {
    uint32_t handle = 0;
    {
        PixmapTable table(4, &memory);
        // The handle is kept outside the block so that it can be looked up again after the table
        // is destroyed, when it must resolve to null.
        handle = table.handle();
        ASSERT_NE(handle, 0u);
        PixmapSource* source = resolvePixmapTable(handle);
        ASSERT_EQ(source, static_cast<PixmapSource*>(&table));
        const int id = table.addBlank(2, 2, 2, nullptr);
        source->markDrawn(id);
        EXPECT_EQ(table.entry(id)->drawn, 1);
        EXPECT_EQ(source->getWidth(id), 2);
        EXPECT_EQ(source->getBytesPerPixel(id), 2);
        // An id without a pixmap reports 0 bytes per pixel.
        EXPECT_EQ(source->getBytesPerPixel(id + 1), 0);
    }
    EXPECT_EQ(resolvePixmapTable(handle), nullptr);
    EXPECT_EQ(memory.bytesInUse(), 0u);
}
