#include "kit/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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

Rect Label::paintedBounds() const {
    // On a clear ground only the text is painted.
    if (backgroundColor().isClear() && !drawsOwnBackground()) return inkRect();
    return drawnBounds();
}

std::vector<text::Block::Glyph> Label::glyphs() const {
    if (text_.empty()) return {};
    const Layout l = currentLayout();
    const Rect b = bounds();
    return block().glyphs(b, alignment_, l.textRect.y() - b.y());
}

Rect Label::inkOf(const std::vector<text::Block::Glyph>& glyphs, const std::vector<bool>* only) const {
    Rect ink;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (!only || (*only)[i]) ink = ink.unionWith(glyphs[i].ink);
    if (ink.isEmpty()) return {};
    // Drawn at another place within a pixel (or turned, or scaled) an outline is hinted a little
    // otherwise than it was measured, and its anti-aliased edge touches the pixels around it.
    ink = ink.insetBy(-1, -1);
    // What draw() lets through: a glyph may reach past the drawn bounds (a descender).
    Rect clip = bounds().insetBy(0, -fittedFont().pointSize());
    if (shadowColor_ && !shadowColor_->isClear()) {
        ink = ink.unionWith(ink.offsetBy(shadowOffset_.width, shadowOffset_.height));
        clip = clip.unionWith(clip.offsetBy(shadowOffset_.width, shadowOffset_.height));
    }
    return ink.intersection(clip);
}

Rect Label::inkRect() const { return inkOf(glyphs(), nullptr); }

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

// Which glyphs of `a` are not in `b` the same: the same characters drawn at the same place
// with the same outline.
std::vector<bool> notIn(const std::vector<text::Block::Glyph>& a, const std::vector<text::Block::Glyph>& b) {
    auto key = [](const text::Block::Glyph& g) {
        return std::make_tuple(g.origin.x, g.origin.y, g.ink.x(), g.ink.y(), g.ink.width(), g.ink.height(),
                               std::string_view(g.text));
    };
    std::set<decltype(key(b[0]))> kept;
    for (const auto& g : b) kept.insert(key(g));
    std::vector<bool> out(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = !kept.count(key(a[i]));
    return out;
}

}  // namespace

void Label::setText(const std::string& t) {
    if (t == text_) return;
    if (!isVisibleOnScreen()) {
        text_ = t;
        return;
    }
    // Only the glyphs that are not drawn the same before and after are drawn again: a clock's
    // last digit, the changed end of a line.
    const auto before = glyphs();
    text_ = t;
    const auto after = glyphs();
    const auto gone = notIn(before, after), come = notIn(after, before);
    const Rect changed = inkOf(before, &gone).unionWith(inkOf(after, &come));
    if (!changed.isEmpty()) setNeedsDisplayInRect(changed);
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
