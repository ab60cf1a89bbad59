/*
 * Drives a request from session check through one or more HTTP exchanges to a single end.
 * Subclasses call setData() and a start method first, then build bodies in sessionReady() and
 * judge them in replyArrived(). Each ending goes through post() or drop(), which set the ended
 * flag before stopping anything, so callbacks set off by the stopping find the action closed.
 * Callbacks hold the action weakly, while running timers hold it strongly.
 */
#include "protocol/CActionBase.h"

#include "kit/core/Timer.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolPost.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlText.h"

// By now weak references have expired, so a handler called by the cancelling does nothing.
CActionBase::~CActionBase() { stopExchange(); }

void CActionBase::setData(uint32_t type, uint32_t message, std::weak_ptr<void> delegate, const FacadeRequest* record) {
    iCmdType = type;
    iNormalListCmdId = message;
    iDelegate = std::move(delegate);
    iRequestData = record;
}

// Compares owners, not addresses, so pointers of different types to one object match. Two empty
// owners also compare equal; expired() rules that case out.
bool CActionBase::hasDelegate(const std::shared_ptr<const void>& delegate) const {
    if (!delegate) return false;
    return !iDelegate.owner_before(delegate) && !delegate.owner_before(iDelegate) && !iDelegate.expired();
}

// The flag goes first because cancelling may call the failure handler. A posting still waiting out
// its delay is called off too.
void CActionBase::drop() {
    ended_ = true;
    if (auto delay = std::move(iDelayTimer)) delay->invalidate();
    endSessionWait();
    stopExchange();
}

void CActionBase::StartRequestAsynchronous() {
    std::weak_ptr<CActionBase> weak = weak_from_this();
    if (iObserveSessionNotification)
        sessionObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
            kSessionNotification, [weak](const kit::Notification& n) {
                if (auto self = weak.lock()) self->SessionResponseCallBack(n);
            });
    // Set before the check, since an answer that arrives at once is ignored unless the action is
    // waiting.
    iWaitForSession = true;
    CSessionMgr::SharedInstance().CheckSession(shared_from_this());
}

void CActionBase::endSessionWait() {
    iWaitForSession = false;
    sessionObservation_.remove();
}

// The wait is closed before acting, so a second answer is ignored. Flag 1 means go on; other
// values end with 73.
void CActionBase::ResponseCallBack(unsigned flag) {
    if (!iWaitForSession || ended_) return;
    auto self = shared_from_this();
    endSessionWait();
    if (flag == 1)
        sessionReady();
    else
        ResponseFailed();
}

// The notification counts as a failed session whatever it carries. Whichever answer comes first
// closes the wait for the other.
void CActionBase::SessionResponseCallBack(const kit::Notification&) {
    if (!iWaitForSession || ended_) return;
    auto self = shared_from_this();
    endSessionWait();
    ResponseFailed();
}

void CActionBase::ResponseFailed() { post(kResultNoSession); }

void CActionBase::sendBody(const std::string& body, double timeout) {
    // Capturing by reference works because startExchange() calls the function before it returns.
    startExchange([&](ProtocolPostHandlers h) { return ProtocolPost::send(body, std::move(h)); }, timeout);
}

void CActionBase::sendBodyInSession(const std::string& body, double timeout) {
    if (!CSessionMgr::SharedInstance().GetSessionNo()) {
        post(kResultNoSession);
        return;
    }
    sendBody(body, timeout);
}

void CActionBase::sendGet(const std::string& url, double timeout) {
    startExchange([&](ProtocolPostHandlers h) { return ProtocolPost::get(url, std::move(h)); }, timeout);
}

// Shared by POST and GET, which differ only in the start function. One exchange runs at a time: a
// subclass begins the next one from replyArrived(), after the previous one was cleared.
void CActionBase::startExchange(const std::function<std::shared_ptr<ProtocolPost>(ProtocolPostHandlers)>& start,
                                double timeout) {
    if (ended_) return;
    std::weak_ptr<CActionBase> weak = weak_from_this();
    ProtocolPostHandlers handlers;
    handlers.finished = [weak](const std::optional<std::string>& reply) {
        if (auto self = weak.lock()) self->requestDidFinishLoad(reply);
    };
    handlers.failed = [weak] {
        if (auto self = weak.lock()) self->requestDidFail();
    };
    // Dropped by the request layer itself (not by this action): a failed load, so that the
    // requester still hears once.
    handlers.cancelled = handlers.failed;
    iRequest = start(std::move(handlers));
    if (timeout <= 0) return;
    // The timer holds the action while it runs.
    iTimer = kit::Timer::schedule(timeout, false, [weak](kit::Timer&) {
        if (auto self = weak.lock()) self->Timeout();
    }, shared_from_this());
}

// Cancelling can reach requestDidFail(), so callers first set the ended flag or clear iRequest.
// The pointer is moved out before cancel() so that a nested call finds nothing left to cancel.
void CActionBase::stopExchange() {
    if (iTimer) {
        iTimer->invalidate();
        iTimer.reset();
    }
    if (iRequest) {
        auto request = std::move(iRequest);
        request->cancel();
    }
}

void CActionBase::requestDidFinishLoad(const std::optional<std::string>& body) {
    if (ended_) return;
    // Stopping the timer gives up its hold on the action, so this reference carries it through
    // replyArrived().
    auto self = shared_from_this();
    // The request is over: only the timer is left to stop.
    iRequest.reset();
    stopExchange();
    replyArrived(body);
}

// The timer is left running on purpose of the hook: the default loadFailed() stops it by posting,
// while an override that does nothing leaves the ending to the time-out.
void CActionBase::requestDidFail() {
    if (ended_) return;
    auto self = shared_from_this();
    iRequest.reset();
    loadFailed();
}

void CActionBase::loadFailed() { post(kResultNetError); }

void CActionBase::Timeout() {
    if (ended_) return;
    post(kResultTimeout);
}

// The first ending wins: a time-out after a reply, or the reverse, finds the flag set and returns.
void CActionBase::post(int32_t resultCode) {
    if (ended_) return;
    auto self = shared_from_this();
    ended_ = true;
    endSessionWait();
    stopExchange();
    if (iPostDelay > 0) {
        std::weak_ptr<CActionBase> weak = weak_from_this();
        // The timer holds the action during the delay. It calls deliver() directly, since post()
        // would now return at once.
        iDelayTimer = kit::Timer::schedule(iPostDelay, false, [weak, resultCode](kit::Timer&) {
            if (auto action = weak.lock()) action->deliver(resultCode);
        }, self);
        return;
    }
    deliver(resultCode);
}

// The holder is read at this moment, so changes made in willDeliver() are still seen. Leaving the
// list comes last and also happens when there is no notification name.
void CActionBase::deliver(int32_t resultCode) {
    auto self = shared_from_this();
    iDelayTimer.reset();
    willDeliver(resultCode);
    if (!iNotificationName.empty()) {
        auto envelope = std::make_shared<MsgResponseData>(static_cast<int32_t>(iCmdType), resultCode, iDelegate, holder());
        completeEnvelope(*envelope);
        kit::NotificationCenter::defaultCenter().post(iNotificationName, envelope);
    }
    LvFacade::removeUrlDegShared(this);
}

std::string CActionBase::xmlValue(const std::optional<std::string>& text) {
    return text ? xmlEscape(*text) : std::string("(null)");
}

// The root element stays open: the caller appends its own elements and the closing tag.
std::string CActionBase::sessionHead() {
    auto& session = CSessionMgr::SharedInstance();
    std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>";
    head += xmlValue(session.GetUserID());
    head += "</uid><sid>";
    head += xmlValue(session.GetSessionNo());
    head += "</sid><v>" + std::to_string(kProtocolVersion) + "</v>";
    return head;
}

std::string CActionBase::requestHead(const std::optional<std::string>& account) {
    return sessionHead() + xmlElement("kivo", xmlValue(account));
}
