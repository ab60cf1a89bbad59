/*
 * Keeps UTF-8 text together with a selection counted in UTF-16 units, and lets the keyboard edit
 * it inside a scrolling view. The typing calls end in edit(), which asks the delegate, splices the
 * text, measures it, moves the caret and then sends the notices. measureContent() turns the
 * wrapped height into the content size, so a change of text, font or width has to reach it.
 * Touches feed a tap test that takes the focus, and go on to the scroll view when it has something
 * to scroll.
 */
#include "kit/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "kit/core/Utf16.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextCaret.h"

namespace kit {


TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
    setShowsHorizontalScrollIndicator(false);
}

TextView::~TextView() = default;

void TextView::setText(const std::string& t) {
    text_ = t;
    // Assigned directly, not through setSelectedRange(), so the delegate hears no selection
    // notice.
    selected_ = {utf16Length(text_), 0};
    measureContent();
}

void TextView::setFont(const Font& f) {
    font_ = f;
    measureContent();
}

void TextView::setEditable(bool e) {
    editable_ = e;
    if (!e && isFirstResponder()) detail::forgetFirstResponder();
}

void TextView::setSelectedRange(TextRange r) {
    const size_t n = utf16Length(text_);
    // The location is cut first so that n - r.location cannot wrap below zero. In a text of 5
    // units {3, 10} becomes {3, 2}, and {9, 1} becomes {5, 0}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    if (r == selected_) return;
    selected_ = r;
    if (auto d = delegate_.lock()) d->textViewDidChangeSelection(this);
}

bool TextView::focusShouldBegin() {
    auto d = delegate_.lock();
    return !d || d->textViewShouldBeginEditing(this);
}

void TextView::focusDidBegin() {
    editing_ = true;
    if (auto d = delegate_.lock()) d->textViewDidBeginEditing(this);
}

bool TextView::focusShouldEnd() {
    auto d = delegate_.lock();
    return !d || d->textViewShouldEndEditing(this);
}

void TextView::focusDidEnd() {
    editing_ = false;
    if (auto d = delegate_.lock()) d->textViewDidEndEditing(this);
}

bool TextView::edit(TextRange range, const std::string& replacement) {
    // The delegate may drop the last outside reference to this view during the calls below.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock())
        if (!d->textViewShouldChangeTextInRange(this, range, replacement)) return false;
    // Ranges count UTF-16 units while the string holds UTF-8 bytes, so plain substr() would cut in
    // the wrong place. Replacing {1, 2} of "abcd" with "X" joins "a", "X" and "d" and puts the
    // caret at 2.
    const std::string before = utf16Prefix(text_, range.location);
    const std::string after = utf16Substring(text_, range.location + range.length, std::string::npos);
    text_ = before + replacement + after;
    measureContent();
    const TextRange caret{range.location + utf16Length(replacement), 0};
    if (caret != selected_) {
        selected_ = caret;
        if (auto d = delegate_.lock()) d->textViewDidChangeSelection(this);
    }
    if (auto d = delegate_.lock()) d->textViewDidChange(this);
    return true;
}

void TextView::insertText(const std::string& t) {
    if (!t.empty()) edit(selected_, t);
}

bool TextView::returnKey() {
    edit(selected_, "\n");
    return true;
}

void TextView::deleteBackward() {
    if (selected_.length > 0) {
        edit(selected_, "");
        return;
    }
    if (selected_.location == 0) return;
    // The whole character before the caret.
    const std::string head = utf16Prefix(text_, selected_.location);
    // Steps through the characters from the start, leaving last at the first byte of the final
    // one; the step of at least 1 keeps the loop moving. For "a😀" with the caret at 3, last is 1
    // and units is 2, so the edit removes {1, 2}.
    size_t last = 0;
    for (size_t i = 0; i < head.size(); i += std::max<size_t>(1, utf8CharBytes(head, i))) last = i;
    const size_t units = utf16Length(std::string_view(head).substr(last));
    edit({selected_.location - units, units}, "");
}

text::Style TextView::textStyle() const {
    // Measuring and drawing share this style, so the drawn lines break where the measured height
    // counted them.
    text::Style s;
    s.font = font_;
    s.color = color_;
    s.alignment = alignment_;
    s.lineBreak = LineBreakMode::WordWrap;
    s.numberOfLines = 0;
    return s;
}

void TextView::measureContent() {
    // Every change of the text or its font passes here.
    setNeedsDisplay();
    const double width = std::max(0.0, bounds().width() - 2 * kTextInset);
    double height = 0;
    // Without text or room for it the height stays 0, and the content is just the two insets, 16
    // high.
    if (!text_.empty() && width > 0)
        height = text::describe(text_, textStyle(), width, 1e7).size.height;
    setContentSize({bounds().width(), std::ceil(height + 2 * kTextInset)});
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // A new width wraps the text differently, and this is where a resize is noticed.
    if (contentSize().width != bounds().width()) measureContent();
}

void TextView::draw(cairo_t* cr, const Rect& rect) {
    ScrollView::draw(cr, rect);
    const double width = std::max(0.0, bounds().width() - 2 * kTextInset);
    const Rect area{kTextInset, kTextInset, width, std::max(0.0, contentSize().height - 2 * kTextInset)};
    if (!text_.empty()) text::draw(cr, text_, area, textStyle(), 0, bounds());
    if (!editing_) return;
    // The caret, where the text before it ends.
    const Point at = text::caretPoint(text_, font_, width, utf16Prefix(text_, selected_.location).size());
    const double lineH = font_.lineHeight(), x = area.x() + std::min(width, at.x), y = area.y() + at.y;
    cairo_set_source_rgba(cr, 0.26, 0.42, 0.86, 1);
    cairo_rectangle(cr, x, y + 2, 2, lineH - 4);
    cairo_fill(cr);
}

void TextView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    tapping_ = true;
    // Window coordinates, so content scrolling under the finger does not count as movement.
    tapStart_ = touches.front()->windowLocation();
    if (followsFinger()) ScrollView::touchesBegan(touches, event);
}

void TextView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    const Point p = touches.front()->windowLocation();
    // Once past the slop the touch stays a drag, even if the finger returns to its start.
    if (std::hypot(p.x - tapStart_.x, p.y - tapStart_.y) > kDragSlop) tapping_ = false;
    // A drag already being tracked goes on even if the content stops being scrollable midway.
    if (followsFinger() || isTracking()) ScrollView::touchesMoved(touches, event);
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Read and cleared before the calls below, which may run delegate code.
    const bool tap = tapping_;
    tapping_ = false;
    if (isTracking()) ScrollView::touchesEnded(touches, event);
    if (tap && editable_ && !isFirstResponder()) becomeFirstResponder();
}

void TextView::touchesCancelled(const TouchSet& touches, const Event& event) {
    tapping_ = false;
    if (isTracking()) ScrollView::touchesCancelled(touches, event);
}

}  // namespace kit
