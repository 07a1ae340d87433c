/*
 * Checks how loadTexture and loadPixmapObject bring an image file into a PixmapTable: the id or
 * record they give back, the text they print and the loadError they leave. A test writes its image
 * with HpcFile and runs the loader through capture(), which sets verboseLoading and leaves the
 * printed text in output. Both globals outlive the fixture, so loadError is cleared before each
 * test and verboseLoading is put back to 1 after it.
 */
#include "models/PixmapObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "objects/Pixmap3D.h"
#include "pixmap/PixmapTable.h"

namespace {

// A 2 x 1 HPC image (two 5-6-5 pixels) in the current directory, removed with the object.
// Each test names its own, since the tests of this folder may run side by side there.
class HpcFile {
public:
    explicit HpcFile(std::string name) : m_name(std::move(name)) {
        // Sizes are two bytes, low byte first, so {2, 0} is the width of 2 that getWidth() returns
        // later.
        const unsigned char bytes[] = {2, 0,  // width
                                       1, 0,  // height
                                       0x1F, 0x00, 0xE0, 0x07};
        std::FILE* file = std::fopen(m_name.c_str(), "wb");
        // Google Test's fatal assertions cannot be used in a constructor, so the failure is
        // recorded and the test goes on without the file.
        if (!file) {
            ADD_FAILURE() << "cannot write " << m_name;
            return;
        }
        std::fwrite(bytes, 1, sizeof bytes, file);
        std::fclose(file);
    }
    ~HpcFile() { std::remove(m_name.c_str()); }
    const char* name() const { return m_name.c_str(); }

private:
    std::string m_name;
};

const std::string Backspaces10(10, '\b');
const std::string Backspaces23(23, '\b');

struct Loading : testing::Test {
    MemoryManager memory{8};
    PixmapTable pixmaps{8, &memory};
    std::string output;

    void SetUp() override { loadError = 0; }
    void TearDown() override { verboseLoading = 1; }

    // Takes the load as a callable so that its printing falls between the start and the end of the
    // capture. The text of an earlier call is replaced, so output must be checked before the next
    // one.
    template <class Load>
    auto capture(bool verbose, Load load) {
        verboseLoading = verbose;
        testing::internal::CaptureStdout();
        auto result = load();
        output = testing::internal::GetCapturedStdout();
        return result;
    }
};

// The name field is 20 characters wide: the name of 30 is cut after "texture-name-thirty-", and
// the 9 of "short.hpc" are filled up with 11 blanks.
TEST_F(Loading, TextureProgressShowsTwentyCharactersOfTheNameThenBacksOver) {
    HpcFile image("texture-name-thirty-chars1.hpc");
    ASSERT_EQ(std::string(image.name()).size(), 30u);
    int id = capture(true, [&] { return loadTexture(image.name(), nullptr, nullptr, &pixmaps); });
    EXPECT_EQ(id, 1);
    EXPECT_EQ(pixmaps.getWidth(id), 2);
    EXPECT_EQ(output, Backspaces10 + "Loading Texture texture-name-thirty-" + Backspaces23 + Backspaces23);

    HpcFile shortName("short.hpc");
    capture(true, [&] { return loadTexture(shortName.name(), nullptr, nullptr, &pixmaps); });
    EXPECT_EQ(output, Backspaces10 + "Loading Texture short.hpc" + std::string(11, ' ') + Backspaces23 + Backspaces23);

    HpcFile quiet("quiet.hpc");
    // Ids count up from 1, so the third image loaded into this table gets 3.
    EXPECT_EQ(capture(false, [&] { return loadTexture(quiet.name(), nullptr, nullptr, &pixmaps); }), 3);
    EXPECT_EQ(output, "");
    EXPECT_EQ(loadError, 0);
}

TEST_F(Loading, TextureKeepsItsLinkTextAndCorners) {
    HpcFile image("linked.hpc");
    const Vector3D corners[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    int id = capture(false, [&] { return loadTexture(image.name(), "gallery", corners, &pixmaps); });
    ASSERT_NE(id, 0);
    const PixmapEntry* entry = pixmaps.entry(id);
    ASSERT_EQ(entry->hasLink, 1);
    EXPECT_STREQ(entry->link->text, "gallery");
    EXPECT_EQ(entry->link->corners[2], corners[2]);
}

// Only a refusal for lack of pixel memory counts as a memory problem for the viewer.
TEST_F(Loading, TextureFailuresPrintTheTableMessageAndOnlyMemorySetsLoadError) {
    HpcFile first("first.hpc"), second("second.hpc");
    // The first image takes the single block. The table itself has four places, so the second
    // image is refused for memory and not for a full table.
    MemoryManager oneBlock(1);
    PixmapTable tight(4, &oneBlock);
    ASSERT_NE(capture(false, [&] { return loadTexture(first.name(), nullptr, nullptr, &tight); }), 0);

    struct Case {
        const char* name;
        const char* message;
        int loadError;
    };
    for (const Case& c : {Case{"missing.hpc", "Cannot open file", 0},
                          Case{second.name(), "No available memory from memory manager", 1}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a value left by the case before cannot pass for this
        // one's.
        loadError = 0;
        EXPECT_EQ(capture(false, [&] { return loadTexture(c.name, nullptr, nullptr, &tight); }), 0);
        EXPECT_EQ(output, std::string("\a[") + c.name + "]:ERROR:" + c.message + "\a!! ");
        EXPECT_EQ(loadError, c.loadError);
    }
    EXPECT_EQ(loadTexture(first.name(), nullptr, nullptr, nullptr), 0);
}

TEST_F(Loading, PixmapObjectWithoutObjectLoadsThePixmapAndPassesTheValues) {
    HpcFile image("billboard.hpc");
    PixmapObjectRecord record;
    EXPECT_EQ(capture(true, [&] { return loadPixmapObject(image.name(), 7, -8, record, &pixmaps, false); }), 1);
    EXPECT_EQ(record.object, nullptr);
    EXPECT_EQ(record.pixmapId, 1);
    EXPECT_EQ(record.value1, 7);
    EXPECT_EQ(record.value2, -8);
    EXPECT_EQ(output, "Loading pixmap billboard.hpc...ok\n\r");
    EXPECT_EQ(loadError, 0);
}

TEST_F(Loading, PixmapObjectMakesABillboardOfThePixmap) {
    HpcFile image("billboard-object.hpc");
    PixmapObjectRecord record;
    EXPECT_EQ(capture(false, [&] { return loadPixmapObject(image.name(), 0, 0, record, &pixmaps, true); }), 1);
    ASSERT_NE(record.object, nullptr);
    EXPECT_EQ(record.object->isA("Pixmap3D"), 1);
    EXPECT_EQ(record.object->pixmapId(), record.pixmapId);
    EXPECT_EQ(record.object->scale(), 1.0f);
    EXPECT_EQ(output, "");
    // The record does not delete its object; whoever asked for one has to.
    delete record.object;
}

TEST_F(Loading, PixmapObjectThatCannotBeLoadedReportsTheTableMessage) {
    PixmapObjectRecord record;
    // Starts from a stale error to show that the load clears it: a missing file prints a message
    // but leaves loadError at 0.
    loadError = 2;
    EXPECT_EQ(capture(false, [&] { return loadPixmapObject("absent.hpc", 1, 2, record, &pixmaps, true); }), 0);
    EXPECT_EQ(output, "Pixmap absent.hpc Load Error -- Cannot open file.\n\r");
    EXPECT_EQ(record.pixmapId, 0);
    EXPECT_EQ(record.object, nullptr);
    EXPECT_EQ(loadError, 0);
}

}  // namespace
