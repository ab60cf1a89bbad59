#include "player/LvIPodAudioPlayer.h"

#include <cmath>

#include "kit/media/LibraryPlayer.h"

std::shared_ptr<LvIPodAudioPlayer> LvIPodAudioPlayer::initWithMediaInfo(const LvMediaInfoPtr& song) {
    if (!song || song->musicType() != 2) return nullptr;
    return initWithAssetURL(song->iPodURL(), song->duration());
}

std::shared_ptr<LvIPodAudioPlayer> LvIPodAudioPlayer::initWithAssetURL(const std::string& assetURL, double duration) {
    if (assetURL.empty()) return nullptr;
    auto p = std::shared_ptr<LvIPodAudioPlayer>(new LvIPodAudioPlayer());
    p->setUp(assetURL, duration);
    return p;
}

void LvIPodAudioPlayer::setUp(const std::string& assetURL, double duration) {
    assertPath_ = assetURL;
    avPlayer_ = kit::LibraryPlayer::make(assetURL);
    isAVPlayerUsed_ = true;
    iPodFileDuration_ = duration;

    // The library player reports on later turns of the main loop, so nothing it says about the
    // item just opened is missed by observing it now.
    std::weak_ptr<LvIPodAudioPlayer> weakSelf = std::static_pointer_cast<LvIPodAudioPlayer>(shared_from_this());
    auto& nc = kit::NotificationCenter::defaultCenter();
    const void* sender = avPlayer_.get();
    statusObservation_ = nc.addObserver(kit::kLibraryPlayerStatusDidChange, sender, [weakSelf](const kit::Notification& n) {
        auto self = weakSelf.lock();
        auto status = n.info<int32_t>("status");
        if (self && status) self->handlePlayerStatusDidChange(*status);
    });
    durationObservation_ = nc.addObserver(kit::kLibraryPlayerItemDurationDidChange, sender, [weakSelf](const kit::Notification&) {
        if (auto self = weakSelf.lock()) self->handleDurationDidChange();
    });
    errorObservation_ = nc.addObserver(kit::kLibraryPlayerItemErrorDidChange, sender, [weakSelf](const kit::Notification& n) {
        auto self = weakSelf.lock();
        auto code = n.info<int32_t>("code");
        if (self && code) self->handlePlayerError(*code);
    });
    rateObservation_ = nc.addObserver(kit::kLibraryPlayerRateDidChange, sender, [weakSelf](const kit::Notification& n) {
        auto self = weakSelf.lock();
        auto rate = n.info<double>("rate");
        if (self && rate) self->handlePlayerRateDidChange(*rate);
    });
    if (auto item = avPlayer_->currentItem())
        endObservation_ = nc.addObserver(kit::kLibraryPlayerItemDidPlayToEndTime, item.get(), [weakSelf](const kit::Notification&) {
            if (auto self = weakSelf.lock()) self->playerItemDidReachEnd();
        });
}

LvIPodAudioPlayer::~LvIPodAudioPlayer() = default;

bool LvIPodAudioPlayer::itemFailed() {
    auto item = avPlayer_ ? avPlayer_->currentItem() : nullptr;
    return item && item->errorCode() != 0;
}

void LvIPodAudioPlayer::handlePlayerStatusDidChange(int32_t status) {
    if (status == static_cast<int32_t>(kit::LibraryPlayerStatus::ReadyToPlay))
        kit::NotificationCenter::defaultCenter().post(kNewAudioTrackPlaySuccessNotification, assertPath_);
}

void LvIPodAudioPlayer::handlePlayerError(int32_t code) {
    if (code != kit::kLibraryPlayerItemErrorUnknown) return;
    // A report about an item this player has since let go of (a stop) is old news.
    auto item = avPlayer_ ? avPlayer_->currentItem() : nullptr;
    if (!item || item->errorCode() != code) return;
    kit::NotificationCenter::defaultCenter().post(kNewAudioTrackPlayFailedNotification, assertPath_);
    setStopReason(kStopReasonError);
    setState(kStateStopped);
}

void LvIPodAudioPlayer::playerItemDidReachEnd() {
    endObservation_.remove();
    // The song ended: said once, here. The base would take the move to idle for a second end
    // of the song (the engine stops this player only after hearing the first), so it stops
    // watching before that move.
    setStopReason(kStopReasonEOF);
    postPlayEvent(0, {});
    setState(kStateStopped);
    unRegisterPlaybackStats();
    setState(kStateInitialized);
}

bool LvIPodAudioPlayer::start() {
    std::lock_guard g(lock_);
    if (!avPlayer_) return false;
    registerPlaybackStats();
    setState(kStateStarting);
    if (itemFailed()) {
        // Nothing can play: stopped by the error, never "playing" with silence.
        setStopReason(kStopReasonError);
        setState(kStateStopped);
        return false;
    }
    avPlayer_->play();
    setState(kStatePlaying);
    return true;
}

void LvIPodAudioPlayer::pause() {
    if (avPlayer_) avPlayer_->pause();
    setState(kStatePaused);
}

void LvIPodAudioPlayer::resume() {
    if (itemFailed()) return;
    if (avPlayer_ && state() == kStatePaused) avPlayer_->play();
    setState(kStatePlaying);
}

void LvIPodAudioPlayer::stop() {
    if (avPlayer_) {
        endObservation_.remove();
        avPlayer_->replaceCurrentItem(std::nullopt);
    }
    setState(kStateStopped);
    setStopReason(kStopReasonUser);
}

bool LvIPodAudioPlayer::seekToTime(double seconds) {
    if (!avPlayer_) return true;
    // Whole seconds, the nearest one.
    avPlayer_->seekToTime(static_cast<int64_t>(std::llround(seconds)), 1);
    if (avPlayer_->rate() == 0 && !itemFailed()) {
        avPlayer_->play();
        setState(kStatePlaying);
    }
    return true;
}

double LvIPodAudioPlayer::progress() { return avPlayer_ ? avPlayer_->currentTime() : 0; }

double LvIPodAudioPlayer::duration() { return iPodFileDuration_; }
