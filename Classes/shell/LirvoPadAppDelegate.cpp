/*
 * Brings the application up, reacts to life-cycle events and turns calls and notifications into
 * screens, sheets and toasts on one root stack. The order of that stack matters: the splash screen
 * lies at index 0 and presents the sheets, and the helpers look for the main screen at index 1.
 * Going to the background pops back to the splash screen, and becoming active pushes a fresh main
 * screen when the splash screen is on top. A dedication request without a login leaves through
 * UserManager, and finishTaskBeforeLogin resumes it.
 */
#include "shell/LirvoPadAppDelegate.h"

#include <mutex>

#include "LvModel/CMusicDB.h"
#include "LvModel/LvMediaInfo.h"
#include "account/AccountPanelController.h"
#include "account/KivoGlobalLoginNC.h"
#include "account/OrderSongController.h"
#include "account/UserManager.h"
#include "LvUtils/FileManager.h"
#include "LvUtils/LirvoPersist.h"
#include "kit/core/Log.h"
#include "library/MyListViewController.h"
#include "kit/core/Timer.h"
#include "kit/media/AudioSession.h"
#include "kit/ui/Responder.h"
#include "library/CFolderItem.h"
#include "online/NetHomePageCacheManager.h"
#include "player/AlbumManager.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicData.h"
#include "playerui/FullViewController.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticItems.h"
#include "protocol/StatisticManager.h"
#include "shell/DialogWidgets.h"
#include "shell/LvGlobals.h"
#include "shell/KvTabBarController.h"
#include "shell/MainViewController.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/OperationGuideViewController.h"
#include "shell/PopDialog.h"
#include "shell/RootViewController.h"
#include "shell/SplashScreenViewController.h"
#include "shell/ToastView.h"

namespace {
std::mutex gMutex;
std::shared_ptr<LirvoPadAppDelegate> gShared;

constexpr const char* kNoFileMessage =
    "很抱歉，由于iPad存储空间不足，iOS系统自动删除了Lirvo下载的歌曲文件。请重新下载您喜欢的歌曲。";
}  // namespace

std::shared_ptr<LirvoPadAppDelegate> LirvoPadAppDelegate::shareInstance() {
    std::lock_guard lock(gMutex);
    // The copy is made while the lock is held, so the caller keeps its delegate alive even if
    // another thread replaces the stored one right afterwards.
    return gShared;
}

void LirvoPadAppDelegate::setShareInstance(std::shared_ptr<LirvoPadAppDelegate> delegate) {
    // Declared before the lock, so it is destroyed after the lock is released. If this was the
    // last owner, the old delegate's destructor runs with gMutex free; under the lock, a call to
    // shareInstance() from there would deadlock on this non-recursive mutex.
    std::shared_ptr<LirvoPadAppDelegate> old;
    std::lock_guard lock(gMutex);
    old = std::move(gShared);
    gShared = std::move(delegate);
}

void LirvoPadAppDelegate::resetForTesting() { setShareInstance(nullptr); }

LirvoPadAppDelegate::~LirvoPadAppDelegate() { unregistLirvoAppNotification(); }

int32_t LirvoPadAppDelegate::currentNetworkStatus() const {
    return ReachabilityManager::sharedInstance().networkStatus();
}

bool LirvoPadAppDelegate::didFinishLaunching() {
    keepDeviceFactsAtLaunch();
    needSwizzlingNaviBar_ = true;
    kit::log::info("syn old data start");
    if (LirvoPersist::sharePersist()->needSynDocFiles()) {
        auto files = FileManager::sharedFileManager();
        if (files->docDirHasConfigFiles()) files->startMoveConfigFiles();
        files->checkConfigFilesBackup();
        if (files->docDirHasMusicFiles()) files->startMoveMusicFiles();
    }
    CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
    auto deviceLibrary = LvIPodMediaMgr::shareLvIPodMediaMgr();
    deviceLibrary->createLocalPlayer();
    deviceLibrary->restoreiPodMusicList();
    AppData::getInstance().restoreUserLists();
    deviceLibrary->registerForMediaPlayerNotifications();
    kit::log::info("syn old data end");
    cacheIsCleared_ = false;

    auto& session = kit::AudioSession::shared();
    session.setCategory("AVAudioSessionCategoryPlayback");
    // A refusal is logged and launching goes on.
    if (!session.setActive(true)) kit::log::warn("Couldn't make audio session active: %s", "interrupted");

    // shared_from_this() needs a shared_ptr that already owns the delegate; without one it throws
    // std::bad_weak_ptr. The pointer is stored before the session check and before the screens are
    // built, so code they run can already use shareInstance().
    auto me = shared_from_this();
    setShareInstance(me);
    CSessionMgr::SharedInstance().CheckSession(me);

    auto splash = std::make_shared<SplashScreenViewController>();
    // The splash screen becomes the bottom of the stack and pushMainScreen puts the main screen at
    // index 1; mainScreenOf and presentAsSheet depend on this order.
    iRootViewController_ = RootViewController::create(splash);
    iRootViewController_->view()->setTag(RootViewController::kViewTag);
    pushMainScreen();

    if (!window_) window_ = kit::Window::create();
    window_->setRootViewController(iRootViewController_);
    window_->setBackgroundColor(kit::Color::black());
    window_->makeKeyAndVisible();

    // The guide is presented from the root controller, so it waits until that controller is in a
    // visible window.
    if (LirvoPersist::sharePersist()->isFirstRunning()) showOperationGuideView();
    ReachabilityManager::sharedInstance().startNotifier();
    if (needSwizzlingNaviBar_) {
        installNavigationBarDrawing();
        needSwizzlingNaviBar_ = false;
    }
    registLirvoAppNotification();
    return true;
}

void LirvoPadAppDelegate::showOperationGuideView() {
    if (!iRootViewController_) return;
    // The guide and its delegate link are made once, and a later call while the pointer is held
    // presents the same object. The transition style is set on each call because closing changes
    // it to a cross-dissolve.
    if (!operationGuide_) {
        operationGuide_ = std::make_shared<OperationGuideViewController>();
        operationGuide_->setOperationGuideDelegate(std::static_pointer_cast<OperationGuideDelegate>(shared_from_this()));
    }
    operationGuide_->setModalTransitionStyle(kit::ModalTransitionStyle::CoverVertical);
    operationGuide_->setModalPresentationStyle(kit::ModalPresentationStyle::CurrentContext);
    iRootViewController_->presentViewController(operationGuide_, true);
}

void LirvoPadAppDelegate::closeOperationGuideView() {
    if (!operationGuide_) return;
    operationGuide_->setModalTransitionStyle(kit::ModalTransitionStyle::CrossDissolve);
    operationGuide_->dismissViewControllerAnimated(true);
    // The pointer outlives the dismissal call, so the animation still has its controller. The
    // callback captures the delegate weakly and does nothing if it is gone.
    std::weak_ptr<LirvoPadAppDelegate> weak = weak_from_this();
    kit::performAfter(shared_from_this(), "releaseOperationGuideView", kGuideReleaseDelay, [weak] {
        if (auto me = weak.lock()) me->releaseOperationGuideView();
    });
}

void LirvoPadAppDelegate::releaseOperationGuideView() { operationGuide_.reset(); }

void LirvoPadAppDelegate::pushMainScreen() {
    auto main = MainViewController::create();
    main->view()->setTag(MainViewController::kViewTag);
    // Needs a root controller: didFinishLaunching creates it just before the call and
    // applicationDidBecomeActive checks for it.
    iRootViewController_->pushViewController(main, false);
}

void LirvoPadAppDelegate::applicationWillResignActive() {
    MusicData::getInstance().clearMusicArray();
    if (mvVC_) mvVC_->pauseMV();
    kit::NotificationCenter::defaultCenter().post("MyResignActiveNotification");
}

void LirvoPadAppDelegate::applicationDidEnterBackground() {
    kit::NotificationCenter::defaultCenter().post("MyEnterBackgroundNotification");
    // The recommended songs are asked for again when the home page next shows.
    NetHomePageCacheManager::shareInstance()->clear();
    // The screens that asked for covers are let go below; the next main screen registers anew.
    AlbumManager::shareAlbumManager()->removeAllService();
    // The picker and the play list are closed through the main screen, which mainScreenOf finds at
    // index 1. After the pop below only the splash screen is left, and both calls would do
    // nothing.
    closePickerView();
    closeAboutView();
    closeCurrPlaylistView();
    if (iRootViewController_) {
        // Presented sheets go first, then the pushed screens, both without animation. This leaves
        // the splash screen on top, which applicationDidBecomeActive takes as its sign to build a
        // new main screen.
        iRootViewController_->dismissViewControllerAnimated(false);
        iRootViewController_->popToRootViewControllerAnimated(false);
    }
    AppData::getInstance().stopHeartBeat();
    AppData::getInstance().stopQuickHeartBeat();
}

void LirvoPadAppDelegate::applicationDidBecomeActive() {
    AppData::getInstance().startHeartBeat();
    if (mvVC_) mvVC_->resumeMV();
    // After launch, or after an interruption that did not reach the background, the main screen or
    // another pushed screen is on top, so no second main screen is added.
    if (iRootViewController_ &&
        std::dynamic_pointer_cast<SplashScreenViewController>(iRootViewController_->topViewController())) {
        pushMainScreen();
        closeKeyBoard();
        iRootViewController_->becomeFirstResponder();
    }
    kit::NotificationCenter::defaultCenter().post("MyBecomeActiveNotification");
}

void LirvoPadAppDelegate::applicationDidReceiveMemoryWarning() {
    kit::log::info("applicationDidReceiveMemoryWarning");
    AppData::getInstance().removeAllFavouriteMuisicListFromCache();
    MusicData::getInstance().checkItemSize();
}

void LirvoPadAppDelegate::switchToViewController(int tag) {
    if (!iRootViewController_) return;
    const bool playerOnTop =
        std::dynamic_pointer_cast<FullViewController>(iRootViewController_->topViewController()) != nullptr;
    if (tag == FullViewController::kViewTag && !playerOnTop) {
        auto player = std::make_shared<FullViewController>();
        player->view()->setTag(FullViewController::kViewTag);
        iRootViewController_->pushViewController(player, true);
    } else if (tag == MainViewController::kViewTag && playerOnTop) {
        iRootViewController_->popViewControllerAnimated(true);
    }
}

void LirvoPadAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    // The token as the platform described it ("<0a1b2c3d 4e5f...>") without its brackets and
    // spaces: lower-case hexadecimal digits of its bytes.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    // Each byte gives two digits, high half first: 0x4e gives kHex[4] and kHex[14], so "4e". The
    // unsigned type matters, because a negative signed char would shift to a negative index
    // outside the table.
    for (unsigned char c : token) {
        digits += kHex[c >> 4];
        digits += kHex[c & 15];
    }
    kit::log::info("device token: %s", digits.c_str());
    CSessionMgr::SharedInstance().setITokenID(digits);
}

void LirvoPadAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    kit::log::warn("remote notification registration failed: %s", error.c_str());
}

void LirvoPadAppDelegate::TestStatistic() {
    auto item = std::make_shared<StatisticItem>();
    item->setUID(std::string("10001"));
    item->setVersion(std::string("171"));
    item->setSongFolder(std::string("1"));
    item->setSongID(std::string("1001"));
    item->setStartTime(std::string("2012-01-01 00:00:00"));
    item->setEndTime(std::string("2012-01-01 00:04:00"));
    item->setNetEnvir(std::string("1"));
    auto& statistics = StatisticManager::shareStatisticManager();
    for (int i = 0; i < 4; ++i) statistics.addStatisticItem(item);
    statistics.postStatisticItem();
}

namespace {
// The local-music screen of the first main screen in the root stack, when it answers the
// custom alert's buttons.
KivoLoginAlertViewDelegate* localMusicAlertAnswerer(const std::shared_ptr<RootViewController>& root) {
    if (!root) return nullptr;
    for (const auto& c : root->viewControllers()) {
        auto main = std::dynamic_pointer_cast<MainViewController>(c);
        // Other controllers are skipped, so the main screen is found wherever it lies. The search
        // ends at the first one, and the result is null if its local-music screen does not take
        // the alert. The returned pointer owns nothing, so the callers use it at once.
        if (!main) continue;
        return dynamic_cast<KivoLoginAlertViewDelegate*>(main->mylistViewController().get());
    }
    return nullptr;
}
}  // namespace

bool LirvoPadAppDelegate::leftBtnPressedInAlertView(KivoLoginAlertView* alert) {
    if (!alert || alert->type() != 3) return false;
    // A screen that answers gets the alert whole: its result is passed on and closing the dialog
    // is left to it. The close() below runs when there is no such screen.
    if (auto* screen = localMusicAlertAnswerer(iRootViewController_)) return screen->leftBtnPressedInAlertView(alert);
    alert->close();
    return true;
}

bool LirvoPadAppDelegate::rightBtnPressedInAlertView(KivoLoginAlertView* alert) {
    if (!alert || alert->type() != 3) return false;
    if (auto* screen = localMusicAlertAnswerer(iRootViewController_)) return screen->rightBtnPressedInAlertView(alert);
    alert->close();
    return true;
}

bool LirvoPadAppDelegate::centerBtnPressedInAlertView(KivoLoginAlertView* alert) {
    if (!alert) return false;
    alert->close();
    return true;
}

void LirvoPadAppDelegate::closeKeyBoard() {
    if (!iRootViewController_) return;
    // Only a text field gives the keyboard back; the root stack stays the first responder.
    auto first = kit::Responder::firstResponder();
    if (dynamic_cast<kit::TextInput*>(first.get())) first->resignFirstResponder();
}

namespace {
std::shared_ptr<MainViewController> mainScreenOf(const std::shared_ptr<RootViewController>& root) {
    // The size test keeps index 1 in range: a stack of splash screen, main screen and player gives
    // the main screen, and one with only the splash screen gives nullptr. The cast also gives
    // nullptr when another kind of controller lies there.
    if (!root || root->viewControllers().size() <= 1) return nullptr;
    return std::dynamic_pointer_cast<MainViewController>(root->viewControllers()[1]);
}
}  // namespace

namespace {
// The view of the main screen's selected section, or nil.
kit::ViewPtr selectedSectionView(const std::shared_ptr<RootViewController>& root) {
    auto main = mainScreenOf(root);
    auto tabs = main ? main->tabBarController() : nullptr;
    auto section = tabs ? tabs->selectedViewController() : nullptr;
    return section ? section->view() : nullptr;
}

// Inserts the dialog into the host, turning it open from `tile` (centred at `from`) when animated.
void openInHost(const std::shared_ptr<Rotate3dAnimationView>& dialog, const kit::ViewPtr& host, const kit::ViewPtr& tile,
                kit::Point from, bool animated) {
    if (!dialog || !host) return;
    if (animated) dialog->setOrigPositionOfCenter(from.x, from.y);
    dialog->setAppendView(host);
    dialog->showFromView(tile, animated);
}
}  // namespace

void LirvoPadAppDelegate::showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    openInHost(dialog, selectedSectionView(iRootViewController_), nullptr, {}, false);
}

void LirvoPadAppDelegate::showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const kit::ViewPtr& fromView,
                                       const kit::ViewPtr& parentView) {
    kit::ViewPtr host = parentView ? parentView : selectedSectionView(iRootViewController_);
    if (!host || !fromView) return openInHost(dialog, host, nullptr, {}, false);
    // A view's center is in its superview's coordinates, so the conversion starts from the
    // superview and not from fromView itself. A centre of (50, 40) in an unscrolled superview
    // placed at (200, 100) in the host becomes (250, 140).
    const kit::Point centre = host->convertPointFrom(fromView->center(), fromView->superview());
    openInHost(dialog, host, fromView, centre, true);
}

void LirvoPadAppDelegate::showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog,
                                       const std::shared_ptr<CFolderItem>&, const kit::Rect& fromRect,
                                       const kit::ViewPtr& parentView) {
    // fromRect must already be in the host's coordinates, because no conversion follows: {100,
    // 200, 80, 60} gives the centre (140, 230). The folder item is not read.
    kit::ViewPtr host = parentView ? parentView : selectedSectionView(iRootViewController_);
    // The tile stands in for the list tile the dialog opens from: only its size is read.
    openInHost(dialog, host, kit::View::make(fromRect), {fromRect.midX(), fromRect.midY()}, true);
}

void LirvoPadAppDelegate::closePickerView() {
    if (auto main = mainScreenOf(iRootViewController_)) main->closePickerView();
}

void LirvoPadAppDelegate::closeCurrPlaylistView() {
    if (auto main = mainScreenOf(iRootViewController_)) main->closeCurrPlayListWindow();
}

void LirvoPadAppDelegate::registLirvoAppNotification() {
    // Clearing first makes a repeated call replace the observers; otherwise each notification
    // would be handled twice.
    unregistLirvoAppNotification();
    std::weak_ptr<LirvoPadAppDelegate> weak = weak_from_this();
    auto on = [&](const char* name, void (LirvoPadAppDelegate::*handler)(const kit::Notification&)) {
        // The callback copies weak and handler because it outlives this function. A shared pointer
        // here could keep the delegate alive through its own registration. lock() holds the
        // delegate while the handler runs.
        observers_.push_back(kit::NotificationCenter::defaultCenter().addObserver(name, [weak, handler](auto& n) {
            if (auto me = weak.lock()) (me.get()->*handler)(n);
        }));
    };
    on(kNetworkReachabilityChangedNotification, &LirvoPadAppDelegate::notifyNetworkAbilityChanged);
    on(kNotificationMarkPlayIcon, &LirvoPadAppDelegate::markplayIcon);
    on("Notification_Set_Playing_Folder_Item", &LirvoPadAppDelegate::setCurItem);
    on("Play_Not_FolderNotification", &LirvoPadAppDelegate::onFastPlay);
    on("IPodMediaNotification", &LirvoPadAppDelegate::onIPodMediaNotification);
    on(kPlayErrorOfNoFile, &LirvoPadAppDelegate::onPlayErrorNoFileNotification);
    on(kPlayError, &LirvoPadAppDelegate::onPlayError);
    on("Play_MV_Error_Notification", &LirvoPadAppDelegate::onPlayMVError);
}

void LirvoPadAppDelegate::unregistLirvoAppNotification() { observers_.clear(); }

void LirvoPadAppDelegate::markplayIcon(const kit::Notification& n) {
    auto tile = n.objectAs<CFolderItem>();
    // An object of another type leaves the remembered folder as it is. The key below joins song,
    // singer and album name without a separator, a missing one counting as empty: song "A", no
    // singer and album "C" give "AC".
    if (!tile) return;
    auto& hub = AppData::getInstance();
    hub.setIFolderName(tile->name());
    hub.setItemType(tile->iItemType());
    // The tile's first-song names, each only when it has one.
    hub.setIKey(tile->iSongName().value_or("") + tile->iSingerName().value_or("") + tile->iAlbumName().value_or(""));
}

void LirvoPadAppDelegate::setCurItem(const kit::Notification& n) {
    // The received notification itself travels as the object.
    kit::NotificationCenter::defaultCenter().post("Notification_Set_Playing_Folder", std::any(n));
}

void LirvoPadAppDelegate::onFastPlay(const kit::Notification&) {
    AppData::getInstance().setIFolderName(std::nullopt);
    AppData::getInstance().setItemType(-1);
}

void LirvoPadAppDelegate::onIPodMediaNotification(const kit::Notification&) { AppData::getInstance().setOnSync(false); }

void LirvoPadAppDelegate::onPlayErrorNoFileNotification(const kit::Notification&) {
    cacheIsCleared_ = true;
    if (LvPlayEngine::sharePlayEngine()->playListType() != 2) return;
    // The button's picture carries no words of its own, so it is given its title.
    auto dialog = std::make_shared<PopDialog>("", kNoFileMessage, "确定", std::weak_ptr<PopDialogDelegate>{});
    dialog->show();
}

void LirvoPadAppDelegate::onPlayError(const kit::Notification& n) {
    std::string text = n.objectString();
    ToastView::popToastWithText(text.empty() ? std::string("播放错误。") : text);
}

void LirvoPadAppDelegate::onPlayMVError(const kit::Notification&) {
    std::weak_ptr<LirvoPadAppDelegate> weak = weak_from_this();
    kit::Timer::schedule(1.0, false, [weak](kit::Timer&) {
        if (auto me = weak.lock()) me->showPlayMVErrorTip();
    });
}

void LirvoPadAppDelegate::showPlayMVErrorTip() { ToastView::popToastWithText(std::string("MV播放错误，请稍候重试！")); }

void LirvoPadAppDelegate::notifyNetworkAbilityChanged(const kit::Notification& n) {
    // Only the reachability manager tells a network status; the protocol layer's general monitor
    // posts the same name with another object, which is left alone.
    auto* const* manager = std::any_cast<ReachabilityManager*>(&n.object);
    // The pointer form of any_cast gives null for another type instead of throwing, so the first
    // test rejects foreign objects and the second a stored null manager.
    if (!manager || !*manager) return;
    // The first status report only raises the flag, so the state at start is not announced as a
    // change. If the first report says Wi-Fi and the next says no network, only the second shows a
    // toast.
    if (!shouldShowNetWorkChangedEvent_) {
        shouldShowNetWorkChangedEvent_ = true;
        return;
    }
    const char* text = nullptr;
    switch ((*manager)->networkStatus()) {
        case 0: text = "没有连接网络。"; kit::log::info("NotReachable..."); break;
        case 1: text = "已切换至Wifi网络。"; kit::log::info("ReachableViaWiFi..."); break;
        case 2: text = "已切换至运营商网络。"; kit::log::info("ReachableViaWWAN..."); break;
        default: return;
    }
    ToastView::popToastWithText(std::string(text));
}

bool LirvoPadAppDelegate::presentAsSheet(const std::shared_ptr<kit::ViewController>& vc) {
    if (!iRootViewController_ || iRootViewController_->viewControllers().empty() || !vc) return false;
    auto presenter = iRootViewController_->viewControllers().front();
    presenter->setModalPresentationStyle(kit::ModalPresentationStyle::CurrentContext);
    vc->setModalPresentationStyle(kit::ModalPresentationStyle::FormSheet);
    presenter->presentViewController(vc, true);
    return true;
}

void LirvoPadAppDelegate::presentSmallFormSheet(const std::shared_ptr<kit::ViewController>& vc, double width,
                                                double height) {
    // The sheet is sized only after it has been presented. A false answer also covers a null vc,
    // so vc->view() is not reached with one.
    if (presentAsSheet(vc)) dialog::fitSheet(*vc->view(), width, height);
}

void LirvoPadAppDelegate::showGlobalLoginNC() {
    if (!iRootViewController_ || iRootViewController_->viewControllers().empty()) return;
    presentSmallFormSheet(KivoGlobalLoginNC::create(), 356, 280);
}

void LirvoPadAppDelegate::showAccountPanel() {
    // The panel is built now and the callback holds it by shared pointer, so it survives the
    // half-second wait, while the delegate is captured weakly.
    auto panel = std::make_shared<AccountPanelController>();
    std::weak_ptr<LirvoPadAppDelegate> weak = shared_from_this();
    // The presentation happens even when the screen changed meanwhile.
    kit::performAfter(shared_from_this(), 0.5, [weak, panel] {
        if (auto me = weak.lock()) me->presentSmallFormSheet(panel, AccountPanelView::kWidth, AccountPanelView::kHeight);
    });
}

void LirvoPadAppDelegate::showDemandNC(const std::shared_ptr<LvMediaInfo>& song) {
    auto& users = UserManager::shareUserManager();
    // Type 2 is the reason finishTaskBeforeLogin receives after the login. It calls this method
    // again, and isLogin() must be true by then or the login would start over.
    if (users.isLogin())
        OrderSongController::sharedInstance().showDemandNCWithUIViewController(iRootViewController_, song);
    else
        users.startLoing(song, 2);
}

void LirvoPadAppDelegate::finishTaskBeforeLogin(const std::any& pending, int32_t type) {
    // The cast matches exactly a shared_ptr<LvMediaInfo>. An empty or different pending value
    // becomes a null song, which is still passed on, so the flow called has to accept null.
    const auto* song = std::any_cast<std::shared_ptr<LvMediaInfo>>(&pending);
    if (type == 2) showDemandNC(song ? *song : nullptr);
    else if (type == 3) checkAndDownloadSong(song ? *song : nullptr);
}
