#include "player/LvAudioPlayer.h"

LvAudioPlayer::LvAudioPlayer() = default;

LvAudioPlayer::~LvAudioPlayer() { releasePlayer(); }

void LvAudioPlayer::reportEvent(int32_t event, const std::string& text) {
    if (auto d = playerDelegate()) d->notifyEvent(event, text);
}

void LvAudioPlayer::initPlayerWithSong(const LvMediaInfoPtr& song) {
    releasePlayer();
    // The players themselves are made here as they are built; until then a song cannot play.
    if (!song || song->musicType() == 0) {
        reportEvent(1, "歌曲播放错误");
    } else if (song->musicType() == 1) {
        reportEvent(6, "");
    }
}

void LvAudioPlayer::play() {
    if (!player_) return;
    int32_t s = player_->state();
    if (s == kStateInitialized)
        player_->start();
    else if (s == kStatePaused)
        player_->resume();
}

void LvAudioPlayer::stop() {
    if (player_) player_->stop();
}

void LvAudioPlayer::pause() {
    if (player_) player_->pause();
}

void LvAudioPlayer::resume() {
    if (player_) player_->resume();
}

void LvAudioPlayer::seekToTime(double seconds) {
    if (!player_) return;
    if (!player_->seekToTime(seconds)) releasePlayer();
}

bool LvAudioPlayer::isPlaying() { return player_ && player_->isPlaying(); }

int32_t LvAudioPlayer::playbackState() { return player_ ? player_->state() : 0; }

double LvAudioPlayer::progressTime() { return player_ ? player_->progress() : 0; }

double LvAudioPlayer::durationTime() { return player_ ? player_->duration() : 0; }

void LvAudioPlayer::releasePlayer() {
    if (!player_) return;
    LvBasicAudioPlayerPtr p = std::move(player_);
    player_ = nullptr;
    if (p->state() != kStateInitialized) p->stop();
}
