/*
 * Turns the flags of the reachability monitor into a status number, stores it and posts a
 * notification. startNotifier() connects the monitor to reachabilityChanged(), and the status
 * stays 0 until a first report or a direct set.
 */
#include "protocol/ReachabilityManager.h"

#include "kit/core/NotificationCenter.h"

namespace {
ReachabilityManager* gShared = nullptr;
}

ReachabilityManager& ReachabilityManager::sharedInstance() {
    if (!gShared) gShared = new ReachabilityManager();
    return *gShared;
}

void ReachabilityManager::resetForTesting() {
    // The destructor stops the monitor, whose callback holds a bare pointer to this object.
    // References obtained earlier dangle after this.
    delete gShared;
    gShared = nullptr;
}

ReachabilityManager::~ReachabilityManager() { stopNotifier(); }

bool ReachabilityManager::startNotifier() {
    return reachabilityRef_.start([this](uint32_t flags) { reachabilityChanged(flags); });
}

void ReachabilityManager::stopNotifier() { reachabilityRef_.stop(); }

void ReachabilityManager::reachabilityChanged(uint32_t flags) {
    // Stored before posting, so observers that query the manager read the new status.
    setNetworkStatus(networkStatusForFlags(flags));
    kit::NotificationCenter::defaultCenter().post(
        kit::Notification{kNetworkReachabilityChangedNotification, this, this, {}});
}

std::optional<std::string> ReachabilityManager::currentNetEnvirentName() const {
    switch (networkStatus()) {
        case 1: return std::string("w");
        case 2: return std::string("g");
        default: return std::nullopt;
    }
}

int32_t ReachabilityManager::networkStatusForFlags(uint32_t flags) {
    constexpr uint32_t kReachable = 1u << 1, kConnectionRequired = 1u << 2, kConnectionOnTraffic = 1u << 3,
                       kInterventionRequired = 1u << 4, kConnectionOnDemand = 1u << 5, kIsWWAN = 1u << 18;
    if (!(flags & kReachable)) return 0;
    // Tested before the connection flags, so mobile wins: 0x40006 gives 2, while 0x6 gives 0.
    if (flags & kIsWWAN) return 2;
    if (!(flags & kConnectionRequired)) return 1;
    // A connection still to be made counts as Wi-Fi if it comes up without the user: 0xE gives 1,
    // 0x1E gives 0.
    if ((flags & (kConnectionOnTraffic | kConnectionOnDemand)) && !(flags & kInterventionRequired)) return 1;
    return 0;
}
