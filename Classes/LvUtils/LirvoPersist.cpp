/*
 * Keeps a few integers in the user defaults and answers from them whether one-time work is due.
 * Each write is followed by synchronize, so the value is stored before the caller goes on.
 */
#include "LvUtils/LirvoPersist.h"

#include "kit/core/SharedInstance.h"
#include "kit/store/UserDefaults.h"

namespace {
constexpr const char* kVersionKey = "version";
constexpr const char* kRunningTimesKey = "appRunningTimes";
constexpr const char* kPlayModeKey = "lvplaymode";
constexpr int32_t kMigratedMarker = 9;
constexpr int32_t kReleaseMarker = 106;
}  // namespace

std::shared_ptr<LirvoPersist> LirvoPersist::sharePersist() { return kit::SharedInstance<LirvoPersist>::get(); }

void LirvoPersist::resetSharedForTesting() { kit::SharedInstance<LirvoPersist>::reset(); }

bool LirvoPersist::needSynDocFiles() {
    auto& d = kit::UserDefaults::standard();
    if (d.hasKey(kVersionKey)) version_ = static_cast<int32_t>(d.integerForKey(kVersionKey));
    // With no stored value version_ stays 0, so the first call stores 9 and answers true; later
    // calls read 9 and answer false.
    if (version_ > 8) return false;
    version_ = kMigratedMarker;
    d.setInteger(kVersionKey, kMigratedMarker);
    d.synchronize();
    return true;
}

bool LirvoPersist::isFirstRunning() {
    auto& d = kit::UserDefaults::standard();
    // Only an exact match counts as already run: a stored 105 answers true once and is replaced by
    // 106.
    if (d.hasKey(kRunningTimesKey) && d.integerForKey(kRunningTimesKey) == kReleaseMarker) return false;
    d.setInteger(kRunningTimesKey, kReleaseMarker);
    d.synchronize();
    return true;
}

int32_t LirvoPersist::getPlayMode() {
    // A negative value means nothing is loaded yet, so the defaults are read again on each call
    // until a mode is found.
    if (playMode_ < 0) {
        auto& d = kit::UserDefaults::standard();
        if (d.hasKey(kPlayModeKey)) playMode_ = static_cast<int32_t>(d.integerForKey(kPlayModeKey));
    }
    return playMode_;
}

void LirvoPersist::savePlayMode(int32_t mode) {
    if (mode == playMode_) return;
    playMode_ = mode;
    auto& d = kit::UserDefaults::standard();
    d.setInteger(kPlayModeKey, mode);
    d.synchronize();
}
