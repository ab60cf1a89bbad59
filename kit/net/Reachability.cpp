/*
 * Turns the state of the network interfaces, or an override, into flags and hands them to
 * callbacks on their own run loops. start() lists its Impl process-wide, watches a netlink socket
 * and posts a first report; later netlink messages make check() read the interfaces afresh.
 * setOverride() posts to every live monitor in the list. Posted work and the watch hold weak
 * references, so stop() silences what is still pending. gMutex guards the override and the list.
 */
#include "kit/net/Reachability.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "kit/core/RunLoop.h"

namespace kit {

namespace {

std::mutex gMutex;
std::optional<NetworkKind> gOverride;

bool isMobileName(const std::string& name) {
    // rfind at position 0 matches a prefix alone: wwan0 and rmnet_data0 count as mobile, wlan0 and
    // eth0 do not.
    for (const char* prefix : {"wwan", "wwp", "rmnet", "ppp", "ccmni", "usb"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

struct ReachabilityMonitor::Impl : std::enable_shared_from_this<Impl> {
    std::shared_ptr<RunLoop> loop;
    std::function<void(uint32_t)> callback;
    int fd = -1;
    int watch = 0;
    uint32_t last = 0;
    // Tells a last value of 0 that was really reported, meaning no network, from the initial 0.
    bool reported = false;

    void check(bool force) { report(ReachabilityMonitor::currentFlags(), force); }

    void report(uint32_t flags, bool force) {
        // Many netlink messages leave the flags as they were, and those are not passed on.
        if (!force && reported && flags == last) return;
        last = flags;
        reported = true;
        // Called through a copy, because the callback may call stop(), which clears the member
        // while it runs.
        if (auto cb = callback) cb(flags);
    }

    void close() {
        // The watch goes before the descriptor, so the loop never watches a number that is closed
        // or already reused.
        if (watch && loop) loop->removeWatch(watch);
        watch = 0;
        if (fd >= 0) ::close(fd);
        fd = -1;
        callback = nullptr;
    }
};

namespace {

std::vector<std::weak_ptr<ReachabilityMonitor::Impl>>& monitors() {
    // Never freed, so monitors that outlive static destruction can still reach it.
    static auto* list = new std::vector<std::weak_ptr<ReachabilityMonitor::Impl>>();
    return *list;
}

}  // namespace

ReachabilityMonitor::ReachabilityMonitor() = default;

ReachabilityMonitor::~ReachabilityMonitor() { stop(); }

bool ReachabilityMonitor::start(std::function<void(uint32_t)> callback) {
    stop();
    impl_ = std::make_shared<Impl>();
    impl_->loop = RunLoop::currentShared();
    impl_->callback = std::move(callback);
    {
        std::lock_guard lock(gMutex);
        auto& list = monitors();
        // stop() leaves its entry behind; dead ones are swept out here, which keeps the list from
        // growing with each restart.
        list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
        list.push_back(impl_);
    }
    bool watching = false;
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd >= 0) {
        sockaddr_nl addr{};
        addr.nl_family = AF_NETLINK;
        // Links as well as addresses: an interface can go down or come up, or gain or lose an
        // address, and each can change the answer.
        addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            impl_->fd = fd;
            std::weak_ptr<Impl> weak = impl_;
            impl_->watch = impl_->loop->addWatch(fd, POLLIN, [weak](short) {
                auto self = weak.lock();
                if (!self || self->fd < 0) return;
                char buf[8192];
                // The messages serve as a wake-up and their content is dropped; one check covers
                // the whole batch. The bound of 64 keeps a flood from holding the run loop.
                for (int i = 0; i < 64 && recv(self->fd, buf, sizeof buf, 0) > 0; ++i) {
                }
                self->check(false);
            });
            watching = true;
        } else {
            ::close(fd);
        }
    }
    std::weak_ptr<Impl> weak = impl_;
    // Posted rather than called, so the first report does not run inside start(). It is queued
    // even when the netlink socket failed.
    impl_->loop->post([weak] {
        if (auto self = weak.lock())
            if (self->callback) self->check(true);
    });
    return watching;
}

void ReachabilityMonitor::stop() {
    if (!impl_) return;
    impl_->close();
    impl_.reset();
}

bool ReachabilityMonitor::started() const { return impl_ != nullptr; }

// WiFi gives 0x2, Mobile 0x40002 and None 0.
uint32_t ReachabilityMonitor::flagsFor(NetworkKind kind) {
    switch (kind) {
        case NetworkKind::WiFi: return kReachabilityReachable;
        case NetworkKind::Mobile: return kReachabilityReachable | kReachabilityIsWWAN;
        case NetworkKind::None: break;
    }
    return 0;
}

NetworkKind ReachabilityMonitor::kindOfInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkKind::None;
    bool local = false, mobile = false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface without an address can be listed with a null one.
        if (!i->ifa_addr || !i->ifa_name) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        const int family = i->ifa_addr->sa_family;
        if (family == AF_INET6) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
            // An IPv6 link-local address, such as fe80::1, is set up without any router and so
            // proves no network beyond the link.
            if (IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr)) continue;
        } else if (family != AF_INET) {
            continue;
        }
        if (isMobileName(i->ifa_name))
            mobile = true;
        else
            local = true;
    }
    freeifaddrs(list);
    // A local network is preferred over the mobile one, as the device itself does.
    if (local) return NetworkKind::WiFi;
    return mobile ? NetworkKind::Mobile : NetworkKind::None;
}

uint32_t ReachabilityMonitor::currentFlags() {
    if (auto o = override()) return flagsFor(*o);
    return flagsFor(kindOfInterfaces());
}

void ReachabilityMonitor::setOverride(std::optional<NetworkKind> kind) {
    // Strong references are gathered under the lock and used after it is released, so posting
    // never happens with gMutex held.
    std::vector<std::shared_ptr<Impl>> live;
    {
        std::lock_guard lock(gMutex);
        gOverride = kind;
        for (auto& w : monitors())
            if (auto m = w.lock()) live.push_back(std::move(m));
    }
    // Each report carries the flags of its own moment, so no change is lost to a later one.
    const uint32_t flags = kind ? flagsFor(*kind) : flagsFor(kindOfInterfaces());
    for (auto& m : live) {
        std::weak_ptr<Impl> weak = m;
        // Forced, so setting an override is reported even when the flags stay the same. Clearing
        // it reports what the interfaces say.
        m->loop->post([weak, flags] {
            if (auto self = weak.lock())
                if (self->callback) self->report(flags, true);
        });
    }
}

std::optional<NetworkKind> ReachabilityMonitor::override() {
    std::lock_guard lock(gMutex);
    return gOverride;
}

std::optional<NetworkKind> ReachabilityMonitor::parseKind(const std::string& name) {
    if (name == "none") return NetworkKind::None;
    if (name == "wifi") return NetworkKind::WiFi;
    if (name == "mobile") return NetworkKind::Mobile;
    return std::nullopt;
}

}  // namespace kit
