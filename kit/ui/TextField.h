#pragma once
// A one-line text field: typed text goes through its delegate one edit at a time (a key press,
// a backspace, a paste or the clear button is one edit). Taking the keyboard makes it the first
// responder and shows the on-screen keyboard (see Keyboard.h); giving it up ends the editing.
// Secure text is drawn and read back only as bullets, so it never reaches a screenshot, a
// driver's text or a log. Main thread.
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"
#include "kit/ui/Keyboard.h"

namespace kit {

enum class TextFieldViewMode { Never = 0, WhileEditing, UnlessEditing, Always };
enum class KeyboardType { Default = 0, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad,
                          EmailAddress };
enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class TextAutocorrectionType { Default = 0, No, Yes };

// A range of a text in UTF-16 units, as the platform's strings counted.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextField;

// Every answer defaults to yes; the notices do nothing.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual bool textFieldShouldEndEditing(TextField*) { return true; }
    virtual void textFieldDidEndEditing(TextField*) {}
    // One edit: the replacement put in place of the range of the current text.
    virtual bool textFieldShouldChangeCharactersInRange(TextField*, TextRange, const std::string&) { return true; }
    virtual bool textFieldShouldClear(TextField*) { return true; }
    virtual bool textFieldShouldReturn(TextField*) { return true; }
};

class TextField : public Control, public TextInput, public FocusHooks {
public:
    explicit TextField(const Rect& frame = {});
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Sets the text without asking the delegate.
    void setText(const std::string& t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p) { setDrawn(placeholder_, p); }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { setDrawn(font_, f); }
    const Color& textColor() const { return color_; }
    void setTextColor(const Color& c) { setDrawn(color_, c); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { setDrawn(alignment_, a); }
    // Drawn stretched over the bounds.
    const ImagePtr& background() const { return background_; }
    void setBackground(ImagePtr image) { setDrawn(background_, std::move(image)); }
    View* leftView() const { return leftView_.get(); }
    void setLeftView(ViewPtr v);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode m);
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s) { setDrawn(secure_, s); }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(TextAutocorrectionType t) { autocorrection_ = t; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    bool isEditing() const { return editing_; }

    // The clear button, present while its mode shows it; nullptr otherwise.
    Button* clearButton() const;
    // What the field shows: the text, bullets for secure text, or nothing.
    std::string displayedText() const;

    // The keyboard: taking it asks the delegate and begins the editing; giving it up asks the
    // delegate and ends it.
    bool canBecomeFirstResponder() const override;
    bool focusShouldBegin() override;
    void focusDidBegin() override;
    bool focusShouldEnd() override;
    void focusDidEnd() override;

    // Typing (TextInput): one edit each.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // A paste: the whole text as one edit.
    void paste(const std::string& text);
    bool returnKey() override;

    std::string visibleText() const override { return displayedText(); }
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    // The rectangle the text is drawn in, beside the left view and the clear button.
    Rect textRect() const;

private:
    // Replaces the range with the text when the delegate allows it; answers whether it did.
    bool edit(TextRange range, const std::string& replacement);
    void clearPressed();
    bool shows(TextFieldViewMode mode) const;
    void refreshAccessories();

    std::string text_, placeholder_;
    Font font_ = Font::system(17);
    Color color_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    ImagePtr background_;
    ViewPtr leftView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    std::shared_ptr<Button> clear_;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

}  // namespace kit
