#include "kit/media/NowPlaying.h"

namespace kit {

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter() {
    static auto* c = new NowPlayingInfoCenter();
    return *c;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info) {
    std::lock_guard lock(mutex_);
    info_ = std::move(info);
}

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() {
    std::lock_guard lock(mutex_);
    return info_;
}

}  // namespace kit
