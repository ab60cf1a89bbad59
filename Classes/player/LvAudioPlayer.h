#pragma once
// The audio facade: builds the right player for each song and forwards the controls to it.
#include <memory>
#include <optional>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "LvModel/LvMediaInfo.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/PlayerDelegate.h"

class LvAudioPlayer {
public:
    LvAudioPlayer();
    virtual ~LvAudioPlayer();

    virtual void initPlayerWithSong(const LvMediaInfoPtr& song);
    virtual void play();
    virtual void stop();
    virtual void pause();
    virtual void resume();
    virtual void seekToTime(double seconds);
    virtual bool isPlaying();
    virtual int32_t playbackState();
    virtual double progressTime();
    virtual double durationTime();
    virtual void releasePlayer();

    // A finished download of the song: its high quality, else (for a high-quality song) its
    // standard quality.
    std::optional<std::string> getLocalFileNameIfExist(const LvMediaInfoPtr& song);
    static bool isFileExist(const std::string& path);

    std::shared_ptr<PlayerDelegate> playerDelegate() const { return playerDelegate_.lock(); }
    void setPlayerDelegate(std::weak_ptr<PlayerDelegate> d) { playerDelegate_ = std::move(d); }
    bool needResume() const { return needResume_; }
    void setNeedResume(bool v) { needResume_ = v; }
    const LvBasicAudioPlayerPtr& player() const { return player_; }

protected:
    // Reports an event of the facade itself (no player could be made) to the delegate.
    void reportEvent(int32_t event, const std::string& text);
    void setPlayer(LvBasicAudioPlayerPtr p) { player_ = std::move(p); }

private:
    // Audio-session listeners (main loop).
    void interruptionListener(uint32_t state);
    void routeChangeListener(const std::map<std::string, std::any>& change);

    std::weak_ptr<PlayerDelegate> playerDelegate_;
    LvBasicAudioPlayerPtr player_;
    bool needResume_ = false;
    kit::Observation interruptionObservation_;
    kit::Observation routeObservation_;
};
