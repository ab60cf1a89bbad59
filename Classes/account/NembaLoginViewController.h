#pragma once
// The login kit's password screen: the my-music form's look (account, password, login button with
// its spinner) on a clear full-screen view, rising out of the keyboard's way in landscape. It
// shows a filler in place of the password while the kit remembers a proof for the account and
// then logs in with that proof. Main thread only.
#include <memory>
#include <string>

#include "account/LoginFormLayout.h"
#include "account/NembaScreen.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/TextField.h"

class NembaLoginViewController : public NembaScreen, public kit::TextFieldDelegate {
public:
    // Stands in the password field while a remembered proof is used.
    static constexpr const char* kProofFiller = "nembaproofsigxx";
    static constexpr size_t kPasswordMax = 18;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

    // A fresh screen for a new attempt shows no remembered proof.
    void setIgnoreRememberedPwd(bool v) { ignoreRememberedPwd_ = v; }
    // Fills the fields (after a registration).
    void setAccountAndPassword(const std::string& account, const std::string& password);

    void onLoginBtnPressed(kit::Control* sender);
    // Moves of its own, in 0.3 s: up to the keyboard position, and back to rest.
    void showLoginView();
    void hideLoginView();
    void resetCtrls();
    void onLoginSuccess() {}
    void onLoginFailed() {}
    void showPopDialog(const std::string&) {}

    bool usesRememberedPwd() const { return usesRememberedPwd_; }
    kit::View* loginView() const { return loginView_.get(); }
    kit::TextField* accountField() const { return form_.account.get(); }
    kit::TextField* passwordField() const { return form_.password.get(); }
    kit::Button* loginButton() const { return form_.login.get(); }
    kit::ActivityIndicatorView* indicatorView() const { return form_.spinner.get(); }

    // Text-field delegate.
    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    void textFieldDidBeginEditing(kit::TextField* field) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

private:
    void reLayout(int orientation);
    // Whether the kit remembers a proof for the account now in the field.
    void checkRememberedPwd();

    kit::ViewPtr loginView_;
    login_form::Views form_;
    kit::Rect loginRect_;
    int orientation_ = 0;
    bool ignoreRememberedPwd_ = false;
    bool usesRememberedPwd_ = false;
    kit::Observation keyboardShow_, keyboardHide_;
};
