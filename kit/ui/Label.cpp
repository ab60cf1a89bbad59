#include "kit/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace kit {

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    // Labels start white and opaque, as the platform's did; screens set a clear colour.
    setBackgroundColor(Color::white());
}

text::Style Label::style(const Font& f) const {
    text::Style s;
    s.font = f;
    s.color = highlighted_ && highlightedColor_ ? *highlightedColor_ : color_;
    if (!enabled_) s.color = s.color.withAlpha(s.color.a * 0.44);
    s.alignment = alignment_;
    s.lineBreak = lineBreak_;
    s.numberOfLines = lines_;
    return s;
}

Font Label::fittedFont() const {
    if (!shrink_ || text_.empty()) return font_;
    const Rect b = bounds();
    const double width = b.width(), height = b.height();
    // Without a minimum the text still stops shrinking where it can be read: half its size, never
    // below kReadableFontSize. Past the floor the line-break mode cuts it (an ellipsis by default).
    const double floor = minFontSize_ > 0 ? minFontSize_
                                          : std::min(font_.pointSize(), std::max(kReadableFontSize, font_.pointSize() / 2));
    // A label whose bounds show one line at its font (any number of lines allowed, but only one
    // fits) shrinks as a one-line label does: the line must fit the width. One that shows more
    // lines shrinks until the whole text fits the lines it shows.
    const int shown = lines_ > 0 ? lines_ : std::max(1, int(height / font_.lineHeight()));
    // The fit is kept for the text and the lines it was made for (their count rides on the key).
    std::string key = text_;
    if (shown != 1) key += '\0' + std::to_string(lines_) + ':' + std::to_string(height);
    if (fit_ && fit_->text == key && fit_->font == font_ && fit_->width == width && fit_->floor == floor)
        return fit_->fitted;
    auto fits = [&](double size) {
        if (shown == 1) return text::sizeOf(text_, font_.withSize(size)).width <= width;
        return !text::describe(text_, style(font_.withSize(size)), width, lines_ > 0 ? -1 : height).truncated;
    };
    // Shrink in half-point steps until the text fits.
    double size = font_.pointSize();
    while (size > floor && !fits(size)) size = std::max(floor, size - 0.5);
    fit_ = Fit{std::move(key), font_, width, floor, font_.withSize(size)};
    return fit_->fitted;
}

const text::Block& Label::block() const {
    const Rect b = bounds();
    block_.set(text_, style(fittedFont()), b.width(), b.height());
    return block_;
}

Label::Layout Label::currentLayout() const {
    Layout out;
    out.font = font_;
    Rect b = bounds();
    if (text_.empty()) return out;
    out.font = fittedFont();
    const text::Info& info = block().info();
    out.lines = info.lines;
    out.truncated = info.truncated;
    double h = std::min(info.size.height, std::max(b.height(), out.font.lineHeight()));
    double y = b.y() + (b.height() - h) / 2;
    double x = b.x();
    if (alignment_ == TextAlignment::Center) x += (b.width() - info.size.width) / 2;
    if (alignment_ == TextAlignment::Right) x += b.width() - info.size.width;
    out.textRect = {x, y, info.size.width, h};
    return out;
}

Rect Label::drawnBounds() const {
    // A one-line text taller than the label spills over both edges (see draw()), by at most
    // its point size.
    const Rect b = bounds();
    const double over = fittedFont().lineHeight() - b.height();
    Rect r = over > 0 ? b.insetBy(0, -std::min(font_.pointSize(), over / 2 + 2)) : b;
    if (shadowColor_ && !shadowColor_->isClear()) r = r.unionWith(r.offsetBy(shadowOffset_.width, shadowOffset_.height));
    return r;
}

Rect Label::inkRect() const {
    if (text_.empty()) return {};
    // Across: the laid-out text (a little wider for glyphs that overhang); down: all the label
    // may paint, since a tall text spills past its lines.
    const Rect text = currentLayout().textRect;
    const Rect drawn = drawnBounds();
    Rect ink{text.x() - 2, drawn.y(), text.width() + 4, drawn.height()};
    if (shadowColor_ && !shadowColor_->isClear()) ink = ink.unionWith(ink.offsetBy(shadowOffset_.width, 0));
    return ink.intersection(drawn);
}

template <class F>
void Label::changeInk(F&& change) {
    if (!isVisibleOnScreen()) {
        change();
        return;
    }
    const Rect before = inkRect();
    change();
    const Rect after = inkRect();
    if (before.isEmpty()) setNeedsDisplayInRect(after);
    else if (after.isEmpty()) setNeedsDisplayInRect(before);
    else setNeedsDisplayInRect(before.unionWith(after));
}

namespace {

bool continues(const std::string& s, size_t i) { return i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80; }

// The bytes two texts share at their start and at their end, each cut back to a whole
// character and then by one more, so that a glyph shaped with its changed neighbour counts as
// changed.
std::pair<size_t, size_t> sharedEnds(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    size_t p = 0;
    while (p < n && a[p] == b[p]) ++p;
    while (p > 0 && (continues(a, p) || continues(b, p))) --p;
    if (p > 0)
        for (--p; p > 0 && continues(a, p); --p) {}
    size_t s = 0;
    while (s < n - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
    while (s > 0 && (continues(a, a.size() - s) || continues(b, b.size() - s))) --s;
    if (s > 0)
        for (--s; s > 0 && continues(a, a.size() - s); --s) {}
    return {p, s};
}

}  // namespace

void Label::setText(const std::string& t) {
    if (t == text_) return;
    if (!isVisibleOnScreen() || text_.empty() || t.empty()) {
        changeInk([&] { text_ = t; });
        return;
    }
    // One line turning into another: the glyphs it shares at both ends stay where they were
    // when their carets do, and only what lies between is drawn again.
    const auto [shared, sharedEnd] = sharedEnds(text_, t);
    const Layout before = currentLayout();
    const Rect inkBefore = inkRect();
    const double startBefore = before.textRect.x() + block().caretX(shared);
    const double endBefore = before.textRect.x() + block().caretX(text_.size() - sharedEnd);
    text_ = t;
    const Layout after = currentLayout();
    const Rect inkAfter = inkRect();
    const Rect whole = inkBefore.unionWith(inkAfter);
    const bool oneLine = before.lines == 1 && after.lines == 1 && !before.truncated && !after.truncated &&
                         before.font == after.font && before.textRect.y() == after.textRect.y() &&
                         before.textRect.height() == after.textRect.height();
    if (!oneLine) {
        setNeedsDisplayInRect(whole);
        return;
    }
    const double startAfter = after.textRect.x() + block().caretX(shared);
    const double endAfter = after.textRect.x() + block().caretX(t.size() - sharedEnd);
    // Glyphs overhang their carets a little.
    constexpr double kOverhang = 2;
    const double left = before.textRect.x() == after.textRect.x() && startBefore == startAfter
                            ? startAfter - kOverhang
                            : whole.x();
    const double right = endBefore == endAfter ? endAfter + kOverhang : whole.maxX();
    Rect changed{left, whole.y(), right - left, whole.height()};
    if (shadowColor_ && !shadowColor_->isClear()) changed = changed.unionWith(changed.offsetBy(shadowOffset_.width, 0));
    setNeedsDisplayInRect(changed.intersection(whole));
}

void Label::setTextColor(const Color& c) {
    if (c == color_) return;
    changeInk([&] { color_ = c; });
}

void Label::setHighlighted(bool h) {
    if (h == highlighted_) return;
    changeInk([&] { highlighted_ = h; });
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return {0, 0};
    if (lines_ == 1) return text::sizeOf(text_, font_);
    double w = size.width > 0 ? size.width : 1e6;
    text::Info info = text::describe(text_, style(font_), w, lines_ > 0 ? -1 : (size.height > 0 ? size.height : -1));
    return info.size;
}

void Label::draw(cairo_t* cr, const Rect&) {
    if (text_.empty()) return;
    Layout l = currentLayout();
    Rect b = bounds();
    double dy = l.textRect.y() - b.y();
    // A one-line text taller than the label spills over both edges, as it did on the device.
    Rect clip = b.insetBy(0, -l.font.pointSize());
    text::Style s = style(l.font);
    if (shadowColor_ && !shadowColor_->isClear()) {
        text::Style sh = s;
        sh.color = *shadowColor_;
        block().draw(cr, b.offsetBy(shadowOffset_.width, shadowOffset_.height), sh, dy,
                     clip.offsetBy(shadowOffset_.width, shadowOffset_.height));
    }
    block().draw(cr, b, s, dy, clip);
}

}  // namespace kit
