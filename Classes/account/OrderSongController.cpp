#include "account/OrderSongController.h"

#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "kit/core/Timer.h"
#include "shell/ToastView.h"

namespace {
constexpr int32_t kKindAvaliable = 8;
constexpr int32_t kLastState = 11;

// What the user is told when a start cannot open the buddy list, by answer state.
const char* failureText(int32_t state) {
    switch (state) {
        case 1: return "请先登录，再给好友点歌吧。";
        case 2:
        case 6: return "点歌服务器忙，休息一下，等会再点吧。";
        case 3:
        case 4: return "很抱歉，没找到您要点播的歌曲。";
        case 5: return "很抱歉，TA还不是您的好友，不能给TA点歌。";
        default: return state >= 7 && state <= kLastState ? "网络连接异常，请检查网络后重试。" : nullptr;
    }
}
}  // namespace

OrderSongController& OrderSongController::sharedInstance() { return *sharedInstanceShared(); }

std::shared_ptr<OrderSongController> OrderSongController::sharedInstanceShared() {
    auto entry = kit::SharedInstance<OrderSongController>::get();
    if (!entry->registered_) {
        entry->registered_ = true;
        OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(entry));
    }
    return entry;
}

void OrderSongController::resetForTesting() { kit::SharedInstance<OrderSongController>::reset(); }

void OrderSongController::showDemandNCWithUIViewController(std::shared_ptr<kit::ViewController> controller,
                                                            LvMediaInfoPtr media) {
    if (!controller || !media || _isLaunch) return;
    _isLaunch = true;
    attachedController_ = std::move(controller);
    mediaObject_ = std::move(media);
    OrderSongManager::sharedInstance().requestAvaliableOrders();
}

void OrderSongController::handleResut(const OrderSongInfoPtr& info) {
    // The buddy list asks for the dedications left too: only the answer to a waiting start counts.
    if (!info || info->requestType() != kKindAvaliable || !_isLaunch) return;
    _isLaunch = false;
    const int32_t state = info->responseState();
    if (state > kLastState) return;
    if (state != OrderSongInfo::kStateSuccess) {
        if (const char* text = failureText(state)) showErrorTip(std::string(text));
        return;
    }
    if (auto user = UserManager::shareUserManager().getLoginUser()) {
        user->setOrderLeftCount(info->avaliableCount());
        _messageStr = info->noAvaliableTip();
    }
    if (info->avaliableCount() <= 0) {
        // The fixed text, never the server's.
        showErrorTip(std::string("很抱歉，您本月的点歌次数已用完。"));
        return;
    }
    // The delayed call keeps the entry alive until it runs.
    kit::performAfter(shared_from_this(), 0.1, [this] { handleDemadRequest(); });
}

void OrderSongController::showErrorTip(const std::optional<std::string>& text) {
    if (text) ToastView::popToastWithText(text);
}
