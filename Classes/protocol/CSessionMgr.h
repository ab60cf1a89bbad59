#pragma once
// The session of the XML protocol: asks the server for a user id and a session id (command
// 100), keeps them, queues the callers that need a session while the request runs and wakes
// them when it ends. A "FORBIDDEN" session id puts the whole client under the region lock.
// Each session id installed starts the tablet session request. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/SharedInstance.h"
#include "protocol/MCheckSession.h"
#include "protocol/ProtocolBase.h"

namespace kit {
class Timer;
}
class CParseXMLCfg;
class ProtocolPost;
class PadUidSessionProtocal;

inline constexpr const char* kSessionNotification = "SessionNotification";
inline constexpr const char* kForbiddenIPNotification = "ForbiddenIPNotification";
// The user-defaults key of the server-assigned user id.
inline constexpr const char* kUserIdDefaultsKey = "iPadUID";
// The session id of a client whose region the server refuses.
inline constexpr const char* kForbiddenSession = "FORBIDDEN";

class CSessionMgr : public ProtocolHostDelegate, public std::enable_shared_from_this<CSessionMgr> {
public:
    static constexpr double kSessionTimeout = 20.0;
    static constexpr double kStatisticDelay = 2.0;

    static CSessionMgr& SharedInstance();
    static std::shared_ptr<CSessionMgr> SharedInstanceShared();
    static void resetForTesting();
    ~CSessionMgr() override;

    // Answers the caller at once (0 under the region lock, 1 with a session id), else queues it
    // and starts a session request unless one runs for waiting callers already.
    void CheckSession(const std::shared_ptr<MCheckSession>& caller);
    // Sends a session request without queueing anyone.
    void RequestSession();

    // The session id, or nil.
    std::optional<std::string> GetSessionNo() const { return iSID; }
    // The server-assigned user id ("iPadUID"), or nil when none is stored.
    std::optional<std::string> GetUserID();
    // The picture host named by the last session reply, or nil before one.
    std::optional<std::string> GetPicDownloadIP() const;
    // The update offer of the last reply.
    std::optional<std::string> GetUpdateText() const;
    int32_t GetUpdateType() const;

    // Sequence counter of the favourites requests: 101 on the first call.
    int32_t GetSeq() { return ++iSeq; }
    void IncreaseSeq() { ++iSeq; }

    // Authentication text of the first successful login answer. Never logged.
    std::optional<std::string> GetAuth() const { return iAuth; }
    void SetAuthC(const char* auth) {
        if (auth) iAuth = std::string(auth);
    }
    void SetAuth(const std::optional<std::string>& auth) {
        if (auth) iAuth = auth;
    }
    void ResetAuth() { iAuth.reset(); }

    // Installs a session id (null ignored), lifts the region lock and starts the tablet session
    // request; one still in flight is detached and released without reporting.
    void SetSession(const char* sid);
    // The tablet session request's end: the manager releases it.
    void hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) override;
    // The tablet session request in flight, or null.
    const std::shared_ptr<PadUidSessionProtocal>& tabletSessionRequest() const { return uidsessionProtocal; }
    void ClearSession();
    void SetWhiteListUser(bool v) { iWhiteListUser = v; }
    bool IsWhiteListUser() const { return iWhiteListUser; }
    bool IsForbidden() const { return iForbiddenIP; }

    // The push-notification device token, sent as `udid`.
    const std::optional<std::string>& iTokenID() const { return iTokenID_; }
    void setITokenID(std::optional<std::string> token) { iTokenID_ = std::move(token); }

    // For tests.
    void setUserIDForTesting(std::optional<std::string> uid) { iUserID = std::move(uid); }
    size_t waitingCallerCount() const { return iArrayObserver.size(); }
    bool isRequestRunning() const { return iRequest != nullptr; }
    // Builds the body of the session request as it would be sent now.
    std::string sessionRequestBody();

private:
    template <class>
    friend class kit::SharedInstance;
    CSessionMgr();

    void DoRequestSession();
    void requestDidFinishLoad(const std::optional<std::string>& body);
    void requestDidFail();
    void requestDidCancelLoad();
    void Timeout();
    void NotifyAllObserver(unsigned flag);
    void endWait(unsigned flag);
    void dropRequest();
    void updateStatistic();

    std::shared_ptr<ProtocolPost> iRequest;
    std::unique_ptr<CParseXMLCfg> iXMLParser;
    int32_t iSessionStatus = 0;
    std::optional<std::string> iUserID;
    std::shared_ptr<MCheckSession> iObserver;
    bool iObserverBusy = false;
    std::shared_ptr<kit::Timer> iTimer;
    std::optional<std::string> iAuth;
    int32_t iSeq = 100;
    bool iForbiddenIP = false;
    std::optional<std::string> iSID;
    bool iWhiteListUser = false;
    std::vector<std::shared_ptr<MCheckSession>> iArrayObserver;
    std::optional<std::string> iTokenID_;
    std::shared_ptr<PadUidSessionProtocal> uidsessionProtocal;
};
