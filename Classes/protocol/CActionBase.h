#pragma once
// What every request action of the XML protocol shares: copy the caller's record into a result
// holder, wait for the session, POST an XML body with a time-out, and end with exactly one
// posting of a MsgResponseData on the request's notification, after which the action leaves the
// facade's in-flight list. An action dropped by the facade ends without posting; every callback
// that reaches an ended action is ignored. Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kit/core/NotificationCenter.h"
#include "protocol/FacadeRequest.h"
#include "protocol/MCheckSession.h"

namespace kit {
class Timer;
}
class CCmdBase;
class MsgResponseData;
class ProtocolPost;
struct ProtocolPostHandlers;

class CActionBase : public MCheckSession, public std::enable_shared_from_this<CActionBase> {
public:
    static constexpr double kRequestTimeout = 15.0;

    ~CActionBase() override;
    CActionBase(const CActionBase&) = delete;
    CActionBase& operator=(const CActionBase&) = delete;

    // Stores the action type number, the message number, the requester (not retained) and the
    // caller's record (read only by the start method, during the facade call).
    void setData(uint32_t type, uint32_t message, std::weak_ptr<void> delegate, const FacadeRequest* record);

    uint32_t messageNumber() const { return iNormalListCmdId; }
    bool hasDelegate(const std::shared_ptr<const void>& delegate) const;
    bool isEnded() const { return ended_; }
    // Ends the action without posting: its request is cancelled, its timer stopped, and later
    // answers of the session manager or the request layer are ignored.
    void drop();

    // The session manager's answer.
    void ResponseCallBack(unsigned flag) override;

protected:
    CActionBase() = default;

    // The result holder carried by every posting.
    virtual CCmdBase* holder() = 0;
    // A session id is known: build the body and send it (or post 73).
    virtual void sessionReady() = 0;
    // The exchange ended; the body is nil without a response object.
    virtual void replyArrived(const std::optional<std::string>& body) = 0;
    // Adds what the action carries besides its holder to the envelope about to be posted.
    virtual void completeEnvelope(MsgResponseData& /*envelope*/) {}
    // The action ends with this result code, just before its posting (an action without a
    // notification name posts nothing).
    virtual void willDeliver(int32_t /*resultCode*/) {}
    // The request layer reported a failed load.
    virtual void loadFailed();

    // Observes "SessionNotification", then asks the session manager (which may answer at once).
    void StartRequestAsynchronous();
    // Ends the action with 73.
    void ResponseFailed();
    // POSTs the body to the protocol server and starts the time-out (none when it is 0: the
    // exchange then ends only with the reply or a failure).
    void sendBody(const std::string& body, double timeout = kRequestTimeout);
    // sendBody() when a session id is known; without one the action ends with 73.
    void sendBodyInSession(const std::string& body, double timeout = kRequestTimeout);
    // GETs a full address (a file on the picture host) with the same time-out and endings.
    void sendGet(const std::string& url, double timeout = kRequestTimeout);
    // Posts the result code with the holder on the action's notification, then leaves the
    // in-flight list. Only the first call of an action posts.
    void post(int32_t resultCode);

    // The common head of every request body up to and including `kivo`.
    static std::string requestHead(const std::optional<std::string>& account);
    // The same head without `kivo`, for the requests that carry no account.
    static std::string sessionHead();
    // "(null)" for a text that is not given, else the escaped text.
    static std::string xmlValue(const std::optional<std::string>& text);
    // Parses a list reply with the action's parser (made on first use). False without a response
    // object, for a reply that does not unwrap and for one without items.
    template <class Parser>
    static bool parseItems(std::unique_ptr<Parser>& parser, const std::optional<std::string>& body) {
        if (!body) return false;
        if (!parser) parser = std::make_unique<Parser>();
        return parser->Parse(*body) && !parser->items.empty();
    }

    uint32_t iCmdType = 0;
    uint32_t iNormalListCmdId = 0;
    const FacadeRequest* iRequestData = nullptr;
    // The caller's record of kind R, taken once: it is not ours past the call that starts the
    // action, so the pointer is cleared. Null when there was none or it is of another kind.
    template <class R>
    const R* takeRecord() {
        const R* record = iRequestData ? std::get_if<R>(iRequestData) : nullptr;
        iRequestData = nullptr;
        return record;
    }
    std::string iNotificationName;
    std::weak_ptr<void> iDelegate;
    bool iWaitForSession = false;
    // Whether the session wait also ends on "SessionNotification" (the lyric action waits only
    // for the session manager's own answer).
    bool iObserveSessionNotification = true;
    // Seconds between the end of the exchange and the posting (the picture action answers a
    // beat later, also from its cache). The action counts as ended meanwhile.
    double iPostDelay = 0;

private:
    void SessionResponseCallBack(const kit::Notification& n);
    void endSessionWait();
    void requestDidFinishLoad(const std::optional<std::string>& body);
    void requestDidFail();
    void Timeout();
    void stopExchange();
    void deliver(int32_t resultCode);
    void startExchange(const std::function<std::shared_ptr<ProtocolPost>(ProtocolPostHandlers)>& start,
                       double timeout);

    std::shared_ptr<ProtocolPost> iRequest;
    std::shared_ptr<kit::Timer> iTimer;
    std::shared_ptr<kit::Timer> iDelayTimer;
    kit::Observation sessionObservation_;
    bool ended_ = false;
};
