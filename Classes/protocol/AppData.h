#pragma once
// The application-wide data hub: state that several screens and services share without owning
// each other. Main thread only.
#include <memory>

#include "protocol/StatisticItems.h"

inline constexpr const char* kHeartBeatChangedNotification = "HeartBeatChangedNotification";

class AppData {
public:
    static AppData& getInstance();
    static void resetForTesting();

    // The listening record of the playing song: opened when a player starts playing, closed
    // (and queued as a statistics line after more than 6 s of heart beats) when it stops or pauses.
    void startCheckLog();
    void stopCheckLog();
    // Heart-beat action: counts half a second of listening and tells the listeners.
    void updateBeat();

    // The region lock: the service refused this client's region.
    void SetForbiddenIP(bool v) { iForbiddenIP_ = v; }
    bool IsForbiddenIP() const { return iForbiddenIP_; }

    bool isPlayingMV() const { return isPlayingMV_; }
    void setIsPlayingMV(bool v) { isPlayingMV_ = v; }
    const std::shared_ptr<StatisticItem>& musicInfoItem() const { return musicInfoItem_; }
    void setMusicInfoItem(std::shared_ptr<StatisticItem> item) { musicInfoItem_ = std::move(item); }

private:
    AppData() = default;

    std::shared_ptr<StatisticItem> musicInfoItem_;
    double musicTimeSeconds_ = 0;
    bool isPlayingMV_ = false;
    bool iForbiddenIP_ = false;
};
