#pragma once
// The session robot of the protocol objects: holds the session of the phone-form session
// request and queues the objects that need one until it comes. Main thread; the shared robot
// is made under a lock, and currentSID is read and written under the robot's own lock (nothing
// else is done while holding it).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ProtocolBase.h"

namespace kit {
template <class>
class SharedInstance;
}
class UidSessionProtocol;

class NetworkRobot : public ProtocolHostDelegate, public std::enable_shared_from_this<NetworkRobot> {
public:
    static std::shared_ptr<NetworkRobot> sharedNetworkRobot();
    static void resetForTesting();

    // With a session the object continues at once; else it waits for the session request.
    void requestForNetWork(const std::shared_ptr<ProtocolBase>& protocol);
    // Starts the session request unless one is in flight.
    void getUIDAndSID();
    // Keeps both ids and stores the user id in the settings.
    void setUIDAndSID(const std::optional<std::string>& uid, const std::optional<std::string>& sid);
    void hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) override;
    // The account number every body carries; fixed.
    uint32_t uiKivo() const { return 123456; }

    const std::vector<std::shared_ptr<ProtocolBase>>& arrayProtocols() const { return arrayProtocols_; }
    const std::optional<std::string>& postDataHeaderStr() const { return postDataHeaderStr_; }
    std::optional<std::string> currentSID() const;
    void setCurrentSID(std::optional<std::string> sid);
    const std::optional<std::string>& uid() const { return uid_; }
    void setUid(std::optional<std::string> uid) { uid_ = std::move(uid); }
    const std::shared_ptr<UidSessionProtocol>& uidsessionProtocal() const { return uidsessionProtocal_; }

private:
    template <class>
    friend class kit::SharedInstance;
    NetworkRobot();

    std::vector<std::shared_ptr<ProtocolBase>> arrayProtocols_;
    std::optional<std::string> postDataHeaderStr_;
    mutable std::mutex sidMutex_;
    std::optional<std::string> currentSID_;
    std::optional<std::string> uid_;
    std::shared_ptr<UidSessionProtocol> uidsessionProtocal_;
};
