#pragma once
// The my-music tab: the account's lists and its own login form.
//
// While nobody is logged in the tab shows the login form; it is the login listener that hands
// the form the results of every login, whoever started it, and switches between its looks
// (logged out, logged in, region notice). Its dedications tile opens the dedication history.
// Main thread only.
#include <memory>
#include <string>

#include "LvModel/KvFolder.h"
#include "account/UserLoginDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "online/NetSongListViewDataSource.h"
#include "protocol/FacadeRequest.h"
#include "shell/KvFolderCell.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class DemandHistoryVC;
class KivoLoginViewController;
class MsgResponseData;

class FavoriteViewController : public SectionScreen,
                               public UserLoginDelegate,
                               public FolderCellViewDelegate,
                               public Rotate3dAnimationDelegate,
                               public NetSongListViewDataSource {
public:
    // ---- the login form and the login results ----
    // Makes the tab with its login form and registers it as a login listener (the platform's init).
    static std::shared_ptr<FavoriteViewController> create();
    // Without create() the tab has no form and hears no login results.
    FavoriteViewController() = default;
    ~FavoriteViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // Puts the focus in the tab's login form.
    void showKeyboard();
    // The logged-out look: the form back in place, refilled and shown; the login status idle.
    void logoutFavourite();
    void handleUserLoginResult(const kit::Notification& reply, int32_t loginType) override;
    void handleUserLogout() override;
    // The tab's own login request (message 51 with the tab as requester); nothing calls it.
    void requestLoginCommandWithdata(const FacadeRequest& record);
    // Its reply: the same steps as a listener's result, with the texts in the form's dialog.
    void loginResponseCallBack(const kit::Notification& n);
    void onForbiddenIP(const kit::Notification& n);
    // The region notice's confirm button: the refusal stays, the login form returns.
    void onForbiddenOK(kit::Control* sender);
    // A toast over the login form for 2 s.
    void loginErrorToast(const std::string& text);

    std::shared_ptr<KivoLoginViewController> kivoLoginViewController() const { return kivoLoginViewController_; }
    void setKivoLoginViewController(std::shared_ptr<KivoLoginViewController> v) {
        kivoLoginViewController_ = std::move(v);
    }
    bool iLogin() const { return iLogin_; }
    bool iForbiddenIP() const { return iForbiddenIP_; }
    kit::ImageView* forbiddenView() const { return iForbiddenIPView_.get(); }
    kit::Button* forbiddenbutton() const { return forbiddenbutton_.get(); }


    // ---- The dedication history, opened from the dedications tile ----
    // A dedications tile opens a new history dialog unless a list of the tab is open.
    void handleFolderOpened(const KvFolderPtr& folder) override;
    void onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    void onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    void onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    // The tab's server lists page through these; the history pages by itself.
    void requestNextPage() override {}
    void refreshPage() override { requestNextPage(); }
    const std::shared_ptr<DemandHistoryVC>& demandHistoryVC() const { return demandHistoryVC_; }
    bool isSongListOpen() const { return isSongListOpen_; }


private:
    // One login answer; the user hears of failures of the form's logins, in toasts or, for the
    // tab's own request, in the form's dialog.
    void applyLoginResult(const MsgResponseData& reply, int32_t loginType, bool toDialog);
    void failLogin(int32_t code, int32_t loginType, bool toDialog);
    void tellFailure(const std::string& text, int32_t loginType, bool toDialog);
    // The logged-in look (the form goes; the account's content is shown).
    void loginSuccess();
    void showForbiddenView();
    void addForbiddenView();

    std::shared_ptr<KivoLoginViewController> kivoLoginViewController_;
    bool iForbiddenIP_ = false;
    std::shared_ptr<kit::ImageView> iForbiddenIPView_;
    bool iLogin_ = false;
    std::shared_ptr<kit::Button> forbiddenbutton_;
    int orientation_ = 0;
    kit::Observation forbiddenObservation_, loginObservation_;
    // ---- end of the login form and the login results ----
    std::shared_ptr<DemandHistoryVC> demandHistoryVC_;
    bool isSongListOpen_ = false;
    // ---- end of the dedication history ----
};
