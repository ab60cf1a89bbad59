/*
 * Keeps the protocol settings in globals that start at built-in values and can be replaced at run
 * time. Each getter and setter takes the one mutex for its own access, so two successive calls may
 * see values from before and after a change. Getters return copies, which stay valid when another
 * thread sets a new value. Hosts differ from the rest: only overrides are stored, and the others
 * are worked out from the root address on each call.
 */
#include "protocol/ProtocolSettings.h"

#include <map>
#include <mutex>

#include "LvUtils/ComHelper.h"

namespace {
// These defaults are used twice, to initialise the globals and in resetForTesting(); a new setting
// needs both.
constexpr const char* kDefaultRootAddress = "http://127.0.0.1:8080/";
constexpr const char* kDefaultClientIdentification = "5A3C9E1F7B2D4A6C8E0F1A3B5C7D9E2F";
constexpr const char* kDefaultTabletClientIdentification = "C4E19B07A2D853F6E0B7194C6D2A8F35";
constexpr const char* kDefaultMp3StreamKey = "Lv3q7Rk2Zt9Wm4Xp";
constexpr const char* kDefaultM4aStreamKey = "M4h8Jc3Vn6Bd1Fs5Gy0";
constexpr uint32_t kDefaultVoiceClientValue = 0x5D3B0F21;

// Not recursive: code that holds it has to read the globals directly, since calling a getter would
// deadlock.
std::mutex gMutex;
std::string gRootAddress = kDefaultRootAddress;
std::string gClientIdentification = kDefaultClientIdentification;
std::string gTabletClientIdentification = kDefaultTabletClientIdentification;
std::map<ProtocolSettings::Host, std::string> gHosts;
std::string gMp3StreamKey = kDefaultMp3StreamKey;
std::string gM4aStreamKey = kDefaultM4aStreamKey;
uint32_t gVoiceClientValue = kDefaultVoiceClientValue;
}  // namespace

std::string ProtocolSettings::rootAddress() {
    std::lock_guard lock(gMutex);
    return gRootAddress;
}

void ProtocolSettings::setRootAddress(std::string address) {
    if (address.empty() || address.back() != '/') address += '/';
    std::lock_guard lock(gMutex);
    gRootAddress = std::move(address);
}

std::string ProtocolSettings::clientIdentification() {
    std::lock_guard lock(gMutex);
    return gClientIdentification;
}

void ProtocolSettings::setClientIdentification(std::string value) {
    std::lock_guard lock(gMutex);
    gClientIdentification = std::move(value);
}

std::string ProtocolSettings::host(Host which) {
    std::lock_guard lock(gMutex);
    auto it = gHosts.find(which);
    // Derived at each call, so a later setRootAddress() moves every host without an override. A
    // root address that yields no host gives an empty string.
    return it != gHosts.end() ? it->second : ComHelper::getHostFromUrl(gRootAddress).value_or("");
}

void ProtocolSettings::setHost(Host which, std::optional<std::string> host) {
    std::lock_guard lock(gMutex);
    // An empty string is still an override and is returned as it is; only nullopt removes the
    // entry.
    if (host)
        gHosts[which] = std::move(*host);
    else
        gHosts.erase(which);
}

std::string ProtocolSettings::tabletClientIdentification() {
    std::lock_guard lock(gMutex);
    return gTabletClientIdentification;
}

void ProtocolSettings::setTabletClientIdentification(std::string value) {
    std::lock_guard lock(gMutex);
    gTabletClientIdentification = std::move(value);
}

std::string ProtocolSettings::streamKey(StreamKey which) {
    std::lock_guard lock(gMutex);
    return which == StreamKey::Mp3 ? gMp3StreamKey : gM4aStreamKey;
}

void ProtocolSettings::setStreamKey(StreamKey which, std::string key) {
    std::lock_guard lock(gMutex);
    (which == StreamKey::Mp3 ? gMp3StreamKey : gM4aStreamKey) = std::move(key);
}

uint32_t ProtocolSettings::voiceClientValue() {
    std::lock_guard lock(gMutex);
    return gVoiceClientValue;
}

void ProtocolSettings::setVoiceClientValue(uint32_t value) {
    std::lock_guard lock(gMutex);
    gVoiceClientValue = value;
}

void ProtocolSettings::resetForTesting() {
    std::lock_guard lock(gMutex);
    gVoiceClientValue = kDefaultVoiceClientValue;
    gMp3StreamKey = kDefaultMp3StreamKey;
    gM4aStreamKey = kDefaultM4aStreamKey;
    gRootAddress = kDefaultRootAddress;
    gClientIdentification = kDefaultClientIdentification;
    gTabletClientIdentification = kDefaultTabletClientIdentification;
    gHosts.clear();
}
