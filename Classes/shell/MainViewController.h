#pragma once
// The screen the user works in: the top strip (logo, login button with the membership mark,
// settings button), the tab bar over the four sections, each in its own stack, and the docked
// player panel. It shows the logged-in user on the login button and the new-dedication mark.
#include <memory>

#include "account/UserLoginDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/UIPopupBoxViewController.h"

class KvTabBarController;
class CustomUINavigationController;
class MyListViewController;
class FavoriteViewController;
class PanelViewController;
class LirvoPickerNavController;

class MainViewController : public kit::ViewController,
                           public UserLoginDelegate,
                           public UIPopoverBoxControllerDelegate,
                           public KivoLoginAlertViewDelegate {
public:
    static constexpr int kViewTag = 2002;
    static constexpr int kBackgroundTag = 100200;
    static constexpr const char* kLoginTitle = "-登录";

    // Makes the screen with its sections, stacks, tab controller and panel (the platform's init).
    static std::shared_ptr<MainViewController> create();
    ~MainViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    void onLoginBtn();
    void showAbout();
    // Selects the remembered tab (not forced).
    void selectAppIndex();
    int currentTabIndex() const;
    void showFavoriteKeyBoard();

    void checkifLogin();
    void handleUserLoginResult(const kit::Notification& reply, int32_t loginType) override;
    void handleUserLogout() override;
    void onLoginSuccessInFavo(const kit::Notification& n);
    void onDemandNumUpdate(const kit::Notification& n);
    void onForbiddenIP(const kit::Notification& n);
    void registeNotification();
    void unregisteNotification();

    // Force-closes the picker this screen presented, when there is one.
    void closePickerView();
    // Presents a song picker for a new list of that name, with the local-music tab as its
    // delegate (the application delegate's picker is the one the new-list dialog opens).
    void showPicker(const std::string& title);
    const std::shared_ptr<LirvoPickerNavController>& navController() const { return navController_; }
    // Dismisses the screen's pop-up box without animation, when there is one.
    void closeAboutView();
    // The screen's pop-up box (nothing opens one yet): let go once it reports its dismissal.
    const std::shared_ptr<UIPopupBoxViewController>& aboutPopController() const { return aboutPopController_; }
    void setAboutPopController(std::shared_ptr<UIPopupBoxViewController> box) { aboutPopController_ = std::move(box); }
    std::optional<bool> popoverBoxControllerShouldDismissPopover(UIPopupBoxViewController*) override { return true; }
    // Lets go of its own box; in every case makes the screen's window key and visible again.
    void popoverBoxControllerDidDismissPopover(UIPopupBoxViewController* box) override;
    // A custom alert owned by this screen (nothing opens one yet): left logs out, resets the
    // login button and closes the dialog; right closes it; the centre does nothing.
    bool leftBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool rightBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool centerBtnPressedInAlertView(KivoLoginAlertView*) override { return false; }
    void closeCurrPlayListWindow();

    std::shared_ptr<KvTabBarController> tabBarController() const { return kvtabBarC_; }
    std::shared_ptr<MyListViewController> mylistViewController() const { return localMusVC_; }
    std::shared_ptr<FavoriteViewController> favoriteViewController() const { return favoriteVC_; }
    std::shared_ptr<PanelViewController> panelViewController() const { return panelVC_; }
    kit::Button* loginButton() const { return loginButton_.get(); }
    kit::Button* aboutButton() const { return aboutButton_.get(); }
    kit::ImageView* imageSarnic() const { return imageSarnic_.get(); }
    kit::ImageView* imageSarnicDark() const { return imageSarnicDark_.get(); }

private:
    void init();
    // The login button's title in both states, the marks for a membership level, then their place.
    void showUser(const std::string& title, int32_t vipflag);
    void placeMarks();

    std::shared_ptr<KvTabBarController> kvtabBarC_;
    std::shared_ptr<CustomUINavigationController> localMusicNC_;
    std::shared_ptr<MyListViewController> localMusVC_;
    std::shared_ptr<CustomUINavigationController> favoriteNC_;
    std::shared_ptr<FavoriteViewController> favoriteVC_;
    std::shared_ptr<CustomUINavigationController> netMusicNC_;
    std::shared_ptr<CustomUINavigationController> searchMusicNC_;
    std::shared_ptr<PanelViewController> panelVC_;
    std::shared_ptr<kit::Button> aboutButton_;
    std::shared_ptr<kit::Button> loginButton_;
    std::shared_ptr<kit::ImageView> imageSarnicDark_;
    std::shared_ptr<kit::ImageView> imageSarnic_;
    std::shared_ptr<UIPopupBoxViewController> aboutPopController_;
    std::shared_ptr<LirvoPickerNavController> navController_;
    int orientation_ = 0;
    kit::Observation forbiddenIP_, loginInFavo_, demandNum_;
};
