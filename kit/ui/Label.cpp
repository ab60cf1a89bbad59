#include "kit/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <string>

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
