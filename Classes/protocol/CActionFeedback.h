#pragma once
// The feedback request (message 66): once a session exists, the user's text goes to the
// protocol server's root address as one line of form fields in a plain-text body, with the user
// id, the date, the device model, the client version, the network kind and the logged-in
// account. Each value is percent-encoded as a form value, so no typed "&" or "=" can add or
// change a field. The requester is never called: the action itself tells the user how it
// ended, with a toast of thanks once the post completed and a network-failure toast when the
// session could not be had, the load failed or came back without a response, or the 15 s
// time-out fired. The body holds the user's words and account: only its length is logged.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdFeedback;

class CActionFeedback : public CActionBase {
public:
    static constexpr int32_t kMessage = 66;
    static constexpr uint32_t kCmdType = 5;
    static constexpr int32_t kVersion = 171;
    static constexpr const char* kThanks = "感谢您的反馈。";
    static constexpr const char* kNetworkFailure = "网络连接异常，请检查网络后重试。";

    static std::shared_ptr<CActionFeedback> create();
    ~CActionFeedback() override;

    // Copies the record's text into a new command record and waits for the session. Without a
    // record the action leaves the facade at once: nobody asked for anything.
    void doAsynchronousRequestNew();

    // The body for a text, with today's values: feedinfo, uid, time, type, platform,
    // subplatform, version, env and mobile, in that order. A missing user id or account is
    // written "(null)".
    static std::string feedbackBody(const std::string& text);
    // The network kind by the application delegate's network status: 2 "3G", 1 "WIFI", else
    // "unknown".
    static std::string envName(int32_t networkStatus);

    CCmdFeedback* currentCmd() const { return iCurCmd.get(); }

protected:
    CCmdBase* holder() override;
    void sessionReady() override { feedback(); }
    void replyArrived(const std::optional<std::string>& body) override;
    void willDeliver(int32_t resultCode) override;

private:
    CActionFeedback();
    void feedback();

    std::unique_ptr<CCmdFeedback> iCurCmd;
};
