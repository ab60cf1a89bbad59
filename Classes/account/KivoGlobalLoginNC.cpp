/*
 * Joins the login form view and UserManager in both directions. Button callbacks from the view
 * become loginWithID or cancelLogin calls, and the reply returns through handleUserLoginResult,
 * whose command code decides between closing the panel and making the form usable again. The
 * values sent are read from the view at the moment of the call, so the view must have stored them
 * first.
 */
#include "account/KivoGlobalLoginNC.h"

#include "Utils/Parser/CCmdNormalList.h"
#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "protocol/MsgResponseData.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/ToastView.h"

const char* const KivoGlobalLoginNC::kRegionNotice =
    "\t       非常抱歉，由于版权的限制，我们暂时不能为中国大陆以外地区的Lirvo用户提供在线服务。非常感谢您的谅解和支持。";

namespace {
constexpr int32_t kAutomaticLogin = 5;
constexpr int32_t kMainButtonLogin = 1;

// The toast for a failed login.
const char* failureText(int32_t code) { return login_input::failureText(code, "网络连接超时，请检查网络后重试。"); }
}  // namespace

std::shared_ptr<KivoGlobalLoginNC> KivoGlobalLoginNC::create() {
    // Registration needs a weak_ptr to the finished object, so it happens here and not in the
    // constructor.
    auto me = std::shared_ptr<KivoGlobalLoginNC>(new KivoGlobalLoginNC());
    UserManager::shareUserManager().registerLoginService(std::weak_ptr<UserLoginDelegate>(me));
    return me;
}

// Weak pointers to this object have already expired in the destructor, so the listener is
// identified by its address.
KivoGlobalLoginNC::~KivoGlobalLoginNC() { UserManager::shareUserManager().unregisterLoginService(this); }

void KivoGlobalLoginNC::loadView() {
    auto v = kit::View::make(kit::Rect{0, 0, KivoGlobalLoginView::kWidth, KivoGlobalLoginView::kHeight});
    v->setBackgroundColor(kit::Color::clear());
    setView(v);
    // The controller owns the view, so the view gets only a weak delegate; a strong one would form
    // a cycle.
    auto me = std::static_pointer_cast<KivoGlobalLoginNC>(shared_from_this());
    kivoGlobalLoingView_ = KivoGlobalLoginView::initWithFrame(
        {0, 0, KivoGlobalLoginView::kWidth, KivoGlobalLoginView::kHeight},
        std::weak_ptr<KivoGlobalLoginViewDelegate>(me));
    v->addSubview(kivoGlobalLoingView_);
}

void KivoGlobalLoginNC::viewWillAppear(bool) { orientation_ = interfaceOrientation(); }

void KivoGlobalLoginNC::willRotateToInterfaceOrientation(int orientation, double) { orientation_ = orientation; }

void KivoGlobalLoginNC::leftBtnPressedInGlobalLoginView(KivoGlobalLoginView* v) {
    UserManager::shareUserManager().loginWithID(v->kivoNum(), v->kivoPwdMD5(), v->securityKey(), v->securityCode());
}

void KivoGlobalLoginNC::rightBtnPressedInGlobalLoginView(KivoGlobalLoginView*) {
    // Holds the controller until the method returns, should the dismissal drop the last other
    // reference.
    auto keep = shared_from_this();
    dismissViewControllerAnimated(true);
    UserManager::shareUserManager().cancelLogin();
}

void KivoGlobalLoginNC::loginErrorToast(const std::string& text) {
    auto toast = std::make_shared<ToastView>();
    toast->initToastWithText(text);
    toast->showAppendView(kivoGlobalLoingView_, -5, 100, 2000);
}

void KivoGlobalLoginNC::handleUserLoginResult(const kit::Notification& reply, int32_t loginType) {
    auto keep = shared_from_this();
    auto envelope = reply.objectAs<MsgResponseData>();
    KivoGlobalLoginView* panel = kivoGlobalLoingView_.get();
    // There is no panel before loadView has run; a reply arriving then is ignored.
    if (!envelope || !panel) return;
    const int32_t code = envelope->actionCmdId();
    switch (code) {
        case 51:
            UserManager::shareUserManager().trySavePassword(panel->kivoPwdMD5());
            // A main-button login closes along the cancel path, animated and with cancelLogin;
            // other types close without either.
            if (loginType == kMainButtonLogin) rightBtnPressedInGlobalLoginView(panel);
            else dismissViewControllerAnimated(false);
            return;
        case 52: {
            const auto* holder = envelope->dataAs<CCmdNormalList>();
            const auto picture = holder ? holder->verifyPicture() : nullptr;
            const auto key = holder ? holder->verifyKey() : std::nullopt;
            // The code form needs both the picture and a non-empty key; if one is absent, the
            // account form returns.
            if (picture && key && !key->empty()) {
                panel->setSecurityImage(kit::Image::withData(*picture), key);
                panel->setLoginViewState(1);
            } else {
                panel->setLoginViewState(0);
            }
            return;
        }
        case 76:
            rightBtnPressedInGlobalLoginView(panel);
            // An automatic login that is refused for the region closes silently; other types also
            // get the notice.
            if (loginType != kAutomaticLogin) {
                panel->setLoginViewState(0);
                KivoLoginAlertView::initOneBtnAlertViewWithMsg(kRegionNotice, {})->show();
            }
            return;
        default:
            loginErrorToast(failureText(code));
            // State 0 also stops the spinner and enables OK, so the user can try again.
            panel->setLoginViewState(0);
    }
}
