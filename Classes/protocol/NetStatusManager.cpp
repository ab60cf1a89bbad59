/*
 * Answers connectivity questions by reading the current reachability flags on every call, so no
 * status is cached between calls. The monitors differ only in how they interpret those flags, and
 * the separate notifier just reports changes. The protocol object hears about Wi-Fi only when
 * checkAndReport is called.
 */
#include "protocol/NetStatusManager.h"

#include "kit/core/SharedInstance.h"
#include "protocol/ReachabilityManager.h"

NetStatusManager::Status NetStatusManager::Reach::currentReachabilityStatus() const {
    // The host monitor reads the interfaces as the internet monitor does: no name is probed.
    auto status = static_cast<Status>(ReachabilityManager::networkStatusForFlags(kit::ReachabilityMonitor::currentFlags()));
    // A cellular connection counts as unreachable here, so IsEnableWIFI is false on cellular while
    // IsEnableInternet is true.
    if (kind_ == Kind::LocalWiFi && status != kReachableViaWiFi) return kNotReachable;
    return status;
}

NetStatusManager::NetStatusManager() { startManager(); }

NetStatusManager& NetStatusManager::sharedNetStatusManager() { return *kit::SharedInstance<NetStatusManager>::get(); }

void NetStatusManager::resetForTesting() { kit::SharedInstance<NetStatusManager>::reset(); }

NetStatusManager::~NetStatusManager() { wifiNotifier_.stop(); }

void NetStatusManager::startManager() {
    hostReach_ = std::make_unique<Reach>(Reach::Kind::Host);
    internetReach_ = std::make_unique<Reach>(Reach::Kind::Internet);
    wifiReach_ = std::make_unique<Reach>(Reach::Kind::LocalWiFi);
    // Calling startManager again replaces the monitors but does not start the notifier twice. The
    // callback holds a raw this, which is why the destructor stops the notifier.
    if (!wifiNotifier_.started()) wifiNotifier_.start([this](uint32_t) { reachabilityChanged(); });
}

bool NetStatusManager::IsEnableWIFI() const { return wifiReach_->currentReachabilityStatus() != kNotReachable; }

bool NetStatusManager::IsEnableInternet() const {
    return internetReach_->currentReachabilityStatus() != kNotReachable;
}

bool NetStatusManager::IsEnableInternetWithLocalWifi() const {
    return internetReach_->currentReachabilityStatus() == kReachableViaWiFi;
}

bool NetStatusManager::IsEnableInternetWith3G() const {
    return internetReach_->currentReachabilityStatus() == kReachableViaWWAN;
}

void NetStatusManager::checkAndReport() {
    if (auto p = protocol()) p->netReachabilityByWifiChanged(IsEnableInternetWithLocalWifi());
}
