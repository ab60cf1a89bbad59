#pragma once
// The search tab's one-line search field: a rounded picture with a text field on it, holding at
// most 40 characters (UTF-16 units), that tells its delegate when a search starts (Return on a
// field with text) and when the keyboard comes and goes. While the field is empty and not being
// edited it shows the placeholder its owner set. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/TextField.h"

class SearchBarViewDelegate {
public:
    virtual ~SearchBarViewDelegate() = default;
    virtual void didSearchStart(const std::string& text) = 0;
    virtual void keyboardWillShow() = 0;
    virtual void keyboardWillHide() = 0;
};

class SearchBarView : public kit::View, public kit::TextFieldDelegate {
public:
    static constexpr size_t kMaxLength = 40;
    static constexpr const char* kDefaultPlaceholder = "请输入歌手名或者歌曲名";

    // The background and the field, with the default placeholder; the bar hears the field.
    static std::shared_ptr<SearchBarView> initWithFrame(const kit::Rect& frame);
    explicit SearchBarView(const kit::Rect& frame);

    // A nil text, or the one already set, changes nothing.
    void setPlaceHolder(const std::optional<std::string>& text);
    // Nil is ignored.
    void setSearchText(const std::optional<std::string>& text);
    std::string getSearchText() const;
    // The delegate hears the keyboard first; then the field takes or gives up the keyboard.
    void showKeyBord();
    void hideKeyBord();

    // Not retained.
    std::weak_ptr<SearchBarViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SearchBarViewDelegate> d) { delegate_ = std::move(d); }

    // Return, also sent by the tab's search button: the keyboard goes; a field with text starts
    // a search and answers yes.
    bool textFieldShouldReturn(kit::TextField* field) override;
    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    void textFieldDidBeginEditing(kit::TextField* field) override;
    void textFieldDidEndEditing(kit::TextField* field) override;

    kit::TextField* searchField() const { return _searchField.get(); }
    const std::string& placeHolder() const { return _placeSring; }

private:
    // After every change, a paste included: a text past the limit keeps its first 40 units.
    void textChanged();

    std::shared_ptr<kit::ImageView> _bgView;
    std::shared_ptr<kit::TextField> _searchField;
    std::string _placeSring;
    std::weak_ptr<SearchBarViewDelegate> delegate_;
};
