/*
 * Measures text, lays out labels and draws them, going from plain sizes to finished pixels. The
 * measuring tests call the `text` functions directly; the layout tests set up a `Label` and read
 * `currentLayout()`, taking the same functions as the yardstick for line counts and widths. The
 * drawing test renders a label to an image and looks for dark or red pixels in chosen areas. Glyph
 * sizes are checked with bounds and tolerances, not exact numbers.
 */
#include <gtest/gtest.h>

#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "support/UiTestSupport.h"

using namespace kit;
using testsupport::hasDarkPixel;

TEST(TextMeasure, SingleLineGrowsWithTextAndSizeAndBoldIsWider) {
    Size a = text::sizeOf("音乐", Font::system(16));
    Size b = text::sizeOf("音乐音乐", Font::system(16));
    Size c = text::sizeOf("音乐", Font::system(32));
    // Two glyphs of one em at size 16 make about 32 points; the bounds leave room on both sides.
    EXPECT_GT(a.width, 25);  // two CJK glyphs of about one em each
    EXPECT_LT(a.width, 40);
    EXPECT_NEAR(b.width, 2 * a.width, 2);
    EXPECT_NEAR(c.width, 2 * a.width, 2);
    EXPECT_GE(a.height, 16);
    EXPECT_LE(a.height, 26);
    EXPECT_GE(text::sizeOf("Lirvo 音乐", Font::boldSystem(16)).width, text::sizeOf("Lirvo 音乐", Font::system(16)).width);
    // Empty text has no height either, not that of an empty line.
    EXPECT_EQ(text::sizeOf("", Font::system(16)), (Size{0, 0}));
}

TEST(TextMeasure, WrappedInAWidthCountsWholeLines) {
    Font f = Font::system(16);
    const std::string words = "one two three four five six seven eight nine ten";
    // The height of one line serves as the unit for the wrapped heights below.
    double line = text::sizeOf("x", f).height;
    Size wrapped = text::sizeOf(words, f, {100, 2000}, LineBreakMode::WordWrap);
    EXPECT_LE(wrapped.width, 100);
    int lines = text::lineCount(words, f, 100);
    EXPECT_GE(lines, 3);
    // The tolerance is one point per line, since a small difference in each line adds up.
    EXPECT_NEAR(wrapped.height, lines * line, lines);
    // A height limit keeps whole lines only.
    Size limited = text::sizeOf(words, f, {100, line * 2 + 3}, LineBreakMode::WordWrap);
    // The limit leaves 3 points after two lines, too few for a third, and they must not be counted
    // in the height.
    EXPECT_NEAR(limited.height, 2 * line, 2);
    // Chinese breaks between characters.
    EXPECT_GE(text::lineCount("一二三四五六七八九十一二三四五六七八九十", f, 100), 3);
}

struct LabelCase {
    const char* name;
    // Goes to `setNumberOfLines`: 0 sets no limit, so the label's height decides how many lines
    // show.
    int lines;
    LineBreakMode mode;
    double height;
    // 0 means no fixed number: the layout is compared with `text::lineCount` at the same font and
    // width.
    int expectLines;
    bool expectTruncated;
};

TEST(LabelLayout, WrappingAndTruncationByLinesAndMode) {
    const std::string text = "the quick brown fox jumps over the lazy dog again and again";
    const LabelCase cases[] = {
        {"one line tail", 1, LineBreakMode::TruncateTail, 30, 1, true},
        {"one line clip", 1, LineBreakMode::Clip, 30, 1, true},
        {"two lines", 2, LineBreakMode::TruncateTail, 200, 2, true},
        {"any lines, room", 0, LineBreakMode::WordWrap, 400, 0, false},  // 0: all of them
        {"any lines, short", 0, LineBreakMode::TruncateTail, 45, 2, true},
    };
    for (auto& c : cases) {
        // A label on its own, in no window and never drawn: the layout follows from its properties
        // alone.
        Label l(Rect{0, 0, 120, c.height});
        l.setFont(Font::system(16));
        l.setNumberOfLines(c.lines);
        l.setLineBreakMode(c.mode);
        l.setText(text);
        Label::Layout lay = l.currentLayout();
        if (c.expectLines > 0) EXPECT_EQ(lay.lines, c.expectLines) << c.name;
        else EXPECT_EQ(lay.lines, text::lineCount(text, Font::system(16), 120)) << c.name;
        EXPECT_EQ(lay.truncated, c.expectTruncated) << c.name;
        EXPECT_LE(lay.textRect.width(), 120) << c.name;
    }
    Label fits(Rect{0, 0, 300, 30});
    fits.setText("short");
    EXPECT_FALSE(fits.currentLayout().truncated);
    EXPECT_EQ(fits.visibleText(), "short");
}

TEST(LabelLayout, ShrinkToFitOnOneLineAndVerticalCentring) {
    Label l(Rect{0, 0, 100, 40});
    l.setFont(Font::system(20));
    l.setText("一二三四五六七八");
    // Eight glyphs at size 20 need about 160 points and the label has 100, so without shrinking
    // the text is cut.
    EXPECT_TRUE(l.currentLayout().truncated);
    l.setAdjustsFontSizeToFitWidth(true);
    Label::Layout lay = l.currentLayout();
    EXPECT_LT(lay.font.pointSize(), 20);
    EXPECT_FALSE(lay.truncated);
    // Measured again at the size the layout chose, so the claim that nothing is cut does not rest
    // on the flag alone.
    EXPECT_LE(text::sizeOf(l.text(), lay.font).width, 100);
    // The minimum size stops the shrinking.
    l.setMinimumFontSize(18);
    // At 18 the text still needs about 144 points, so shrinking ends exactly at the minimum, not
    // at a size that fits.
    EXPECT_EQ(l.currentLayout().font.pointSize(), 18);
    // One line sits in the middle of the label's height.
    Label::Layout mid = l.currentLayout();
    EXPECT_NEAR(mid.textRect.midY(), 20, 1);
}

// With no minimum set, shrinking stops where text can still be read, and what still does not fit
// is cut with an ellipsis: a long song title in a narrow label must not shrink to a few points.
TEST(LabelLayout, ShrinkWithoutMinimumStopsAtAReadableSizeThenTruncates) {
    struct Case {
        const char* name;
        double font;
        int lines;
        // The size at which shrinking must end. Size 30 ends at its half, 15, and size 8 stays at
        // 8, because the floor never lifts a font above the size it was given.
        double floor;
    };
    const Case cases[] = {
        {"one line", 16, 1, Label::kReadableFontSize},
        {"any lines, one shown", 17, 0, Label::kReadableFontSize},
        {"large font stops at half", 30, 1, 15},
        {"small font never grows", 8, 1, 8},
    };
    const std::string longTitle = "晴天的约定 Sunny Promise 夜空中最亮的星 The Brightest Star in the Night Sky";
    for (const auto& c : cases) {
        // Only 20 points high, so a single line shows even with no line limit, and that case must
        // shrink as well.
        Label l(Rect{0, 0, 120, 20});
        l.setFont(Font::system(c.font));
        l.setNumberOfLines(c.lines);
        l.setAdjustsFontSizeToFitWidth(true);
        l.setText(longTitle);
        const Label::Layout lay = l.currentLayout();
        EXPECT_DOUBLE_EQ(lay.font.pointSize(), c.floor) << c.name;
        EXPECT_TRUE(lay.truncated) << c.name << ": cut with an ellipsis";
        EXPECT_EQ(lay.lines, 1) << c.name;
        EXPECT_LE(lay.textRect.width(), 120) << c.name;
    }
}

TEST(LabelDrawing, TextIsDrawnInsideTheLabelWithItsAlignmentAndShadow) {
    auto l = std::make_shared<Label>(Rect{0, 0, 200, 40});
    l->setBackgroundColor(Color::white());
    l->setTextColor(Color::black());
    l->setFont(Font::system(18));
    l->setText("中文");
    ImageData left = render::view(*l);
    // Two glyphs at size 18 take about 36 points, so they lie within the first 50 on the left, and
    // within the last 50 once aligned right.
    EXPECT_TRUE(hasDarkPixel(left, {0, 0, 50, 40}));
    EXPECT_FALSE(hasDarkPixel(left, {100, 0, 100, 40}));
    l->setTextAlignment(TextAlignment::Right);
    ImageData right = render::view(*l);
    EXPECT_FALSE(hasDarkPixel(right, {0, 0, 100, 40}));
    EXPECT_TRUE(hasDarkPixel(right, {150, 0, 50, 40}));
    // A red shadow far below shows as red pixels where the text is not.
    l->setTextAlignment(TextAlignment::Left);
    // Made taller so that the shadow falls inside the picture. The text is centred near y = 40,
    // its shadow 30 lower near 70, and the scan starts at 50, below the text.
    l->setFrame({0, 0, 200, 80});
    l->setShadowColor(Color::red());
    l->setShadowOffset({0, 30});
    ImageData shadow = render::view(*l);
    bool red = false;
    for (int y = 50; y < 80 && !red; ++y)
        for (int x = 0; x < 60 && !red; ++x) {
            auto p = testsupport::pixelAt(shadow, x, y);
            // High red with low green and blue rules out the white background as well as the black
            // text.
            red = p.r > 180 && p.g < 100 && p.b < 100;
        }
    EXPECT_TRUE(red);
}
