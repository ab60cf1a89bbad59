/*
 * Keeps one line of UTF-8 text, changes it in answer to keys, pastes and the clear button, and
 * draws it with a caret at its end. Typing, pasting and backspace meet in edit(), which asks the
 * delegate, replaces a UTF-16 range and sends EditingChanged; the clear button asks its own
 * delegate question instead. Changes of the text or of the editing state end in
 * refreshAccessories(), which decides what shows beside the text and asks for layout and drawing.
 * layoutSubviews() then places those views, and textRect() derives the space for text and caret
 * from their frames.
 */
#include "kit/ui/TextField.h"

#include <algorithm>

#include "kit/core/Utf16.h"
#include "kit/ui/Text.h"

namespace kit {

namespace {
constexpr double kClearButtonSize = 19;
constexpr double kClearButtonMargin = 6;
constexpr double kTextInset = 4;
const char* const kBullet = "\u2022";

// The clear button draws its own round cross, so the field needs no picture for it.
class ClearButton : public Button {
public:
    ClearButton() : Button(ButtonType::Custom) { setAccessibilityLabel("kitTextFieldClearButton"); }
    void draw(cairo_t* cr, const Rect&) override {
        const Rect b = bounds();
        const double r = std::min(b.width(), b.height()) / 2;
        const Point c = b.center();
        cairo_arc(cr, c.x, c.y, r, 0, 6.283185307179586);
        const double grey = isHighlighted() ? 0.45 : 0.7;
        cairo_set_source_rgba(cr, grey, grey, grey, 1);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_set_line_width(cr, 1.8);
        // With the 19 point button r is 9.5 and d about 4, so the ends of the cross lie about 5.6
        // from the centre, inside the disc.
        const double d = r * 0.42;
        cairo_move_to(cr, c.x - d, c.y - d);
        cairo_line_to(cr, c.x + d, c.y + d);
        cairo_move_to(cr, c.x + d, c.y - d);
        cairo_line_to(cr, c.x - d, c.y + d);
        cairo_stroke(cr);
    }
};
}  // namespace

TextField::TextField(const Rect& frame) : Control(frame) { setContentVerticalAlignment(ContentVerticalAlignment::Top); }

TextField::~TextField() = default;

// Sends no EditingChanged either, so a handler of that event may call this without setting itself
// off again.
void TextField::setText(const std::string& t) {
    text_ = t;
    refreshAccessories();
}

void TextField::setLeftView(ViewPtr v) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    if (leftView_) addSubview(leftView_);
    refreshAccessories();
}

void TextField::setLeftViewMode(TextFieldViewMode m) {
    leftViewMode_ = m;
    refreshAccessories();
}

void TextField::setClearButtonMode(TextFieldViewMode m) {
    clearMode_ = m;
    refreshAccessories();
}

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        case TextFieldViewMode::Always: return true;
    }
    return false;
}

void TextField::refreshAccessories() {
    // Every change of the text or of editing passes here.
    setNeedsDisplay();
    // The mode starts as Never, so a newly set left view stays hidden until setLeftViewMode() asks
    // for it.
    if (leftView_) leftView_->setHidden(!shows(leftViewMode_));
    const bool clearShown = shows(clearMode_) && !text_.empty();
    // Made the first time it has to show and only hidden after that. An empty text hides it in
    // every mode.
    if (clearShown && !clear_) {
        clear_ = std::make_shared<ClearButton>();
        // The field owns the button and the button owns this action, so a strong pointer here
        // would keep both alive for good. shared_from_this() needs the field to be held by a
        // shared_ptr already, which is not yet so in a constructor.
        std::weak_ptr<TextField> weak = std::static_pointer_cast<TextField>(shared_from_this());
        clear_->addAction([weak](Control*) {
            if (auto me = weak.lock()) me->clearPressed();
        }, control_event::TouchUpInside);
        addSubview(clear_);
    }
    if (clear_) clear_->setHidden(!clearShown);
    setNeedsLayout();
}

Button* TextField::clearButton() const { return clear_ && !clear_->isHidden() ? clear_.get() : nullptr; }

std::string TextField::displayedText() const {
    if (!secure_) return text_;
    std::string bullets;
    // One bullet for each UTF-16 unit, not each character: "a" followed by an emoji outside the
    // basic plane shows three.
    for (size_t i = 0, n = utf16Length(text_); i < n; ++i) bullets += kBullet;
    return bullets;
}

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::focusShouldBegin() {
    auto d = delegate_.lock();
    return !d || d->textFieldShouldBeginEditing(this);
}

void TextField::focusDidBegin() {
    // Set before anyone is told, so the control's actions and then the delegate already find
    // isEditing() true.
    editing_ = true;
    refreshAccessories();
    sendActionsForControlEvents(control_event::EditingDidBegin);
    if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(this);
}

bool TextField::focusShouldEnd() {
    auto d = delegate_.lock();
    return !d || d->textFieldShouldEndEditing(this);
}

void TextField::focusDidEnd() {
    editing_ = false;
    refreshAccessories();
    sendActionsForControlEvents(control_event::EditingDidEnd);
    if (auto d = delegate_.lock()) d->textFieldDidEndEditing(this);
}

bool TextField::edit(TextRange range, const std::string& replacement) {
    // The delegate or an action may drop the last reference to the field; this one keeps it alive
    // until the return.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock())
        if (!d->textFieldShouldChangeCharactersInRange(this, range, replacement)) return false;
    const std::string before = utf16Prefix(text_, range.location);
    const std::string after = utf16Substring(text_, range.location + range.length, std::string::npos);
    text_ = before + replacement + after;
    refreshAccessories();
    sendActionsForControlEvents(control_event::EditingChanged);
    return true;
}

void TextField::insertText(const std::string& t) {
    if (t.empty()) return;
    // Only a lone newline counts as the return key; it adds nothing to the text. Other text goes
    // in at the end, where the caret always stands.
    if (t == "\n") {
        returnKey();
        return;
    }
    edit({utf16Length(text_), 0}, t);
}

void TextField::paste(const std::string& t) {
    if (!t.empty()) edit({utf16Length(text_), 0}, t);
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    // The last character, whole.
    size_t start = 0, last = 0;
    while (start < text_.size()) {
        last = start;
        // The step is at least one byte, so the loop ends even if no length is found for a
        // malformed byte.
        start += std::max<size_t>(1, utf8CharBytes(text_, start));
    }
    // The loop counts bytes but edit() takes UTF-16 units. For "a" and a four-byte emoji, last is
    // 1, units is 2 and length is 3, so the range is {1, 2}.
    const size_t units = utf16Length(std::string_view(text_).substr(last));
    const size_t length = utf16Length(text_);
    edit({length - units, units}, "");
}

bool TextField::returnKey() {
    auto keep = shared_from_this();
    sendActionsForControlEvents(control_event::EditingDidEndOnExit);
    if (auto d = delegate_.lock()) return d->textFieldShouldReturn(this);
    return true;
}

void TextField::clearPressed() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock())
        if (!d->textFieldShouldClear(this)) return;
    // Tested after the question, since the delegate may have emptied the text itself; no change is
    // then announced.
    if (text_.empty()) return;
    text_.clear();
    refreshAccessories();
    sendActionsForControlEvents(control_event::EditingChanged);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
    // Both answers are taken before the base class handles the end of the touch, which may reset
    // the tracking. A touch lifted outside the field does not start editing.
    const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this), nullptr);
    const bool wasTracking = isTracking();
    Control::touchesEnded(touches, event);
    if (wasTracking && inside) becomeFirstResponder();
}

Rect TextField::textRect() const {
    Rect b = bounds();
    double left = b.x() + kTextInset, right = b.maxX() - kTextInset;
    if (leftView_ && !leftView_->isHidden()) left = std::max(left, leftView_->frame().maxX());
    // In a field 200 wide the button starts at 175, so the text ends at 172; without a left view
    // it starts at 4 and gets 168.
    if (clear_ && !clear_->isHidden()) right = clear_->frame().x() - kClearButtonMargin / 2;
    return {left, b.y(), std::max(0.0, right - left), b.height()};
}

void TextField::layoutSubviews() {
    const Rect b = bounds();
    if (leftView_) {
        const Rect f = leftView_->frame();
        // The left view keeps its own size and is only moved. Hidden views are placed too, so
        // their frames are ready when they show.
        leftView_->setFrame({b.x(), b.y() + (b.height() - f.height()) / 2, f.width(), f.height()});
    }
    if (clear_)
        clear_->setFrame({b.maxX() - kClearButtonMargin - kClearButtonSize, b.y() + (b.height() - kClearButtonSize) / 2,
                          kClearButtonSize, kClearButtonSize});
}

void TextField::draw(cairo_t* cr, const Rect&) {
    if (background_) background_->drawInRect(cr, bounds());
    const Rect r = textRect();
    const bool placeholder = text_.empty();
    const std::string shown = placeholder ? placeholder_ : displayedText();
    text::Style s;
    s.font = font_;
    s.color = placeholder ? Color{0.7, 0.7, 0.7, 1} : color_;
    if (!isEnabled()) s.color = s.color.withAlpha(s.color.a * 0.44);
    s.alignment = alignment_;
    s.lineBreak = LineBreakMode::Clip;
    s.numberOfLines = 1;
    const double lineH = font_.lineHeight();
    double y = r.y();
    switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Center: y += (r.height() - lineH) / 2; break;
        case ContentVerticalAlignment::Bottom: y += r.height() - lineH; break;
        default: break;
    }
    const Rect line{r.x(), y, r.width(), lineH};
    // Clipped to the whole text rectangle rather than to the line.
    if (!shown.empty()) text::draw(cr, shown, line, s, 0, r);
    if (editing_) {
        // The caret after the text (or at the start of an empty field).
        double x = line.x();
        if (!placeholder) {
            // Measures what is shown, so with secure text the caret follows the bullets. The limit
            // keeps it at the line's end when the text is wider.
            const double w = std::min(text::sizeOf(shown, font_).width, line.width());
            // Centred text ends half its width past the middle: a line of 168 with text of 60 puts
            // the caret at 114.
            if (alignment_ == TextAlignment::Center) x += (line.width() + w) / 2;
            else if (alignment_ == TextAlignment::Right) x = line.maxX();
            else x += w;
        } else if (alignment_ == TextAlignment::Center) {
            x += line.width() / 2;
        } else if (alignment_ == TextAlignment::Right) {
            x = line.maxX();
        }
        cairo_set_source_rgba(cr, 0.26, 0.42, 0.86, 1);
        // The caret covers 1 to 3 points past x, so at the line's right end it uses the margin
        // textRect() leaves there.
        cairo_rectangle(cr, x + 1, line.y() + 2, 2, lineH - 4);
        cairo_fill(cr);
    }
}

}  // namespace kit
