#pragma once
// What the lock screen and other apps are told about the song being played.
#include <mutex>
#include <optional>
#include <string>

namespace kit {

struct NowPlayingInfo {
    std::string title;
    std::string artist;
    std::string albumTitle;
    double playbackDuration = 0;
};

class NowPlayingInfoCenter {
public:
    static NowPlayingInfoCenter& defaultCenter();
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    std::optional<NowPlayingInfo> nowPlayingInfo();

private:
    std::mutex mutex_;
    std::optional<NowPlayingInfo> info_;
};

}  // namespace kit
