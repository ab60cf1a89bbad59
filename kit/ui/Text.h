#pragma once
// Drawing text into a Cairo context, for labels, buttons and views that draw their own text.
#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"

namespace kit::text {

struct Style {
    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreak = LineBreakMode::TruncateTail;
    int numberOfLines = 1;  // 0: as many as the rectangle's height holds
};

// How the text lies in a rectangle of the given width and height with this style.
struct Info {
    Size size;           // what the shown lines take
    int lines = 0;       // lines shown
    bool truncated = false;  // some text was cut or replaced by an ellipsis
};
Info describe(std::string_view text, const Style& style, double width, double maxHeight);
// Draws the text wrapped and truncated by the style to fit `rect`, its first line `yOffset`
// below the rectangle's top, clipped to `clip` (the rectangle when empty). Answers the height used.
double draw(cairo_t* cr, std::string_view text, const Rect& rect, const Style& style, double yOffset = 0,
            const Rect& clip = {});
// A text laid out once and kept: measuring and drawing share the layout, which is redone only
// when the text, font, wrapping or rectangle size changes. Main thread, like every drawing.
class Block {
public:
    Block();
    ~Block();
    Block(Block&&) noexcept;
    Block& operator=(Block&&) noexcept;

    // Lays the text out as describe() and draw() would for this style's font, wrapping and lines
    // in a width × maxHeight rectangle, unless the block already holds that layout.
    void set(std::string_view text, const Style& style, double width, double maxHeight);
    // What describe() answers for the values last set.
    const Info& info() const;
    // Draws as draw() does, with the style's colour and alignment, into a rectangle of the size
    // last set.
    double draw(cairo_t* cr, const Rect& rect, const Style& style, double yOffset = 0, const Rect& clip = {}) const;
    // Each character cluster of the shown lines as draw() places it into `rect` with `yOffset`
    // and `alignment`: what it shows, where its baseline starts and the pixels its outline
    // touches. Exact (Pango counts in 1/1024 point), so that two layouts can be compared glyph
    // by glyph: a cluster that shows the same characters at the same place looks the same.
    struct Glyph {
        std::string text;
        Point origin;
        Rect ink;
    };
    std::vector<Glyph> glyphs(const Rect& rect, TextAlignment alignment, double yOffset) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
// Draws one line at a point (no wrapping, no truncation).
void drawAt(cairo_t* cr, std::string_view text, Point p, const Font& font, const Color& color);
// Font options every text drawing uses, so that what is measured is what is drawn.
void applyFontOptions(cairo_t* cr);

}  // namespace kit::text
