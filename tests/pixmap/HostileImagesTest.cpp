// Damaged copies of valid images of every kind: each load either fails with a message and
// leaves nothing behind, or gives a pixmap whose loans cover exactly its rows. Run under the
// sanitizers, this is also the check that no reader reads or writes outside a buffer.
#include "PixmapTestSupport.h"

#include "JpegFiles.h"

#include <random>

namespace {

Bytes smallJpeg() {
    return compressJpeg(24, 17, JpegOptions{}, [](int x, int y, int c) { return (x * 3 + c) * 9 + y * 13; });
}

// One to four bytes changed at random, or the file cut short.
Bytes damage(const Bytes& file, std::mt19937& random) {
    Bytes copy = file;
    if (random() % 4 == 0) {
        copy.resize(random() % copy.size());
        return copy;
    }
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
        // Headers hold most of what can go wrong, so they are hit more often.
        const size_t limit = random() % 2 ? std::min<size_t>(copy.size(), 140) : copy.size();
        copy[random() % limit] = static_cast<uint8_t>(random());
    }
    return copy;
}

class HostileImagesTest : public ScratchDirectory {};

}  // namespace

TEST_F(HostileImagesTest, DamagedFilesFailCleanlyOrLoadWhole) {
    const Bytes indices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const PaletteEntry greys[256] = {};
    struct Original { const char* name; Bytes file; };
    const Original originals[] = {
        {"a.pcx", pcxFile(PcxHeader{4, 3, 1, 6}, pcxEncode(Bytes(18, 200)), paletteBytes([](int i) {
                              return PaletteEntry{static_cast<uint8_t>(i), 0, 0};
                          }))},
        {"b.pcx", pcxFile(PcxHeader{3, 4, 3, 4}, pcxEncode(Bytes(48, 77)))},
        {"c.bpc", xpcFile(4, 3, indices, paletteBytes([](int i) { return PaletteEntry{0, static_cast<uint8_t>(i), 0}; }))},
        {"d.hpc", xpcFile(3, 2, indices)},
        {"e.tpc", xpcFile(2, 2, indices)},
        {"f.jpg", smallJpeg()},
    };
    std::mt19937 random(20240601);
    testing::internal::CaptureStderr();  // the decoder's warnings about damaged JPEG data
    for (const Original& original : originals) {
        for (int trial = 0; trial < 150; ++trial) {
            SCOPED_TRACE(std::string(original.name) + " trial " + std::to_string(trial));
            writeFile(original.name, damage(original.file, random));
            // A budget keeps damaged sizes from asking the machine for gigabytes.
            BudgetMemoryManager memory(8, 1 << 20);
            {
                JpegPixmapTable table(4, &memory, nullptr);
                table.setMode(static_cast<PixelMode>(trial % 4));
                table.setPalette(trial % 8 < 4 ? greys : nullptr, 0, 256);
                const int id = table.addFile(original.name, nullptr, nullptr, PixmapKind::None, false, false);
                int rows = 1 << 20;
                const uint8_t* pixels = id ? table.lockRows(id, rows, 0, 0, nullptr) : nullptr;
                table.unlock();
                if (!id) {
                    // A failed add leaves neither an entry nor memory behind.
                    EXPECT_STRNE(table.lastMessage(), "");
                    EXPECT_EQ(table.isValid(1), 0);
                    EXPECT_EQ(memory.bytesInUse(), 0u);
                } else if (!pixels) {
                    EXPECT_STRNE(table.lastMessage(), "");  // a JPEG that does not decode
                } else {
                    const PixmapEntry* e = table.entry(id);
                    ASSERT_GT(e->width, 0);
                    ASSERT_GT(e->height, 0);
                    ASSERT_EQ(e->pitch, e->width * e->bytesPerPixel);
                    ASSERT_EQ(rows, e->height);  // one block: every row in one loan
                    ASSERT_EQ(readPixels(table, id).size(), static_cast<size_t>(e->height) * e->pitch);
                }
            }
            ASSERT_EQ(memory.bytesInUse(), 0u);
        }
    }
    testing::internal::GetCapturedStderr();
}
