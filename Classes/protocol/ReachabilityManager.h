#pragma once
// Whether the network is reachable, and through Wi-Fi or the mobile network.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/net/Reachability.h"

// Posted on every report of the network, with the manager as object.
inline constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class ReachabilityManager {
public:
    static ReachabilityManager& sharedInstance();
    static void resetForTesting();
    ~ReachabilityManager();

    // Reports arrive on the run loop of the calling thread (the main one at launch).
    bool startNotifier();
    void stopNotifier();
    // One report: stores the status of the flags and tells everyone.
    void reachabilityChanged(uint32_t flags);

    // 0 none, 1 Wi-Fi, 2 mobile network.
    int32_t networkStatus() const { return networkStatus_.load(); }
    void setNetworkStatus(int32_t status) { networkStatus_ = status; }
    bool isThroughWifi() const { return networkStatus() == 1; }
    bool IsThrough3G() const { return networkStatus() == 2; }
    bool isNetWorkAvailable() const { return networkStatus() != 0; }
    uint8_t CurrentNetworkStatus() const { return static_cast<uint8_t>(networkStatus()); }
    // "w" for Wi-Fi, "g" for the mobile network, nil without a network.
    std::optional<std::string> currentNetEnvirentName() const;
    // The status that a set of reachability flags stands for.
    static int32_t networkStatusForFlags(uint32_t flags);

private:
    std::atomic<int32_t> networkStatus_{0};
    kit::ReachabilityMonitor reachabilityRef_;
};
