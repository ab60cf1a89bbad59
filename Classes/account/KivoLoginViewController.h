#pragma once
// The login form the my-music tab shows while nobody is logged in: account number, password and a
// login button with its spinner, on one picture. It checks the input as the global login panel
// does (with a shorter password), sends logins of type 6 through the user manager, rises out of
// the keyboard's way in landscape and asks a verification code through the custom alert. The tab
// is the login listener and calls the form's operations with the results. The digest stands in
// for the password: it is kept only in memory here and in the credential store. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/LoginFormLayout.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "shell/KivoLoginAlertView.h"

class FavoriteViewController;

class KivoLoginViewController : public kit::ViewController,
                                public kit::TextFieldDelegate,
                                public KivoLoginAlertViewDelegate {
public:
    static inline const kit::Rect kLandscapeRect{198, 63, 628, 414};
    // Most characters the password field takes.
    static constexpr size_t kPasswordFieldMax = 18;
    static constexpr int32_t kLoginType = 6;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // The login button and the password field's return key.
    void onLoginBtnPressed(kit::Control* sender);
    void doLoginWithID(const std::string& kivoID, const std::string& digest,
                       const std::optional<std::string>& sKey, const std::optional<std::string>& sCode);
    // The lower-case hexadecimal MD5 of the text's UTF-8 bytes; nil for nil.
    static std::optional<std::string> MD5(const std::optional<std::string>& text);

    // Called by the my-music tab.
    void showKeyboard();
    // Back to the resting frame in 0.3 s.
    void hideLoginView();
    void updateKivoNum();
    const std::string& loginKivoID() const { return loginKivoID_; }
    void setLoginKivoID(const std::string& v) { loginKivoID_ = v; }
    bool savePwdChecked() const { return savePwdChecked_; }
    void setSavePwdChecked(bool v) { savePwdChecked_ = v; }
    void onLoginSuccess();
    void onLoginFailed();
    // Idle again: spinner stopped, fields and button enabled.
    void resetCtrls();
    void notifyShowVerifyAlertWithImg(kit::ImagePtr picture, const std::string& key);
    void clearPwd();
    // A one-button custom dialog with the text.
    void showPopDialog(const std::string& text);

    // Offered by the form; nothing in the system calls them.
    // Up to the keyboard position in 0.3 s.
    void showLoginView();
    void savePwdBtnPressed(kit::Control* sender);
    void notifyGlobalLoginView();
    void notifyLoginFailAlert(const std::string& text);
    void notifyAreadyLoginAlert(const std::string& text);
    void layoutViews() {}

    // The my-music tab; not retained.
    void setParentVC(std::weak_ptr<FavoriteViewController> p) { parentVC_ = std::move(p); }

    // Text-field delegate.
    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    void textFieldDidBeginEditing(kit::TextField* field) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

    // Custom alert: the verification dialog's OK (left) and cancel (right); centre closes.
    bool leftBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool rightBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool centerBtnPressedInAlertView(KivoLoginAlertView* alert) override;

    kit::TextField* idEdit() const { return form_.account.get(); }
    kit::TextField* pwEdit() const { return form_.password.get(); }
    kit::Button* loginBtn() const { return form_.login.get(); }
    kit::ActivityIndicatorView* indicatorView() const { return form_.spinner.get(); }
    kit::Label* loginErrorInfo() const { return loginErrorInfo_.get(); }
    kit::View* subView() const { return subView_.get(); }
    const std::optional<std::string>& originPwd() const { return originPwd_; }
    size_t originPwdLength() const { return originPwdLength_; }
    bool pwdChanged() const { return pwdChanged_; }
    const std::optional<std::string>& securityKey() const { return securityKey_; }
    const kit::Rect& loginRect() const { return loginRect_; }

private:
    void checkSavePassword();
    void setBusy(bool busy);
    void onKeyboardWillShow(const kit::Notification& n);
    void onKboardWillHide(const kit::Notification& n);

    // The picture (bkIV), the account field (m_idEdit), the password field (m_pwEdit), the login
    // button (m_loginBtn) and its spinner (indicatorView).
    login_form::Views form_;
    bool savePwdChecked_ = true;
    std::weak_ptr<FavoriteViewController> parentVC_;
    std::optional<std::string> originPwd_;
    size_t originPwdLength_ = 0;
    std::string loginKivoID_;
    bool pwdChanged_ = false;
    kit::ViewPtr subView_;
    std::optional<std::string> securityKey_, securityCode_;
    kit::Rect loginRect_;
    int orientation_ = 0;
    std::shared_ptr<kit::Label> loginErrorInfo_;
    // The digest the last login sent (a secret, never shown), remembered on its success.
    std::string sentDigest_;
    kit::Observation keyboardShow_, keyboardHide_;
};
