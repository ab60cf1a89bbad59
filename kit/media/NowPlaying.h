#pragma once
// What the lock screen and other apps are told about the song being played.
//
// Threads: any thread sets and reads the info; `mutex_` guards the info and the listeners.
// Listeners are called on the thread that set the info, after the lock is let go, so a listener
// may read the info again (and hand the news to its own thread).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kit {

struct NowPlayingInfo {
    std::string title;
    std::string artist;
    std::string albumTitle;
    double playbackDuration = 0;

    bool operator==(const NowPlayingInfo&) const = default;
};

class NowPlayingInfoCenter {
public:
    using ListenerId = uint64_t;

    static NowPlayingInfoCenter& defaultCenter();
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    std::optional<NowPlayingInfo> nowPlayingInfo();

    // Called after every setNowPlayingInfo. Answers an id for removeListener.
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);

private:
    std::mutex mutex_;
    std::optional<NowPlayingInfo> info_;
    std::map<ListenerId, std::function<void()>> listeners_;
    ListenerId nextListener_ = 1;
};

}  // namespace kit
