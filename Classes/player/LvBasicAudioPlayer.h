#pragma once
// The common base of the file, streaming and device-library players.
#include <any>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioQueue.h"
#include "LvModel/LvMediaInfo.h"
#include "player/PlayerDelegate.h"

// Player states: 0 initialized, 1 starting, 2 waiting for data, 3 flushing, 4 waiting for the
// queue to start, 5 playing, 6 buffering, 7 stopping, 8 stopped, 9 paused.
enum LvPlayerState : int32_t {
    kStateInitialized = 0,
    kStateStarting = 1,
    kStateWaitingForData = 2,
    kStateFlushingEOF = 3,
    kStateWaitingForQueueToStart = 4,
    kStatePlaying = 5,
    kStateBuffering = 6,
    kStateStopping = 7,
    kStateStopped = 8,
    kStatePaused = 9,
};

// Stop reasons: 0 none, 1 end of the data, 2 user, 3 error, 4 temporary, 5 error while waiting.
enum LvStopReason : int32_t {
    kStopReasonNone = 0,
    kStopReasonEOF = 1,
    kStopReasonUser = 2,
    kStopReasonError = 3,
    kStopReasonTemporary = 4,
    kStopReasonErrorWaiting = 5,
};

inline constexpr const char* kASStatusChangedNotification = "ASStatusChangedNotification";

// Error codes of the file and streaming players (errorCode); the user sees only the failure
// path's message.
enum LvAudioErrorCode : int32_t {
    kAudioErrNone = 0,
    kAudioErrNetworkConnectionFailed = 1,
    kAudioErrFileStreamGetPropertyFailed = 2,
    kAudioErrFileStreamSeekFailed = 3,
    kAudioErrFileStreamParseBytesFailed = 4,
    kAudioErrFileStreamOpenFailed = 5,
    kAudioErrFileStreamCloseFailed = 6,
    kAudioErrNoAudioDataFound = 7,
    kAudioErrQueueCreationFailed = 8,
    kAudioErrQueueBufferAllocationFailed = 9,
    kAudioErrQueueEnqueueFailed = 10,
    kAudioErrQueueAddListenerFailed = 11,
    kAudioErrQueueRemoveListenerFailed = 12,
    kAudioErrQueueStartFailed = 13,
    kAudioErrQueuePauseFailed = 14,
    kAudioErrQueueBufferMismatch = 15,
    kAudioErrQueueDisposeFailed = 16,
    kAudioErrQueueStopFailed = 17,
    kAudioErrQueueFlushFailed = 18,
    kAudioErrGetAudioTimeFailed = 20,
    kAudioErrAudioBufferTooSmall = 21,
};

class LvBasicAudioPlayer : public std::enable_shared_from_this<LvBasicAudioPlayer> {
public:
    LvBasicAudioPlayer() = default;
    virtual ~LvBasicAudioPlayer();

    // The players' common contract.
    virtual bool start() { return false; }
    virtual void stop() {}
    virtual void pause() {}
    virtual void resume() {}
    virtual void play() {}
    virtual bool isPlaying();
    virtual bool isPaused() { return false; }
    virtual bool isWaiting() { return false; }
    virtual bool isIdle() { return false; }
    virtual double duration() { return 0; }
    virtual double progress() { return 0; }
    virtual bool seekToTime(double seconds) {
        (void)seconds;
        return false;
    }
    virtual int64_t getBufferLen() { return 0; }
    virtual int64_t getTotalLen() { return 0; }

    int32_t state();
    // Stores the state and tells observers on the main thread; the notification carries the
    // new state ("state" in its user info) so no change is lost to a later one.
    void setState(int32_t state);
    int32_t stopReason();
    void setStopReason(int32_t reason);
    int32_t errorCode();
    void setErrorCode(int32_t code);

    void setPlayerDelegate(std::weak_ptr<PlayerDelegate> delegate);
    std::shared_ptr<PlayerDelegate> playerDelegate();

    // Reports an event to the delegate on a later turn of the main loop, naming this player.
    void postPlayEvent(int32_t event, std::any info);

    // The player watches its own state notifications: it opens and closes the listening record
    // and reports the end of the song (event 0). It acts on the state each notification
    // carries, so two changes made back to back on another thread are both acted on.
    void registerPlaybackStats();
    void unRegisterPlaybackStats();
    void playbackStateChanged(const kit::Notification& n);

    // The failure path of the file and streaming players: only the first failure counts; the
    // player stops and the delegate hears event 1 with the message the user sees.
    void failWithErrorCode(int32_t code);

protected:
    // Failure step for a player that is playing: forbid seeking and stop the queue at once.
    virtual void stopForFailure() {}
    // The song time a queue has reached: where its timeline began plus what it has played, in
    // the states where its clock counts (5, 6, 7, 9) and while it runs; otherwise, and while
    // finishing, the last answer. A new answer is remembered in lastProgress.
    double progressOfQueue(kit::AudioQueue* queue, bool finishing, double seekTime, double sampleRate,
                           double& lastProgress);

    std::recursive_mutex lock_;

private:
    int32_t state_ = kStateInitialized;
    int32_t stopReason_ = kStopReasonNone;
    int32_t errorCode_ = 0;
    std::weak_ptr<PlayerDelegate> playerDelegate_;
    kit::Observation statsObservation_;
};

using LvBasicAudioPlayerPtr = std::shared_ptr<LvBasicAudioPlayer>;
