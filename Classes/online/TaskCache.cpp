/*
 * Hands out one process-wide cache for the home page and another for the music-video page, both
 * held by kit::SharedInstance, which the test resets go through as well.
 */
#include "kit/core/SharedInstance.h"
#include "online/MVPageCacheManager.h"
#include "online/NetHomePageCacheManager.h"

std::shared_ptr<NetHomePageCacheManager> NetHomePageCacheManager::shareInstance() {
    return kit::SharedInstance<NetHomePageCacheManager>::get();
}

void NetHomePageCacheManager::resetForTesting() { kit::SharedInstance<NetHomePageCacheManager>::reset(); }

std::shared_ptr<MVPageCacheManager> MVPageCacheManager::shareInstance() {
    return kit::SharedInstance<MVPageCacheManager>::get();
}

void MVPageCacheManager::resetForTesting() { kit::SharedInstance<MVPageCacheManager>::reset(); }
