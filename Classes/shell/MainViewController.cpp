/*
 * Builds the main screen and keeps its top strip in step with the login state and the orientation.
 * Construction makes four section pages, each in a navigation stack, then the tab controller;
 * loadView later puts their views and the panel's together and adds the strip. A login arrives
 * from the user manager or by notification, and both paths end in showUser, which sets the title
 * and the marks. Rotation goes through reLayout, which compares with orientation_ to see whether
 * frames must move.
 */
#include "shell/MainViewController.h"

#include <cmath>

#include "LvUtils/AppIndexer.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "LvUtils/MarkPlacement.h"
#include "account/UserManager.h"
#include "kit/core/Log.h"
#include "kit/core/Timer.h"
#include "library/FavoriteViewController.h"
#include "library/LirvoPickerNavController.h"
#include "library/LirvoPickerTableController.h"
#include "library/MyListViewController.h"
#include "online/NetMusicViewController.h"
#include "playerui/PanelViewController.h"
#include "protocol/AppData.h"
#include "protocol/MsgResponseData.h"
#include "search/SearchMusicViewController.h"
#include "shell/CustomUINavigationController.h"
#include "shell/KvTabBarController.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"

namespace {
// An empty string counts as missing: name "" with account "12345" gives "-12345", and with neither
// the result is a bare "-".
std::string dashed(const std::optional<std::string>& name, const std::optional<std::string>& account) {
    if (name && !name->empty()) return "-" + *name;
    if (account && !account->empty()) return "-" + *account;
    return "-";
}
}  // namespace

std::shared_ptr<MainViewController> MainViewController::create() {
    // Two steps, because init hands out pointers to the screen, and no shared_ptr owns it until
    // make_shared returns.
    auto me = std::make_shared<MainViewController>();
    me->init();
    return me;
}

void MainViewController::init() {
    auto me = std::static_pointer_cast<MainViewController>(selfPtr());
    panelVC_ = std::make_shared<PanelViewController>();
    panelVC_->setIParent(me);

    localMusVC_ = std::make_shared<MyListViewController>();
    localMusicNC_ = CustomUINavigationController::create(localMusVC_);
    localMusVC_->setIParent(me);
    localMusVC_->setFatherDelegate(localMusicNC_);

    favoriteVC_ = FavoriteViewController::create();
    favoriteNC_ = CustomUINavigationController::create(favoriteVC_);
    favoriteVC_->setFatherDelegate(favoriteNC_);

    auto net = NetMusicViewController::create();
    netMusicNC_ = CustomUINavigationController::create(net);
    net->setFatherDelegate(netMusicNC_);

    auto search = SearchMusicViewController::create();
    searchMusicNC_ = CustomUINavigationController::create(search);
    search->setFatherDelegate(searchMusicNC_);

    kvtabBarC_ = std::make_shared<KvTabBarController>();
    // The order fixes the tab indexes: local music 0, favourites 1, net music 2, search 3.
    // onLoginBtn and onDemandNumUpdate compare with 1, so moving the favourites stack means
    // changing both.
    kvtabBarC_->setViewControllers({localMusicNC_, favoriteNC_, netMusicNC_, searchMusicNC_});

    // A strong capture would keep the screen alive, and the destructor, which drops this
    // observation, would never run. Made here and not in registeNotification, it outlasts an
    // unload of the view.
    std::weak_ptr<MainViewController> weak = me;
    forbiddenIP_ = kit::NotificationCenter::defaultCenter().addObserver("ForbiddenIPNotification", [weak](auto& n) {
        if (auto s = weak.lock()) s->onForbiddenIP(n);
    });
    UserManager::shareUserManager().registerLoginService(me);
}

MainViewController::~MainViewController() {
    forbiddenIP_ = {};
    // Passed as a raw pointer: weak pointers to the screen can no longer be locked once its
    // destructor runs.
    UserManager::shareUserManager().unregisterLoginService(this);
    closeAboutView();
}

void MainViewController::loadView() {
    auto v = kit::View::make(kit::Rect{0, 0, 1024, 748});
    v->setBackgroundColor(kit::Color::clear());
    setView(v);
    auto bg = std::make_shared<kit::ImageView>(kit::Rect{});
    bg->setTag(kBackgroundTag);
    v->addSubview(bg);
    v->addSubview(panelVC_->view());
    // Index 1 puts the tabs between the background at 0 and the panel, which moves up to 2 and so
    // covers them where they overlap.
    v->insertSubview(kvtabBarC_->view(), 1);

    auto logo = std::make_shared<kit::ImageView>(kit::Image::named("logo.png"));
    logo->setFrame({10, 0, 105, 38});
    v->addSubview(logo);

    aboutButton_ = std::make_shared<kit::Button>(kit::ButtonType::Custom, kit::Rect{978, 0, 36, 36});
    aboutButton_->setIsAccessibilityElement(true);
    aboutButton_->setAccessibilityLabel("dcMainViewControlleraboutButton");
    aboutButton_->setImage(pictureByPath("tab_bar_setting"), kit::control_state::Normal);
    aboutButton_->setImage(pictureByPath("tab_bar_setting_hl"), kit::control_state::Highlighted);
    std::weak_ptr<MainViewController> weak = std::static_pointer_cast<MainViewController>(selfPtr());
    aboutButton_->addTarget(weak, [weak](kit::Control*) {
        if (auto s = weak.lock()) s->showAbout();
    }, kit::control_event::TouchUpInside);
    v->addSubview(aboutButton_);

    loginButton_ = std::make_shared<kit::Button>(kit::ButtonType::Custom, kit::Rect{120, 2, 100, 32});
    loginButton_->setAccessibilityLabel("dcMainViewControllerloginButton");
    loginButton_->setBackgroundColor(kit::Color::clear());
    loginButton_->titleLabel()->setFont(kit::Font::system(16));
    loginButton_->titleLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    loginButton_->setContentHorizontalAlignment(kit::ContentHorizontalAlignment::Left);
    loginButton_->addTarget(weak, [weak](kit::Control*) {
        if (auto s = weak.lock()) s->onLoginBtn();
    }, kit::control_event::TouchUpInside);
    for (unsigned state : {kit::control_state::Normal, kit::control_state::Highlighted}) {
        loginButton_->setTitle(kLoginTitle, state);
        loginButton_->setTitleColor(kit::Color::white(), state);
    }
    v->addSubview(loginButton_);

    imageSarnic_ = std::make_shared<kit::ImageView>(kit::Image::named("sarnic.png"));
    imageSarnicDark_ = std::make_shared<kit::ImageView>(kit::Image::named("sarnic_dark.png"));
    for (auto& mark : {imageSarnic_, imageSarnicDark_}) {
        mark->setFrame({153, 15, 15, 12});
        mark->setHidden(true);
        v->addSubview(mark);
    }
    // Runs after the buttons and marks exist: reLayout skips a missing button, and placeMarks
    // measures the login button's title.
    reLayout(interfaceOrientation(), 0);
    // So that the first appearance lays out again.
    orientation_ = 0;
}

void MainViewController::viewDidLoad() {
    std::weak_ptr<MainViewController> weak = std::static_pointer_cast<MainViewController>(selfPtr());
    // One pass of the run loop later, when the view is in place.
    kit::Timer::schedule(0, false, [weak](kit::Timer&) {
        if (auto s = weak.lock()) s->selectAppIndex();
    });
    registeNotification();
    // Picks up a user who logged in before the view existed, when showUser had no button to write
    // to.
    checkifLogin();
}

// The panel and tab views were added by hand as subviews, and their controllers get the appearance
// call from here, as they get the rotation in willRotateToInterfaceOrientation.
void MainViewController::viewWillAppear(bool animated) {
    reLayout(interfaceOrientation(), 0);
    panelVC_->viewWillAppear(animated);
    kvtabBarC_->viewWillAppear(animated);
    panelVC_->synPlayMode();
}

void MainViewController::viewDidAppear(bool) { kit::log::info("MainViewController:viewDidAppear"); }

void MainViewController::viewDidUnload() {
    unregisteNotification();
    aboutButton_.reset();
    imageSarnic_.reset();
    imageSarnicDark_.reset();
}

void MainViewController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    panelVC_->willRotateToInterfaceOrientation(o, duration);
    kvtabBarC_->willRotateToInterfaceOrientation(o, duration);
}

// Frames move at once, as the duration is not used, and only when orientationClassChanges reports
// a change. The new orientation is kept in either case, so the next comparison starts from it.
void MainViewController::reLayout(int o, double) {
    if (orientationClassChanges(orientation_, o)) {
        const bool portrait = kit::orientation::isPortrait(o);
        view()->setFrame(portrait ? kit::Rect{0, 0, 768, 1004} : kit::Rect{0, 0, 1024, 748});
        if (auto* bg = dynamic_cast<kit::ImageView*>(view()->viewWithTag(kBackgroundTag))) {
            bg->setFrame(portrait ? kit::Rect{0, 0, 768, 1004} : kit::Rect{0, 0, 1024, 748});
            bg->setImage(pictureByPath(portrait ? "main_bg_sp" : "main_bg"));
        }
        if (loginButton_) loginButton_->setFrame(portrait ? kit::Rect{115, 3, 41, 32} : kit::Rect{115, 3, 100, 32});
        if (aboutButton_) aboutButton_->setFrame(portrait ? kit::Rect{724, 0, 36, 36} : kit::Rect{978, 0, 36, 36});
        // Comes after the login button's frame, because the marks' x depends on its width: 41 in
        // portrait, 100 in landscape.
        placeMarks();
    }
    orientation_ = o;
}

void MainViewController::placeMarks() {
    if (!loginButton_) return;
    // The 115 is the login button's left edge in both layouts of reLayout; change them together.
    // Both marks share one place, as at most one is shown.
    const double x = markXAfterText(loginButton_->currentTitle(), loginButton_->titleLabel()->font(),
                                    loginButton_->frame().width(), 115);
    for (auto* mark : {imageSarnic_.get(), imageSarnicDark_.get()})
        if (mark) mark->setFrame({x, 14, 15, 12});
}

// Does nothing before loadView has made the button. Level 1 shows imageSarnic_, and every other
// value, 0 or 2 alike, shows imageSarnicDark_.
void MainViewController::showUser(const std::string& title, int32_t vipflag) {
    if (!loginButton_) return;
    for (unsigned state : {kit::control_state::Normal, kit::control_state::Highlighted})
        loginButton_->setTitle(title, state);
    imageSarnic_->setHidden(vipflag != 1);
    imageSarnicDark_->setHidden(vipflag == 1);
    // Last, since the place is worked out from the title just set.
    placeMarks();
}

// The login test comes first, so a logged-in user gets the account panel even on tab 1. Without a
// login, tab 1 opens the favourites keyboard, and the other tabs start a login.
void MainViewController::onLoginBtn() {
    auto& users = UserManager::shareUserManager();
    if (users.isLogin()) {
        if (auto app = LirvoPadAppDelegate::shareInstance()) app->showAccountPanel();
    } else if (currentTabIndex() == 1) {
        showFavoriteKeyBoard();
    } else {
        users.startLoing({}, 1);
    }
}

void MainViewController::showAbout() {
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showSettings();
}

void MainViewController::selectAppIndex() { kvtabBarC_->setSelectedIndex(AppIndexer::sharedAppIndexer()->tabIndex(), false); }

int MainViewController::currentTabIndex() const { return kvtabBarC_->selectedIndex(); }

void MainViewController::showFavoriteKeyBoard() { favoriteVC_->showKeyboard(); }

// Reads the user the manager already holds, so it needs no reply; without a user the button keeps
// what it shows.
void MainViewController::checkifLogin() {
    auto user = UserManager::shareUserManager().getLoginUser();
    if (!user) return;
    showUser(dashed(user->nickName(), user->kivoNum()), user->vipflag());
}

// Only commands 51 and 53 touch the button; another command, or a notification carrying no
// MsgResponseData, leaves it alone.
void MainViewController::handleUserLoginResult(const kit::Notification& reply, int32_t) {
    auto envelope = reply.objectAs<MsgResponseData>();
    if (!envelope || (envelope->actionCmdId() != 51 && envelope->actionCmdId() != 53)) return;
    const auto* holder = envelope->dataAs<CCmdNormalList>();
    // An accepted reply without its list still replaces the title, with a bare "-" and, through
    // level 0, the dark mark.
    if (!holder) {
        showUser("-", 0);
        return;
    }
    showUser(dashed(holder->nickName(), holder->account()), holder->sarnic());
}

// Hides both marks, where showUser shows exactly one. It sets fixed values, so a second call
// changes nothing more.
void MainViewController::handleUserLogout() {
    if (!loginButton_) return;
    for (unsigned state : {kit::control_state::Normal, kit::control_state::Highlighted})
        loginButton_->setTitle(kLoginTitle, state);
    imageSarnic_->setHidden(true);
    imageSarnicDark_->setHidden(true);
}

void MainViewController::onLoginSuccessInFavo(const kit::Notification&) { checkifLogin(); }

void MainViewController::onDemandNumUpdate(const kit::Notification& n) {
    // any_cast matches the exact type, so both integer widths are tried, and another type leaves
    // 0. A count of 3 shows the mark on tab 0 but not on tab 1; a count of 0 does not remove it.
    int64_t count = 0;
    if (auto* i = std::any_cast<int>(&n.object)) count = *i;
    else if (auto* l = std::any_cast<int64_t>(&n.object)) count = *l;
    if (currentTabIndex() != 1 && count > 0) kvtabBarC_->showNewSongTip();
}

void MainViewController::onForbiddenIP(const kit::Notification&) { AppData::getInstance().SetForbiddenIP(true); }

// Tied to the view's life: viewDidLoad makes these two observations and viewDidUnload drops them
// through unregisteNotification.
void MainViewController::registeNotification() {
    std::weak_ptr<MainViewController> weak = std::static_pointer_cast<MainViewController>(selfPtr());
    auto& center = kit::NotificationCenter::defaultCenter();
    loginInFavo_ = center.addObserver("LoginSuccessInFavo", [weak](auto& n) {
        if (auto s = weak.lock()) s->onLoginSuccessInFavo(n);
    });
    demandNum_ = center.addObserver("OrderRequestGetOrders", [weak](auto& n) {
        if (auto s = weak.lock()) s->onDemandNumUpdate(n);
    });
}

void MainViewController::unregisteNotification() {
    loginInFavo_ = {};
    demandNum_ = {};
}

// The pointer stays set after closing; the next showPicker replaces it.
void MainViewController::closePickerView() {
    if (navController_) navController_->forceClose();
}

void MainViewController::showPicker(const std::string& title) {
    navController_.reset();
    auto page = LirvoPickerTableController::initWithTitle(title);
    navController_ = LirvoPickerNavController::initWithRootViewController(page);
    navController_->setPickerDelegate(localMusVC_);
    presentViewController(navController_, true);
}

void MainViewController::closeAboutView() {
    if (aboutPopController_) aboutPopController_->dismissPopoverAnimated(false);
}

void MainViewController::popoverBoxControllerDidDismissPopover(UIPopupBoxViewController* box) {
    // This may destroy the box, so its pointer is not used afterwards.
    if (box && box == aboutPopController_.get()) aboutPopController_.reset();
    if (view() && view()->window()) view()->window()->makeKeyAndVisible();
}

bool MainViewController::leftBtnPressedInAlertView(KivoLoginAlertView* alert) {
    UserManager::shareUserManager().onLogout();
    handleUserLogout();
    if (alert) alert->close();
    return true;
}

bool MainViewController::rightBtnPressedInAlertView(KivoLoginAlertView* alert) {
    if (alert) alert->close();
    return true;
}
void MainViewController::closeCurrPlayListWindow() { panelVC_->closeCurrPlayListWindow(); }
