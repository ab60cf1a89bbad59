#pragma once
#include <optional>

#include "kit/ui/Font.h"
#include "kit/ui/Text.h"
#include "kit/ui/View.h"

namespace kit {

enum class BaselineAdjustment { AlignBaselines = 0, AlignCenters, None };

// A text, drawn centred vertically in the bounds; wraps at words when it may use more than one
// line; the line-break mode's truncation applies to the last line shown. The text is laid out
// once and the layout kept for the frames that follow, until the text, font, wrapping or size
// changes. Main thread.
class Label : public View {
public:
    explicit Label(const Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    const Font& font() const { return font_; }
    void setFont(const Font& f) { setDrawn(font_, f); }
    const Color& textColor() const { return color_; }
    void setTextColor(const Color& c);
    const std::optional<Color>& highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(std::optional<Color> c) { setDrawn(highlightedColor_, c); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { setDrawn(enabled_, e); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { setDrawn(alignment_, a); }
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode m) { setDrawn(lineBreak_, m); }
    // 0: as many lines as the bounds hold.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n) { setDrawn(lines_, std::max(0, n)); }
    // Shrinking makes the font smaller until the text fits, down to the minimum size: the width
    // for a label that shows one line (its line count, or its height at its font, allows only
    // one), the lines shown for one that shows more. With no minimum (0) the floor is half the
    // font's size but not below kReadableFontSize (nor above the font's own size). Text that
    // still does not fit at the floor is cut as the line-break mode says.
    static constexpr double kReadableFontSize = 9;
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setAdjustsFontSizeToFitWidth(bool s) { setDrawn(shrink_, s); }
    double minimumFontSize() const { return minFontSize_; }
    void setMinimumFontSize(double s) { setDrawn(minFontSize_, s); }
    BaselineAdjustment baselineAdjustment() const { return baseline_; }
    void setBaselineAdjustment(BaselineAdjustment b) { setDrawn(baseline_, b); }
    // No shadow while unset.
    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c) { setDrawn(shadowColor_, c); }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { setDrawn(shadowOffset_, s); }

    // What the next drawing shows: the font after shrinking, the text's rectangle in the bounds,
    // the lines and whether the text was cut.
    struct Layout {
        Font font;
        Rect textRect;
        int lines = 0;
        bool truncated = false;
    };
    Layout currentLayout() const;

    std::string visibleText() const override { return text_; }
    Rect drawnBounds() const override;
    Rect paintedBounds() const override;
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    text::Style style(const Font& f) const;
    // What the text covers now, its shadow included; a change of the text alone redraws the
    // union of this before and after, not the whole label.
    Rect inkRect() const;
    // The glyphs as draw() places them, and what some of them cover (all without `only`).
    std::vector<text::Block::Glyph> glyphs() const;
    Rect inkOf(const std::vector<text::Block::Glyph>& glyphs, const std::vector<bool>* only) const;
    // Applies a change that only alters the text's ink (not the ground around it).
    template <class F>
    void changeInk(F&& change);
    // The font after shrinking, kept while the text, font, width and shrinking stay the same.
    Font fittedFont() const;
    // The layout of the text in the bounds, kept until what it depends on changes.
    const text::Block& block() const;
    std::string text_;
    Font font_ = Font::system(17);
    Color color_ = Color::black();
    std::optional<Color> highlightedColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Left;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    int lines_ = 1;
    bool shrink_ = false;
    double minFontSize_ = 0;
    BaselineAdjustment baseline_ = BaselineAdjustment::AlignBaselines;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
    struct Fit {
        std::string text;
        Font font;
        double width = -1;
        double floor = 0;
        Font fitted;
    };
    mutable std::optional<Fit> fit_;
    mutable text::Block block_;
};

}  // namespace kit
