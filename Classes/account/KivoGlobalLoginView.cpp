/*
 * Builds the panel's controls, pre-fills them, and turns a press of OK into checked values that
 * the delegate reads back from this view. Two sets of controls share one area, and
 * setLoginViewState shows one set while hiding the other. After a press OK stays disabled with its
 * spinner running until setLoginViewState is called with 0 or 1, so a delegate that leaves the
 * panel open after a reply must call it. Hidden fields keep their text, which is how the code step
 * sends the account and password a second time.
 */
#include "account/KivoGlobalLoginView.h"

#include <charconv>

#include "LvUtils/StringMD5.h"
#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/UserDefaults.h"
#include "shell/DialogWidgets.h"

using namespace kit;

namespace {
const Color kSlate = Color::rgb255(58, 75, 91);
constexpr const char* kName = "dcKivoGlobalLoginView";
}  // namespace

std::shared_ptr<KivoGlobalLoginView> KivoGlobalLoginView::initWithFrame(
    const Rect& frame, std::weak_ptr<KivoGlobalLoginViewDelegate> delegate) {
    // Building is a separate step because build() calls shared_from_this, which works only once
    // make_shared has handed over the object.
    auto v = std::make_shared<KivoGlobalLoginView>(frame);
    v->delegate_ = std::move(delegate);
    v->build();
    v->prefill();
    // Gives the panel the same busy look as a press of OK; a later setLoginViewState with 0 or 1
    // ends it.
    if (UserManager::shareUserManager().loginStatus() == kLoginRunning) {
        v->indicatorView_->startAnimating();
        v->leftBtn_->setEnabled(false);
    }
    // The keyboard goes to the account field because entering the password field would wipe its
    // pre-filled text.
    v->showKeyboard();
    return v;
}

KivoGlobalLoginView::KivoGlobalLoginView(const Rect& frame) : View(frame) {}

std::shared_ptr<Label> KivoGlobalLoginView::addLabel(const Rect& frame, const std::string& text, double size,
                                                     const std::string& name) {
    auto l = std::make_shared<Label>(frame);
    l->setAccessibilityLabel(kName + name);
    l->setText(text);
    l->setFont(Font::system(size));
    l->setTextColor(kSlate);
    l->setBackgroundColor(Color::clear());
    l->setTextAlignment(TextAlignment::Left);
    addSubview(l);
    return l;
}

std::shared_ptr<TextField> KivoGlobalLoginView::addField(const Rect& frame, double size, const char* background,
                                                         const std::string& name) {
    auto f = dialog::makeField(frame, size, background, kName + name,
                               std::static_pointer_cast<KivoGlobalLoginView>(shared_from_this()));
    f->setKeyboardType(KeyboardType::NumberPad);
    addSubview(f);
    return f;
}

std::shared_ptr<Button> KivoGlobalLoginView::addButton(const Rect& frame, const std::string& title,
                                                       const std::string& name) {
    auto b = dialog::makeButton(frame, title, "dlg_btn.png", "dlg_btn_hl.png", 16, kName + name);
    addSubview(b);
    return b;
}

void KivoGlobalLoginView::build() {
    bgImageView_ = std::make_shared<ImageView>(Rect{0, 0, 356, 280});
    bgImageView_->setImage(Image::named("dialog_bg.png"));
    addSubview(bgImageView_);

    titleLabel_ = addLabel({78, 30, 200, 24}, "设置Kivo帐号", 22, "titleLabel");
    titleLabel_->setTextColor(dialog::darkBlue());
    titleLabel_->setTextAlignment(TextAlignment::Center);

    tKivoNumlabel_ = addLabel({26, 92, 271, 18}, "Kivo号码：", 18, "tKivoNumlabel");
    kivoNumtextField_ = addField({114, 80, 210, 41}, 20, "newlist_name.png", "kivoNumtextField");
    tPwdlabel_ = addLabel({26, 143, 100, 18}, "密     码：", 18, "tPwdlabel");
    pwdtextField_ = addField({114, 133, 210, 41}, 20, "newlist_name.png", "pwdtextField");
    pwdtextField_->setSecureTextEntry(true);
    pwdtextField_->setReturnKeyType(ReturnKeyType::Done);

    loginErrorInfo_ = addLabel({109, 163, 220, 50}, "*用户名密码错误,请重新输入。", 15, "loginErrorInfo");
    loginErrorInfo_->setTextColor(Color::rgb255(255, 0, 0));
    loginErrorInfo_->setNumberOfLines(2);
    loginErrorInfo_->setHidden(true);

    // The controls for the code lie over those for account and password and start hidden, to match
    // the initial loginViewState_ of 0.
    securityCodeLabel_ = addLabel({46, 90, 271, 20}, "请输入验证码:", 20, "securityCodeLabel");
    securityCodeLabel_->setHidden(true);
    // Only the origin is fixed here; setSecurityImage supplies the size once a picture is there.
    securityImageView_ = std::make_shared<ImageView>(Rect{51, 130, 0, 0});
    securityImageView_->setAccessibilityLabel(std::string(kName) + "securityImageView");
    securityImageView_->setHidden(true);
    addSubview(securityImageView_);
    securityCodeField_ = addField({160, 130, 168, 40}, 22, "favorite_code.png", "securityCodeField");
    securityCodeField_->setHidden(true);

    // The view owns the buttons and they own their actions, so a strong capture would keep the
    // view alive for good.
    std::weak_ptr<KivoGlobalLoginView> weak = std::static_pointer_cast<KivoGlobalLoginView>(shared_from_this());
    leftBtn_ = addButton({22, 219, 145, 44}, "确定", "leftBtn");
    leftBtn_->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->leftBtnPressed(c);
    }, control_event::TouchUpInside);
    indicatorView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    indicatorView_->sizeToFit();
    const Size s = indicatorView_->bounds().size;
    // Places the spinner 20 points from the button's right edge and centred in its height: a 20 by
    // 20 spinner lands at x = 145 - 20 - 20 = 105 and y = (44 - 20) / 2 = 12.
    indicatorView_->setFrame({145 - 20 - s.width, (44 - s.height) / 2, s.width, s.height});
    leftBtn_->addSubview(indicatorView_);
    rightBtn_ = addButton({189, 219, 145, 44}, "取消", "rightBtn");
    rightBtn_->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->rightBtnPressed(c);
    }, control_event::TouchUpInside);
}

void KivoGlobalLoginView::prefill() {
    if (auto account = login_input::remembered(kKivoIDKEY); account && !account->empty())
        kivoNumtextField_->setText(*account);
    // The remembered digest is kept whole here for digestFor, while the field gets only the text
    // that shownDigest makes of it.
    originPwd_ = login_input::remembered(kKivoPEDKEY);
    if (originPwd_ && !originPwd_->empty()) pwdtextField_->setText(login_input::shownDigest(*originPwd_));
    savePwdChecked_ = true;
}

void KivoGlobalLoginView::stopRunning() {
    leftBtn_->setEnabled(true);
    indicatorView_->stopAnimating();
}

void KivoGlobalLoginView::setLoginViewState(int state) {
    loginViewState_ = state;
    // Another value leaves the visible controls and a running spinner as they are. As it is not 0,
    // leftBtnPressed then keeps the key and code.
    if (state != 0 && state != 1) return;
    const bool code = state == 1;
    for (View* v : std::initializer_list<View*>{tKivoNumlabel_.get(), tPwdlabel_.get(), kivoNumtextField_.get(),
                                                pwdtextField_.get()})
        v->setHidden(code);
    for (View* v : std::initializer_list<View*>{securityCodeLabel_.get(), securityCodeField_.get(),
                                                securityImageView_.get()})
        v->setHidden(!code);
    // Either state means that the last request has been answered, so OK becomes usable again.
    stopRunning();
    if (code) {
        securityCodeField_->becomeFirstResponder();
        // A code typed for an earlier picture must not go out with the new key.
        securityCodeField_->setText("");
    }
}

void KivoGlobalLoginView::setSecurityImage(ImagePtr picture, const std::optional<std::string>& key) {
    // The size has to be read before the next statement moves the pointer away. A null picture
    // clears the image but leaves the old frame.
    if (picture) securityImageView_->setFrame({{51, 130}, picture->size()});
    securityImageView_->setImage(std::move(picture));
    securityKey_ = key;
}

void KivoGlobalLoginView::leftBtnPressed(Control*) {
    auto keep = shared_from_this();
    auto d = delegate_.lock();
    // Without a delegate nobody would answer, so this returns before the spinner starts and OK is
    // disabled.
    if (!d) return;
    kivoNum_ = trimWhitespaceAndNewlines(kivoNumtextField_->text());
    kivoPwd_ = trimWhitespaceAndNewlines(pwdtextField_->text());
    securityCode_ = trimWhitespaceAndNewlines(securityCodeField_->text());
    // The inputs are stored before this check, so after a refusal kivoNum_ and kivoPwd_ hold the
    // refused text while kivoPwdMD5_ still has the previous digest. In state 1 the check runs on
    // the hidden fields.
    if (!login_input::isAccountNumber(kivoNum_) || !login_input::isSendablePassword(kivoPwd_)) {
        loginErrorInfo_->setHidden(false);
        return;
    }
    kivoPwdMD5_ = login_input::digestFor(kivoPwd_, originPwd_).value;
    // An account login carries no verification answer. The reset also turns the code from an empty
    // string into nullopt and drops the key of an earlier picture.
    if (loginViewState_ == 0) {
        securityKey_.reset();
        securityCode_.reset();
    }
    // The busy look comes before the delegate call, so a state that the delegate sets during the
    // call is not overwritten.
    indicatorView_->startAnimating();
    leftBtn_->setEnabled(false);
    d->leftBtnPressedInGlobalLoginView(this);
}

void KivoGlobalLoginView::rightBtnPressed(Control*) {
    // The delegate may release the panel while it handles the press, so the view holds itself
    // until the call is over.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->rightBtnPressedInGlobalLoginView(this);
}

void KivoGlobalLoginView::showKeyboard() { kivoNumtextField_->becomeFirstResponder(); }

void KivoGlobalLoginView::hideKeyboard() {
    for (auto* f : {kivoNumtextField_.get(), pwdtextField_.get()})
        if (f->isFirstResponder()) f->resignFirstResponder();
}

void KivoGlobalLoginView::savePwdBtnPressed(Control*) {
    savePwdChecked_ = true;
    UserDefaults::standard().setBool("kSAVEPWDKEY", true);
}

std::optional<std::string> KivoGlobalLoginView::MD5(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return md5sum(*text);
}

bool KivoGlobalLoginView::textFieldShouldChangeCharactersInRange(TextField* field, TextRange range,
                                                                 const std::string& replacement) {
    // This runs before the text is judged, so even a refused keystroke hides the error line.
    loginErrorInfo_->setHidden(true);
    if (field == kivoNumtextField_.get()) return login_input::accountFieldAccepts(field->text(), range, replacement);
    if (field == pwdtextField_.get())
        return login_input::passwordFieldAccepts(field->text(), replacement, kPasswordFieldMax);
    // Only the code field gets this far; its text is unrestricted here and trimmed on OK.
    return true;
}

// The password is emptied at each start of editing, a typed one included, so going back to that
// field means typing it anew.
void KivoGlobalLoginView::textFieldDidBeginEditing(TextField* field) {
    loginErrorInfo_->setHidden(true);
    // The pre-filled digest is kept only while the field is not touched.
    if (field == pwdtextField_.get()) field->setText("");
}

// Return in the account field moves on to the password field, and there it acts as OK, with the
// same checks.
bool KivoGlobalLoginView::textFieldShouldReturn(TextField* field) {
    auto keep = shared_from_this();
    if (field == kivoNumtextField_.get()) pwdtextField_->becomeFirstResponder();
    else if (field == pwdtextField_.get()) leftBtnPressed(leftBtn_.get());
    return true;
}
