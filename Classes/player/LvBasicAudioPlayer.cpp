/*
 * Holds the state, stop reason and error code that the players share, guarded by one recursive
 * lock, and turns changes into notifications and delegate events. setState() posts each real
 * change to the main thread; once registerPlaybackStats() has run, the player hears its own
 * notifications and playbackStateChanged() switches the check log and reports the end of a song.
 * Failures take another path, through failWithErrorCode(). Objects must be owned by a shared_ptr,
 * because posting relies on shared_from_this() and weak_from_this().
 */
#include "player/LvBasicAudioPlayer.h"

#include <algorithm>

#include "kit/core/LocalizedStrings.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "protocol/AppData.h"

LvBasicAudioPlayer::~LvBasicAudioPlayer() { unRegisterPlaybackStats(); }

bool LvBasicAudioPlayer::isPlaying() {
    int32_t s = state();
    return s == kStateWaitingForData || s == kStateWaitingForQueueToStart || s == kStatePlaying ||
           s == kStateBuffering;
}

int32_t LvBasicAudioPlayer::state() {
    std::lock_guard g(lock_);
    return state_;
}

void LvBasicAudioPlayer::setState(int32_t newState) {
    {
        std::lock_guard g(lock_);
        // Setting the current state again posts nothing, so observers hear only real changes.
        if (newState == state_) return;
        state_ = newState;
    }
    // shared_from_this() throws without a shared owner, so a state change must not come from a
    // constructor or destructor. The value must stay an int32_t, the type playbackStateChanged()
    // asks for.
    kit::Notification n{kASStatusChangedNotification, shared_from_this(), this, {{"state", newState}}};
    kit::NotificationCenter::defaultCenter().postOnMain(std::move(n));
}

int32_t LvBasicAudioPlayer::stopReason() {
    std::lock_guard g(lock_);
    return stopReason_;
}

void LvBasicAudioPlayer::setStopReason(int32_t reason) {
    std::lock_guard g(lock_);
    stopReason_ = reason;
}

int32_t LvBasicAudioPlayer::errorCode() {
    std::lock_guard g(lock_);
    return errorCode_;
}

void LvBasicAudioPlayer::setErrorCode(int32_t code) {
    std::lock_guard g(lock_);
    errorCode_ = code;
}

void LvBasicAudioPlayer::setPlayerDelegate(std::weak_ptr<PlayerDelegate> delegate) {
    std::lock_guard g(lock_);
    playerDelegate_ = std::move(delegate);
}

std::shared_ptr<PlayerDelegate> LvBasicAudioPlayer::playerDelegate() {
    std::lock_guard g(lock_);
    return playerDelegate_.lock();
}

void LvBasicAudioPlayer::postPlayEvent(int32_t event, std::any info) {
    // A weak pointer lets the player die with events still queued; those are then dropped. The
    // delegate is looked up at delivery, not when the event is posted.
    std::weak_ptr<LvBasicAudioPlayer> weakSelf = weak_from_this();
    kit::runOnMain([weakSelf, event, info = std::move(info)] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->playerDelegate()) delegate->notifyEventFrom(self.get(), event, info);
    });
}

void LvBasicAudioPlayer::registerPlaybackStats() {
    std::weak_ptr<LvBasicAudioPlayer> weakSelf = weak_from_this();
    statsObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kASStatusChangedNotification, this, [weakSelf](const kit::Notification& n) {
            if (auto self = weakSelf.lock()) self->playbackStateChanged(n);
        });
}

void LvBasicAudioPlayer::unRegisterPlaybackStats() { statsObservation_.remove(); }

void LvBasicAudioPlayer::playbackStateChanged(const kit::Notification& n) {
    const int32_t* carried = n.info<int32_t>("state");
    const int32_t s = carried ? *carried : state();
    if (s == kStateStopped || s == kStatePaused) {
        AppData::getInstance().stopCheckLog();
    } else if (s == kStatePlaying) {
        AppData::getInstance().startCheckLog();
    } else if (s == kStateInitialized) {
        // Unlike the state, the reason is not carried by the notification: it is whatever was set
        // last when this runs.
        const int32_t reason = stopReason();
        // A stop by the user or by an error also may lead back to state 0 but is no end of the
        // song, so no event 0 follows.
        if (reason == kStopReasonUser || reason == kStopReasonError || reason == kStopReasonErrorWaiting) return;
        // Unregistering first keeps a later return to state 0 from reporting the end again.
        unRegisterPlaybackStats();
        postPlayEvent(0, {});
    }
}

void LvBasicAudioPlayer::failWithErrorCode(int32_t code) {
    {
        std::lock_guard g(lock_);
        // If code 13 is followed by 14, errorCode_ stays 13 and the delegate gets no second event.
        if (errorCode_ != 0) return;
        errorCode_ = code;
        const int32_t s = state_;
        if (s == kStatePlaying || s == kStateBuffering || s == kStatePaused) {
            // setState() takes lock_ again here, which works only because the mutex is recursive.
            setState(kStateStopping);
            stopReason_ = kStopReasonError;
            stopForFailure();
        } else if (s == kStateWaitingForData) {
            setState(kStateStopping);
            stopReason_ = kStopReasonErrorWaiting;
        }
        // A failed start can come in state 1, which neither branch above handles: the state goes
        // from 1 to 7 with reason 3. After the first branch this repeats the same values and posts
        // nothing.
        if (code == kAudioErrQueueStartFailed) {
            setState(kStateStopping);
            stopReason_ = kStopReasonError;
        }
    }
    // The engine shows the message.
    std::string message = kit::localizedString("播放当前网络歌曲失败.", "Errors");
    if (message.empty()) message = "网络连接错误，请检查网络后重试";
    postPlayEvent(1, message);
}

double LvBasicAudioPlayer::progressOfQueue(kit::AudioQueue* queue, bool finishing, double seekTime,
                                           double sampleRate, double& lastProgress) {
    std::lock_guard g(lock_);
    const int32_t s = state_;
    if (sampleRate <= 0 || finishing || !queue) return lastProgress;
    if (s != kStatePlaying && s != kStateBuffering && s != kStateStopping && s != kStatePaused) return lastProgress;
    double sampleTime = 0;
    if (queue->getCurrentTime(sampleTime) != kit::kAudioNoErr) return lastProgress;
    // With a seek to 60 s and 441000 samples played at 44100 Hz the answer is 60 + 10 = 70 s.
    lastProgress = std::max(0.0, seekTime + sampleTime / sampleRate);
    return lastProgress;
}
