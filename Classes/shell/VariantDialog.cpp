/*
 * Builds one dialog variant from its number and turns taps, the return key and typing into at most
 * one question to the owner. buildContent fills contentHost and keeps the widgets needed later in
 * shared members, which stay null in variants that do not create them. A press passes its
 * variant's check, then delegateTakes, and closes the dialog if nobody takes it. Building calls
 * the owner's pure virtual contentHost and dialogPtr, so it cannot run from the VariantDialog
 * constructor.
 */
#include "shell/VariantDialog.h"

#include <charconv>

#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/ImageView.h"
#include "shell/DialogWidgets.h"

using namespace kit;

namespace {
const Color kSlate = Color::rgb255(58, 75, 91);
constexpr size_t kVerifyCodeLimit = 30;
// This and the password limit are compared with utf16Length, so they count UTF-16 units, not
// bytes: a common Chinese character is one unit, a character outside the basic plane two.
constexpr size_t kNameLimit = 10;
constexpr size_t kPasswordLimit = 20;

// A decimal number from 10001 to 4294967295 written without sign or leading zeros.
bool isAccountNumber(const std::string& text) {
    // Ten digits is the length of 4294967295, so nothing longer can qualify and the number below
    // cannot overflow its 64 bits.
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first non-digit without an error: "12345x" yields 12345 with end one
    // short of the text, so end must be compared too. "4294967296" passes the length test and
    // fails only on the range.
    return ec == std::errc() && end == text.data() + text.size() && v >= 10001 && v <= 4294967295ULL;
}

// The remembered credential as text; empty when absent.
std::string remembered(const char* name) {
    const Value v = CredentialStore::shared().get(name);
    return v.string() ? *v.string() : std::string();
}
}  // namespace

// Variants 0 to 4 and 7 share the plain background, as does a number outside the eight.
ImagePtr VariantDialog::variantPicture(int type) {
    switch (type) {
        case 5: return Image::named("lrc_select_bg.png");
        case 6: return Image::named("licensing_tips_no_btn.png");
        default: return Image::named("dialog_bg.png");
    }
}

// ---- building ----

std::shared_ptr<Label> VariantDialog::addTitle(const std::string& text) {
    auto l = addLabel({78, 30, 200, 24}, text, Font::system(22), dialog::darkBlue(), "titleLabel");
    l->setTextAlignment(TextAlignment::Center);
    l->setShadowColor(Color::white().withAlpha(0.2));
    l->setShadowOffset({0, 1});
    return l;
}

// Each label goes into the host at once. Only a named label gets an accessibility label, prefixed
// with the owner's name so that the two owners' widgets can be told apart. Callers adjust line
// count, shadow or alignment on the returned label afterwards.
std::shared_ptr<Label> VariantDialog::addLabel(const Rect& frame, const std::string& text, const Font& font,
                                               const Color& colour, const std::string& name) {
    auto l = std::make_shared<Label>(frame);
    if (!name.empty()) l->setAccessibilityLabel(layout_.name + name);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(colour);
    l->setBackgroundColor(Color::clear());
    l->setTextAlignment(TextAlignment::Left);
    l->setNumberOfLines(0);
    contentHost().addSubview(l);
    return l;
}

std::shared_ptr<TextField> VariantDialog::addField(const Rect& frame, double fontSize, const char* background,
                                                   const std::string& name) {
    auto f = dialog::makeField(frame, fontSize, background, layout_.name + name, dialogPtr());
    contentHost().addSubview(f);
    return f;
}

std::shared_ptr<Button> VariantDialog::addButton(const Rect& frame, const std::string& title, const char* normal,
                                                 const char* highlighted, const std::string& name,
                                                 void (VariantDialog::*action)(Control*)) {
    auto b = dialog::makeButton(frame, title, normal, highlighted, layout_.buttonFontSize,
                                name.empty() ? std::string() : layout_.name + name);
    // The dialog holds its buttons, so an action holding the dialog strongly would form a cycle
    // and neither would be freed. With the weak pointer, a press after the dialog is gone does
    // nothing.
    std::weak_ptr<VariantDialog> weak = dialogPtr();
    b->addAction([weak, action](Control* c) {
        if (auto me = weak.lock()) (me.get()->*action)(c);
    }, control_event::TouchUpInside);
    contentHost().addSubview(b);
    return b;
}

void VariantDialog::addOkCancel(const std::string& okTitle, const char* okHighlighted) {
    leftBtn_ = addButton({22, 219, 145, 44}, okTitle, "dlg_btn.png", okHighlighted, "leftBtn",
                         &VariantDialog::leftBtnPressed);
    rightBtn_ = addButton({189, 219, 145, 44}, "取消", "dlg_btn.png", "dlg_btn_hl.png", "rightBtn",
                          &VariantDialog::rightBtnPressed);
}

std::shared_ptr<Button> VariantDialog::addPictureButton(const Rect& frame, const std::string& name) {
    auto b = addButton(frame, "确定", "paypad_queding.png", "paypad_queding_hl.png", name,
                       &VariantDialog::centerBtnPressed);
    // Picture buttons report through centerBtnPressed and look the same selected as highlighted.
    b->setBackgroundImage(Image::named("paypad_queding_hl.png"), control_state::Selected);
    return b;
}

// The layout flag decides the order as well as the set of widgets: with it, title and buttons are
// added before the variant's content; without it, each builder adds its own title and the buttons
// come last.
void VariantDialog::buildContent(ImagePtr picture, const std::string& message, const std::string& song,
                                 const std::string& singer) {
    if (layout_.everyVariantHasTitleAndButtons) {
        static const char* const kTitles[] = {"登录验证", "", "", "新建列表", "搜索歌词", "", "", "设置Kivo号码"};
        // The mask keeps the index inside the eight entries whatever the type. Variants without a
        // title still get an empty label here.
        addTitle(kTitles[type_ & 7]);
        addOkCancel(type_ == 1 ? "注销" : "确定", type_ == 1 ? "dlg_btn_signout_hl.png" : "dlg_btn_hl.png");
        // Variants 2, 5 and 6 bring their own buttons.
        if (type_ == 2 || type_ == 5 || type_ == 6) {
            // In variant 5 buildLyricList shows the cancel button again, and in variant 6
            // buildForbidden puts another button into rightBtn_. The left button stays hidden in
            // all three.
            leftBtn_->setHidden(true);
            rightBtn_->setHidden(true);
        }
    }
    switch (type_) {
        case 0: buildVerify(std::move(picture)); break;
        case 1:
        case 2: buildMessage(type_, message); break;
        case 3: buildNewList(); break;
        case 4: buildLyricSearch(song, singer); break;
        case 5: buildLyricList(); break;
        case 6: buildForbidden(); break;
        default: buildAccountForm(); break;
    }
    // In this layout variants 2, 5 and 6 never get a leftBtn_, and variant 2 gets no rightBtn_
    // either, so code using these members must allow for null.
    if (!layout_.everyVariantHasTitleAndButtons && type_ != 2 && type_ != 5 && type_ != 6) {
        if (type_ == 1) addOkCancel("注销", "dlg_btn_signout_hl.png");
        else addOkCancel();
    }
}

void VariantDialog::buildVerify(ImagePtr picture) {
    if (!layout_.everyVariantHasTitleAndButtons) addTitle("登录验证");
    addLabel({50, 90, 271, 20}, "请输入验证码:", Font::system(18), kSlate);
    auto pictureView = std::make_shared<ImageView>(Rect{54, 130, 0, 0});
    pictureView->setTag(kVerifyPictureTag);
    pictureView->setAccessibilityLabel(layout_.name + "verifyImage");
    // The size has to be read before the next line moves the pointer away. Without a picture the
    // view stays empty at (54, 130), but it can still be found by its tag.
    if (picture) pictureView->setFrame({{54, 130}, picture->size()});
    pictureView->setImage(std::move(picture));
    contentHost().addSubview(pictureView);
    firstField_ = addField({167, 130, 168, 40}, 22, "favorite_code.png", "verifyCodetextField");
    firstField_->setKeyboardType(KeyboardType::NumberPad);
}

void VariantDialog::buildMessage(int type, const std::string& message) {
    if (type == 1) {
        contentLabel_ = addLabel(layout_.logoutMessage, message, Font::boldSystem(18), kSlate, "contentLabel");
        contentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
        contentLabel_->setNumberOfLines(3);
        // The logout variant ends here because its two buttons come from addOkCancel. Variant 2
        // goes on to add its single picture button.
        return;
    }
    contentLabel_ = addLabel({56, 70, 271, 130}, message, layout_.message, layout_.messageColour, "contentLabel");
    if (layout_.messageShadow) {
        contentLabel_->setShadowColor(Color::white().withAlpha(0.2));
        contentLabel_->setShadowOffset({0, 1});
    }
    contentLabel_->setNumberOfLines(8);
    ImagePtr normal = Image::named("paypad_queding.png");
    // The button takes the size of its picture, and the check avoids reading the size of a picture
    // that failed to load.
    const Size s = normal ? normal->size() : Size{};
    addPictureButton({25, 215, s.width, s.height}, "");
}

void VariantDialog::buildNewList() {
    if (!layout_.everyVariantHasTitleAndButtons) addTitle("新建列表");
    addLabel({26, 85, 271, 18}, "请输入播放歌单名称：", Font::system(18), kSlate);
    firstField_ = addField(layout_.newListField, layout_.newListFontSize, "newlist_name.png", "verifyCodetextField");
    // The limit of ten promised here is enforced by kNameLimit in the typing rule.
    firstField_->setPlaceholder("不超过10个汉字");
}

void VariantDialog::buildLyricSearch(const std::string& song, const std::string& singer) {
    if (!layout_.everyVariantHasTitleAndButtons) addTitle("搜索歌词");
    auto prompt = addLabel({24, 84, 308, 20}, "请输入歌曲与歌手名称：", Font::system(18), dialog::darkBlue());
    prompt->setShadowColor(Color::white().withAlpha(0.2));
    prompt->setShadowOffset({0, 1});
    addLabel({24, 127, 100, 18}, "歌曲名", Font::system(16), kSlate);
    addLabel({24, 178, 100, 18}, "歌手名", Font::system(16), kSlate);
    firstField_ = addField({93, 114, 239, 39}, 18, "dialog_login_input_bg.png", "verifyCodetextField");
    secondField_ = addField({93, 163, 239, 39}, 18, "dialog_login_input_bg.png", "iSingerNameField");
    // The Search key ends in textFieldShouldReturn, which acts as OK from either field.
    for (auto* f : {firstField_.get(), secondField_.get()}) f->setReturnKeyType(ReturnKeyType::Search);
    // An unknown name is shown as a placeholder and not as text, so the field stays empty and
    // leftBtnPressed still refuses a missing song.
    if (song.empty()) firstField_->setPlaceholder("歌曲名称");
    else firstField_->setText(song);
    if (singer.empty()) secondField_->setPlaceholder("歌手名称");
    else secondField_->setText(singer);
}

void VariantDialog::buildLyricList() {
    // The button already exists, hidden, when the layout makes buttons for every variant. It is
    // then moved and shown, since adding another would leave two cancel buttons in the host.
    if (rightBtn_) {
        rightBtn_->setFrame(layout_.lyricListCancel);
        rightBtn_->setHidden(false);
        return;
    }
    rightBtn_ = addButton(layout_.lyricListCancel, "取消", "dlg_btn.png", "dlg_btn_hl.png", "rightBtn",
                          &VariantDialog::rightBtnPressed);
}

void VariantDialog::addLyricRow(const std::optional<std::string>& song, const std::optional<std::string>& singer,
                                int row) {
    // Rows are 100 points apart: row 0 has its song line at 75, row 2 at 275. The row number also
    // becomes the button's tag, which selectBtnPressed reads back. Only an absent name gets the
    // "unknown" text; an empty one is shown empty.
    const double top = 100.0 * row;
    addLabel({56, 75 + top, 271, 18}, "歌曲 : " + song.value_or("未知歌曲"), Font::system(18), kSlate);
    addLabel({56, 107 + top, 271, 18}, "歌手 : " + singer.value_or("未知歌手"), Font::system(18), kSlate);
    auto use = std::make_shared<Button>(ButtonType::Custom, Rect{330, 78 + top, 56, 38});
    use->setBackgroundImage(Image::named("lrc_use.png"), control_state::Normal);
    use->setBackgroundImage(Image::named("lrc_use_press.png"), control_state::Highlighted);
    use->setTitle("使用", control_state::Normal);
    use->setTag(row);
    std::weak_ptr<VariantDialog> weak = dialogPtr();
    use->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->selectBtnPressed(c);
    }, control_event::TouchUpInside);
    contentHost().addSubview(use);
}

// The button is kept as rightBtn_, yet its action is centerBtnPressed.
void VariantDialog::buildForbidden() { rightBtn_ = addPictureButton({80, 415, 302, 45}, "rightBtn"); }

void VariantDialog::buildAccountForm() {
    if (!layout_.everyVariantHasTitleAndButtons) addTitle("设置Kivo号码");
    addLabel({56, 92, 271, 18}, "帐 号：", Font::system(18), kSlate);
    addLabel({56, 143, 100, 18}, "密 码：", Font::system(18), kSlate);
    firstField_ = addField({118, 80, 230, 41}, 20, layout_.accountFieldBackground, "verifyCodetextField");
    secondField_ = addField({118, 133, 230, 41}, 20, layout_.accountFieldBackground, "iSingerNameField");
    secondField_->setSecureTextEntry(true);
    savePwdChecked_ = true;
    firstField_->setText(remembered(kKivoIDKEY));
    const std::string digest = remembered(kKivoPEDKEY);
    const int64_t length = CredentialStore::shared().get(kKivoPWDLENGTHKEY).integer().value_or(0);
    // The field shows as many units of the stored digest as the stored length says: a digest of 32
    // units with length 8 fills in its first 8. Zero is excluded because it would leave the field
    // empty; a missing length, or one not shorter than the digest, shows the whole digest.
    if (length > 0 && size_t(length) < utf16Length(digest)) secondField_->setText(utf16Prefix(digest, size_t(length)));
    else secondField_->setText(digest);
    // Made once and hidden. leftBtnPressed shows it and the next edit hides it, both without a
    // null check, so variant 7 must always build it.
    loginErrorInfo_ = addLabel({230, 170, 160, 50}, "*用户名密码错误。\n请重新输入。", Font::system(15),
                               Color::rgb255(255, 0, 0), "loginErrorInfo");
    loginErrorInfo_->setNumberOfLines(2);
    loginErrorInfo_->setHidden(true);
}

// ---- texts ----

std::string VariantDialog::inputContent() const {
    return firstField_ ? trimWhitespaceAndNewlines(firstField_->text()) : std::string();
}

std::string VariantDialog::secondFieldText() const {
    return secondField_ ? trimWhitespaceAndNewlines(secondField_->text()) : std::string();
}

void VariantDialog::setMessage(const std::optional<std::string>& text) {
    // Variants without a message label ignore the call.
    if (contentLabel_) contentLabel_->setText(text.value_or(""));
}

void VariantDialog::resignFields() {
    for (auto* f : {firstField_.get(), secondField_.get()})
        if (f && f->isFirstResponder()) f->resignFirstResponder();
}

// ---- buttons ----

void VariantDialog::showSpinnerIn(Button* button) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    spinner->sizeToFit();
    const Size s = spinner->bounds().size;
    const Rect b = button->bounds();
    // Placed in the button's own coordinates, 20 points from the right edge and centred in height:
    // in a 145 by 44 button, a 20 by 20 spinner lands at (105, 12). The size must be fitted before
    // it is read.
    spinner->setFrame({b.width() - 20 - s.width, (b.height() - s.height) / 2, s.width, s.height});
    button->addSubview(spinner);
    spinner->startAnimating();
}

void VariantDialog::leftBtnPressed(Control* sender) {
    // The delegate or close may drop the last other reference to the dialog; this one keeps
    // members valid until the handler returns. The other handlers do the same.
    auto keep = dialogPtr();
    // Needed although typing disables the button for an empty song, because the return key calls
    // this method directly.
    if (type_ == 4 && (!firstField_ || firstField_->text().empty())) return;
    if (type_ == 0 && inputContent().empty()) return;
    // The account check runs only when there is a delegate to receive the entry; without one the
    // press falls through to close. The password is measured after trimming and must have 1 to 20
    // units.
    if (type_ == 7 && hasDelegate()) {
        const size_t passwordLength = utf16Length(secondFieldText());
        if (!isAccountNumber(inputContent()) || passwordLength < 1 || passwordLength > kPasswordLimit) {
            loginErrorInfo_->setHidden(false);
            return;
        }
    }
    if (delegateTakes(Press::Left)) {
        if (type_ == 7)
            if (auto* b = dynamic_cast<Button*>(sender)) {
                // A taken account form stays open with its button disabled, so it cannot be tapped
                // again, and a spinner showing work in progress. The cast gives null for a null
                // sender, and this step is then skipped.
                b->setEnabled(false);
                showSpinnerIn(b);
            }
        return;
    }
    close();
}

void VariantDialog::rightBtnPressed(Control*) {
    auto keep = dialogPtr();
    if (!delegateTakes(Press::Right)) close();
}

void VariantDialog::centerBtnPressed(Control*) {
    auto keep = dialogPtr();
    // For variant 6 the first test decides, so delegateTakes is not called at all.
    if (type_ == 6 || !delegateTakes(Press::Center)) close();
}

void VariantDialog::selectBtnPressed(Control* sender) {
    auto keep = dialogPtr();
    // Stored before the delegate is asked, so that it can read selectedRow() during the call.
    selectedRow_ = sender ? sender->tag() : 0;
    if (!delegateTakes(Press::Right)) close();
}

void VariantDialog::savePwdBtnPressed(Control*) {
    savePwdChecked_ = true;
    UserDefaults::standard().setBool("kSAVEPWDKEY", true);
}

// ---- typing ----

bool VariantDialog::textFieldShouldChangeCharactersInRange(TextField* field, TextRange range,
                                                           const std::string& replacement) {
    const size_t length = utf16Length(field->text());
    switch (type_) {
        case 0: return length < kVerifyCodeLimit;
        case 4:
            // Computes the length the song will have after the edit, since the field still holds
            // the old text: deleting the only character gives 1 - 1 + 0 = 0 and disables OK.
            if (field == firstField_.get() && leftBtn_)
                leftBtn_->setEnabled(length - range.length + utf16Length(replacement) > 0);
            return true;
        case 7:
            loginErrorInfo_->setHidden(true);
            if (field == firstField_.get()) return login_input::accountFieldAccepts(field->text(), range, replacement);
            return login_input::passwordFieldAccepts(field->text(), replacement, kPasswordLimit);
        default: {
            const size_t after = length - range.length + utf16Length(replacement);
            // An edit that does not lengthen the text is accepted even above the limit, so a name
            // of 12 units can be cut to 11. Growth from 9 to 11 is refused.
            return after <= length || after <= kNameLimit;
        }
    }
}

bool VariantDialog::textFieldShouldReturn(TextField* field) {
    auto keep = dialogPtr();
    field->resignFirstResponder();
    // leftBtn_ may be null here, which leftBtnPressed accepts as a sender.
    leftBtnPressed(leftBtn_.get());
    return true;
}

bool VariantDialog::textFieldShouldClear(TextField* field) {
    // Clearing has its own callback with no range to compute from, so OK is disabled directly.
    if (type_ == 4 && field == firstField_.get() && leftBtn_) leftBtn_->setEnabled(false);
    return true;
}
