#pragma once
// The global login panel: a small sheet made anew for each presentation, on which a user logs in
// when the login button, a dedication or a download asks for it. It hands the account, the digest
// and a verification answer to the user manager and, as a login listener for its whole life,
// answers every login result: success remembers the digest and closes, a verification picture
// asks for the code, failures say why and let the user try again. Main thread only.
#include <memory>

#include "account/KivoGlobalLoginView.h"
#include "account/UserLoginDelegate.h"
#include "kit/ui/ViewController.h"

class KivoGlobalLoginNC : public kit::ViewController,
                          public KivoGlobalLoginViewDelegate,
                          public UserLoginDelegate {
public:
    // Registers the panel as a login listener; it unregisters when it goes.
    static std::shared_ptr<KivoGlobalLoginNC> create();
    ~KivoGlobalLoginNC() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

    // Sends the login with what the panel checked.
    void leftBtnPressedInGlobalLoginView(KivoGlobalLoginView* view) override;
    // Closes the panel (animated) and ends the running login: a late reply is ignored.
    void rightBtnPressedInGlobalLoginView(KivoGlobalLoginView* view) override;

    void handleUserLoginResult(const kit::Notification& reply, int32_t loginType) override;
    void handleUserLogout() override {}

    // A text toast inside the panel for 2 s.
    void loginErrorToast(const std::string& text);

    KivoGlobalLoginView* kivoGlobalLoingView() const { return kivoGlobalLoingView_.get(); }

    // The region notice of a refused login.
    static const char* const kRegionNotice;

private:
    KivoGlobalLoginNC() = default;
    std::shared_ptr<KivoGlobalLoginView> kivoGlobalLoingView_;
    int orientation_ = 0;
};
