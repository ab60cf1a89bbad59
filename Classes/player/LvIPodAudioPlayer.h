#pragma once
// Plays a song of the device's own music library (music type 2) through the library player of
// the kit, turning what that player reports into the player states and events of the base, and
// announcing whether the library item could be played so the library screens can mark it.
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "player/LvBasicAudioPlayer.h"

namespace kit {
class LibraryPlayer;
}

inline constexpr const char* kNewAudioTrackPlaySuccessNotification = "NewAudioTrackPlaySuccessNotification";
inline constexpr const char* kNewAudioTrackPlayFailedNotification = "NewAudioTrackPlayFailedNotification";

class LvIPodAudioPlayer : public LvBasicAudioPlayer {
public:
    // nullptr unless the song is a library song (music type 2) with an asset address.
    static std::shared_ptr<LvIPodAudioPlayer> initWithMediaInfo(const LvMediaInfoPtr& song);
    // nullptr for an empty address.
    static std::shared_ptr<LvIPodAudioPlayer> initWithAssetURL(const std::string& assetURL, double duration);
    ~LvIPodAudioPlayer() override;

    bool start() override;
    void pause() override;
    void resume() override;
    void stop() override;
    bool seekToTime(double seconds) override;
    double progress() override;
    double duration() override;

    const std::string& assertPath() const { return assertPath_; }
    const std::shared_ptr<kit::LibraryPlayer>& avPlayer() const { return avPlayer_; }
    bool isAVPlayerUsed() const { return isAVPlayerUsed_; }

    // What the library player reports.
    void handlePlayerStatusDidChange(int32_t status);
    void handleDurationDidChange() {}
    void handlePlayerError(int32_t code);
    void handlePlayerRateDidChange(double rate) { (void)rate; }
    void playerItemDidReachEnd();

private:
    LvIPodAudioPlayer() = default;
    void setUp(const std::string& assetURL, double duration);
    // Whether the current item could not be opened or decoded.
    bool itemFailed();

    std::string assertPath_;
    std::shared_ptr<kit::LibraryPlayer> avPlayer_;
    bool isAVPlayerUsed_ = false;
    double iPodFileDuration_ = 0;

    kit::Observation statusObservation_;
    kit::Observation durationObservation_;
    kit::Observation errorObservation_;
    kit::Observation rateObservation_;
    kit::Observation endObservation_;
};
