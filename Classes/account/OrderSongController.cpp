/*
 * Runs one dedication start at a time: it asks the manager how many dedications are left, then
 * presents the buddy list or shows a toast. _isLaunch marks a waiting start; it is set before the
 * request and cleared by a dedications-left answer, successful or not. The controller and the song
 * are kept from the start and read again when the delayed presentation runs. Answers arrive only
 * because sharedInstanceShared registers the instance with the manager.
 */
#include "account/OrderSongController.h"

#include "account/DemandSongNC.h"
#include "account/OrderSongManager.h"
#include "account/OrderSongStateText.h"
#include "account/UserManager.h"
#include "kit/core/Timer.h"
#include "shell/ToastView.h"

namespace {
// Request types count from 1 for message 80, so 8 is message 87, the one requestAvaliableOrders
// sends.
constexpr int32_t kKindAvaliable = 8;
constexpr int32_t kLastState = 11;
}  // namespace

OrderSongController& OrderSongController::sharedInstance() { return *sharedInstanceShared(); }

std::shared_ptr<OrderSongController> OrderSongController::sharedInstanceShared() {
    auto entry = kit::SharedInstance<OrderSongController>::get();
    if (!entry->registered_) {
        // Without this flag every access would register the instance again, and each answer would
        // be handled several times.
        entry->registered_ = true;
        OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(entry));
    }
    return entry;
}

void OrderSongController::resetForTesting() { kit::SharedInstance<OrderSongController>::reset(); }

void OrderSongController::showDemandNCWithUIViewController(std::shared_ptr<kit::ViewController> controller,
                                                            LvMediaInfoPtr media) {
    if (!controller || !media || _isLaunch) return;
    // Set before the request goes out, because handleResut ignores an answer that finds no start
    // waiting.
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
    // A state above 11 ends the start without a toast; _isLaunch is already cleared, so the user
    // can start again.
    if (state > kLastState) return;
    if (state != OrderSongInfo::kStateSuccess) {
        if (const char* text = orderSongStateText(state)) showErrorTip(std::string(text));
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

void OrderSongController::handleDemadRequest() {
    // Either one can be replaced or cleared through its setter during the delay, so both are
    // checked again here.
    if (!attachedController_ || !mediaObject_) return;
    attachedController_->presentViewController(DemandSongNC::createForMedia(mediaObject_), true);
}

void OrderSongController::showErrorTip(const std::optional<std::string>& text) {
    if (text) ToastView::popToastWithText(text);
}
