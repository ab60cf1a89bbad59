#pragma once
// A text view: a scrolling view of many lines of editable text. Typed text goes through its
// delegate one edit at a time (a key press, a backspace, the return key's line break or a paste
// is one edit), at the caret, which the edit then moves (the selection notice comes before the
// change notice). Tapping the view takes the keyboard (see Keyboard.h) when it is editable;
// giving the keyboard up ends the editing. The content size follows the wrapped text, so the
// view scrolls when the text is longer than the view and scrolling is on. Main thread.
#include <memory>
#include <string>

#include "kit/ui/Font.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"

namespace kit {

class TextView;

// A text view's delegate is its scroll view's delegate too. Answers default to yes; the notices
// do nothing.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView*) { return true; }
    virtual void textViewDidBeginEditing(TextView*) {}
    virtual bool textViewShouldEndEditing(TextView*) { return true; }
    virtual void textViewDidEndEditing(TextView*) {}
    // One edit: the replacement put in place of the range of the current text.
    virtual bool textViewShouldChangeTextInRange(TextView*, TextRange, const std::string&) { return true; }
    // After an edit the delegate allowed; setText() tells nothing.
    virtual void textViewDidChange(TextView*) {}
    // The caret moved (after an edit, or when the owner sets the selection).
    virtual void textViewDidChangeSelection(TextView*) {}
};

class TextView : public ScrollView, public TextInput, public FocusHooks {
public:
    // The text's distance from the view's edges.
    static constexpr double kTextInset = 8;

    explicit TextView(const Rect& frame = {});
    ~TextView() override;

    const std::string& text() const { return text_; }
    // Sets the text without asking the delegate; the caret goes to its end.
    void setText(const std::string& t);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    const Color& textColor() const { return color_; }
    void setTextColor(const Color& c) { setDrawn(color_, c); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { setDrawn(alignment_, a); }
    bool isEditable() const { return editable_; }
    // A view made read-only gives up the keyboard.
    void setEditable(bool e);
    // The caret (length 0) or the selected range, in UTF-16 units; kept within the text.
    TextRange selectedRange() const { return selected_; }
    void setSelectedRange(TextRange r);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    // Not retained; it hears the scrolling as well.
    void setDelegate(std::weak_ptr<TextViewDelegate> d) {
        ScrollView::setDelegate(d);
        delegate_ = std::move(d);
    }
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool focusShouldBegin() override;
    void focusDidBegin() override;
    bool focusShouldEnd() override;
    void focusDidEnd() override;

    // Typing (TextInput): each call is one edit at the selection; the return key is a line break.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool returnKey() override;

    std::string visibleText() const override { return text_; }
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    // Replaces the range with the text when the delegate allows it; answers whether it did.
    bool edit(TextRange range, const std::string& replacement);
    void measureContent();
    text::Style textStyle() const;
    bool followsFinger() const { return isScrollEnabled() && (canScrollVertically() || canScrollHorizontally()); }

    std::string text_;
    Font font_ = Font::system(17);
    Color color_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    TextRange selected_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editing_ = false;
    // A touch that has not moved past the drag slop is a tap.
    Point tapStart_;
    bool tapping_ = false;
};

}  // namespace kit
