#pragma once
// The advert carousel at the top of the home page and of the music-video page: one advert in the
// middle with its neighbours peeking out under dark masks at both sides. It moves to the previous
// or next advert on its arrows and on swipes, and by itself 30 heart beats after its last move.
// A tap acts on the middle advert: it opens the advert's song list or music-video list in a
// dialog pushed through the tab (and feeds the dialog page by page), plays its music video, or
// opens its link outside the application. A play button plays an advert's song list at once.
//
// The dialog's pages, a quick play and the music-video pages are three purposes, each with a
// requester of its own, so an answer reaches only what it was asked for; all of a dialog's pages
// follow the advert that was tapped to open it, wherever the carousel has moved since.
// Main thread only: the answers and the heart beat arrive on the main run loop.
#include <memory>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"
#include "online/ADImageView.h"
#include "online/ADTask.h"
#include "online/MVListViewDataSource.h"
#include "online/NetSongListViewDataSource.h"
#include "protocol/FacadeRequester.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class MVListVC;
class NetSongListViewController;
class SongListDialog;

class HomeImagePage : public kit::ViewController,
                      public kit::ScrollViewDelegate,
                      public NetSongListViewDataSource,
                      public MVListViewDataSource,
                      public Rotate3dAnimationDelegate {
public:
    static constexpr int kLeftMaskTag = 100080;
    static constexpr int kRightMaskTag = 100081;
    static constexpr int kTapAreaTag = 100082;
    static constexpr int kLeftArrowTag = 100083;
    static constexpr int kRightArrowTag = 100084;
    // Heart beats (of 0.5 s) without a move before the carousel moves on by itself.
    static constexpr int kAdvanceBeats = 30;
    // Songs or videos a dialog asks for at once.
    static constexpr int32_t kPageSize = 30;
    // The advert in the middle rests at this offset of the strip.
    static constexpr double kRestOffset = 560;
    static constexpr const char* kSongListTip = "正在获取歌曲列表";
    static constexpr const char* kMVListTip = "正在获取MV列表";
    static constexpr const char* kNoListText = "没有列表数据，请稍候重试。";
    static constexpr const char* kTimeoutText = "连接超时，请稍候重试。";
    static constexpr const char* kNetErrorText = "网络连接异常，请检查网络后重试。";
    // The picture an advert shows until its own arrives.
    static constexpr const char* kDefaultPicture = "net_home_image_default";

    // Holding its two placeholder adverts.
    static std::shared_ptr<HomeImagePage> create();
    ~HomeImagePage() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Places the views when nothing was laid out yet or the turn crosses classes; always stores
    // the orientation.
    void reLayout(int orientation, double duration);

    // The online tab screen, through which the dialogs are pushed; not retained.
    std::weak_ptr<SectionScreen> parent() const { return parent_; }
    void setParent(std::weak_ptr<SectionScreen> p) { parent_ = std::move(p); }

    // ---- For the owning page ----
    // The adverts, in order: the first in the middle, the pictures asked for.
    void setADTaskList(const std::vector<ADTaskPtr>& adverts);
    // Every advert loses its listener and its request; the list is emptied.
    void clearADList();
    // Every advert loses its request and its listener; the list stays.
    void stopADListRequest();
    // Whether some advert has a picture address.
    bool hasReallyADTask() const;
    // Adverts still showing their default picture ask for theirs.
    void requestNoADTaskList();
    const std::vector<ADTaskPtr>& getADList() const { return adCacheList_; }
    // Advert 0 back in the middle.
    void refreshAdList();

    // ---- For the dialogs ----
    void requestNextPage() override;
    void refreshPage() override { requestNextPage(); }
    void requestMVListNextPage() override;
    void refreshMVListPage() override { requestMVListNextPage(); }
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;

    // ---- The user ----
    // The previous advert (the left arrow, a swipe to the right).
    void onLeftBtn();
    // The next advert (the right arrow, a swipe to the left, the automatic advance).
    void onRightBtn();
    void onSingleTap();
    void onFastPlayBtn();
    // One heart beat.
    void onUpdateCurrentTime();

    void responseADList(const kit::Notification& n);
    void responseMVList(const kit::Notification& n);

    // State, for the pages and the tests.
    int currentCount() const { return currentCount_; }
    bool isOpenNetList() const { return isOpenNetList_; }
    bool doFastPlay() const { return doFastPlay_; }
    int requestPage() const { return requestPage_; }
    int moveCountDown() const { return _moveCountDown; }
    const std::shared_ptr<NetSongListViewController>& netListViewController() const { return netListViewController_; }
    const std::shared_ptr<MVListVC>& mvListVC() const { return mvListVC_; }
    ADImageView* leftImageView() const { return leftImageView_.get(); }
    ADImageView* middleImageView() const { return middleImageView_.get(); }
    ADImageView* rightImageView() const { return rightImageView_.get(); }
    kit::ScrollView* imageScrollView() const { return imageScrollView_.get(); }
    kit::Button* middleButton() const { return _middleButton.get(); }

private:
    HomeImagePage() = default;
    std::shared_ptr<HomeImagePage> me() { return std::static_pointer_cast<HomeImagePage>(selfPtr()); }
    void initDefaultADImage();
    // The view shows advert `index` and hears its picture; an index outside the list changes
    // nothing.
    void changeView(const std::shared_ptr<ADImageView>& view, int index);
    // Every advert forgets its view first, so a late picture only reaches the view showing it now.
    void bindViews(int left, int middle, int right);
    // The middle advert is `index`: the strip slides back to rest, the play button follows it.
    void settleOn(int index);
    void updateMiddleButton();
    ADTaskPtr middleAdvert() const;
    void openSongListDialog(const ADTaskPtr& advert);
    void openMVListDialog(const ADTaskPtr& advert);
    // The dialog, heard by the carousel, pushed through the tab, busy with `tip`, named after the
    // advert, whose list it shows from now on.
    void showDialog(const std::shared_ptr<SongListDialog>& dialog, const ADTaskPtr& advert, const char* tip);
    void requestADPicList();
    void requestMVList();
    // The dialog's text for a failed page.
    static const char* failureText(int32_t code);

    std::shared_ptr<kit::ScrollView> imageScrollView_;
    std::shared_ptr<ADImageView> leftImageView_, middleImageView_, rightImageView_;
    int currentCount_ = 0;
    std::shared_ptr<NetSongListViewController> netListViewController_;
    std::shared_ptr<MVListVC> mvListVC_;
    bool isOpenNetList_ = false;
    bool doFastPlay_ = false;
    int requestPage_ = 0;
    int _moveCountDown = 0;
    std::shared_ptr<kit::Button> _middleButton;
    std::vector<ADTaskPtr> adCacheList_;
    std::weak_ptr<SectionScreen> parent_;
    int _orientation = 0;
    // The advert whose list the open dialog shows, and the one whose play button was pressed.
    ADTaskPtr openedAdvert_;
    ADTaskPtr fastPlayAdvert_;
    FacadeRequester songPages_;
    FacadeRequester quickPlay_;
    FacadeRequester mvPages_;
    std::vector<kit::Observation> observations_;
};
