#include "models/ModelReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
// comment takes at most 119 characters of its line: what lies beyond is read on.
TEST(ModelReader, CommentsSkipAtMost119CharactersOfTheirLine) {
    TextFile file("//\nkept // " + std::string(117, 'x') + " tail\r\nafter");
    ModelReader reader(file.get());
    std::vector<std::string> words;
    reader.readItems([&](const char* word) {
        words.push_back(word);
        return true;
    });
    // The rest after the second comment word is a blank, 117 x and a blank: "tail" starts
    // at the 120th character.
    EXPECT_EQ(words, (std::vector<std::string>{"kept", "tail", "after"}));
}

TEST(ModelReader, ItemsEndWhenTheReaderSaysSo) {
    TextFile file("a b // c d\ne f");
    ModelReader reader(file.get());
    std::vector<std::string> words;
    reader.readItems([&](const char* word) {
        words.push_back(word);
        return words.size() < 3;
    });
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "e"}));
    char word[WordBufferSize];
    ASSERT_TRUE(reader.readWord(word));
    EXPECT_STREQ(word, "f");
}

// As a formatted read takes them: the number at the start of the word, the rest of the
// word read next.
TEST(ModelReader, IntegersAreTheNumberAtTheStartOfAWord) {
    struct Case { const char* text; bool ok; int value; const char* next; };
    const Case cases[] = {
        {"42", true, 42, ""},           {"-7", true, -7, ""},         {"+3", true, 3, ""},
        {"2147483647", true, 2147483647, ""},
        {"49.0", true, 49, ".0"},       {"12abc", true, 12, "abc"},   {"1-2", true, 1, "-2"},
        {"2147483648", false, 0, ""},   {"-99999999999", false, 0, ""},
        {"abc", false, 0, ""},          {"+", false, 0, ""},          {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextFile file(std::string(c.text) + " z");
        ModelReader reader(file.get());
        int value = -1;
        EXPECT_EQ(reader.readInteger(value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            char word[WordBufferSize];
            ASSERT_TRUE(reader.readWord(word));
            EXPECT_STREQ(word, c.next[0] ? c.next : "z");
        }
    }
}

TEST(ModelReader, FloatsAreTheFiniteNumberAtTheStartOfAWord) {
    struct Case { std::string text; bool ok; float value; const char* next; };
    const Case cases[] = {
        {"1.5", true, 1.5f, ""},   {"-2e3", true, -2000.0f, ""},   {"7", true, 7.0f, ""},
        {"1.0x", true, 1.0f, "x"}, {"1.5.25", true, 1.5f, ".25"},
        {"nan", false, 0, ""},     {"-inf", false, 0, ""},         {"Infinity", false, 0, ""},
        {"1e39", false, 0, ""},    {"x", false, 0, ""},
        // Longer than a word may be: not taken for a shorter number.
        {"1." + std::string(120, '0') + "1", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextFile file(c.text + " z");
        ModelReader reader(file.get());
        float value = -1.0f;
        EXPECT_EQ(reader.readFloat(value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            char word[WordBufferSize];
            ASSERT_TRUE(reader.readWord(word));
            EXPECT_STREQ(word, c.next[0] ? c.next : "z");
        }
    }
}

// The rest of a word can hold several numbers, and the next read of a number goes on in it.
TEST(ModelReader, NumbersFollowOneAnotherInsideAWord) {
    TextFile file("1-2+3.5.25");
    ModelReader reader(file.get());
    int a = 0, b = 0;
    float c = 0, d = 0;
    ASSERT_TRUE(reader.readInteger(a) && reader.readInteger(b) && reader.readFloat(c) && reader.readFloat(d));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 3.5f);
    EXPECT_EQ(d, 0.25f);
    EXPECT_FALSE(reader.readFloat(c));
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
