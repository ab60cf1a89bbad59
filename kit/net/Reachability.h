#pragma once
// Whether the machine can reach a network, and through what: read from its interfaces (an
// interface that is up, running and has an address; mobile-broadband names count as mobile,
// every other kind as Wi-Fi), watched through route netlink. An override replaces the
// interfaces for tests and for the --network option.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

// Reachability flags, bit for bit as the system's status rule reads them.
enum ReachabilityFlag : uint32_t {
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityConnectionOnTraffic = 1u << 3,
    kReachabilityInterventionRequired = 1u << 4,
    kReachabilityConnectionOnDemand = 1u << 5,
    kReachabilityIsWWAN = 1u << 18,
};

enum class NetworkKind { None, WiFi, Mobile };

class ReachabilityMonitor {
public:
    ReachabilityMonitor();
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    // Reports the flags on the calling thread's run loop: once soon after starting, then on
    // every change (and whenever the override is set). Answers false when the interfaces
    // cannot be watched; the override is reported even then.
    bool start(std::function<void(uint32_t flags)> callback);
    void stop();
    bool started() const;

    // The flags now: the override's when one is set, else the interfaces'.
    static uint32_t currentFlags();
    static uint32_t flagsFor(NetworkKind kind);
    static NetworkKind kindOfInterfaces();

    static void setOverride(std::optional<NetworkKind> kind);
    static std::optional<NetworkKind> override();
    // "none", "wifi" or "mobile" (the --network option); nullopt for anything else.
    static std::optional<NetworkKind> parseKind(const std::string& name);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit
