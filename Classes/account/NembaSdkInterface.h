#pragma once
// The coordinator of the login kit's screens: it hears the kit's callbacks and presents the
// screen each asks for (password, picture code, SMS code) from its UI delegate, tells the user of
// failures and starts over, and hands a successful login's proof to the UI delegate. Nothing in
// the system creates it. Main thread only.
#include <memory>
#include <string>

#include "account/NembaCallbackProtocol_v2.h"
#include "account/NembaSdk_v2.h"
#include "kit/ui/ViewController.h"

// The controller the screens are presented from; it hears of a successful login.
class NembaUIDelegate : public kit::ViewController {
public:
    // The login proof (a secret) and the account's base information.
    virtual void uiLoginSuccessSig(const std::string& /*sig*/, const std::string& /*baseInfo*/) {}
};

class NembaSdkInterface : public NembaCallbackProtocol_v2, public std::enable_shared_from_this<NembaSdkInterface> {
public:
    // Keeps the kit and the UI delegate (not retained); the application's id, name and version
    // are not kept.
    static std::shared_ptr<NembaSdkInterface> initWithSdk(NembaSdkPtr sdk, const std::string& appid,
                                                          const std::string& appName, const std::string& appVer,
                                                          std::weak_ptr<NembaUIDelegate> delegate);

    void inputPassword_v2(NembaSdk_v2* sdk, const std::string& account) override;
    void showPicture_v2(NembaSdk_v2* sdk, const std::string& picData) override;
    void inputSmsCode_v2(NembaSdk_v2* sdk, unsigned nextTime, unsigned timeout, const std::string& phoneNo) override;
    void loginSuccessSig_v2(NembaSdk_v2* sdk, const std::string& sig, const std::string& baseInfo) override;
    void loginFailed_v2(NembaSdk_v2* sdk, int rst, const std::string& msg) override;
    void loginAllFinish_v2(NembaSdk_v2*) override {}

    // A wrong SMS code: the user is told and the SMS screen takes a code again.
    void inputSmsCodeError(const std::string& msg);
    // Fills the password screen's fields.
    void registerSeccAndLogin(const std::string& account, const std::string& password);
    void setUIDelegate(std::weak_ptr<NembaUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }
    // The current screen goes, a fresh password screen without remembered proof comes, and the
    // kit forgets the attempt.
    void loginViewResetLogin();

    // The screen shown now, or nullptr.
    kit::ViewControllerPtr currentScreen() const;

private:
    NembaSdkInterface() = default;
    // Makes a screen of the kind, bound to the kit and to this coordinator's reset.
    template <class Screen>
    std::shared_ptr<Screen> makeScreen();
    void dismissCurrent();
    void present(const kit::ViewControllerPtr& screen);

    NembaSdkPtr sdk_;
    std::weak_ptr<NembaUIDelegate> uiDelegate_;
};
