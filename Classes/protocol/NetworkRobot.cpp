/*
 * Hands protocol objects the session they need: at once when one is held, otherwise after a single
 * shared session request ends. Waiting objects queue up, and the host callback then releases them
 * all with either the ids or the failure code. The user id is loaded from the settings at
 * construction and written back whenever new ids arrive.
 */
#include "protocol/NetworkRobot.h"

#include "LvSetup/SetupHelper.h"
#include "kit/core/SharedInstance.h"
#include "protocol/UidSessionProtocol.h"

NetworkRobot::NetworkRobot() : uid_(SetupHelper::getUID()) {}

std::shared_ptr<NetworkRobot> NetworkRobot::sharedNetworkRobot() { return kit::SharedInstance<NetworkRobot>::get(); }

void NetworkRobot::resetForTesting() {
    auto old = sharedNetworkRobot();
    if (old->uidsessionProtocal_) old->uidsessionProtocal_->cancelWork();
    kit::SharedInstance<NetworkRobot>::reset();
}

std::optional<std::string> NetworkRobot::currentSID() const {
    std::lock_guard lock(sidMutex_);
    return currentSID_;
}

void NetworkRobot::setCurrentSID(std::optional<std::string> sid) {
    std::lock_guard lock(sidMutex_);
    currentSID_ = std::move(sid);
}

void NetworkRobot::requestForNetWork(const std::shared_ptr<ProtocolBase>& protocol) {
    if (!protocol) return;
    // Works on a copy, so the lock is already released when the protocol object runs.
    if (auto sid = currentSID()) {
        protocol->continueWorkWith(uid_.value_or(""), *sid);
        return;
    }
    arrayProtocols_.push_back(protocol);
    getUIDAndSID();
}

void NetworkRobot::getUIDAndSID() {
    if (uidsessionProtocal_) return;
    uidsessionProtocal_ = std::make_shared<UidSessionProtocol>();
    uidsessionProtocal_->setHost(std::static_pointer_cast<ProtocolHostDelegate>(shared_from_this()));
    uidsessionProtocal_->startWork();
}

void NetworkRobot::setUIDAndSID(const std::optional<std::string>& uid, const std::optional<std::string>& sid) {
    // An empty sid clears the session, so the next requestForNetWork queues its object and asks
    // for a new one.
    setCurrentSID(sid);
    uid_ = uid;
    SetupHelper::setUID(uid);
    SetupHelper::synchronize();
}

void NetworkRobot::hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) {
    // Only the session request currently held may release the queue. Success relies on
    // setUIDAndSID having run before this callback, as the ids are read from the members below.
    if (&protocol != uidsessionProtocal_.get()) return;
    auto self = shared_from_this();
    // Released first: an object that asks again while the answers run starts a new request
    // instead of waiting behind one that has ended.
    uidsessionProtocal_.reset();
    // Taking the queue out first lets objects added during the loop wait for the next session
    // request without disturbing the iteration.
    auto waiting = std::move(arrayProtocols_);
    arrayProtocols_.clear();
    const std::string uid = uid_.value_or("");
    const std::string sid = currentSID().value_or("");
    for (auto& p : waiting) {
        if (result != ProtocolBase::kResultOK)
            p->fireBackWithResult(result);
        else
            p->continueWorkWith(uid, sid);
    }
}
