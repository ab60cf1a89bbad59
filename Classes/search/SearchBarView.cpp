/*
 * Shows a search field that is its own text field's delegate and reports to an owner it holds
 * weakly. Typing passes textFieldShouldChangeCharactersInRange before the change and textChanged
 * after it, which together keep the length limit. Return hides the keyboard first and then hands
 * the text to the owner. _placeSring remembers the placeholder while editing blanks it in the
 * field.
 */
#include "search/SearchBarView.h"

#include "kit/core/Utf16.h"

using namespace kit;

SearchBarView::SearchBarView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    // The background takes the bar's size, while the field below starts at a fixed 465 x 20; the
    // flexible masks stretch both when the bar is resized later.
    _bgView = std::make_shared<ImageView>(Rect{0, 0, frame.width(), frame.height()});
    _bgView->setImage(Image::named("ipad_music_ol_search_down.png"));
    _bgView->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    addSubview(_bgView);

    _searchField = std::make_shared<TextField>(Rect{4, 6, 465, 20});
    _searchField->setAccessibilityLabel("dcSearchBarViewsearchField");
    _searchField->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    _searchField->setBackgroundColor(Color::clear());
    _searchField->setFont(Font::system(16));
    _searchField->setTextColor(Color::rgb255(21, 32, 43));
    _searchField->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    _searchField->setClearButtonMode(TextFieldViewMode::WhileEditing);
    _searchField->setReturnKeyType(ReturnKeyType::Search);
    _placeSring = kDefaultPlaceholder;
    _searchField->setPlaceholder(_placeSring);
    addSubview(_searchField);
}

std::shared_ptr<SearchBarView> SearchBarView::initWithFrame(const Rect& frame) {
    auto bar = View::make<SearchBarView>(frame);
    std::weak_ptr<SearchBarView> weak = bar;
    // Needs the bar's shared owner, so it can't be done in the constructor. A bar made by the
    // constructor alone doesn't hear its field.
    bar->_searchField->setDelegate(std::weak_ptr<TextFieldDelegate>(bar));
    bar->_searchField->addAction(
        [weak](Control*) {
            if (auto b = weak.lock()) b->textChanged();
        },
        control_event::EditingChanged);
    return bar;
}

void SearchBarView::setPlaceHolder(const std::optional<std::string>& text) {
    // The comparison is with the remembered text and not with the field's, which is blank during
    // editing.
    if (!text || *text == _placeSring) return;
    _placeSring = *text;
    if (_searchField) _searchField->setPlaceholder(_placeSring);
}

void SearchBarView::setSearchText(const std::optional<std::string>& text) {
    if (text && _searchField) _searchField->setText(*text);
}

std::string SearchBarView::getSearchText() const { return _searchField ? _searchField->text() : std::string(); }

void SearchBarView::showKeyBord() {
    // The delegate is told even when the field already has the keyboard; only the request to the
    // field is skipped then.
    if (auto d = delegate_.lock()) d->keyboardWillShow();
    if (_searchField && !_searchField->isFirstResponder() && _searchField->canBecomeFirstResponder())
        _searchField->becomeFirstResponder();
}

void SearchBarView::hideKeyBord() {
    if (auto d = delegate_.lock()) d->keyboardWillHide();
    if (_searchField && _searchField->isFirstResponder()) _searchField->resignFirstResponder();
}

bool SearchBarView::textFieldShouldReturn(TextField*) {
    // Holds the bar until the end, since a delegate called below may let go of its last owner.
    auto keep = self();
    hideKeyBord();
    // Taken as a copy, so the delegate may change the field while it handles the search.
    const std::string text = getSearchText();
    if (text.empty()) return false;
    if (auto d = delegate_.lock()) d->didSearchStart(text);
    return true;
}

bool SearchBarView::textFieldShouldChangeCharactersInRange(TextField* field, TextRange, const std::string& replacement) {
    // Deleting is always allowed; typing stops at the limit.
    return replacement.empty() || utf16Length(field->text()) < kMaxLength;
}

void SearchBarView::textChanged() {
    if (!_searchField) return;
    const std::string& text = _searchField->text();
    // A text within the limit isn't written back, so ordinary typing leaves the field untouched.
    if (utf16Length(text) > kMaxLength) _searchField->setText(utf16Prefix(text, kMaxLength));
}

void SearchBarView::textFieldDidBeginEditing(TextField*) {
    // Blanked for the time of editing, so an emptied field doesn't show the hint under the cursor;
    // textFieldDidEndEditing puts it back.
    if (_searchField) _searchField->setPlaceholder("");
    showKeyBord();
}

void SearchBarView::textFieldDidEndEditing(TextField*) {
    // Editing may end without hideKeyBord having been called, for example when another field takes
    // the keyboard; this call makes sure the delegate hears of it.
    hideKeyBord();
    if (_searchField && _searchField->text().empty()) _searchField->setPlaceholder(_placeSring);
}
