/*
 * Runs a login form that moves out of the keyboard's way, with alerts for verification and
 * failures. A login passes from onLoginBtnPressed, which checks the fields and picks the digest,
 * through doLoginWithID to UserManager; the outcome is reported back through onLoginSuccess,
 * onLoginFailed or one of the notify methods. A verification answer takes the same path: the
 * alert's text goes into securityCode_ and the button handler runs again. loginRect_ is the form's
 * resting frame, and the keyboard positions are worked out from it.
 */
#include "account/KivoLoginViewController.h"

#include "LvUtils/StringMD5.h"
#include "account/LoginFormLayout.h"
#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Window.h"
#include "library/FavoriteViewController.h"

using namespace kit;

namespace {
constexpr const char* kName = "dcKivoLoginViewController";
}  // namespace

void KivoLoginViewController::loadView() {
    auto v = View::make(kLandscapeRect);
    v->setBackgroundColor(Color::clear());
    setView(v);
    // The root view is the one that slides; subView_ stays at its origin and carries the controls.
    subView_ = View::make(Rect{0, 0, kLandscapeRect.width(), kLandscapeRect.height()});
    subView_->setBackgroundColor(Color::clear());
    v->addSubview(subView_);
    loginRect_ = kLandscapeRect;
    auto me = std::static_pointer_cast<KivoLoginViewController>(shared_from_this());
    form_ = login_form::build(*subView_, kName, {"m_idEdit", "m_pwEdit", "m_loginBtn"}, me);

    loginErrorInfo_ = std::make_shared<Label>(Rect{202, 244, 220, 16});
    loginErrorInfo_->setAccessibilityLabel(std::string(kName) + "loginErrorInfo");
    loginErrorInfo_->setText("*用户名密码错误,请重新输入。");
    loginErrorInfo_->setFont(Font::system(15));
    loginErrorInfo_->setTextColor(Color::rgb255(255, 0, 0));
    loginErrorInfo_->setBackgroundColor(Color::clear());
    loginErrorInfo_->setTextAlignment(TextAlignment::Left);
    loginErrorInfo_->setNumberOfLines(2);
    loginErrorInfo_->setHidden(true);
    subView_->addSubview(loginErrorInfo_);

    // The button and the notification centre hold these handlers, so they capture the controller
    // weakly and do not prolong its life.
    std::weak_ptr<KivoLoginViewController> weak = me;
    form_.login->addTarget(weak, [weak](Control* c) {
        if (auto me = weak.lock()) me->onLoginBtnPressed(c);
    }, control_event::TouchUpInside);

    savePwdChecked_ = true;
    // Writes into the fields, so it has to follow login_form::build.
    checkSavePassword();
    auto& center = NotificationCenter::defaultCenter();
    keyboardShow_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->onKeyboardWillShow(n);
    });
    keyboardHide_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->onKboardWillHide(n);
    });
    // A login may already be under way when the form is loaded, so the form starts out busy.
    if (UserManager::shareUserManager().loginStatus() == kLoginRunning) setBusy(true);
}

void KivoLoginViewController::viewWillAppear(bool) { reLayout(Display::shared().statusBarOrientation(), 0); }

// reLayout leaves the frame alone when the orientation class is unchanged, so the resting frame is
// applied here on each appearance.
void KivoLoginViewController::viewDidAppear(bool) { view()->setFrame(loginRect_); }

void KivoLoginViewController::viewDidUnload() {
    // The observers go before the controls, because onKeyboardWillShow dereferences form_.account.
    keyboardShow_ = {};
    keyboardHide_ = {};
    form_ = {};
    subView_.reset();
    loginErrorInfo_.reset();
}

void KivoLoginViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void KivoLoginViewController::reLayout(int o, double) {
    // A turn within the same class keeps the current frame, but orientation_ is stored in both
    // cases because the keyboard methods use it.
    if (orientationClassChanges(orientation_, o)) {
        loginRect_ = login_form::restingFrame(o);
        view()->setFrame(loginRect_);
        subView_->setFrame({0, 0, loginRect_.width(), loginRect_.height()});
    }
    orientation_ = o;
}

// A missing or empty remembered value leaves its field as it is. originPwd_ is replaced
// regardless, so it matches the credential store even when there is no digest.
void KivoLoginViewController::checkSavePassword() {
    if (auto account = login_input::remembered(kKivoIDKEY); account && !account->empty())
        form_.account->setText(*account);
    originPwd_ = login_input::remembered(kKivoPEDKEY);
    originPwdLength_ = login_input::kShownDigest;
    if (originPwd_ && !originPwd_->empty()) form_.password->setText(login_input::shownDigest(*originPwd_));
}

void KivoLoginViewController::setBusy(bool busy) { login_form::setBusy(form_, busy); }

void KivoLoginViewController::onLoginBtnPressed(Control*) {
    // A verification alert can outlast the view and call this after viewDidUnload has emptied
    // form_.
    if (!isViewLoaded()) return;
    auto keep = shared_from_this();
    const std::string account = trimWhitespaceAndNewlines(form_.account->text());
    const std::string password = trimWhitespaceAndNewlines(form_.password->text());
    if (!login_input::isAccountNumber(account) || !login_input::isSendablePassword(password)) {
        loginErrorInfo_->setHidden(false);
        return;
    }
    // The typed flag tells whether the digest comes from typed text or is the remembered one;
    // onLoginSuccess saves only the former. The digest is kept in sentDigest_ because the field
    // can change before the reply arrives.
    const auto digest = login_input::digestFor(password, originPwd_);
    pwdChanged_ = digest.typed;
    sentDigest_ = digest.value;
    // Set before sending, so that a result delivered during the call can still clear it through
    // resetCtrls.
    setBusy(true);
    doLoginWithID(account, digest.value, securityKey_, securityCode_);
}

void KivoLoginViewController::doLoginWithID(const std::string& kivoID, const std::string& digest,
                                            const std::optional<std::string>& sKey,
                                            const std::optional<std::string>& sCode) {
    loginKivoID_ = kivoID;
    auto& users = UserManager::shareUserManager();
    users.loginWithID(kivoID, digest, sKey, sCode);
    users.setLogintype(kLoginType);
    // The account is remembered as soon as it is sent, so it is pre-filled next time even if this
    // login fails. The digest waits for onLoginSuccess.
    CredentialStore::shared().set(kKivoIDKEY, Value(kivoID));
}

std::optional<std::string> KivoLoginViewController::MD5(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return md5sum(*text);
}

void KivoLoginViewController::showKeyboard() {
    // The field is null before loadView and after viewDidUnload.
    if (form_.account) form_.account->becomeFirstResponder();
}

void KivoLoginViewController::hideLoginView() {
    if (isViewLoaded()) login_form::slide(*view(), loginRect_);
}

void KivoLoginViewController::showLoginView() {
    // The raised frame is derived from the resting one and not from the current position, so
    // repeated calls do not push the form further each time.
    if (isViewLoaded()) login_form::slide(*view(), login_form::keyboardFrame(loginRect_, orientation_));
}

void KivoLoginViewController::updateKivoNum() {
    if (!form_.account) return;
    // Unlike checkSavePassword, this also copies an empty remembered account, which clears the
    // field.
    if (auto account = login_input::remembered(kKivoIDKEY)) form_.account->setText(*account);
}

// Saves nothing if the remembered digest was sent, or if the password field has been emptied
// since, for example by clearPwd or a new start of editing.
void KivoLoginViewController::onLoginSuccess() {
    savePwdChecked_ = true;
    // What the login sent is what the server took, so that digest is the one remembered (the field
    // may hold blanks the login trimmed away).
    if (pwdChanged_ && form_.password && !form_.password->text().empty()) {
        // The length saved with the digest counts UTF-16 units after trimming: " abc1 " gives 4,
        // and a character outside the basic plane counts as 2.
        const std::string typed = trimWhitespaceAndNewlines(form_.password->text());
        UserManager::shareUserManager().trySavePassword(sentDigest_, int64_t(utf16Length(typed)));
    }
    resetCtrls();
}

void KivoLoginViewController::onLoginFailed() {
    resetCtrls();
    hideLoginView();
}

void KivoLoginViewController::resetCtrls() {
    // A result can arrive when no view is loaded, and then there are no controls to release.
    if (isViewLoaded()) setBusy(false);
}

void KivoLoginViewController::notifyShowVerifyAlertWithImg(ImagePtr picture, const std::string& key) {
    // Stored before the alert appears, because its OK button resends the login through
    // onLoginBtnPressed, which takes the key from this member.
    securityKey_ = key;
    auto me = std::static_pointer_cast<KivoLoginViewController>(shared_from_this());
    KivoLoginAlertView::initLoginVerifyAlertViewWithImage(std::move(picture), key, me)->show();
}

void KivoLoginViewController::clearPwd() {
    if (form_.password) form_.password->setText("");
}

void KivoLoginViewController::showPopDialog(const std::string& text) {
    // No delegate is passed, so unlike with notifyLoginFailAlert the button press is not reported
    // to this controller.
    KivoLoginAlertView::initOneBtnAlertViewWithMsg(text, {})->show();
}

void KivoLoginViewController::savePwdBtnPressed(Control*) {
    savePwdChecked_ = true;
    UserDefaults::standard().setBool("kSAVEPWDKEY", true);
}

void KivoLoginViewController::notifyGlobalLoginView() {
    KivoLoginAlertView::initLoginViewWithDelegate(std::static_pointer_cast<KivoLoginViewController>(shared_from_this()))
        ->show();
}

void KivoLoginViewController::notifyLoginFailAlert(const std::string& text) {
    KivoLoginAlertView::initOneBtnAlertViewWithMsg(
        text, std::static_pointer_cast<KivoLoginViewController>(shared_from_this()))
        ->show();
}

void KivoLoginViewController::notifyAreadyLoginAlert(const std::string& text) { notifyLoginFailAlert(text); }

bool KivoLoginViewController::textFieldShouldChangeCharactersInRange(TextField* field, TextRange range,
                                                                     const std::string& replacement) {
    if (field == form_.account.get()) return login_input::accountFieldAccepts(field->text(), range, replacement);
    if (field == form_.password.get()) return login_input::passwordFieldAccepts(field->text(), replacement, kPasswordFieldMax);
    return true;
}

void KivoLoginViewController::textFieldDidBeginEditing(TextField* field) {
    // The error line goes when a field is entered; keystrokes in a field already being edited
    // leave it alone.
    loginErrorInfo_->setHidden(true);
    // The pre-filled digest is kept only while the field is not touched.
    if (field == form_.password.get()) field->setText("");
}

// Return leads from the account to the password field and from there into the same handler as the
// login button.
bool KivoLoginViewController::textFieldShouldReturn(TextField* field) {
    auto keep = shared_from_this();
    if (field == form_.account.get()) form_.password->becomeFirstResponder();
    else if (field == form_.password.get()) onLoginBtnPressed(form_.login.get());
    return true;
}

bool KivoLoginViewController::leftBtnPressedInAlertView(KivoLoginAlertView* alert) {
    auto keep = shared_from_this();
    // Type 0 is the verification alert, whose input is the code. The account and password are read
    // from the form again for the second attempt.
    if (alert->type() == 0) {
        securityCode_ = alert->inputContent();
        onLoginBtnPressed(form_.login.get());
        // Key and code serve one attempt. They are dropped even if the field check stopped the
        // login, so a later plain login carries neither.
        securityKey_.reset();
        securityCode_.reset();
    }
    alert->close();
    return true;
}

bool KivoLoginViewController::rightBtnPressedInAlertView(KivoLoginAlertView* alert) {
    auto keep = shared_from_this();
    // Cancelling the verification abandons the login: the key is dropped, the form is released and
    // the parent, if it still exists, is told to log out its favourites.
    if (alert->type() == 0) {
        securityKey_.reset();
        resetCtrls();
        if (auto tab = parentVC_.lock()) tab->logoutFavourite();
    }
    alert->close();
    return true;
}

bool KivoLoginViewController::centerBtnPressedInAlertView(KivoLoginAlertView* alert) {
    alert->close();
    return true;
}

void KivoLoginViewController::onKeyboardWillShow(const Notification& n) {
    if (!isViewLoaded()) return;
    form_.account->setKeyboardType(KeyboardType::NumberPad);
    login_form::followKeyboard(*view(), loginRect_, orientation_, n);
}

void KivoLoginViewController::onKboardWillHide(const Notification& n) {
    if (!isViewLoaded()) return;
    // The arguments are the same as for showing; the notification alone tells followKeyboard which
    // way to move the form.
    login_form::followKeyboard(*view(), loginRect_, orientation_, n);
}
