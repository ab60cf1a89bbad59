#pragma once
// Network-status questions of the protocol objects, answered by three monitors (a host, the
// internet connection, the local Wi-Fi link), each asked at the moment of the call. Main thread;
// the shared instance is made under a lock, and the questions read the interfaces (or their
// override) synchronously from any thread.
#include <cstdint>
#include <memory>

#include "kit/net/Reachability.h"

namespace kit {
template <class>
class SharedInstance;
}

class NetStatusManagerProtocol {
public:
    virtual ~NetStatusManagerProtocol() = default;
    virtual void netReachabilityByWifiChanged(bool) {}
};

class NetStatusManager {
public:
    enum Status : int32_t { kNotReachable = 0, kReachableViaWiFi = 1, kReachableViaWWAN = 2 };

    // One monitor: what it watches decides how the flags of the moment read.
    class Reach {
    public:
        enum class Kind { Host, Internet, LocalWiFi };
        explicit Reach(Kind kind) : kind_(kind) {}
        Status currentReachabilityStatus() const;

    private:
        Kind kind_;
    };

    static NetStatusManager& sharedNetStatusManager();
    static void resetForTesting();
    ~NetStatusManager();

    void startManager();
    bool IsEnableWIFI() const;
    bool IsEnableInternet() const;
    bool IsEnableInternetWithLocalWifi() const;
    bool IsEnableInternetWith3G() const;
    // The Wi-Fi monitor's change report; nothing depends on it.
    void reachabilityChanged() {}
    void checkAndReport();

    std::shared_ptr<NetStatusManagerProtocol> protocol() const { return protocol_.lock(); }
    void setProtocol(std::weak_ptr<NetStatusManagerProtocol> p) { protocol_ = std::move(p); }

private:
    template <class>
    friend class kit::SharedInstance;
    // Made once, under the shared instance's lock, and started at once.
    NetStatusManager();
    std::unique_ptr<Reach> hostReach_;
    std::unique_ptr<Reach> internetReach_;
    std::unique_ptr<Reach> wifiReach_;
    std::weak_ptr<NetStatusManagerProtocol> protocol_;
    kit::ReachabilityMonitor wifiNotifier_;
};
