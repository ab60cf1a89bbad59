/*
 * Runs a tab that shows device songs, downloads and user lists as a grid of tiles, with a singer
 * page and an album page behind a segmented control. A page is built on a thread from a copy of
 * its grouping when its segment is shown, and an end step takes over the tiles. Notifications
 * drive the rest: song counts, the playing mark, opening a tile and removing deleted downloads.
 * For each page one flag says that it must be rebuilt and another that a build is running;
 * removals that arrive during a build are held back until it ends. loadView creates the subviews
 * and viewDidUnload drops them, so methods that can run without a view check for it first.
 */
#include "library/MyListViewController.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "LvUtils/AppIndexer.h"
#include "LvUtils/LvUtilMediaListConvert.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Window.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"
#include "shell/RootViewController.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr const char* kDeviceSongsCountWhileSyncing = "正在同步，请稍候...";
// Stands between the two parts of a key in the album grouping; playAlbumCategoryFolder puts such a
// key together.
constexpr const char* kAlbumKeySeparator = "+_+";

// Each Place gives the landscape frame first and the portrait frame second. The three buttons sit
// side by side, and portrait moves them left by 256, the difference between the widths 1024 and
// 768: sync goes from 823 to 567. The grid starts at 40 and fills the rest of the view, 40 + 507 =
// 547 in landscape and 40 + 765 = 805 in portrait.
const Place kViewPlace{{0, 0, 1024, 547}, {0, 0, 768, 805}};
const Place kSyncPlace{{823, 5, 60, 30}, {567, 5, 60, 30}};
const Place kNewPlace{{883, 5, 60, 30}, {627, 5, 60, 30}};
const Place kEditPlace{{943, 5, 60, 30}, {687, 5, 60, 30}};
const Place kGridPlace{{0, 40, 1024, 507}, {0, 40, 768, 765}};
const Place kSyncTipPlace{{340, 185, 388, 127}, {212, 300, 388, 127}};
const Place kIndicatorPlace{{400, 243, 400, 30}, {260, 343, 400, 30}};
const Rect kControlFrame{21, 5, 297, 30};

std::string songCount(size_t n) { return std::to_string(n) + "首歌曲"; }

std::vector<LvMediaInfoPtr> playList(const std::vector<IPodMusicInfoItemPtr>& items) {
    // A conversion that yields no value becomes an empty list, so callers have one case to handle.
    return LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(items).value_or(std::vector<LvMediaInfoPtr>{});
}

std::vector<IPodMusicInfoItemPtr> groupOf(const LvIPodMediaMgr::SongGroups& groups, const std::string& key) {
    // Looks up with find, so an unknown key gives an empty list and leaves the grouping unchanged.
    // The result is a copy that the caller may keep.
    auto it = groups.find(key);
    return it == groups.end() ? std::vector<IPodMusicInfoItemPtr>{} : it->second;
}

// Guards the end step of the page builds that take a lock on the tab.
std::recursive_mutex& tabLock() {
    // One lock serves every instance of the tab, created at first use. It is recursive, so code
    // that already holds it on a thread can take it again there.
    static std::recursive_mutex lock;
    return lock;
}

// Waits (bounded) for a page build to end and drops it, so its thread is joined, not let go.
void joinBuild(std::shared_ptr<BuildThread>& build) {
    // The pointer is empty afterwards whether or not the join succeeded, which makes a second call
    // do nothing.
    if (build && !build->join()) kit::log::warn("a page build did not end in time; its thread is let go");
    build.reset();
}

std::shared_ptr<IndicatorView> pageIndicator(const char* tip) {
    // Starts hidden in the landscape frame; reLayout moves it and showCategoryPage reveals it
    // while a build runs.
    auto indicator = std::make_shared<IndicatorView>(kIndicatorPlace.land, tip);
    indicator->setActivityTipColor(Color::white(), Font::system(16));
    indicator->setHidden(true);
    return indicator;
}

}  // namespace

MyListViewController::MyListViewController()
    : _singerCategoryVC(std::make_shared<SingerCategoryVC>()),
      _albumCategoryVC(std::make_shared<AlbumCategoryVC>()),
      operationQueue_(std::make_unique<OperationQueue>(2)) {}

MyListViewController::~MyListViewController() {
    unregisteNotification();
    // A page build still running would outlive its owner: its thread is joined, not let go.
    joinBuild(singerBuild_);
    joinBuild(albumBuild_);
}

// ---- Building ----

std::shared_ptr<Button> MyListViewController::makeBarButton(const char* title, const char* picture, const char* label,
                                                            void (MyListViewController::*action)()) {
    // The size is final but the origin is not: reLayout puts the button in its place. One picture
    // name yields both backgrounds, so "ipad_music_black_en_1" loads
    // "ipad_music_black_en_1_on.png" and "ipad_music_black_en_1_down.png".
    auto b = Button::create();
    b->setFrame({0, 0, 60, 30});
    b->setBackgroundColor(Color::clear());
    for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
        b->setTitle(title, state);
        b->setTitleColor(Color::white(), state);
        b->setTitleShadowColor(Color::rgb255(25, 73, 98), state);
    }
    b->titleLabel()->setShadowOffset({0, 2});
    b->titleLabel()->setFont(Font::boldSystem(16));
    b->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    b->setBackgroundImage(Image::named(std::string(picture) + "_on.png"), control_state::Normal);
    b->setBackgroundImage(Image::named(std::string(picture) + "_down.png"), control_state::Highlighted);
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel(label);
    // The button is owned by the tab, so a strong reference in its action would make the two keep
    // each other alive. With the weak one, a tap after the tab is gone does nothing.
    std::weak_ptr<MyListViewController> weak = me();
    b->addAction(
        [weak, action](Control*) {
            if (auto tab = weak.lock()) ((*tab).*action)();
        },
        control_event::TouchUpInside);
    return b;
}

// Adds the subviews from back to front: grid, the two pages with their indicators, the bar with
// its buttons, then the mask and the tip. The order matters, since the mask must lie over the
// controls it blocks and the tip over the mask.
void MyListViewController::loadView() {
    SectionScreen::loadView();
    ViewPtr v = view();
    v->setBackgroundColor(Color::clear());
    _singerCategoryVC->setParent(me());
    _albumCategoryVC->setParent(me());

    iSongFolderView_ = CFolderView::initWithFrame({0, 0, 1024, 644}, CFolderView::kLists);
    iSongFolderView_->setBackgroundColor(Color::clear());
    iSongFolderView_->InitFolderItems(2);
    iSongFolderView_->AddSelfCreatItem();
    iSongFolderView_->setTag(kGridTag);
    iSongFolderView_->setHidden(true);
    iSongFolderView_->setIOnDelNotification(true);
    v->addSubview(iSongFolderView_);

    v->addSubview(_singerCategoryVC->view());
    singerViewIndicator_ = pageIndicator(kSingerBuildTip);
    v->addSubview(singerViewIndicator_);
    // Marks the page as not built for this view. The build itself starts when the segment is first
    // shown, so a page that nobody opens costs no thread.
    loadSingerFolderView_ = true;
    v->addSubview(_albumCategoryVC->view());
    albumViewIndicator_ = pageIndicator(kAlbumBuildTip);
    v->addSubview(albumViewIndicator_);
    loadAlbumFolderView_ = true;

    iTabBar_ = std::make_shared<CFolderTabBar>(Rect{0, 0, 1024, 54});
    v->addSubview(iTabBar_);

    iCreateNewBtn_ = makeBarButton("新建", "ipad_music_black_en_1", "dcMyListViewControlleriCreateNewBtn",
                                   &MyListViewController::onCreateNewFolder);
    v->addSubview(iCreateNewBtn_);
    iSongCategoryNaviPanel_ = std::make_shared<SlideSegmentedControl>(kControlFrame);
    iSongCategoryNaviPanel_->bgImageView()->setImage(pictureByPath("local_music_tab_bg"));
    iSongCategoryNaviPanel_->focusImageView()->setImage(pictureByPath("local_music_tab_selected"));
    for (const char* segment : {"歌单分类", "歌手分类", "专辑分类"}) iSongCategoryNaviPanel_->addWithText(segment);
    iSongCategoryNaviPanel_->addTarget(me(), &MyListViewController::onSongCategoryNaviAction);
    iSongCategoryNaviPanel_->calFocus();
    v->addSubview(iSongCategoryNaviPanel_);
    iTabBar_->setISongCategoryNaviPanel(iSongCategoryNaviPanel_);
    iEditBtn_ = makeBarButton("编辑", "ipad_music_black_en_2", "dcMyListViewControlleriEditBtn",
                              &MyListViewController::onEditFolder);
    v->addSubview(iEditBtn_);
    syncBtn_ = makeBarButton("同步", "ipad_music_black_en_1", "dcMyListViewControllersyncBtn", &MyListViewController::onSyncBtn);
    v->addSubview(syncBtn_);

    // The mask takes every touch while it shows, so nothing under it reacts during a scan.
    syncMaskView_ = View::make(kViewPlace.land);
    syncMaskView_->setBackgroundColor(Color::black());
    syncMaskView_->setAlpha(0.5);
    syncMaskView_->setHidden(true);
    v->addSubview(syncMaskView_);
    activityBG_ = View::make<ImageView>(kSyncTipPlace.land);
    activityBG_->setImage(Image::named("toast_bg.png"));
    activityBG_->setHidden(true);
    activityView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    activityView_->setFrame({90, 45, 30, 30});
    activityBG_->addSubview(activityView_);
    activityTip_ = View::make<Label>(Rect{130, 45, 300, 30});
    activityTip_->setBackgroundColor(Color::clear());
    activityTip_->setTextColor(Color::white());
    activityTip_->setTextAlignment(TextAlignment::Left);
    activityTip_->setFont(Font::system(18));
    activityTip_->setAdjustsFontSizeToFitWidth(true);
    activityTip_->setNumberOfLines(0);
    activityTip_->setHidden(true);
    activityTip_->setText(kSyncTip);
    activityBG_->addSubview(activityTip_);
    v->addSubview(activityBG_);

    registeNotification();
    // A view built anew starts out of edit mode.
    iEditing_ = false;
    // Restores the remembered segment, then calls the handler directly so that the matching page
    // is up before loadView returns. Index 1 or 2 starts a build right here, which is why the
    // flags, indicators and buttons have to be set up above.
    iSongCategoryNaviPanel_->setSelectedSegmentIndex(AppIndexer::sharedAppIndexer()->localTabIndex());
    onSongCategoryNaviAction(iSongCategoryNaviPanel_.get());
    // A scan may have been started under an earlier view; the flag in AppData brings mask and tip
    // back on the new one.
    if (AppData::getInstance().onSync()) startActivityTip();
    // The new views have not been laid out for any orientation yet, so the one remembered from a
    // former view is dropped and the next reLayout compares with 0.
    _orientation = 0;
}

// Drops the observers first, so no notification reaches handlers that expect the views. The two
// category pages and a running build are kept: the build's end step checks the indicator and the
// control for null and still takes over the tiles.
void MyListViewController::viewDidUnload() {
    unregisteNotification();
    iSongFolderView_.reset();
    singerViewIndicator_.reset();
    albumViewIndicator_.reset();
    iTabBar_.reset();
    iCreateNewBtn_.reset();
    iEditBtn_.reset();
    syncBtn_.reset();
    iSongCategoryNaviPanel_.reset();
    syncMaskView_.reset();
    activityBG_.reset();
    activityView_.reset();
    activityTip_.reset();
    SectionScreen::viewDidUnload();
}

void MyListViewController::registeNotification() {
    // Clearing first makes the call repeatable; a second registration would otherwise run each
    // handler twice per notification.
    unregisteNotification();
    std::weak_ptr<MyListViewController> weak = me();
    // The helper may capture by reference because it is used just within this method. The stored
    // observer outlives the method and so takes the weak pointer and the handler by value; locking
    // keeps the tab alive while a handler runs.
    auto on = [&](const char* name, void (MyListViewController::*handler)(const Notification&)) {
        observations_.push_back(NotificationCenter::defaultCenter().addObserver(name, [weak, handler](const Notification& n) {
            if (auto tab = weak.lock()) ((*tab).*handler)(n);
        }));
    };
    on("IPodMediaNotification", &MyListViewController::onIPodMediaNotification);
    on(kNotificationSingleTouch, &MyListViewController::onItemSingleTouch);
    on(kNotificationPlayFolder, &MyListViewController::onItemPlay);
    on(kNotificationPlayList, &MyListViewController::onListPlay);
    on(kNotificationDeleteFolder, &MyListViewController::onDeleteNotifcation);
    on(kPlayNotFolderNotification, &MyListViewController::onFastPlay);
    on(kNotificationSetPlayingFolder, &MyListViewController::setCurItem);
    on(kDlTaskAdd, &MyListViewController::refreshNewTaskLableAdd);
    on(kDlTaskRomve, &MyListViewController::refreshNewTaskLableRemove);
    on(kDlTaskFinish, &MyListViewController::refreshNewTaskLableFinish);
}

void MyListViewController::unregisteNotification() { observations_.clear(); }

// ---- Layout ----

void MyListViewController::viewWillAppear(bool animated) {
    // Catches up with an orientation change since the last layout, before the base class and the
    // child screens are told that the tab appears.
    reLayout(Display::shared().statusBarOrientation(), 0);
    SectionScreen::viewWillAppear(animated);
    if (mediaDetailViewController_) mediaDetailViewController_->viewWillAppear(animated);
    if (dlListView_) dlListView_->viewWillAppear(animated);
    _singerCategoryVC->viewWillAppear(animated);
    _albumCategoryVC->viewWillAppear(animated);
}

void MyListViewController::viewDidDisappear(bool animated) {
    SectionScreen::viewDidDisappear(animated);
    _singerCategoryVC->viewDidDisappear(animated);
    _albumCategoryVC->viewDidDisappear(animated);
}

void MyListViewController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    _singerCategoryVC->willRotateToInterfaceOrientation(o, duration);
    _albumCategoryVC->willRotateToInterfaceOrientation(o, duration);
    if (mediaDetailViewController_) mediaDetailViewController_->willRotateToInterfaceOrientation(o, duration);
    if (dlListView_) dlListView_->willRotateToInterfaceOrientation(o, duration);
}

void MyListViewController::reLayout(int o, double duration) {
    // The grid stands for the whole view here: without it nothing is laid out and the orientation
    // is not recorded, so the next call with a view still sees the difference.
    if (!iSongFolderView_) return;
    // Frames move just when orientationClassChanges reports a change, but the exact orientation is
    // stored below in either case, as the next comparison starts from it.
    if (orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kViewPlace.of(portrait));
        iSongCategoryNaviPanel_->setFrame(kControlFrame);
        syncBtn_->setFrame(kSyncPlace.of(portrait));
        iCreateNewBtn_->setFrame(kNewPlace.of(portrait));
        iEditBtn_->setFrame(kEditPlace.of(portrait));
        iSongFolderView_->setFrame(kGridPlace.of(portrait));
        syncMaskView_->setFrame(kViewPlace.of(portrait));
        activityBG_->setFrame(kSyncTipPlace.of(portrait));
        singerViewIndicator_->setFrame(kIndicatorPlace.of(portrait));
        albumViewIndicator_->setFrame(kIndicatorPlace.of(portrait));
        iTabBar_->reLayout(o);
        iSongFolderView_->reLayout(o, duration);
    }
    _orientation = o;
}

// ---- Segments ----

void MyListViewController::showGrid() {
    // Hides pages and indicators even if a build is still running. That build cannot uncover its
    // page over the grid later, because its end step first checks which segment is selected.
    iSongFolderView_->setHidden(false);
    for (auto* b : {iCreateNewBtn_.get(), iEditBtn_.get(), syncBtn_.get()}) b->setHidden(false);
    _singerCategoryVC->view()->setHidden(true);
    _albumCategoryVC->view()->setHidden(true);
    singerViewIndicator_->setHidden(true);
    albumViewIndicator_->setHidden(true);
    iSongFolderView_->requestCurrentCellAlbum();
}

void MyListViewController::showCategoryPage(int segment) {
    // The caller passes 1 for singers or 2 for albums; any other value would count as albums. The
    // references below select one page's view, flags and indicator, so that a single body serves
    // both.
    const bool singer = segment == 1;
    LocalCategoryVC& page = singer ? static_cast<LocalCategoryVC&>(*_singerCategoryVC) : *_albumCategoryVC;
    LocalCategoryVC& other = singer ? static_cast<LocalCategoryVC&>(*_albumCategoryVC) : *_singerCategoryVC;
    bool& mustBuild = singer ? loadSingerFolderView_ : loadAlbumFolderView_;
    bool& loading = singer ? singerViewLoading_ : albumViewLoading_;
    IndicatorView& indicator = singer ? *singerViewIndicator_ : *albumViewIndicator_;
    if (mustBuild) {
        // Cleared before the build starts, not at its end. If a download finishes meanwhile,
        // refreshNewTaskLableFinish sets the flag again, the end step leaves it set, and the next
        // showing builds the page from the newer grouping.
        mustBuild = false;
        loading = true;
        page.view()->setHidden(true);
        indicator.setHidden(false);
        indicator.startActivity();
        if (singer) startSingerBuild(false);
        else startAlbumBuild(false);
    } else {
        page.view()->setHidden(false);
    }
    // The grid, the other page and the three grid buttons go away in both cases, since creating,
    // editing and syncing belong to the first segment.
    iSongFolderView_->setHidden(true);
    other.view()->setHidden(true);
    for (auto* b : {iCreateNewBtn_.get(), iEditBtn_.get(), syncBtn_.get()}) b->setHidden(true);
    // Only the shown segment's indicator, and only while its page is being built.
    singerViewIndicator_->setHidden(!(singer && singerViewLoading_));
    albumViewIndicator_->setHidden(!(!singer && albumViewLoading_));
}

void MyListViewController::onSongCategoryNaviAction(SlideSegmentedControl* control) {
    if (!control || !iSongFolderView_) return;
    if (iSyncing_) {
        // While a sync runs the choice is undone, leaving no segment selected.
        // onIPodMediaNotification selects the first one when the sync is over.
        control->setSelectedSegmentIndex(-1);
        return;
    }
    const int segment = control->selectedSegmentIndex();
    if (segment == 0) {
        control->setSelectedSegmentIndex(0);
        showGrid();
    } else if (segment == 1 || segment == 2) {
        control->setSelectedSegmentIndex(segment);
        showCategoryPage(segment);
    }
    // Switching segments does not end edit mode, so the buttons are set again from iEditing_ for
    // when the grid comes back.
    setEditBtnState();
}

// ---- Page builds ----

namespace {
// Builds a page on a thread of its own from a copy of its grouping taken now, so that changes to
// the grouping meanwhile do not reach it; the end step runs on the main loop, under the tab's
// lock when asked.
template <class Page>
std::shared_ptr<BuildThread> buildPage(const std::shared_ptr<Page>& page, LvIPodMediaMgr::SongGroups copy,
                                       void (Page::*load)(const LvIPodMediaMgr::SongGroups&),
                                       std::weak_ptr<MyListViewController> tab, void (MyListViewController::*end)(),
                                       bool locked) {
    // The thread holds a strong reference to the page and its own grouping, so neither can vanish
    // during the load, even if the tab does. The tab is held weakly, and without it the end step
    // is skipped.
    return BuildThread::start([page, load, copy = std::move(copy)] { ((*page).*load)(copy); },
                              [tab, end, locked] {
                                  // The lock object is created unlocked so that one path serves
                                  // both cases. When taken, it is held until the end step has
                                  // returned.
                                  std::unique_lock lock(tabLock(), std::defer_lock);
                                  if (locked) lock.lock();
                                  if (auto t = tab.lock()) ((*t).*end)();
                              });
}
}  // namespace

// An earlier build of the same page is joined first: two builds must never fill one page at once.
void MyListViewController::startSingerBuild(bool locked) {
    joinBuild(singerBuild_);
    // The grouping goes in by value, so the copying is done on the calling thread before the new
    // one starts.
    singerBuild_ = buildPage(_singerCategoryVC, LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict(),
                             &SingerCategoryVC::loadSingerData, me(), &MyListViewController::addSingerCategoryEndThread,
                             locked);
}

void MyListViewController::startAlbumBuild(bool locked) {
    joinBuild(albumBuild_);
    // Same steps as for singers, with the album grouping and the album page's own end step.
    albumBuild_ = buildPage(_albumCategoryVC, LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicAlbumDict(),
                            &AlbumCategoryVC::loadAlbumData, me(), &MyListViewController::addAlbumCategoryEndThread,
                            locked);
}

void MyListViewController::addSingerCategoryEndThread() {
    // The build posted this as its last step: its thread is at its end, so the join is short.
    joinBuild(singerBuild_);
    // Cleared before the held removals are applied below, so that from here on removeFunction
    // changes the singer grouping directly again.
    singerViewLoading_ = false;
    if (singerViewIndicator_) {
        singerViewIndicator_->stopActivity();
        singerViewIndicator_->setHidden(true);
    }
    // Done whichever segment is showing, so that the page has its tiles when the user comes to it
    // later.
    _singerCategoryVC->takeBuiltTiles();
    // The user may have switched away during the build, or the view may be gone. The page is
    // uncovered just when its segment is still selected, and viewWillAppear is passed on because
    // the page becomes visible outside the tab's own appearance.
    if (iSongCategoryNaviPanel_ && iSongCategoryNaviPanel_->selectedSegmentIndex() == 1) {
        _singerCategoryVC->view()->setHidden(false);
        _singerCategoryVC->viewWillAppear(false);
    }
    // Applies the removals that arrived during the build. The exchange empties the held list
    // first, so each entry is applied once. If the grouping changed, the tiles just taken over
    // came from a copy that still had the song, and the page is marked for a rebuild at its next
    // showing.
    if (removeFromGrouping(true, std::exchange(heldSingers_, {}))) loadSingerFolderView_ = true;
}

// Mirrors the singer end step for segment 2, with the same order: join, clear the loading flag,
// take the tiles, show the page, then apply the held removals.
void MyListViewController::addAlbumCategoryEndThread() {
    joinBuild(albumBuild_);
    albumViewLoading_ = false;
    if (albumViewIndicator_) {
        albumViewIndicator_->stopActivity();
        albumViewIndicator_->setHidden(true);
    }
    _albumCategoryVC->takeBuiltTiles();
    if (iSongCategoryNaviPanel_ && iSongCategoryNaviPanel_->selectedSegmentIndex() == 2) {
        _albumCategoryVC->view()->setHidden(false);
        _albumCategoryVC->viewWillAppear(false);
    }
    if (removeFromGrouping(false, std::exchange(heldAlbums_, {}))) loadAlbumFolderView_ = true;
}

bool MyListViewController::joinPageBuildsForTesting(double realTimeout) {
    bool ended = true;
    for (auto& build : {singerBuild_, albumBuild_})
        if (build) ended = build->join(realTimeout) && ended;
    return ended;
}

// Rebuilds the page at once, whichever segment is showing, and has the end step run under tabLock.
void MyListViewController::singerCategoryNormalNaviAction() { startSingerBuild(true); }

void MyListViewController::albumCategoryNormalNaviAction() { startAlbumBuild(true); }

// ---- Buttons ----

void MyListViewController::onCreateNewFolder() {
    if (iSyncing_) return;
    const auto& lists = AppData::getInstance().customListDictionary();
    // A missing dictionary counts as having no lists yet. Once the number reaches kUserListLimit,
    // a toast takes the place of the dialog.
    if (lists && lists->size() >= kUserListLimit) {
        auto toast = std::make_shared<ToastView>();
        toast->initToastWithText(std::string(kListLimitTip));
        toast->show(2000);
        return;
    }
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showNewListDlg();
}

void MyListViewController::onEditFolder() {
    if (iSyncing_ || !iSongFolderView_) return;
    // With two tiles or fewer edit mode cannot be entered, but it can still be left: if deletions
    // in edit mode bring the grid down to 2 tiles, iEditing_ is true and the call goes on to end
    // it.
    if (iSongFolderView_->iItemArray().size() <= 2 && !iEditing_) return;
    if (iSongCategoryNaviPanel_->selectedSegmentIndex() != 0) return;
    iEditing_ = !iEditing_;
    setEditBtnState();
    iSongFolderView_->OnEditBtn(iEditing_);
}

void MyListViewController::setEditBtnState() {
    // Works out the look of the three buttons from iEditing_ alone, so it can be called at any
    // time. The edit button's presence stands for the other two, since loadView creates them
    // together and viewDidUnload drops them together.
    if (!iEditBtn_) return;
    for (unsigned state : {control_state::Normal, control_state::Highlighted})
        iEditBtn_->setTitle(iEditing_ ? "完成" : "编辑", state);
    for (auto* b : {iCreateNewBtn_.get(), syncBtn_.get()}) {
        const char* normal = iEditing_ ? "ipad_music_black_en_1_disable.png" : "ipad_music_black_en_1_on.png";
        const char* down = iEditing_ ? "ipad_music_black_en_1_disable.png" : "ipad_music_black_en_1_down.png";
        b->setBackgroundImage(Image::named(normal), control_state::Normal);
        b->setBackgroundImage(Image::named(down), control_state::Highlighted);
        for (unsigned state : {control_state::Normal, control_state::Highlighted})
            b->setTitleColor(iEditing_ ? Color{1, 1, 1, 0.2} : Color::white(), state);
        b->titleLabel()->setShadowOffset({0, iEditing_ ? 1.0 : 2.0});
        b->titleLabel()->setFont(iEditing_ ? Font::system(16) : Font::boldSystem(16));
        // The faded title and the disabled picture change just the look; this is what keeps new
        // lists and syncs from starting during editing.
        b->setUserInteractionEnabled(!iEditing_);
    }
}

// ---- New lists ----

void MyListViewController::didFinishPickingMediaWithInfo(const std::vector<IPodMusicInfoItemPtr>& picked,
                                                         const std::string& key) {
    // The picker is dismissed before the key is checked, so it closes even when no list results.
    if (auto app = LirvoPadAppDelegate::shareInstance(); app && app->iRootViewController())
        app->iRootViewController()->dismissViewControllerAnimated(true);
    // The key is the name under which the songs are cached, so an empty one creates nothing. An
    // empty pick under a valid key does create a list, shown with 0 songs.
    if (key.empty()) return;
    auto& hub = AppData::getInstance();
    hub.cacheUserList(picked, key);
    // Saved before the tile shows, so a list on screen is a list on disk.
    hub.saveUserLists();
    createFolderWithName(key, int32_t(picked.size()));
}

void MyListViewController::lirvoPickerNavControllerDidCancel(LirvoPickerNavController*) {
    if (auto app = LirvoPadAppDelegate::shareInstance(); app && app->iRootViewController())
        app->iRootViewController()->dismissViewControllerAnimated(true);
}

void MyListViewController::createFolderWithName(const std::string& name, int32_t songNum) {
    // Without a grid there is no tile to add, though a list coming from the picker has already
    // been saved by then.
    if (!iSongFolderView_) return;
    iSongFolderView_->AddUserItemWithName(name, songNum);
    // The bounds are set after the tile is added, so that they take it into account; then the
    // picture for the new tile is requested.
    iSongFolderView_->SetScrollBounds();
    iSongFolderView_->RequestNewCreateItemAlbum();
}

bool MyListViewController::leftBtnPressed(LvGlobalDlg* dialog) {
    if (!dialog) return true;
    // acceptedListName decides whether the input can serve as a name. Without an accepted name the
    // dialog just closes and no picker opens.
    auto name = LirvoPadAppDelegate::acceptedListName(dialog->inputContent());
    if (!name) {
        dialog->close();
        return true;
    }
    // Closes at once, because the next step brings up the picker for the songs of the new list.
    dialog->closeWithoutAnimation();
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showPicker(*name);
    return true;
}

bool MyListViewController::rightBtnPressed(LvGlobalDlg* dialog) {
    if (dialog) dialog->close();
    return true;
}

bool MyListViewController::centerBtnPressed(LvGlobalDlg* dialog) { return rightBtnPressed(dialog); }

bool MyListViewController::leftBtnPressedInAlertView(KivoLoginAlertView* alert) {
    if (!alert) return true;
    // The input is read while the alert is still open. The alert then closes in either case, and
    // the picker follows if the name was accepted.
    auto name = LirvoPadAppDelegate::acceptedListName(alert->inputContent());
    alert->close();
    if (name)
        if (auto app = LirvoPadAppDelegate::shareInstance()) app->showPicker(*name);
    return true;
}

bool MyListViewController::rightBtnPressedInAlertView(KivoLoginAlertView* alert) {
    if (alert) alert->close();
    return true;
}

// ---- Downloads ----

void MyListViewController::updateLocalSongsNum() {
    if (auto local = localSongsItem())
        local->iSongNumLabel()->setText(songCount(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray().size()));
}

void MyListViewController::updateDownloadSongNum() {
    if (!iSongFolderView_) return;
    // Type 2 is the tile of the downloads, as 1 is the device songs and 3 a user list; onItemPlay
    // shows the same mapping up to 5. The label counts each task, finished or not.
    for (const auto& item : iSongFolderView_->iItemArray())
        if (item->iItemType() == 2) item->iSongNumLabel()->setText(songCount(MusicDownloadManager::getInstance().getTaskCount()));
}

void MyListViewController::updateFolderItemNum(const std::string& name) {
    if (!iSongFolderView_) return;
    auto item = iSongFolderView_->itemNamed(name);
    UserListPtr list = AppData::getInstance().getUserListCache(name);
    // A list missing from the cache shows 0 songs, and a name without a tile is ignored.
    if (item) item->iSongNumLabel()->setText(songCount(list ? list->size() : 0));
}

void MyListViewController::refreshNewTaskLableAdd(const Notification&) {
    if (!iSongFolderView_) return;
    // The badge shows the number of new tasks, while the label updated below shows the total.
    for (const auto& item : iSongFolderView_->iItemArray())
        if (item->iItemType() == 2) item->setTipNum(MusicDownloadManager::getInstance().newTaskNum());
    updateDownloadSongNum();
}

void MyListViewController::refreshNewTaskLableFinish(const Notification&) {
    updateLocalSongsNum();
    // The groupings may now hold a new song, so both pages count as outdated. Nothing is built
    // here; showCategoryPage does it when a segment is next shown.
    loadSingerFolderView_ = true;
    loadAlbumFolderView_ = true;
}

namespace {

// A device song or user-list entry is the deleted download: the same persistent id, or the same
// music id at the same quality.
bool matchesExactly(const IPodMusicInfoItem& entry, const IPodMusicInfoItem& deleted) {
    // Both sides are tested before they are compared, so two missing ids do not count as equal.
    // With deleted id "7" at quality 1, an entry with music id "7" at quality 2 stays, while an
    // entry with persistent id "7" matches at any quality.
    if (entry.persistentID() && deleted.musicid() && *entry.persistentID() == *deleted.musicid()) return true;
    return entry.musicid() && deleted.musicid() && *entry.musicid() == *deleted.musicid() &&
           entry.qualityType() == deleted.qualityType();
}

// A grouping's entry is the deleted download's song, whatever its quality.
bool matchesSong(const IPodMusicInfoItem& entry, const IPodMusicInfoItem& deleted) {
    // Leaves quality out: with deleted id "7" at quality 1, a grouping entry with music id "7" at
    // quality 2 matches too. Without an id on the deleted side nothing matches.
    if (!deleted.musicid()) return false;
    return (entry.persistentID() && *entry.persistentID() == *deleted.musicid()) ||
           (entry.musicid() && *entry.musicid() == *deleted.musicid());
}

// Copies of the lists, taken on the main thread for a search on another.
struct ListCopies {
    // The containers are copied but the songs in them are shared. A song found in a copy is
    // therefore the same object as in the live list, and removeFunction can find it again by
    // pointer.
    std::vector<IPodMusicInfoItemPtr> device;
    std::vector<std::pair<std::string, std::vector<IPodMusicInfoItemPtr>>> userLists;
    LvIPodMediaMgr::SongGroups singers, albums;
};

IPodMusicInfoItemPtr firstMatch(const std::vector<IPodMusicInfoItemPtr>& songs, const IPodMusicInfoItem& deleted,
                                bool (*matches)(const IPodMusicInfoItem&, const IPodMusicInfoItem&)) {
    // Null entries are skipped, and a null result means that nothing matched.
    for (const auto& song : songs)
        if (song && matches(*song, deleted)) return song;
    return nullptr;
}

// Reads nothing but the copies, so it can run off the main thread. The device list and each group
// give at most one song, the first match, whereas a user list gives each matching entry, since the
// same song may be in it more than once.
MyListViewController::Removal search(const ListCopies& copies, const IPodMusicInfoItem& deleted) {
    MyListViewController::Removal found;
    found.device = firstMatch(copies.device, deleted, matchesExactly);
    for (const auto& [name, list] : copies.userLists) {
        std::vector<IPodMusicInfoItemPtr> entries;
        for (const auto& song : list)
            if (song && matchesExactly(*song, deleted)) entries.push_back(song);
        if (!entries.empty()) found.userLists.emplace_back(name, std::move(entries));
    }
    // Pairs each grouping with its output list so that one loop serves both. The key is kept with
    // the song, because removal goes by group.
    for (auto [groups, out] : {std::pair{&copies.singers, &found.singers}, std::pair{&copies.albums, &found.albums}})
        for (const auto& [key, songs] : *groups)
            if (auto song = firstMatch(songs, deleted, matchesSong)) out->emplace_back(key, song);
    return found;
}

}  // namespace

void MyListViewController::refreshNewTaskLableRemove(const Notification& n) {
    auto task = n.objectAs<DownloadTask>();
    if (!task) return;
    // A song object with the task's id, quality and action, made so that the match functions can
    // compare two values of the same type.
    auto deleted = std::make_shared<IPodMusicInfoItem>();
    deleted->setMusicid(task->dlId());
    deleted->setQualityType(task->qualityType());
    deleted->setNetMediaAction(task->netMediaAction());
    // The download count is corrected right away; the other lists wait for the search.
    updateDownloadSongNum();

    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    auto copies = std::make_shared<ListCopies>();
    copies->device = library->iPodMusicArray();
    if (const auto& lists = AppData::getInstance().customListDictionary())
        for (const auto& [name, list] : *lists)
            if (list) copies->userLists.emplace_back(name, *list);
    copies->singers = library->iPodMusicSingerDict();
    copies->albums = library->iPodMusicAlbumDict();
    std::weak_ptr<MyListViewController> weak = me();
    // The operation owns the copies and the deleted song through shared pointers and holds the tab
    // weakly, so the tab may go away during the search. The result goes back to the main loop,
    // where the live lists can be changed.
    operationQueue_->addOperation([weak, copies, deleted] {
        auto found = std::make_shared<Removal>(search(*copies, *deleted));
        RunLoop::main().post([weak, found] {
            if (auto tab = weak.lock()) tab->removeFunction(*found);
        });
    });
}

void MyListViewController::removeFunction(const Removal& found) {
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    if (library->removeSong(found.device)) updateLocalSongsNum();
    auto& hub = AppData::getInstance();
    bool listsChanged = false;
    for (const auto& [name, entries] : found.userLists) {
        // Time has passed since the copies were taken, so each list is fetched again by name. One
        // that has been deleted since is skipped.
        UserListPtr list = hub.getUserListCache(name);
        if (!list) continue;
        const size_t before = list->size();
        // The binding is captured by an init-capture: clang before 16 cannot capture it.
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&entries = entries](const IPodMusicInfoItemPtr& song) {
                                       // Compares pointers, not ids, so just the entries that were
                                       // found go. A song added after the copies were taken stays,
                                       // even with the same id.
                                       return std::find(entries.begin(), entries.end(), song) != entries.end();
                                   }),
                    list->end());
        // An unchanged size means that the found entries had already gone, so neither the tile nor
        // the stored lists need an update. A list of 5 with 2 found entries drops to 3 and goes
        // on.
        if (list->size() == before) continue;
        listsChanged = true;
        updateFolderItemNum(name);
    }
    // Saves once after the loop, however many lists changed.
    if (listsChanged) hub.saveUserLists();
    // A page being built keeps its grouping until the build's end step.
    if (singerViewLoading_) heldSingers_.insert(heldSingers_.end(), found.singers.begin(), found.singers.end());
    else if (removeFromGrouping(true, found.singers)) loadSingerFolderView_ = true;
    if (albumViewLoading_) heldAlbums_.insert(heldAlbums_.end(), found.albums.begin(), found.albums.end());
    else if (removeFromGrouping(false, found.albums)) loadAlbumFolderView_ = true;
}

bool MyListViewController::removeFromGrouping(bool singers,
                                              const std::vector<std::pair<std::string, IPodMusicInfoItemPtr>>& found) {
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    bool removed = false;
    // The call stands left of the || on purpose: with the operands swapped, the first success
    // would stop the remaining songs from being removed.
    for (const auto& [key, song] : found) removed = library->removeFromGroup(singers, key, song) || removed;
    return removed;
}

bool MyListViewController::waitForSearchesForTesting(double realTimeout) {
    return operationQueue_->waitUntilAllOperationsAreFinished(realTimeout);
}

void MyListViewController::onSyncBtn() {
    // Set before the scan starts and kept in AppData rather than in the view, so that a view
    // loaded during the scan can put the tip up again.
    AppData::getInstance().setOnSync(true);
    LvIPodMediaMgr::shareLvIPodMediaMgr()->synciPodLibrary();
    startActivityTip();
}

void MyListViewController::startActivityTip() {
    // The mask stands for the tip's views too, as loadView creates them together and viewDidUnload
    // drops them together. Without a view, loadView shows the tip later if the scan is still
    // going.
    if (!syncMaskView_) return;
    syncMaskView_->setHidden(false);
    activityBG_->setHidden(false);
    activityView_->startAnimating();
    activityTip_->setHidden(false);
}

void MyListViewController::stopActvityTip() {
    if (!syncMaskView_) return;
    syncMaskView_->setHidden(true);
    activityBG_->setHidden(true);
    activityView_->stopAnimating();
    activityTip_->setHidden(true);
}

void MyListViewController::setSyncState(bool syncing) {
    iSyncing_ = syncing;
    if (iSongCategoryNaviPanel_) iSongCategoryNaviPanel_->setUserInteractionEnabled(false);
}

void MyListViewController::onIPodMediaNotification(const Notification&) {
    // Both flags are cleared even without a view. iSyncing_ goes first, because while it is set
    // onSongCategoryNaviAction would undo the selection of a segment.
    iSyncing_ = false;
    AppData::getInstance().setOnSync(false);
    if (!iSongFolderView_) return;
    // The grid comes to the front with the first segment, so that control and page agree.
    iSongCategoryNaviPanel_->setUserInteractionEnabled(true);
    iSongCategoryNaviPanel_->setSelectedSegmentIndex(0);
    showGrid();
    setEditBtnState();
    if (auto local = localSongsItem())
        local->iSongNumLabel()->setText(songCount(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray().size()));
    // The caches may have changed with the scan, so the count of each user list is read again; a
    // list that is missing shows 0.
    for (const auto& item : iSongFolderView_->iItemArray()) {
        if (item->iItemType() != 3) continue;
        UserListPtr list = AppData::getInstance().getUserListCache(item->name());
        item->iSongNumLabel()->setText(songCount(list ? list->size() : 0));
    }
    // Pages built before the scan show the old groupings, so each is rebuilt when its segment is
    // next shown.
    loadSingerFolderView_ = true;
    loadAlbumFolderView_ = true;
    // Comes last, so the mask is lifted from a grid that already shows the new counts.
    stopActvityTip();
}

CFolderItemPtr MyListViewController::localSongsItem() const {
    if (!iSongFolderView_) return nullptr;
    // Gives the first tile of type 1, or null when there is no grid or no such tile, so callers
    // test the result.
    for (const auto& item : iSongFolderView_->iItemArray())
        if (item->iItemType() == 1) return item;
    return nullptr;
}

// ---- Opening a tile ----

void MyListViewController::showSongList(const std::shared_ptr<Rotate3dAnimationView>& page, const std::any&) {
    if (!page) return;
    // The father is held weakly and may be gone. The page is pushed just when the father is a
    // navigation controller; otherwise it gets its delegate and nothing is shown.
    auto father = fatherDelegate().lock();
    page->setPushAnimationDelegate(father);
    if (auto stack = std::dynamic_pointer_cast<NavigationController>(father)) stack->pushViewController(page, true);
}

void MyListViewController::onItemSingleTouch(const Notification& n) {
    auto item = n.objectAs<CFolderItem>();
    // One page may be open at a time. The flag is set when a page is opened and cleared in
    // onExitRotate3dAnimationEnd, so a second touch in between is ignored.
    if (isHasOpenPage_ || !item) return;
    const int32_t type = item->iItemType();
    if (type == 2) {
        auto& downloads = MusicDownloadManager::getInstance();
        // Opening the downloads counts as having seen the new tasks, so the counter is reset
        // before the tile's badge is read from it.
        downloads.setNewTaskNum(0);
        item->setTipNum(downloads.newTaskNum());
        isHasOpenPage_ = true;
        dlListView_ = std::make_shared<DownLoadListViewController>();
        dlListView_->setRotate3dAnimationDelegate(me());
        dlListView_->setFolder(item);
        showSongList(dlListView_, {});
        dlListView_->setSongListName(item->name());
        dlListView_->setListIcon(Image::named("ipad_music_zhuanji_huancun.png"));
        dlListView_->refreshSongList();
    } else if (type == 1 || (type >= 3 && type <= 5)) {
        isHasOpenPage_ = true;
        mediaDetailViewController_ = std::make_shared<MediaDetailViewController>();
        mediaDetailViewController_->setRotate3dAnimationDelegate(me());
        mediaDetailViewController_->setFolderItem(item);
        mediaDetailViewController_->setListType(type);
        showSongList(mediaDetailViewController_, {});
    }
}

void MyListViewController::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& page) {
    isHasOpenPage_ = false;
    // The page is recognised by its pointer and released here, once its closing animation has
    // ended; released earlier it would lose the tab's reference during the animation.
    if (page && page == mediaDetailViewController_) {
        mediaDetailViewController_.reset();
        // If a sync is running when the detail page closes, the device tile shows the waiting
        // text. onIPodMediaNotification puts a number there again.
        if (iSyncing_)
            if (auto local = localSongsItem()) local->iSongNumLabel()->setText(kDeviceSongsCountWhileSyncing);
    } else if (page && page == dlListView_) {
        dlListView_.reset();
    }
}

// ---- Playing ----

void MyListViewController::markPlaying(const CFolderItemPtr& item) {
    // Expects a tile that is not null; both callers check. The former tile is reset just when it
    // is another one, as playing the same tile again would otherwise switch off the highlight set
    // here.
    item->SetPlayButtonHL();
    if (iCurFolderItem_ && iCurFolderItem_ != item) iCurFolderItem_->SetPlayButtonNormal();
    iCurFolderItem_ = item;
}

void MyListViewController::onItemPlay(const Notification& n) {
    auto item = n.objectAs<CFolderItem>();
    if (!item) return;
    const int32_t type = item->iItemType();
    if (type >= 1 && type <= 3) {
        // An empty list of type 1 to 3 ends the call before the mark moves, so the tile that was
        // marked stays marked. Types 4 and 5 go on without this check.
        bool empty = true;
        if (type == 1) {
            empty = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray().empty();
        } else if (type == 2) {
            // Looks at finished downloads, unlike the tile's label, which counts each task: a tile
            // showing 3 songs with none finished plays nothing.
            empty = MusicDownloadManager::getInstance().getFinishTasks().empty();
        } else {
            UserListPtr list = AppData::getInstance().getUserListCache(item->name());
            empty = !list || list->empty();
        }
        if (empty) return;
    }
    // A tile of another type becomes the current one without a highlight, and nothing is played.
    if (type < 1 || type > 5) {
        if (iCurFolderItem_ && iCurFolderItem_ != item) iCurFolderItem_->SetPlayButtonNormal();
        iCurFolderItem_ = item;
        return;
    }
    markPlaying(item);
    switch (type) {
        case 1: playLocalFolder(item); break;
        case 2: playDownloadFolder(item); break;
        case 3: playSelfCreateFolder(item); break;
        case 4: playSingerCategoryFolder(item); break;
        case 5: playAlbumCategoryFolder(item); break;
        default: break;
    }
}

namespace {
void playFromFirst(const std::vector<LvMediaInfoPtr>& list, int32_t type, const std::string& title, const char* id) {
    auto engine = LvPlayEngine::sharePlayEngine();
    // The list has to be in the engine before the song at index 0 is asked for.
    engine->setPlayList(list, type, title, std::string(id));
    engine->playFolderIndex(0);
}
}  // namespace

void MyListViewController::playLocalFolder(const CFolderItemPtr& item) {
    playFromFirst(playList(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray()), item->iItemType(), item->name(), "101");
}

void MyListViewController::playDownloadFolder(const CFolderItemPtr& item) {
    // Title and id come from the download page's class, so both places use the same values for
    // this list.
    playFromFirst(DownLoadListViewController::finishedDownloadsList(), item->iItemType(),
                  DownLoadListViewController::kListTitle, DownLoadListViewController::kListId);
}

void MyListViewController::playSelfCreateFolder(const CFolderItemPtr& item) {
    UserListPtr list = AppData::getInstance().getUserListCache(item->name());
    // onItemPlay has already turned away a missing or empty list; the null check keeps this method
    // usable by itself.
    playFromFirst(list ? playList(*list) : std::vector<LvMediaInfoPtr>{}, item->iItemType(), item->name(), "107");
}

void MyListViewController::playSingerCategoryFolder(const CFolderItemPtr& item) {
    const auto songs = groupOf(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict(), item->name());
    playFromFirst(playList(songs), item->iItemType(), item->name(), "102");
}

void MyListViewController::playAlbumCategoryFolder(const CFolderItemPtr& item) {
    // The grouping's key has two parts, so that albums with the same name stay apart: name "A"
    // with data "B" looks up "A+_+B". The play list's title remains the name alone.
    const std::string key = item->name() + kAlbumKeySeparator + item->iStrData();
    const auto songs = groupOf(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicAlbumDict(), key);
    playFromFirst(playList(songs), item->iItemType(), item->name(), "103");
}

void MyListViewController::onListPlay(const Notification& n) {
    // Moves the mark to the tile and leaves the playing itself to others.
    if (auto item = n.objectAs<CFolderItem>()) markPlaying(item);
}

void MyListViewController::onFastPlay(const Notification&) {
    // Switches the highlight off but keeps the tile as the current one; markPlaying can highlight
    // it again or pass the mark to another tile.
    if (iCurFolderItem_) iCurFolderItem_->SetPlayButtonNormal();
}

void MyListViewController::setCurItem(const Notification& n) {
    // The tile arrives wrapped in a second notification. The pointer form of any_cast gives null
    // for any other content instead of throwing, and such a notification is ignored. The tile
    // becomes current without a change to its button.
    const auto* placed = std::any_cast<Notification>(&n.object);
    if (!placed) return;
    if (auto item = placed->objectAs<CFolderItem>()) iCurFolderItem_ = item;
}

void MyListViewController::onDeleteNotifcation(const Notification& n) {
    auto item = n.objectAs<CFolderItem>();
    // Forgets a deleted tile, so that it is not kept alive here and markPlaying does not go on to
    // reset its button.
    if (item && item == iCurFolderItem_) iCurFolderItem_.reset();
}

// ---- Kept for completeness ----

std::vector<IPodMusicInfoItemPtr> MyListViewController::loadSongsWithSinger(const std::string& singer) {
    std::vector<IPodMusicInfoItemPtr> songs;
    for (const auto& item : groupOf(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict(), singer)) {
        // Copies each song, so that clearing the playing mark does not reach the object shared
        // with the grouping.
        auto copy = std::make_shared<IPodMusicInfoItem>(*item);
        copy->setIsPlaying(false);
        songs.push_back(copy);
    }
    return songs;
}

void MyListViewController::resetSubView() {
    // Taken out of its parent first, because the parent holds a reference too and would keep
    // showing it. Afterwards the methods that check for the grid return early.
    if (iSongFolderView_) iSongFolderView_->removeFromSuperview();
    iSongFolderView_.reset();
}
