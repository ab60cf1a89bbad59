/*
 * Answers callers that need a session id and runs one session request at a time for them.
 * CheckSession answers from iForbiddenIP and iSID when it can; otherwise it queues the caller and
 * calls DoRequestSession, which sets a one-shot timer beside the request. Reply, failure,
 * cancellation and time-out each let go of the request and answer a waiting queue through endWait.
 * The request has to be gone before endWait runs, because DoRequestSession does nothing while
 * iRequest is set. A session id is installed before the answers go out, so that answered callers
 * find it.
 */
#include "protocol/CSessionMgr.h"

#include <cstdlib>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXMLCfg.h"
#include "account/UserManager.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Timer.h"
#include "kit/store/UserDefaults.h"
#include "protocol/AppData.h"
#include "protocol/MsgResponseData.h"
#include "protocol/PadUidSessionProtocal.h"
#include "protocol/ProtocolPost.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/StatisticManager.h"
#include "protocol/XmlText.h"

CSessionMgr::CSessionMgr() { iArrayObserver.reserve(2); }

CSessionMgr::~CSessionMgr() {
    if (iTimer) iTimer->invalidate();
    if (iRequest) iRequest->cancel();
    if (uidsessionProtocal) uidsessionProtocal->cancelWork();
}

CSessionMgr& CSessionMgr::SharedInstance() { return *SharedInstanceShared(); }

std::shared_ptr<CSessionMgr> CSessionMgr::SharedInstanceShared() { return kit::SharedInstance<CSessionMgr>::get(); }

void CSessionMgr::resetForTesting() {
    if (auto old = SharedInstanceShared()) {
        if (old->iTimer) old->iTimer->invalidate();
        if (old->iRequest) old->iRequest->cancel();
        if (old->uidsessionProtocal) old->uidsessionProtocal->cancelWork();
        kit::cancelPerforms(old.get());
    }
    kit::SharedInstance<CSessionMgr>::reset();
}

// Reads the stored id again as long as none is cached, so an id that a session reply stores later
// is found by the next call.
std::optional<std::string> CSessionMgr::GetUserID() {
    if (!iUserID) iUserID = kit::UserDefaults::standard().stringForKey(kUserIdDefaultsKey);
    return iUserID;
}

std::optional<std::string> CSessionMgr::GetPicDownloadIP() const {
    return iXMLParser ? iXMLParser->pds : std::nullopt;
}

std::optional<std::string> CSessionMgr::GetUpdateText() const {
    return iXMLParser ? iXMLParser->utxt : std::nullopt;
}

int32_t CSessionMgr::GetUpdateType() const {
    if (!iXMLParser || !iXMLParser->utyp) return 0;
    return static_cast<int32_t>(std::atoi(iXMLParser->utyp->c_str()));
}

void CSessionMgr::CheckSession(const std::shared_ptr<MCheckSession>& caller) {
    if (!caller) return;
    if (iForbiddenIP) {
        caller->ResponseCallBack(0);
    } else if (iSID) {
        caller->ResponseCallBack(1);
    } else if (!iObserverBusy) {
        iObserver = caller;
        iArrayObserver.push_back(caller);
        // A request started by RequestSession may already be running. DoRequestSession then
        // returns at once, and this flag makes that request's end answer the caller just queued.
        iObserverBusy = true;
        DoRequestSession();
    } else {
        iArrayObserver.push_back(caller);
    }
}

void CSessionMgr::RequestSession() { DoRequestSession(); }

// Without a user id or a token the fixed texts "UnknownUserId" and "(null)" are sent instead, and
// sid is empty in each request. The base64 text of "iPad" is aVBhZA==.
std::string CSessionMgr::sessionRequestBody() {
    auto uid = GetUserID();
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><uid>";
    body += xmlEscape(uid ? *uid : std::string("UnknownUserId"));
    body += "</uid><udid>";
    body += xmlEscape(iTokenID_ ? *iTokenID_ : std::string("(null)"));
    body += "</udid><sid></sid><v>" + std::to_string(kProtocolVersion) + "</v><cid>100</cid><eno>";
    body += xmlEscape(ProtocolSettings::clientIdentification());
    body += "</eno><mt>" + base64EncodeString("iPad") + "</mt></root>";
    return body;
}

void CSessionMgr::DoRequestSession() {
    if (iRequest) return;
    iSessionStatus = 1;
    // The handlers and the timer hold the manager weakly, so a late event does nothing once it is
    // gone.
    std::weak_ptr<CSessionMgr> weak = weak_from_this();
    ProtocolPostHandlers handlers;
    handlers.finished = [weak](const std::optional<std::string>& body) {
        if (auto self = weak.lock()) self->requestDidFinishLoad(body);
    };
    handlers.failed = [weak] {
        if (auto self = weak.lock()) self->requestDidFail();
    };
    handlers.cancelled = [weak] {
        if (auto self = weak.lock()) self->requestDidCancelLoad();
    };
    iRequest = ProtocolPost::send(sessionRequestBody(), std::move(handlers));
    if (iTimer) iTimer->invalidate();
    iTimer = kit::Timer::schedule(kSessionTimeout, false, [weak](kit::Timer&) {
        if (auto self = weak.lock()) self->Timeout();
    });
}

void CSessionMgr::dropRequest() {
    if (iRequest) {
        // Moved out before the cancel, so that a handler run by it finds iRequest empty and does
        // not cancel a second time.
        auto request = std::move(iRequest);
        request->cancel();
    }
}

void CSessionMgr::requestDidFinishLoad(const std::optional<std::string>& body) {
    if (iTimer) iTimer->invalidate();
    auto self = shared_from_this();
    if (!body) {
        auto envelope = std::make_shared<MsgResponseData>(0, kResultNoSession, std::weak_ptr<void>(), nullptr);
        kit::NotificationCenter::defaultCenter().post(kSessionNotification, envelope);
        dropRequest();
        if (iObserverBusy) endWait(0);
        return;
    }
    // Each reply is read on its own: a broken one leaves nothing of an earlier one behind.
    iXMLParser = std::make_unique<CParseXMLCfg>();
    if (!iXMLParser->Parse(*body)) kit::log::warn("session: the reply did not unwrap");

    auto& defaults = kit::UserDefaults::standard();
    // A uid already stored is not overwritten by later replies. Storing comes before SetSession,
    // which passes GetUserID() to the tablet session request.
    if (!defaults.stringForKey(kUserIdDefaultsKey) && iXMLParser->uid) {
        defaults.setString(kUserIdDefaultsKey, *iXMLParser->uid);
        defaults.synchronize();
    }
    dropRequest();

    const std::optional<std::string> sid = iXMLParser->sid;
    if (sid) {
        SetSession(sid->c_str());
        if (*sid == kForbiddenSession) {
            // SetSession has just cleared the lock, so it is set after that call. Ending the wait
            // with 0 clears iObserverBusy, so the last block neither answers 1 nor schedules the
            // statistic.
            iForbiddenIP = true;
            AppData::getInstance().SetForbiddenIP(true);
            kit::NotificationCenter::defaultCenter().post(kForbiddenIPNotification);
            if (iObserverBusy) endWait(0);
        }
        UserManager::shareUserManager().loginAutomatically();
    }
    if (iObserverBusy) {
        endWait(sid ? 1 : 0);
        std::weak_ptr<CSessionMgr> weak = self;
        kit::performAfter(self, kStatisticDelay, [weak] {
            if (auto s = weak.lock()) s->updateStatistic();
        });
    }
}

void CSessionMgr::requestDidFail() {
    iObserverBusy = false;
    dropRequest();
    if (iTimer) iTimer->invalidate();
    endWait(0);
}

// The request layer dropped the exchange by itself: as for a failure, so that no waiting
// caller is left without an answer.
void CSessionMgr::requestDidCancelLoad() { requestDidFail(); }

void CSessionMgr::Timeout() {
    if (iTimer) iTimer->invalidate();
    dropRequest();
    endWait(0);
}

void CSessionMgr::endWait(unsigned flag) {
    NotifyAllObserver(flag);
    iObserverBusy = false;
    iObserver.reset();
    // Callers that came while the answers ran are waiting for the next session request: send
    // it now rather than leave them waiting for someone else to ask.
    if (!iArrayObserver.empty() && !iSID && !iForbiddenIP) {
        iObserverBusy = true;
        DoRequestSession();
    }
}

// The count is taken first, so a caller that queues again from its own answer is left for the next
// request: with three waiting and one queued again, three answers run and one caller stays. Each
// is removed before it is called, because the call may change the array.
void CSessionMgr::NotifyAllObserver(unsigned flag) {
    auto self = shared_from_this();
    size_t count = iArrayObserver.size();
    for (size_t i = 0; i < count && !iArrayObserver.empty(); ++i) {
        auto caller = iArrayObserver.front();
        iArrayObserver.erase(iArrayObserver.begin());
        if (caller) caller->ResponseCallBack(flag);
    }
}

void CSessionMgr::SetSession(const char* sid) {
    if (!sid) return;
    iSID = std::string(sid);
    iForbiddenIP = false;
    if (auto previous = std::move(uidsessionProtocal)) previous->cancelWork();
    // The member is set before startWork, so that an end reported from within that call is
    // recognised by hostCallBackWithWorkProtocol.
    uidsessionProtocal = PadUidSessionProtocal::initWithSid(iSID, GetUserID());
    uidsessionProtocal->setHost(std::static_pointer_cast<ProtocolHostDelegate>(shared_from_this()));
    uidsessionProtocal->startWork();
}

void CSessionMgr::hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t) {
    // Compared by address, so a report from a replaced request does not release the current one.
    if (&protocol == uidsessionProtocal.get()) uidsessionProtocal.reset();
}

// A held id is replaced by the FORBIDDEN text, not emptied, so CheckSession sends no new request
// afterwards. Only a white-list user comes under the lock here, and that mark is used up by it.
void CSessionMgr::ClearSession() {
    if (iWhiteListUser) {
        iWhiteListUser = false;
        iForbiddenIP = true;
    }
    if (iSID) iSID = std::string(kForbiddenSession);
}

void CSessionMgr::updateStatistic() { StatisticManager::shareStatisticManager().postStatisticItem(); }
