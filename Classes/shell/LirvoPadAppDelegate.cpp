#include "shell/LirvoPadAppDelegate.h"

#include <mutex>

#include "protocol/ReachabilityManager.h"

namespace {
std::mutex gMutex;
std::shared_ptr<LirvoPadAppDelegate> gShared;
}  // namespace

std::shared_ptr<LirvoPadAppDelegate> LirvoPadAppDelegate::shareInstance() {
    std::lock_guard lock(gMutex);
    return gShared;
}

void LirvoPadAppDelegate::setShareInstance(std::shared_ptr<LirvoPadAppDelegate> delegate) {
    std::lock_guard lock(gMutex);
    gShared = std::move(delegate);
}

void LirvoPadAppDelegate::resetForTesting() { setShareInstance(nullptr); }

int32_t LirvoPadAppDelegate::currentNetworkStatus() const {
    return ReachabilityManager::sharedInstance().networkStatus();
}
