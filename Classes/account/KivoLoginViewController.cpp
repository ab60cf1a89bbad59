#include "account/KivoLoginViewController.h"

#include "LvUtils/StringMD5.h"
#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Window.h"
#include "library/FavoriteViewController.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace {
constexpr const char* kName = "dcKivoLoginViewController";
const Color kFieldText = Color::rgb255(102, 118, 135);
constexpr double kSlide = 0.3;
}  // namespace

std::shared_ptr<TextField> KivoLoginViewController::addField(const Rect& frame, const std::string& name) {
    auto f = std::make_shared<TextField>(frame);
    f->setAccessibilityLabel(kName + name);
    f->setFont(Font::system(24));
    f->setTextColor(kFieldText);
    f->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setAutocorrectionType(TextAutocorrectionType::No);
    f->setDelegate(std::static_pointer_cast<KivoLoginViewController>(shared_from_this()));
    subView_->addSubview(f);
    return f;
}

void KivoLoginViewController::loadView() {
    auto v = View::make(kLandscapeRect);
    v->setBackgroundColor(Color::clear());
    setView(v);
    subView_ = View::make(Rect{0, 0, kLandscapeRect.width(), kLandscapeRect.height()});
    subView_->setBackgroundColor(Color::clear());
    v->addSubview(subView_);
    bkIV_ = std::make_shared<ImageView>(Rect{0, 0, kLandscapeRect.width(), kLandscapeRect.height()});
    bkIV_->setImage(Image::named("favorite_login_bg.png"));
    subView_->addSubview(bkIV_);

    m_idEdit_ = addField({214, 132, 311, 26}, "m_idEdit");
    m_idEdit_->setKeyboardType(KeyboardType::NumberPad);
    m_pwEdit_ = addField({214, 200, 311, 29}, "m_pwEdit");
    m_pwEdit_->setSecureTextEntry(true);
    m_pwEdit_->setKeyboardType(KeyboardType::ASCIICapable);
    m_pwEdit_->setReturnKeyType(ReturnKeyType::Done);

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

    auto normal = Image::named("favorite_agree.png");
    const Size size = normal ? normal->size() : Size{};
    m_loginBtn_ = std::make_shared<Button>(ButtonType::Custom, Rect{{196, 268}, size});
    m_loginBtn_->setIsAccessibilityElement(true);
    m_loginBtn_->setAccessibilityLabel(std::string(kName) + "m_loginBtn");
    m_loginBtn_->setBackgroundImage(normal, control_state::Normal);
    m_loginBtn_->setBackgroundImage(Image::named("favorite_agree_hl.png"), control_state::Highlighted);
    m_loginBtn_->setBackgroundImage(Image::named("favorite_agree_disable.png"), control_state::Disabled);
    for (unsigned state : {control_state::Normal, control_state::Highlighted, control_state::Disabled})
        m_loginBtn_->setTitle("登录", state);
    m_loginBtn_->titleLabel()->setFont(Font::system(22));
    m_loginBtn_->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    std::weak_ptr<KivoLoginViewController> weak = std::static_pointer_cast<KivoLoginViewController>(shared_from_this());
    m_loginBtn_->addTarget(weak, [weak](Control* c) {
        if (auto me = weak.lock()) me->onLoginBtnPressed(c);
    }, control_event::TouchUpInside);
    subView_->addSubview(m_loginBtn_);

    indicatorView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    indicatorView_->sizeToFit();
    const Size spinner = indicatorView_->bounds().size;
    indicatorView_->setFrame({size.width - 20 - spinner.width, (size.height - spinner.height) / 2, spinner.width,
                              spinner.height});
    m_loginBtn_->addSubview(indicatorView_);

    savePwdChecked_ = true;
    checkSavePassword();
    auto& center = NotificationCenter::defaultCenter();
    keyboardShow_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->onKeyboardWillShow(n);
    });
    keyboardHide_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->onKboardWillHide(n);
    });
    if (UserManager::shareUserManager().loginStatus() == kLoginRunning) setBusy(true);
}

void KivoLoginViewController::viewWillAppear(bool) { reLayout(Display::shared().statusBarOrientation(), 0); }

void KivoLoginViewController::viewDidAppear(bool) { view()->setFrame(loginRect_); }

void KivoLoginViewController::viewDidUnload() {
    keyboardShow_ = {};
    keyboardHide_ = {};
    m_idEdit_.reset();
    m_pwEdit_.reset();
    m_loginBtn_.reset();
    bkIV_.reset();
    subView_.reset();
    indicatorView_.reset();
    loginErrorInfo_.reset();
}

void KivoLoginViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void KivoLoginViewController::reLayout(int o, double) {
    if (orientationClassChanges(orientation_, o)) {
        loginRect_ = orientation::isPortrait(o) ? kPortraitRect : kLandscapeRect;
        view()->setFrame(loginRect_);
        subView_->setFrame({0, 0, loginRect_.width(), loginRect_.height()});
    }
    orientation_ = o;
}

void KivoLoginViewController::checkSavePassword() {
    if (auto account = login_input::remembered(kKivoIDKEY); account && !account->empty())
        m_idEdit_->setText(*account);
    originPwd_ = login_input::remembered(kKivoPEDKEY);
    originPwdLength_ = login_input::kShownDigest;
    if (originPwd_ && !originPwd_->empty()) m_pwEdit_->setText(login_input::shownDigest(*originPwd_));
}

void KivoLoginViewController::setBusy(bool busy) {
    for (auto* field : {m_idEdit_.get(), m_pwEdit_.get()}) {
        if (busy && field->isFirstResponder()) field->resignFirstResponder();
        field->setEnabled(!busy);
    }
    m_loginBtn_->setEnabled(!busy);
    if (busy) indicatorView_->startAnimating();
    else indicatorView_->stopAnimating();
}

void KivoLoginViewController::onLoginBtnPressed(Control*) {
    if (!isViewLoaded()) return;
    auto keep = shared_from_this();
    const std::string account = trimWhitespaceAndNewlines(m_idEdit_->text());
    const std::string password = trimWhitespaceAndNewlines(m_pwEdit_->text());
    if (!login_input::isAccountNumber(account) || !login_input::isSendablePassword(password)) {
        loginErrorInfo_->setHidden(false);
        return;
    }
    const auto digest = login_input::digestFor(password, originPwd_);
    pwdChanged_ = digest.typed;
    sentDigest_ = digest.value;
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
    CredentialStore::shared().set(kKivoIDKEY, Value(kivoID));
}

std::optional<std::string> KivoLoginViewController::MD5(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return md5sum(*text);
}

void KivoLoginViewController::showKeyboard() {
    if (m_idEdit_) m_idEdit_->becomeFirstResponder();
}

void KivoLoginViewController::moveTo(const Rect& frame, double duration) {
    if (!isViewLoaded()) return;
    animateIf(true, duration, [&] { view()->setFrame(frame); });
}

void KivoLoginViewController::hideLoginView() { moveTo(loginRect_, kSlide); }

void KivoLoginViewController::showLoginView() {
    Rect raised = loginRect_;
    if (orientation::isLandscape(orientation_)) raised.origin.y = kRaisedTop;
    moveTo(raised, kSlide);
}

void KivoLoginViewController::updateKivoNum() {
    if (!m_idEdit_) return;
    if (auto account = login_input::remembered(kKivoIDKEY)) m_idEdit_->setText(*account);
}

void KivoLoginViewController::onLoginSuccess() {
    savePwdChecked_ = true;
    // What the login sent is what the server took, so that digest is the one remembered (the field
    // may hold blanks the login trimmed away).
    if (pwdChanged_ && m_pwEdit_ && !m_pwEdit_->text().empty()) {
        const std::string typed = trimWhitespaceAndNewlines(m_pwEdit_->text());
        UserManager::shareUserManager().trySavePassword(sentDigest_, int64_t(utf16Length(typed)));
    }
    resetCtrls();
}

void KivoLoginViewController::onLoginFailed() {
    resetCtrls();
    hideLoginView();
}

void KivoLoginViewController::resetCtrls() {
    if (isViewLoaded() && m_loginBtn_) setBusy(false);
}

void KivoLoginViewController::notifyShowVerifyAlertWithImg(ImagePtr picture, const std::string& key) {
    securityKey_ = key;
    auto me = std::static_pointer_cast<KivoLoginViewController>(shared_from_this());
    KivoLoginAlertView::initLoginVerifyAlertViewWithImage(std::move(picture), key, me)->show();
}

void KivoLoginViewController::clearPwd() {
    if (m_pwEdit_) m_pwEdit_->setText("");
}

void KivoLoginViewController::showPopDialog(const std::string& text) {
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
    if (field == m_idEdit_.get()) return login_input::accountFieldAccepts(field->text(), range, replacement);
    if (field == m_pwEdit_.get()) return login_input::passwordFieldAccepts(field->text(), replacement, kPasswordFieldMax);
    return true;
}

void KivoLoginViewController::textFieldDidBeginEditing(TextField* field) {
    loginErrorInfo_->setHidden(true);
    // The pre-filled digest is kept only while the field is not touched.
    if (field == m_pwEdit_.get()) field->setText("");
}

bool KivoLoginViewController::textFieldShouldReturn(TextField* field) {
    auto keep = shared_from_this();
    if (field == m_idEdit_.get()) m_pwEdit_->becomeFirstResponder();
    else if (field == m_pwEdit_.get()) onLoginBtnPressed(m_loginBtn_.get());
    return true;
}

bool KivoLoginViewController::leftBtnPressedInAlertView(KivoLoginAlertView* alert) {
    auto keep = shared_from_this();
    if (alert->type() == 0) {
        securityCode_ = alert->inputContent();
        onLoginBtnPressed(m_loginBtn_.get());
        securityKey_.reset();
        securityCode_.reset();
    }
    alert->close();
    return true;
}

bool KivoLoginViewController::rightBtnPressedInAlertView(KivoLoginAlertView* alert) {
    auto keep = shared_from_this();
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
    m_idEdit_->setKeyboardType(KeyboardType::NumberPad);
    if (!orientation::isLandscape(orientation_)) return;
    const Rect raised{loginRect_.x(), kRaisedTop, loginRect_.width(), loginRect_.height()};
    Keyboard::animateAlongside(n, [&] { view()->setFrame(raised); });
}

void KivoLoginViewController::onKboardWillHide(const Notification& n) {
    if (!isViewLoaded()) return;
    Keyboard::animateAlongside(n, [&] { view()->setFrame(loginRect_); });
}
