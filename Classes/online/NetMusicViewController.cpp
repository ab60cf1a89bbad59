/*
 * Joins the catalogue's five pages, the page container and the region notice into one tab that
 * shows either the pages or the notice. create builds the pages and the container once; loadView
 * puts their views on screen and may run again after an unload. Two notifications, and a flag kept
 * in AppData, decide which side shows, and showRegionState does the switching for both. Appearance
 * and rotation calls come from outside, are used for the tab's own frames, then handed to the
 * container or its selected page.
 */
#include "online/NetMusicViewController.h"

#include "LvUtils/AppIndexer.h"
#include "online/HomePageViewController.h"
#include "online/HotAlbumCategoryVC.h"
#include "online/HotSingerCategoryVC.h"
#include "online/KvNetTabBarController.h"
#include "online/MVPageVC.h"
#include "online/RadioCategoryVC.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "shell/OrientationLayout.h"
#include "shell/RegionNotice.h"

using namespace kit;

namespace {
constexpr const char* kWhiteListNotification = "WhiteListNotification";
// Each place holds the landscape rectangle first, then the portrait one, as x, y, width and
// height. In landscape the notice is centred: 239 + 546 / 2 = 512, half of 1024.
const Place kRootPlace{{0, 0, 1024, 547}, {0, 0, 768, 805}};
const Place kStripPlace{{0, 0, 1024, 42}, {0, 0, 768, 42}};
const Place kNoticePlace{{239, 66, 546, 441}, {121, 166, 546, 441}};
}  // namespace

std::shared_ptr<NetMusicViewController> NetMusicViewController::create() {
    // The parent links need a weak pointer to the finished object, so the wiring is done here and
    // not in the constructor.
    auto me = std::shared_ptr<NetMusicViewController>(new NetMusicViewController());
    me->homePage_ = std::make_shared<HomePageViewController>();
    me->hotSingerVC_ = std::make_shared<HotSingerCategoryVC>();
    me->hotAlbumVC_ = std::make_shared<HotAlbumCategoryVC>();
    me->radioVC_ = std::make_shared<RadioCategoryVC>();
    me->mvVC_ = std::make_shared<MVPageVC>();
    // The radio page opens no dialog, so it gets no parent.
    std::weak_ptr<SectionScreen> parent = me;
    me->homePage_->setParent(parent);
    me->hotSingerVC_->setParent(parent);
    me->hotAlbumVC_->setParent(parent);
    me->mvVC_->setParent(parent);
    me->tabBarController_ = std::make_shared<KvNetTabBarController>();
    // The order of this list matters: viewWillAppear selects a page by its stored index.
    me->tabBarController_->setViewControllers({me->homePage_, me->hotAlbumVC_, me->hotSingerVC_, me->radioVC_, me->mvVC_});
    return me;
}

NetMusicViewController::~NetMusicViewController() { unregisteNotification(); }

void NetMusicViewController::loadView() {
    // This frame is provisional; reLayout sets the real one before the tab appears.
    auto v = makeClearView({0, 0, 1024, 624});
    setView(v);
    tTabBarBG_ = std::make_shared<ImageView>(kStripPlace.land);
    tTabBarBG_->setImage(pictureByPath("ipad_music_black_bg"));
    v->addSubview(tTabBarBG_);
    // Added after the strip and before the notice, so the bar draws over the one and under the
    // other.
    v->addSubview(tabBarController_->view());
    iForbiddenIPView_ = makeRegionNoticeView();
    v->addSubview(iForbiddenIPView_);
    registeNotification();
    // A notification posted while no view was loaded found no observer here, so the stored flag
    // stands in for it.
    iForbiddenIP_ = AppData::getInstance().IsForbiddenIP();
    // The refusal came before the view: shown as it is, the hub already knows it.
    if (iForbiddenIP_) showRegionState(true);
    // Zero means not laid out, which makes the next reLayout place the new views whatever the
    // orientation.
    orientation_ = 0;
}

void NetMusicViewController::registeNotification() {
    // Dropping earlier observations first keeps a reloaded view from handling each notification
    // twice.
    unregisteNotification();
    std::weak_ptr<NetMusicViewController> weak = std::static_pointer_cast<NetMusicViewController>(selfPtr());
    auto& center = NotificationCenter::defaultCenter();
    forbiddenObservation_ = center.addObserver(kForbiddenIPNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->onForbiddenIP(n);
    });
    whiteListObservation_ = center.addObserver(kWhiteListNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->onWhiteList(n);
    });
}

void NetMusicViewController::unregisteNotification() {
    forbiddenObservation_ = {};
    whiteListObservation_ = {};
}

void NetMusicViewController::viewDidUnload() {
    // The container and its pages stay; only what loadView makes is released, hence the null
    // checks in reLayout and showRegionState.
    unregisteNotification();
    iForbiddenIPView_.reset();
    tTabBarBG_.reset();
}

void NetMusicViewController::viewWillAppear(bool animated) {
    // The tab's own frames are set before the container prepares its page.
    reLayout(interfaceOrientation(), 0);
    tabBarController_->viewWillAppear(animated);
    tabBarController_->setSelectedIndex(AppIndexer::sharedAppIndexer()->netTabIndex(), true);
}

void NetMusicViewController::viewDidAppear(bool animated) {
    if (auto page = tabBarController_->selectedViewController()) page->viewDidAppear(animated);
}

void NetMusicViewController::viewWillDisappear(bool animated) {
    if (auto page = tabBarController_->selectedViewController()) page->viewWillDisappear(animated);
}

void NetMusicViewController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    tabBarController_->willRotateToInterfaceOrientation(o, duration);
}

void NetMusicViewController::reLayout(int o, double) {
    if (isViewLoaded() && orientationClassChanges(orientation_, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kRootPlace.of(portrait));
        if (tTabBarBG_) {
            tTabBarBG_->setFrame(kStripPlace.of(portrait));
            tTabBarBG_->setImage(pictureByPath(portrait ? "ipad_music_black_bg_sp" : "ipad_music_black_bg"));
        }
        if (iForbiddenIPView_) iForbiddenIPView_->setFrame(kNoticePlace.of(portrait));
    }
    // Stored even when no frame changed, as in a turn from portrait to upside-down portrait, so
    // the next turn is compared with the current orientation.
    orientation_ = o;
}

void NetMusicViewController::onForbiddenIP(const Notification&) {
    // The flag is stored as well as shown, so a later loadView starts in the right state.
    AppData::getInstance().SetForbiddenIP(true);
    showRegionState(true);
}

void NetMusicViewController::onWhiteList(const Notification&) {
    AppData::getInstance().SetForbiddenIP(false);
    showRegionState(false);
}

void NetMusicViewController::showRegionState(bool forbidden) {
    tabBarController_->OnForbiddenIP(forbidden);
    if (tTabBarBG_) tTabBarBG_->setHidden(forbidden);
    homePage_->view()->setHidden(forbidden);
    // Whichever page was shown, none stays around the notice while the bar is gone.
    if (kit::View* area = tabBarController_->mainView()) area->setHidden(forbidden);
    if (iForbiddenIPView_) iForbiddenIPView_->setHidden(!forbidden);
}
