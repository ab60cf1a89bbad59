/*
 * Maps the login kit's callbacks to screens presented from the UI delegate. A picture or SMS
 * request reuses the current screen when it already has the right type and otherwise replaces it.
 * The delegate is held weakly and locked for each use, so once it is gone no screen is shown.
 * loginFailed_v2 and the error action given to each screen both end in loginViewResetLogin, which
 * puts up a new password screen and resets the kit.
 */
#include "account/NembaSdkInterface.h"

#include "account/NembaLoginSmsCheckViewController.h"
#include "account/NembaLoginViewController.h"
#include "account/NembaPicCodeViewController.h"

std::shared_ptr<NembaSdkInterface> NembaSdkInterface::initWithSdk(NembaSdkPtr sdk, const std::string&,
                                                                  const std::string&, const std::string&,
                                                                  std::weak_ptr<NembaUIDelegate> delegate) {
    auto me = std::shared_ptr<NembaSdkInterface>(new NembaSdkInterface());
    me->sdk_ = std::move(sdk);
    me->uiDelegate_ = std::move(delegate);
    return me;
}

template <class Screen>
std::shared_ptr<Screen> NembaSdkInterface::makeScreen() {
    auto screen = std::make_shared<Screen>();
    // A strong capture would let a surviving screen keep the coordinator alive. With the weak one,
    // the screen's action does nothing once the coordinator is gone.
    std::weak_ptr<NembaSdkInterface> weak = weak_from_this();
    screen->initWithNembaSdk(sdk_, [weak](const std::any&) {
        if (auto s = weak.lock()) s->loginViewResetLogin();
    }, {});
    return screen;
}

kit::ViewControllerPtr NembaSdkInterface::currentScreen() const {
    auto presenter = uiDelegate_.lock();
    return presenter ? presenter->presentedViewController() : nullptr;
}

void NembaSdkInterface::dismissCurrent() {
    if (auto presenter = uiDelegate_.lock(); presenter && presenter->presentedViewController())
        presenter->dismissViewControllerAnimated(false);
}

void NembaSdkInterface::present(const kit::ViewControllerPtr& screen) {
    if (auto presenter = uiDelegate_.lock()) presenter->presentViewController(screen, false);
}

void NembaSdkInterface::inputPassword_v2(NembaSdk_v2*, const std::string&) {
    present(makeScreen<NembaLoginViewController>());
}

void NembaSdkInterface::showPicture_v2(NembaSdk_v2*, const std::string& picData) {
    auto screen = std::dynamic_pointer_cast<NembaPicCodeViewController>(currentScreen());
    if (!screen) {
        dismissCurrent();
        screen = makeScreen<NembaPicCodeViewController>();
        present(screen);
    }
    // Runs for a reused screen too, so a second picture request changes the picture in place
    // without another presentation.
    screen->setPicData(picData);
}

void NembaSdkInterface::inputSmsCode_v2(NembaSdk_v2*, unsigned nextTime, unsigned, const std::string& phoneNo) {
    auto screen = std::dynamic_pointer_cast<NembaLoginSmsCheckViewController>(currentScreen());
    if (!screen) {
        dismissCurrent();
        screen = makeScreen<NembaLoginSmsCheckViewController>();
        present(screen);
    }
    screen->setPhoneNo(phoneNo);
    screen->setNextTime(nextTime);
}

void NembaSdkInterface::inputSmsCodeError(const std::string& msg) {
    NembaScreen::showAlert("提示", msg);
    // Only an SMS screen that is still current is enabled again; if another screen is up, the
    // alert is all that happens.
    if (auto screen = std::dynamic_pointer_cast<NembaLoginSmsCheckViewController>(currentScreen()))
        screen->setScreenEnabled(true);
}

void NembaSdkInterface::loginSuccessSig_v2(NembaSdk_v2*, const std::string& sig, const std::string& baseInfo) {
    // Dismissing the screen or telling the delegate may release the last outside owner, and
    // members are still read after the dismissal.
    auto keep = shared_from_this();
    dismissCurrent();
    if (sdk_) sdk_->resetLoginProcess();
    if (auto d = uiDelegate_.lock()) d->uiLoginSuccessSig(sig, baseInfo);
}

void NembaSdkInterface::loginFailed_v2(NembaSdk_v2*, int, const std::string& msg) {
    NembaScreen::showAlert("提示", msg);
    loginViewResetLogin();
}

void NembaSdkInterface::registerSeccAndLogin(const std::string& account, const std::string& password) {
    if (auto screen = std::dynamic_pointer_cast<NembaLoginViewController>(currentScreen()))
        screen->setAccountAndPassword(account, password);
}

void NembaSdkInterface::loginViewResetLogin() {
    auto keep = shared_from_this();
    dismissCurrent();
    auto screen = makeScreen<NembaLoginViewController>();
    // Set before present(), so the flag is already in place when the screen is put up.
    screen->setIgnoreRememberedPwd(true);
    present(screen);
    if (sdk_) sdk_->resetLoginProcess();
}
