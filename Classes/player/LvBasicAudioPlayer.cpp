#include "player/LvBasicAudioPlayer.h"

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"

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
        if (newState == state_) return;
        state_ = newState;
    }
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
    std::weak_ptr<LvBasicAudioPlayer> weakSelf = weak_from_this();
    kit::runOnMain([weakSelf, event, info = std::move(info)] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->playerDelegate()) delegate->notifyEventFrom(self.get(), event, info);
    });
}
