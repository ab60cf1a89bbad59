#include "protocol/ProtocolSettings.h"

#include <mutex>

namespace {
constexpr const char* kDefaultRootAddress = "http://127.0.0.1:8080/";
constexpr const char* kDefaultClientIdentification = "5A3C9E1F7B2D4A6C8E0F1A3B5C7D9E2F";

std::mutex gMutex;
std::string gRootAddress = kDefaultRootAddress;
std::string gClientIdentification = kDefaultClientIdentification;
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

void ProtocolSettings::resetForTesting() {
    std::lock_guard lock(gMutex);
    gRootAddress = kDefaultRootAddress;
    gClientIdentification = kDefaultClientIdentification;
}
