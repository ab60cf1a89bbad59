#pragma once
// The one object every screen talks to for playback: it keeps the play queue, turns the play
// mode into the queue's flags, has the audio facade build and start the right player, and moves
// on when a song ends or fails. Main thread only.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Application.h"
#include "kit/core/NotificationCenter.h"
#include "LvModel/LvMediaInfo.h"
#include "player/LvAudioPlayer.h"
#include "player/LvPlayList.h"
#include "player/PlayNotificationCell.h"
#include "player/PlayerDelegate.h"

inline constexpr const char* kPlayItemChanged = "PlayItemChanged";
inline constexpr const char* kPlayListChanged = "PlayListChanged";
inline constexpr const char* kPlayStateChanged = "PlayStateChanged";
inline constexpr const char* kPlayListPlayEnd = "PlayListPlayEnd";
inline constexpr const char* kPlayError = "PlayError";
inline constexpr const char* kPlayErrorOfNoFile = "PlayErrorOfNoFile";
inline constexpr const char* kPlayItemAdded = "PlayItemAdded";
inline constexpr const char* kPlayItemRemoved = "PlayItemRemoved";
inline constexpr const char* kPlayItemFileDelete = "PlayItemFileDelete";

class LvPlayEngine : public PlayerDelegate, public std::enable_shared_from_this<LvPlayEngine> {
public:
    static std::shared_ptr<LvPlayEngine> sharePlayEngine();
    // Drops the shared engine; the next sharePlayEngine() makes a new one. For tests.
    static void resetForTesting();
    // Replaces the audio facade (tests drive the engine with a fake one).
    void setAudioPlayerForTesting(std::shared_ptr<LvAudioPlayer> facade);

    ~LvPlayEngine() override;

    void setPlayList(const std::vector<LvMediaInfoPtr>& list, int32_t type, std::optional<std::string> title,
                     std::optional<std::string> dirID);
    void addSongArrayToPlayList(const std::vector<LvMediaInfoPtr>& list);
    void playIndex(int32_t row);
    void playFolderIndex(int32_t pos);
    void setPlayListIndex(const std::string& musicId, int32_t qualityType);
    void play();
    void play(const LvMediaInfoPtr& song);
    // The user's next and previous.
    void playNext() {
        userStarted();
        playNext(true);
    }
    void playPre() {
        userStarted();
        playPre(true);
    }
    void playNext(bool skip);
    void playPre(bool wrap);
    void playFromRandomIndex();
    void adjustPlayListIndex(int32_t row);

    void pause();
    void resume();
    void stop();
    void seekToTime(double seconds);

    LvMediaInfoPtr getPlayItem() const { return currPlayItem_; }
    int32_t getPlaybackState();
    bool isPlaying();
    double progressTime();
    double durationTime();
    std::vector<LvMediaInfoPtr> getPlayMusicInfoList() const { return playList_->songArray(); }
    std::optional<std::string> getListTitle() const { return playList_->listTitle(); }
    std::optional<std::string> getListFolderID() const { return playList_->folderID(); }
    int32_t playListType() const { return playListType_; }
    int32_t playMode() const { return playMode_; }
    void setPlayMode(int32_t mode);

    // PlayerDelegate
    void notifyEvent(int32_t event, const std::any& info) override;
    void notifyEventFrom(const LvBasicAudioPlayer* sender, int32_t event, const std::any& info) override;

    LvPlayList& playList() { return *playList_; }
    const std::shared_ptr<LvAudioPlayer>& audioPlayer() const { return audioPlayer_; }

private:
    LvPlayEngine();
    void registerObservers();

    // The common tail of every start; `withPlayer` false skips asking the facade (no song).
    void startCurrentSong(bool withPlayer);
    void handlePlayTerminated(bool skip);
    void startBackgroundTask();
    void updateNowPlaying(const LvMediaInfoPtr& song);
    void addPlayErrorRecord(const LvMediaInfoPtr& song);
    void onPlayItemAdded(const kit::Notification& n);
    void onPlayItemRemoved(const kit::Notification& n, bool matchList);
    void onPlayerStateChanged(const kit::Notification& n);
    bool matchesList(const PlayNotificationCell& cell) const;
    // User-started playback begins a new run of the failure bound.
    void userStarted() { failedInARow_ = 0; }

    int32_t playMode_ = 0;
    std::unique_ptr<LvPlayList> playList_;
    std::shared_ptr<LvAudioPlayer> audioPlayer_;
    int32_t playListType_ = -1;
    LvMediaInfoPtr currPlayItem_;
    kit::BackgroundTaskId bgTaskId_ = kit::kInvalidBackgroundTask;

    // Moving on after a failure happens on a later main-loop turn (never recursively), only
    // while nothing else was started meanwhile, and stops once every queued song has failed.
    uint64_t generation_ = 0;
    int32_t failedInARow_ = 0;
    std::vector<kit::Observation> observations_;
};
