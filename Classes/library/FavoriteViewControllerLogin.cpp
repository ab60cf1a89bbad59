// The my-music tab's login form and what the tab does with login results.
#include "Utils/Parser/CCmdNormalList.h"
#include "account/DemandHistoryVC.h"
#include "account/KivoLoginViewController.h"
#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Window.h"
#include "library/FavoriteViewController.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/RegionNotice.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {
// A successful login is answered under this same number or under 53, so applyLoginResult treats
// both codes alike.
constexpr int32_t kLoginMessage = 51;
constexpr int32_t kFormLogin = KivoLoginViewController::kLoginType;

// The text of a failed login; 52, 56 and 76 take their own steps besides.
const char* failureText(int32_t code) { return login_input::failureText(code, "连接超时，请稍候重试。"); }
}  // namespace

// The tab must already be owned by a shared pointer here, because the form's parent link, the
// listener registration and the observers all start from it; a constructor could not hand these
// out. The login service gets a weak pointer, so being registered does not keep the tab alive.
std::shared_ptr<FavoriteViewController> FavoriteViewController::create() {
    auto me = std::make_shared<FavoriteViewController>();
    me->kivoLoginViewController_ = std::make_shared<KivoLoginViewController>();
    me->kivoLoginViewController_->setParentVC(me);
    me->iLogin_ = false;
    UserManager::shareUserManager().registerLoginService(std::weak_ptr<UserLoginDelegate>(me));
    std::weak_ptr<FavoriteViewController> weak = me;
    auto& center = NotificationCenter::defaultCenter();
    using Handler = void (FavoriteViewController::*)(const Notification&);
    // Each notification name is paired with the method that answers it, and the loop turns every
    // pair into one observer. The observers capture a weak pointer: a notification posted after
    // the tab is gone finds nothing to lock and is dropped.
    const std::pair<const char*, Handler> observed[] = {
        {"DirNotification", &FavoriteViewController::responseToRequestDir},
        {"ItemNotification", &FavoriteViewController::responseFavorSong},
        {kAlbumNotification, &FavoriteViewController::responseToRequestPic},
        {"ForbiddenIPNotification", &FavoriteViewController::onForbiddenIP},
        {"OrderRequestGetOrders", &FavoriteViewController::onDemandNumUpdate},
        {"LoginNotification", &FavoriteViewController::loginResponseCallBack},
    };
    // A structured binding is captured through an init-capture: clang before 16 cannot capture it.
    for (const auto& [name, handler] : observed)
        me->observations_.push_back(center.addObserver(name, [weak, handler = handler](const Notification& n) {
            if (auto s = weak.lock()) ((*s).*handler)(n);
        }));
    return me;
}

// Unregisters by raw pointer, since by the time a destructor runs no weak pointer to the tab can
// be locked any more.
FavoriteViewController::~FavoriteViewController() { UserManager::shareUserManager().unregisterLoginService(this); }

// Builds the notice once; a second call returns at the first line. It has to run before a refusal
// is shown or confirmed, as showForbiddenView and onForbiddenOK use both views unchecked once the
// tab's view is loaded.
void FavoriteViewController::addForbiddenView() {
    if (iForbiddenIPView_) return;
    iForbiddenIPView_ = makeRegionNoticeView();
    view()->addSubview(iForbiddenIPView_);

    forbiddenbutton_ = std::make_shared<Button>(ButtonType::Custom, Rect{365, 420, 302, 45});
    forbiddenbutton_->setIsAccessibilityElement(true);
    forbiddenbutton_->setAccessibilityLabel("dcFavoriteViewControllerforbiddenbutton");
    forbiddenbutton_->setBackgroundColor(Color::clear());
    forbiddenbutton_->setBackgroundImage(pictureByPath("paypad_queding"), control_state::Normal);
    forbiddenbutton_->setBackgroundImage(pictureByPath("paypad_queding_hl"), control_state::Highlighted);
    forbiddenbutton_->setTitle("确定", control_state::Normal);
    forbiddenbutton_->setTitleColor(Color::rgb255(70, 87, 102), control_state::Normal);
    forbiddenbutton_->setTitleShadowColor(Color::white(), control_state::Normal);
    forbiddenbutton_->titleLabel()->setShadowOffset({0, 1});
    forbiddenbutton_->titleLabel()->setFont(Font::system(16));
    // The tab owns the button, so a strong capture in its action would form a cycle and keep both
    // alive.
    std::weak_ptr<FavoriteViewController> weak = std::static_pointer_cast<FavoriteViewController>(selfPtr());
    forbiddenbutton_->addTarget(weak, [weak](Control* c) {
        if (auto s = weak.lock()) s->onForbiddenOK(c);
    }, control_event::TouchUpInside);
    forbiddenbutton_->setHidden(true);
    view()->addSubview(forbiddenbutton_);
}

void FavoriteViewController::showKeyboard() {
    if (kivoLoginViewController_) kivoLoginViewController_->showKeyboard();
}

// Serves a real logout and a failed login alike, so it has to work with nothing loaded and nobody
// logged in: the form is touched if its view exists, and the rest resets state.
void FavoriteViewController::logoutFavourite() {
    if (auto form = kivoLoginViewController_; form && form->isViewLoaded()) {
        form->hideLoginView();
        form->updateKivoNum();
        form->view()->setHidden(false);
    }
    setAccountViewsHidden(true);
    // A sync still running belongs to the account that is gone: its spinner and tip go with it,
    // and its answer is not waited for.
    sync_.drop();
    stopSyncing();
    iLogin_ = false;
    _itemsArray.clear();
    // Overrides any status set earlier in the same answer: code 52 first sets kLoginWaitingCode,
    // and if its picture can't be used, the call to this method returns the status to idle.
    UserManager::shareUserManager().setLoginStatus(kLoginIdle);
}

void FavoriteViewController::loginSuccess() {
    if (kivoLoginViewController_ && kivoLoginViewController_->isViewLoaded())
        kivoLoginViewController_->view()->setHidden(true);
    setAccountViewsHidden(false);
    iLogin_ = true;
}

// Without a loaded view nothing is shown, but the refusal is not lost: the caller has already set
// iForbiddenIP_.
void FavoriteViewController::showForbiddenView() {
    if (!isViewLoaded()) return;
    if (kivoLoginViewController_) kivoLoginViewController_->view()->setHidden(true);
    setAccountViewsHidden(true);
    iForbiddenIPView_->setHidden(false);
    forbiddenbutton_->setHidden(false);
}

// Records the refusal and leaves the views alone. The tab hears its own post from code 76 here,
// and this is how the flag in AppData gets set, which the next successful login reads to lift the
// refusal.
void FavoriteViewController::onForbiddenIP(const Notification&) {
    iForbiddenIP_ = true;
    AppData::getInstance().SetForbiddenIP(true);
}

// Both flags stay true on purpose of the later check: the next answer 51 or 53 finds
// IsForbiddenIP() set and then clears them.
void FavoriteViewController::onForbiddenOK(Control*) {
    iForbiddenIP_ = true;
    AppData::getInstance().SetForbiddenIP(true);
    if (!isViewLoaded()) return;
    iForbiddenIPView_->setHidden(true);
    forbiddenbutton_->setHidden(true);
    setAccountViewsHidden(true);
    if (kivoLoginViewController_) kivoLoginViewController_->view()->setHidden(false);
}

void FavoriteViewController::loginErrorToast(const std::string& text) {
    if (!kivoLoginViewController_ || !kivoLoginViewController_->isViewLoaded()) return;
    auto toast = std::make_shared<ToastView>();
    toast->initToastWithText(text);
    toast->showAppendView(kivoLoginViewController_->view(), 120, 160, 2000);
}

// Once logged in, further results are ignored until logoutFavourite clears iLogin_. The login type
// is passed on so that a failure of a login not started from the form stays silent.
void FavoriteViewController::handleUserLoginResult(const Notification& reply, int32_t loginType) {
    auto envelope = reply.objectAs<MsgResponseData>();
    if (iLogin_ || !envelope) return;
    applyLoginResult(*envelope, loginType, false);
}

void FavoriteViewController::handleUserLogout() {
    logoutFavourite();
    // Comes after logoutFavourite, which refills the form.
    if (kivoLoginViewController_) kivoLoginViewController_->clearPwd();
    // The history, or else the list dialog, goes at once.
    if (demandHistoryVC_ || _mediaDetailVC)
        if (auto stack = std::dynamic_pointer_cast<NavigationController>(fatherDelegate().lock()))
            stack->popViewControllerAnimated(false);
    // Has to follow the pop: the test above reads the two pointers to learn whether a page is
    // open, and this call lets go of them.
    releaseDialogs();
}

void FavoriteViewController::requestLoginCommandWithdata(const FacadeRequest& record) {
    LvFacade::sendMessage(kLoginMessage, selfPtr(), &record);
}

void FavoriteViewController::loginResponseCallBack(const Notification& n) {
    auto envelope = n.objectAs<MsgResponseData>();
    // Every login answer is posted under this name, so the requester check picks out the one the
    // tab asked for itself; the others reach it through handleUserLoginResult.
    if (iLogin_ || !envelope || !envelope->isForDelegate(selfPtr())) return;
    if (envelope->actionCmdId() == kLoginMessage || envelope->actionCmdId() == 53) {
        if (const auto* holder = envelope->dataAs<CCmdNormalList>()) {
            // Stored before applyLoginResult, so the credential and face address are in place when
            // the tiles are rebuilt and LoginSuccessInFavo is posted. A missing credential is
            // stored as an empty string.
            auto& users = UserManager::shareUserManager();
            users.setA8CRT(holder->credential().value_or(""));
            users.setFaceURL(holder->faceUrl());
        }
    }
    applyLoginResult(*envelope, kFormLogin, true);
    // iLogin_ was false on entry, so finding it true means that this very answer logged the
    // account in.
    if (iLogin_) NotificationCenter::defaultCenter().post("LoginSuccessInFavo");
}

// The common path of both entries: the answer's code picks the outcome, and toDialog and loginType
// decide how a failure is told. Without a form nothing happens at all.
void FavoriteViewController::applyLoginResult(const MsgResponseData& reply, int32_t loginType, bool toDialog) {
    // Keeps the tab alive to the end of the method, since the form's callbacks and the posted
    // notifications run other code in between.
    auto keep = selfPtr();
    auto form = kivoLoginViewController_;
    if (!form) return;
    const int32_t code = reply.actionCmdId();
    const auto* holder = reply.dataAs<CCmdNormalList>();
    switch (code) {
        case 51:
        case 53: {
            // A success may come without a list, and then the account number is empty and the name
            // button gets neither nickname nor account.
            form->setLoginKivoID(holder ? holder->account().value_or("") : "");
            form->setSavePwdChecked(UserDefaults::standard().boolForKey("kSAVEPWDKEY"));
            form->onLoginSuccess();
            reloadFavouriteListData(holder);
            setNickNameOnlogin(holder ? holder->nickName() : std::nullopt, holder ? holder->account() : std::nullopt);
            iLogin_ = true;
            auto& hub = AppData::getInstance();
            // Lifts an earlier refusal. For example, code 76 sets iForbiddenIP_ and, through the
            // posted notification, the flag in AppData; a later 51 finds that flag, clears both,
            // swaps the notice for the account's views and posts WhiteListNotification. Without an
            // earlier refusal the whole block is skipped.
            if (hub.IsForbiddenIP()) {
                iForbiddenIP_ = false;
                hub.SetForbiddenIP(false);
                if (isViewLoaded()) {
                    setAccountViewsHidden(false);
                    form->view()->setHidden(true);
                    iForbiddenIPView_->setHidden(true);
                    forbiddenbutton_->setHidden(true);
                }
                NotificationCenter::defaultCenter().post("WhiteListNotification");
            }
            return;
        }
        // The server wants a verification code. The prompt needs a picture, a non-empty key and a
        // login from the form; if one of them is missing, the tab falls back to the logged-out
        // look.
        case 52: {
            form->resetCtrls();
            UserManager::shareUserManager().setLoginStatus(kLoginWaitingCode);
            const auto picture = holder ? holder->verifyPicture() : nullptr;
            const auto key = holder ? holder->verifyKey() : std::nullopt;
            if (picture && key && !key->empty() && loginType == kFormLogin)
                form->notifyShowVerifyAlertWithImg(Image::withData(*picture), *key);
            else logoutFavourite();
            iLogin_ = false;
            return;
        }
        // Unlike the default case, this one doesn't go through logoutFavourite, so the login
        // status and the tiles stay as they were.
        case 56:
            tellFailure(failureText(code), loginType, toDialog);
            form->onLoginFailed();
            iLogin_ = false;
            return;
        case 76:
            if (loginType != kFormLogin) return;
            form->onLoginFailed();
            // The order matters: logoutFavourite brings the form back into view, and
            // showForbiddenView then hides it behind the notice. The other way round, the form and
            // the notice would show together.
            logoutFavourite();
            iForbiddenIP_ = true;
            showForbiddenView();
            NotificationCenter::defaultCenter().post("ForbiddenIPNotification");
            return;
        default:
            failLogin(code, loginType, toDialog);
    }
}

void FavoriteViewController::failLogin(int32_t code, int32_t loginType, bool toDialog) {
    tellFailure(failureText(code), loginType, toDialog);
    if (kivoLoginViewController_) kivoLoginViewController_->onLoginFailed();
    logoutFavourite();
}

// Three ways out: the form's dialog for the tab's own request, a toast for a login from the form,
// and silence for other login types. The form is used unchecked in the first, which holds because
// applyLoginResult returns early without one.
void FavoriteViewController::tellFailure(const std::string& text, int32_t loginType, bool toDialog) {
    if (toDialog) kivoLoginViewController_->showPopDialog(text);
    else if (loginType == kFormLogin) loginErrorToast(text);
}
