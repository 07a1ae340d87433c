#include "models/ModelReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/models/TextFile.h"

TEST(ModelReader, WordsAreCutAtTheirBoundAndTheRestIsDropped) {
    TextFile file(std::string(120, 'a') + "  next\n" + std::string(MaxWordLength, 'b'));
    ModelReader reader(file.get());
    char word[WordBufferSize];
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_EQ(std::string(word), std::string(MaxWordLength, 'a'));
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_STREQ(word, "next");
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_EQ(std::string(word), std::string(MaxWordLength, 'b'));
    EXPECT_FALSE(reader.readWord(word));
}

// A comment word that ends its line must not take the following line with it, and a
// long comment line is skipped whole.
TEST(ModelReader, SkipLineDropsOnlyTheRestOfTheCurrentLine) {
    TextFile file("//\nkept //" + std::string(300, 'x') + " tail\r\nafter");
    ModelReader reader(file.get());
    char word[WordBufferSize];
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_TRUE(ModelReader::isComment(word));
    reader.skipLine();
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_STREQ(word, "kept");
    ASSERT_TRUE(reader.readWord(word));
    reader.skipLine();
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_STREQ(word, "after");
}

TEST(ModelReader, IntegersMustBeWholeWordsThatFit) {
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        {"42", true, 42},          {"-7", true, -7},        {"+3", true, 3},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},  {"-99999999999", false, 0},
        {"12abc", false, 0},       {"1.5", false, 0},       {"abc", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextFile file(c.text);
        ModelReader reader(file.get());
        int value = -1;
        EXPECT_EQ(reader.readInteger(value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ModelReader, FloatsMustBeWholeFiniteNumbers) {
    struct Case { std::string text; bool ok; float value; };
    const Case cases[] = {
        {"1.5", true, 1.5f},  {"-2e3", true, -2000.0f},  {"7", true, 7.0f},
        {"nan", false, 0},    {"-inf", false, 0},        {"Infinity", false, 0},
        {"1e39", false, 0},   {"1.0x", false, 0},        {"x", false, 0},
        // Longer than a word may be: not taken for a shorter number.
        {"1." + std::string(120, '0') + "1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextFile file(c.text);
        ModelReader reader(file.get());
        float value = -1.0f;
        EXPECT_EQ(reader.readFloat(value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ModelReader, KeywordsMatchInAnyCaseButWholly) {
    EXPECT_TRUE(ModelReader::isKeyword("TextureRectangle", "texturerectangle"));
    EXPECT_TRUE(ModelReader::isKeyword("TEXTURERECTANGLE", "texturerectangle"));
    EXPECT_FALSE(ModelReader::isKeyword("texturerectangles", "texturerectangle"));
    EXPECT_FALSE(ModelReader::isKeyword("texture", "texturerectangle"));
    EXPECT_FALSE(ModelReader::isComment("x//y"));
    EXPECT_FALSE(ModelReader::isComment("/x"));
}

// Reading goes on across the reader's internal refills without losing or splitting words.
TEST(ModelReader, ReadsFilesLargerThanItsBuffer) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += std::to_string(i) + (i % 7 ? " " : "\n");
    TextFile file(text);
    ModelReader reader(file.get());
    int value = 0;
    for (int i = 0; i < 30000; ++i) {
        ASSERT_TRUE(reader.readInteger(value));
        ASSERT_EQ(value, i);
    }
    EXPECT_FALSE(reader.readInteger(value));
}
