#pragma once
// The online catalogue tab: the page bar over five pages (the home page, the charts, the hot
// singers, the radio and the music videos), the black strip behind the bar, and the region
// notice that takes the place of the bar and the pages while the service refuses the user's
// region ("ForbiddenIPNotification" until "WhiteListNotification"). Its pages open their list
// dialogs through it (showSongList), onto the tab's own stack. The page last shown is selected
// again, forced, each time the tab appears.
// Main thread only.
#include <memory>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "shell/SectionScreen.h"

class KvNetTabBarController;
class HomePageViewController;
class HotSingerCategoryVC;
class HotAlbumCategoryVC;
class RadioCategoryVC;
class MVPageVC;

class NetMusicViewController : public SectionScreen {
public:
    // Makes the tab with its five pages and the page container (the platform's init).
    static std::shared_ptr<NetMusicViewController> create();
    ~NetMusicViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Places the root view, the strip and the notice when nothing was laid out yet or the turn
    // crosses between portrait and landscape; always stores the orientation.
    void reLayout(int orientation, double duration);

    void onForbiddenIP(const kit::Notification& n);
    void onWhiteList(const kit::Notification& n);

    const std::shared_ptr<KvNetTabBarController>& tabBarController() const { return tabBarController_; }
    const std::shared_ptr<HomePageViewController>& homePage() const { return homePage_; }
    const std::shared_ptr<HotSingerCategoryVC>& hotSingerVC() const { return hotSingerVC_; }
    const std::shared_ptr<HotAlbumCategoryVC>& hotAlbumVC() const { return hotAlbumVC_; }
    const std::shared_ptr<RadioCategoryVC>& radioVC() const { return radioVC_; }
    const std::shared_ptr<MVPageVC>& mvVC() const { return mvVC_; }
    bool iForbiddenIP() const { return iForbiddenIP_; }
    kit::ImageView* forbiddenView() const { return iForbiddenIPView_.get(); }
    kit::ImageView* tabBarBG() const { return tTabBarBG_.get(); }

private:
    NetMusicViewController() = default;
    void registeNotification();
    void unregisteNotification();
    // Hides the bar, the strip, the home page and the page area and shows the notice, or the
    // reverse.
    void showRegionState(bool forbidden);

    std::shared_ptr<KvNetTabBarController> tabBarController_;
    std::shared_ptr<HomePageViewController> homePage_;
    std::shared_ptr<HotSingerCategoryVC> hotSingerVC_;
    std::shared_ptr<HotAlbumCategoryVC> hotAlbumVC_;
    std::shared_ptr<RadioCategoryVC> radioVC_;
    std::shared_ptr<MVPageVC> mvVC_;
    bool iForbiddenIP_ = false;
    std::shared_ptr<kit::ImageView> iForbiddenIPView_;
    std::shared_ptr<kit::ImageView> tTabBarBG_;
    int orientation_ = 0;
    kit::Observation forbiddenObservation_, whiteListObservation_;
};
