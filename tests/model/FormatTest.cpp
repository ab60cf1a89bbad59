/*
 * Checks the text helpers that format play times and sizes and that break a string into lines for
 * a given font and width. The wrapping tests measure text with the same font they pass in, so
 * expected widths follow the installed font instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include "LvUtils/LvUtil.h"
#include "kit/ui/Font.h"

// Fractions are cut, not rounded, so 59.9 stays at 0:59. The leading part is padded with a blank
// to two places: 3725 is 1 hour, 2 minutes and 5 seconds, giving " 1:02:05". The sign goes in
// front of the padding, and -0.5 loses it because no whole second is left.
TEST(LvUtilFormat, PlayTime) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00"},       {65, " 1:05"},      {754, "12:34"},   {3725, " 1:02:05"},
        {-65, "- 1:05"},    {59.9, " 0:59"},    {3600, " 1:00:00"}, {-0.5, " 0:00"},
        {-1, "- 0:01"},     {3599.99, "59:59"}, {-3725, "- 1:02:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(LvUtil::formainterval(c.seconds), c.text) << c.seconds;
}

// The sign is dropped, so -2 seconds gives 2000, and a part of a millisecond is cut. Sizes are
// divided by 1048576: 1572864 gives 1.50M. There is no larger unit, so 1024M stays in M.
TEST(LvUtilFormat, MillisecondsAndMegabytes) {
    EXPECT_EQ(LvUtil::millisecond(1.5), "1500");
    EXPECT_EQ(LvUtil::millisecond(-2), "2000");
    EXPECT_EQ(LvUtil::millisecond(0.0004), "0");
    EXPECT_EQ(LvUtil::formatBytes(1572864), "1.50M");
    EXPECT_EQ(LvUtil::formatBytes(0), "0.00M");
    EXPECT_EQ(LvUtil::formatBytes(1048576LL * 1024), "1024.00M");
}

TEST(LvUtilFormat, FreeSpaceOfTheRootVolume) { EXPECT_GE(LvUtil::getFreeSpace(), 0); }

namespace {
double widthOf(const std::string& s, const kit::Font& f) { return kit::text::sizeOf(s, f).width; }
}  // namespace

TEST(LvUtilWrap, InvalidArgumentsGiveNothing) {
    kit::Font f = kit::Font::system(14);
    EXPECT_TRUE(LvUtil::splitNSString("abc", 0.9f, &f).empty());
    EXPECT_TRUE(LvUtil::splitNSString("abc", 100, nullptr).empty());
    EXPECT_TRUE(LvUtil::splitNSString("", 100, &f).empty());
    LvUtil::splitString("abc", 100, &f, nullptr);  // no output array: nothing happens
}

TEST(LvUtilWrap, TextThatFitsIsOneLine) {
    kit::Font f = kit::Font::system(14);
    auto lines = LvUtil::splitNSString("送给你的歌 Hello", 1000, &f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "送给你的歌 Hello");
}

TEST(LvUtilWrap, BreaksBeforeACutWordAndTheBlankOpensTheNextLine) {
    kit::Font f = kit::Font::system(14);
    // The width ends inside "world", so the break moves back to the blank. The blank is kept,
    // which lets the lines be joined back into the text.
    float w = static_cast<float>(widthOf("Hello wo", f));
    auto lines = LvUtil::splitNSString("Hello world", w, &f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Hello");
    EXPECT_EQ(lines[1], " world");
}

TEST(LvUtilWrap, ChineseBreaksAnywhereAndEveryLineFits) {
    kit::Font f = kit::Font::system(14);
    std::string text = "这是一首写给远方朋友的歌，愿你一切安好，我们终会再次相见";
    float w = static_cast<float>(widthOf("这是一首写", f));
    auto lines = LvUtil::splitNSString(text, w, &f);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& l : lines) {
        // The limit is compared as a whole number because the measured width may have a fraction.
        EXPECT_LE(widthOf(l, f), static_cast<int>(w)) << l;
        joined += l;
    }
    EXPECT_EQ(joined, text);
}

TEST(LvUtilWrap, OneLongWordIsCutWhereItStopsFitting) {
    kit::Font f = kit::Font::system(14);
    float w = static_cast<float>(widthOf("abcdef", f));
    auto lines = LvUtil::splitNSString("abcdefghijklmnop", w, &f);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "abcdef");
}

TEST(LvUtilWrap, ANarrowWidthStillEnds) {
    kit::Font f = kit::Font::system(30);
    // The width is smaller than a character at this size, yet each line must take one or the loop
    // would not advance. The nine are two Chinese characters, two blanks, a, n, d, the emoji and
    // x.
    auto lines = LvUtil::splitNSString("宽字 and 😀x", 2, &f);
    std::string joined;
    for (const auto& l : lines) joined += l;
    EXPECT_EQ(joined, "宽字 and 😀x") << "no character is lost or cut";
    EXPECT_EQ(lines.size(), 9u) << "one character per line, the emoji kept whole";
}
