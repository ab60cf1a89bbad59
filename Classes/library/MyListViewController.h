#pragma once
// The local-music tab, the first section of the main screen: in three segments of a sliding
// control, the grid of list tiles ("歌单分类": the device's songs, the downloads, the user's
// lists), the singer page and the album page (built on a thread of their own from a copy of the
// library's grouping when first shown, and again after the grouping changed), with the buttons
// "新建", "编辑" and "同步" (a new scan of the music folder, the tab dimmed until it ends). A
// tile opens its songs (the song page, or the download lists) and plays its whole list; the tab
// keeps the tile of the playing list lit. "新建" makes a user list through the name dialog and
// the song picker; "编辑" shows the user-list tiles' delete buttons. The tab follows the
// downloads: counts and the badge, and a deleted download leaves every local list.
//
// Threads: everything runs on the main thread except the page builds, which read only the copy
// of their grouping taken on the main thread when they start, and the searches for a deleted
// download on the tab's operation queue (at most 2 at once), which read only copies of the lists
// taken on the main thread when the deletion was announced. Their end steps and results run on
// the main run loop, which alone touches views, flags and lists; a result is applied by
// identity, so two searches give the same lists in either order.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/core/BuildThread.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/OperationQueue.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "library/AlbumCategoryVC.h"
#include "library/CFolderView.h"
#include "library/DownLoadListViewController.h"
#include "library/LirvoPickerNavController.h"
#include "library/MediaDetailViewController.h"
#include "library/SingerCategoryVC.h"
#include "shell/IndicatorView.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/LvGlobalDlg.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"
#include "shell/SegmentedControls.h"

class MyListViewController : public SectionScreen,
                             public Rotate3dAnimationDelegate,
                             public MediaDetailDelegate,
                             public ELirvoPickerNavControllerDelegate,
                             public KivoLoginAlertViewDelegate,
                             public LvGlobalDlgDelegate {
public:
    // "新建" opens the name dialog only while fewer user lists exist.
    static constexpr size_t kUserListLimit = 18;
    static constexpr const char* kListLimitTip = "新建列表已达上限。";

    static constexpr int kGridTag = 100000;
    static constexpr const char* kSyncTip = "正在同步，请稍侯...";
    static constexpr const char* kSingerBuildTip = "正在按歌手进行分类，请稍候...";
    static constexpr const char* kAlbumBuildTip = "正在按专辑进行分类，请稍候...";

    // Makes the tab with its two pages (the tab becomes their parent when its view is made).
    MyListViewController();
    ~MyListViewController() override;

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // The main screen; not retained.
    std::weak_ptr<kit::ViewController> iParent() const { return iParent_; }
    void setIParent(std::weak_ptr<kit::ViewController> p) { iParent_ = std::move(p); }

    // Control and buttons.
    void onSongCategoryNaviAction(SlideSegmentedControl* control);
    void onSyncBtn();
    void onCreateNewFolder();
    void onEditFolder();
    void setEditBtnState();
    // Appends the tile of a new list with its song count.
    void createFolderWithName(const std::string& name, int32_t songNum);

    // The song picker of a new list: the list is stored, saved and its tile added; a cancel
    // makes nothing.
    void didFinishPickingMediaWithInfo(const std::vector<IPodMusicInfoItemPtr>& picked, const std::string& key) override;
    void lirvoPickerNavControllerDidCancel(LirvoPickerNavController*) override;
    // Answers for a new-list dialog with the tab as delegate (none has): OK applies the name
    // rules and opens the picker, the other buttons close.
    bool leftBtnPressed(LvGlobalDlg* dialog) override;
    bool rightBtnPressed(LvGlobalDlg* dialog) override;
    bool centerBtnPressed(LvGlobalDlg* dialog) override;
    bool leftBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool rightBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool centerBtnPressedInAlertView(KivoLoginAlertView*) override { return false; }

    // Downloads: queued (badge and count), finished (device count, pages rebuilt), deleted (the
    // song leaves every local list; the search runs on the tab's queue).
    void refreshNewTaskLableAdd(const kit::Notification& n);
    void refreshNewTaskLableFinish(const kit::Notification& n);
    void refreshNewTaskLableRemove(const kit::Notification& n);
    void updateLocalSongsNum();
    void updateDownloadSongNum();
    void updateFolderItemNum(const std::string& name);
    // Waits (bounded, real time) for the searches queued now; their results are posted to the
    // main loop by then.
    bool waitForSearchesForTesting(double realTimeout = 30);
    kit::OperationQueue& operationQueue() { return *operationQueue_; }

    // Pushes a page opened from a tile on the tab's stack.
    void showSongList(const std::shared_ptr<Rotate3dAnimationView>& page, const std::any& data);

    // Rotate3dAnimationDelegate, for the pages the tab pushes.
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& page) override;
    // MediaDetailDelegate.
    void setSyncState(bool syncing) override;
    void closeCallBack() override {}

    // Notifications.
    void onIPodMediaNotification(const kit::Notification& n);
    void onItemSingleTouch(const kit::Notification& n);
    void onItemPlay(const kit::Notification& n);
    void onListPlay(const kit::Notification& n);
    void onDeleteNotifcation(const kit::Notification& n);
    void onFastPlay(const kit::Notification& n);
    void setCurItem(const kit::Notification& n);

    // Playing a tile's whole list from its first song.
    void playLocalFolder(const CFolderItemPtr& item);
    void playDownloadFolder(const CFolderItemPtr& item);
    void playSelfCreateFolder(const CFolderItemPtr& item);
    void playSingerCategoryFolder(const CFolderItemPtr& item);
    void playAlbumCategoryFolder(const CFolderItemPtr& item);

    // The page builds and their end steps.
    void addSingerCategoryEndThread();
    void addAlbumCategoryEndThread();
    // Waits (bounded, real time) for the page builds running now; their end steps are posted
    // to the main loop by then.
    bool joinPageBuildsForTesting(double realTimeout = 30);

    // Kept for completeness; nothing calls these.
    std::vector<IPodMusicInfoItemPtr> loadSongsWithSinger(const std::string& singer);
    void singerCategoryNormalNaviAction();
    void albumCategoryNormalNaviAction();
    void resetSubView();
    void loadLocalSongs() {}
    void onCategoryTabBarChanged(kit::View*) {}
    void createSingerFolder(kit::View*) {}
    void updateSingerCategoryView() {}
    void updateAlbumCategoryView() {}

    // State, for the main screen and the tests.
    const std::shared_ptr<CFolderView>& iSongFolderView() const { return iSongFolderView_; }
    const std::shared_ptr<CFolderTabBar>& iTabBar() const { return iTabBar_; }
    const std::shared_ptr<SlideSegmentedControl>& iSongCategoryNaviPanel() const { return iSongCategoryNaviPanel_; }
    kit::Button* iCreateNewBtn() const { return iCreateNewBtn_.get(); }
    kit::Button* iEditBtn() const { return iEditBtn_.get(); }
    kit::Button* syncBtn() const { return syncBtn_.get(); }
    const std::shared_ptr<SingerCategoryVC>& singerCategoryVC() const { return _singerCategoryVC; }
    const std::shared_ptr<AlbumCategoryVC>& albumCategoryVC() const { return _albumCategoryVC; }
    IndicatorView* singerViewIndicator() const { return singerViewIndicator_.get(); }
    IndicatorView* albumViewIndicator() const { return albumViewIndicator_.get(); }
    bool loadSingerFolderView() const { return loadSingerFolderView_; }
    bool loadAlbumFolderView() const { return loadAlbumFolderView_; }
    bool singerViewLoading() const { return singerViewLoading_; }
    bool albumViewLoading() const { return albumViewLoading_; }
    kit::View* syncMaskView() const { return syncMaskView_.get(); }
    kit::ImageView* activityBG() const { return activityBG_.get(); }
    kit::Label* activityTip() const { return activityTip_.get(); }
    bool iEditing() const { return iEditing_; }
    bool isHasOpenPage() const { return isHasOpenPage_; }
    const std::shared_ptr<MediaDetailViewController>& mediaDetailViewController() const { return mediaDetailViewController_; }
    const std::shared_ptr<DownLoadListViewController>& dlListView() const { return dlListView_; }
    const CFolderItemPtr& iCurFolderItem() const { return iCurFolderItem_; }
    void setICurFolderItem(CFolderItemPtr item) { iCurFolderItem_ = std::move(item); }
    bool iSyncing() const { return iSyncing_; }

private:
    std::shared_ptr<MyListViewController> me() { return std::static_pointer_cast<MyListViewController>(selfPtr()); }
    void registeNotification();
    void unregisteNotification();
    std::shared_ptr<kit::Button> makeBarButton(const char* title, const char* picture, const char* label,
                                               void (MyListViewController::*action)());
    // Shows the grid and its buttons, hiding both pages.
    void showGrid();
    // Shows a page's segment: builds the page first when it must be.
    void showCategoryPage(int segment);
    // Starts a page's build; its end step takes the tab's lock when asked.
    void startSingerBuild(bool locked);
    void startAlbumBuild(bool locked);
    void startActivityTip();
    void stopActvityTip();
    // The tile of the device's songs, or nullptr.
    CFolderItemPtr localSongsItem() const;
    // The tile becomes the lit one; the one lit before goes dark.
    void markPlaying(const CFolderItemPtr& item);

public:
    // What a search for a deleted download found in the copies: the entries to take out.
    struct Removal {
        IPodMusicInfoItemPtr device;
        std::vector<std::pair<std::string, std::vector<IPodMusicInfoItemPtr>>> userLists;
        std::vector<std::pair<std::string, IPodMusicInfoItemPtr>> singers, albums;
    };

private:
    void removeFunction(const Removal& found);
    // Takes the grouping's entries out; answers whether one was there.
    static bool removeFromGrouping(bool singers, const std::vector<std::pair<std::string, IPodMusicInfoItemPtr>>& found);

    std::weak_ptr<kit::ViewController> iParent_;
    std::shared_ptr<CFolderView> iSongFolderView_;
    std::shared_ptr<CFolderTabBar> iTabBar_;
    std::shared_ptr<SlideSegmentedControl> iSongCategoryNaviPanel_;
    std::shared_ptr<kit::Button> iCreateNewBtn_, iEditBtn_, syncBtn_;
    std::shared_ptr<SingerCategoryVC> _singerCategoryVC;
    std::shared_ptr<AlbumCategoryVC> _albumCategoryVC;
    std::shared_ptr<IndicatorView> singerViewIndicator_, albumViewIndicator_;
    bool loadSingerFolderView_ = true, loadAlbumFolderView_ = true;
    bool singerViewLoading_ = false, albumViewLoading_ = false;
    kit::ViewPtr syncMaskView_;
    std::shared_ptr<kit::ImageView> activityBG_;
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    std::shared_ptr<kit::Label> activityTip_;
    bool iEditing_ = false;
    bool isHasOpenPage_ = false;
    std::shared_ptr<MediaDetailViewController> mediaDetailViewController_;
    std::shared_ptr<DownLoadListViewController> dlListView_;
    CFolderItemPtr iCurFolderItem_;
    bool iSyncing_ = false;
    int _orientation = 0;
    std::shared_ptr<kit::BuildThread> singerBuild_, albumBuild_;
    std::vector<kit::Observation> observations_;
    std::unique_ptr<kit::OperationQueue> operationQueue_;
    // Grouping changes held back while that page is being built.
    std::vector<std::pair<std::string, IPodMusicInfoItemPtr>> heldSingers_, heldAlbums_;
};
