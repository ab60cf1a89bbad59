#pragma once
// The session of the XML protocol: user id and session id handed out by the server.
#include <mutex>
#include <optional>
#include <string>

class CSessionMgr {
public:
    static CSessionMgr& SharedInstance();
    static void resetForTesting();

    // The user id, or nil when none is stored.
    std::optional<std::string> GetUserID();

    void setUserIDForTesting(std::optional<std::string> uid) { iUserID_ = std::move(uid); }

private:
    std::optional<std::string> iUserID_;
};
