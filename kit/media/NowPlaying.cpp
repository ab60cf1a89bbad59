/*
 * Holds the latest song info and, on each set, calls the listeners registered at that moment, even
 * when the info is unchanged or cleared.
 */
#include "kit/media/NowPlaying.h"

#include <vector>

namespace kit {

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter() {
    static auto* c = new NowPlayingInfoCenter();
    return *c;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info) {
    // A listener removed after this copy is made can still be called from it.
    std::vector<std::function<void()>> tell;
    {
        std::lock_guard lock(mutex_);
        info_ = std::move(info);
        for (auto& [id, listener] : listeners_) tell.push_back(listener);
    }
    for (auto& listener : tell) listener();
}

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() {
    std::lock_guard lock(mutex_);
    return info_;
}

NowPlayingInfoCenter::ListenerId NowPlayingInfoCenter::addListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    const ListenerId id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void NowPlayingInfoCenter::removeListener(ListenerId id) {
    // Declared before the lock, so destroyed after the unlock: whatever the listener captured may
    // then call back into this center without deadlock.
    std::function<void()> gone;
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    gone = std::move(it->second);
    listeners_.erase(it);
}

}  // namespace kit
