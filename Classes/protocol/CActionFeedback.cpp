/*
 * Sends the user's text as one form line and turns the outcome into a toast. The text is copied
 * into the holder at once, but the body is built only when the session is ready, so the user id,
 * date and network kind are those of that moment. replyArrived reduces the reply to a code, and
 * willDeliver picks the toast from it.
 */
#include "protocol/CActionFeedback.h"

#include <ctime>

#include "LvUtils/UIDeviceHardware.h"
#include "Utils/Parser/CCmdFeedback.h"
#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/net/PercentEncoding.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/ToastView.h"

namespace {
// The platform's formatting of a missing object.
const std::string kMissing = "(null)";

std::string today() {
    // The clock value is divided by 1000 to get the seconds that time_t needs. The date follows
    // the device's time zone, so near midnight it can differ from the UTC date.
    const std::time_t now = static_cast<std::time_t>(kit::Clock::wallNow() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    // A four-digit year gives ten characters plus the terminating null, which fits in 16.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}
}  // namespace

std::shared_ptr<CActionFeedback> CActionFeedback::create() {
    return std::shared_ptr<CActionFeedback>(new CActionFeedback());
}

CActionFeedback::CActionFeedback() = default;
CActionFeedback::~CActionFeedback() = default;

CCmdBase* CActionFeedback::holder() { return iCurCmd.get(); }

void CActionFeedback::doAsynchronousRequestNew() {
    const auto* record = takeRecord<FacadeFeedbackRequest>();
    if (!record) {
        drop();
        LvFacade::removeUrlDegShared(this);
        return;
    }
    iCmdType = kCmdType;
    iCurCmd = std::make_unique<CCmdFeedback>();
    iCurCmd->setFeedInfo(record->text);
    StartRequestAsynchronous();
}

std::string CActionFeedback::envName(int32_t networkStatus) {
    if (networkStatus == 2) return "3G";
    if (networkStatus == 1) return "WIFI";
    return "unknown";
}

std::string CActionFeedback::feedbackBody(const std::string& text) {
    // Without a delegate the network status is taken as 0, which envName writes as "unknown".
    auto app = LirvoPadAppDelegate::shareInstance();
    const auto field = [](const char* name, const std::string& value) {
        return std::string(name) + "=" + kit::percentEncoded(value);
    };
    return field("feedinfo", text) + "&" +
           field("uid", CSessionMgr::SharedInstance().GetUserID().value_or(kMissing)) + "&" +
           field("time", today()) + "&" + field("type", UIDeviceHardware::platform()) + "&" +
           field("platform", "iOS") + "&" + field("subplatform", "Pad") + "&" +
           field("version", std::to_string(kVersion)) + "&" +
           field("env", envName(app ? app->currentNetworkStatus() : 0)) + "&" +
           field("mobile", UserManager::shareUserManager().getKivoNum().value_or(kMissing));
}

void CActionFeedback::feedback() {
    const std::string body = feedbackBody(iCurCmd ? iCurCmd->feedInfo().value_or(std::string()) : std::string());
    kit::log::info("feedback: sending %zu bytes", body.size());
    sendBodyInSession(body);
}

void CActionFeedback::replyArrived(const std::optional<std::string>& body) {
    // The answer is not read: a response of any kind means the words arrived.
    post(body ? kMessage : kResultEmpty);
}

void CActionFeedback::willDeliver(int32_t resultCode) {
    // Only kMessage earns the thanks, so a result code added later would show the network failure
    // unless it is handled here.
    ToastView::popToastWithText(std::string(resultCode == kMessage ? kThanks : kNetworkFailure));
}
