/*
 * Takes an account with either a typed password or a remembered proof and starts the login with
 * the kit. usesRememberedPwd_ chooses between the two: checkRememberedPwd settles it when the
 * account is edited, and editing the password or calling setAccountAndPassword clears it. A
 * request the kit takes makes the form busy until resetCtrls. loginRect_ and orientation_ place
 * the form; reLayout updates them, and the keyboard handler and the slides read them.
 */
#include "account/NembaLoginViewController.h"

#include "account/LoginInput.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {
constexpr const char* kName = "dcNembaLoginViewController";
}

void NembaLoginViewController::loadView() {
    auto v = View::make(Rect{0, 0, 1024, 748});
    v->setBackgroundColor(Color::clear());
    setView(v);
    // A first place only; viewWillAppear lays the form out again for the actual orientation.
    loginRect_ = login_form::restingFrame(orientation::LandscapeLeft);
    loginView_ = View::make(loginRect_);
    loginView_->setBackgroundColor(Color::clear());
    v->addSubview(loginView_);
    auto me = weakSelf<NembaLoginViewController>();
    form_ = login_form::build(*loginView_, kName, {"accountField", "passwordField", "loginButton"}, me);
    form_.account->setPlaceholder("请填写Kivo号码");
    form_.password->setPlaceholder("请填写Kivo密码");
    form_.login->addTarget(me, [me](Control* c) {
        if (auto s = me.lock()) s->onLoginBtnPressed(c);
    }, control_event::TouchUpInside);
    // A proof belongs to one account, so each edit of the account asks the kit again.
    form_.account->addAction([me](Control*) {
        if (auto s = me.lock()) s->checkRememberedPwd();
    }, control_event::EditingChanged);

    if (sdk()) form_.account->setText(sdk()->lastLoginUser());
    // Asked directly for the account just filled in, so the filler is there before the user edits
    // anything.
    checkRememberedPwd();

    // One handler serves both notices. It reads the frame and orientation when a notice arrives,
    // so a rotation after loading is taken into account.
    auto follow = [me](const Notification& n) {
        if (auto s = me.lock()) login_form::followKeyboard(*s->loginView_, s->loginRect_, s->orientation_, n);
    };
    auto& center = NotificationCenter::defaultCenter();
    keyboardShow_ = center.addObserver(kKeyboardWillShowNotification, follow);
    keyboardHide_ = center.addObserver(kKeyboardWillHideNotification, follow);
}

void NembaLoginViewController::viewWillAppear(bool) { reLayout(Display::shared().statusBarOrientation()); }

void NembaLoginViewController::willRotateToInterfaceOrientation(int o, double) { reLayout(o); }

void NembaLoginViewController::reLayout(int o) {
    orientation_ = o;
    loginRect_ = login_form::restingFrame(o);
    // With the keyboard already up, a turn to landscape must go straight to the raised top, -57
    // instead of 63, without waiting for another notice.
    loginView_->setFrame(Keyboard::isShown() ? login_form::keyboardFrame(loginRect_, o) : loginRect_);
}

void NembaLoginViewController::checkRememberedPwd() {
    // The earlier state tells the filler from typed text. The field is emptied only on leaving a
    // remembered account, so going from one unremembered account to another keeps a typed
    // password. Reaching a remembered account overwrites it with the filler.
    const bool had = usesRememberedPwd_;
    usesRememberedPwd_ = !ignoreRememberedPwd_ && sdk() && !form_.account->text().empty() &&
                         sdk()->hasRememberPwdSig(form_.account->text());
    if (usesRememberedPwd_) form_.password->setText(kProofFiller);
    else if (had) form_.password->setText("");
}

void NembaLoginViewController::setAccountAndPassword(const std::string& account, const std::string& password) {
    if (!isViewLoaded()) return;
    form_.account->setText(account);
    // Makes the next login send this password even when the kit remembers a proof for the account.
    usesRememberedPwd_ = false;
    form_.password->setText(password);
}

void NembaLoginViewController::onLoginBtnPressed(Control*) {
    if (!isViewLoaded()) return;
    auto keep = shared_from_this();
    const std::string account = form_.account->text();
    const std::string password = form_.password->text();
    if (account.empty()) {
        showAlert("请输入Kivo号或者帐号");
        return;
    }
    // The filler counts as text here, so a login with a remembered proof gets past this test; the
    // call below then passes nullopt in place of the filler.
    if (password.empty()) {
        showAlert("请输入密码");
        return;
    }
    if (!sdk()) return;
    const int result =
        usesRememberedPwd_
            ? sdk()->loginWithPasswd_v2(account, std::nullopt, NembaSdk_v2::kLoginWithRememberedProof, {})
            : sdk()->loginWithPasswd_v2(account, password, NembaSdk_v2::kLoginWithPassword, {});
    // A refused request leaves the form enabled, so the input can be corrected and sent again.
    if (result != 0) {
        showErrorAlert(result);
        return;
    }
    login_form::setBusy(form_, true);
}

void NembaLoginViewController::showLoginView() {
    // In portrait keyboardFrame gives the resting place, so the form does not rise there.
    if (isViewLoaded()) login_form::slide(*loginView_, login_form::keyboardFrame(loginRect_, orientation_));
}

void NembaLoginViewController::hideLoginView() {
    if (isViewLoaded()) login_form::slide(*loginView_, loginRect_);
}

void NembaLoginViewController::resetCtrls() {
    if (isViewLoaded()) login_form::setBusy(form_, false);
}

bool NembaLoginViewController::textFieldShouldChangeCharactersInRange(TextField* field, TextRange range,
                                                                      const std::string& replacement) {
    if (field == form_.account.get()) return login_input::accountFieldAccepts(field->text(), range, replacement);
    if (field == form_.password.get()) return login_input::passwordFieldAccepts(field->text(), replacement, kPasswordMax);
    return true;
}

void NembaLoginViewController::textFieldDidBeginEditing(TextField* field) {
    if (field != form_.password.get()) return;
    // A new password replaces the filler, and with it the remembered proof.
    field->setText("");
    // Editing the account afterwards can set this again through checkRememberedPwd.
    usesRememberedPwd_ = false;
}

bool NembaLoginViewController::textFieldShouldReturn(TextField* field) {
    auto keep = shared_from_this();
    if (field == form_.account.get()) form_.password->becomeFirstResponder();
    else if (field == form_.password.get()) onLoginBtnPressed(form_.login.get());
    return true;
}
