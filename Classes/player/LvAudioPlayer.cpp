/*
 * Keeps at most one concrete player and passes the controls on to it. initPlayerWithSong drops the
 * previous player, chooses the next by the song's music type and gives it the delegate; play()
 * then starts it. With no player the controls do nothing and the queries answer 0 or false.
 * Audio-session interruptions and route changes come in through listeners added in the constructor
 * and use the same pause() and resume(), with needResume_ carrying the decision from the start of
 * an interruption to its end.
 */
#include "player/LvAudioPlayer.h"

#include <filesystem>

#include "kit/media/AudioSession.h"
#include "player/LvFileAudioPlayer.h"
#include "player/LvNetAudioPlayer.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"
// Device-library songs play through their own player once that class is part of the build;
// until then they end silently with no player.
#include "player/LvIPodAudioPlayer.h"

LvAudioPlayer::LvAudioPlayer() {
    auto& session = kit::AudioSession::shared();
    // The callbacks capture a bare this, so the subscriptions must not outlive this object; their
    // handles are kept as members.
    interruptionObservation_ = session.addInterruptionListener([this](uint32_t state) { interruptionListener(state); });
    routeObservation_ = session.addRouteChangeListener(
        [this](const std::map<std::string, std::any>& change) { routeChangeListener(change); });
}

void LvAudioPlayer::interruptionListener(uint32_t state) {
    if (AppData::getInstance().isPlayingMV()) return;
    auto& session = kit::AudioSession::shared();
    if (state == kit::AudioSession::kBeginInterruption) {
        session.setActive(false);
        // Asked before pause(), which would make the answer false. A song the user had already
        // paused does not set the flag and so stays paused afterwards.
        if (isPlaying()) needResume_ = true;
        pause();
    } else if (state == kit::AudioSession::kEndInterruption) {
        session.setActive(true);
        if (needResume_) {
            needResume_ = false;
            resume();
        }
    }
}

void LvAudioPlayer::routeChangeListener(const std::map<std::string, std::any>& change) {
    auto it = change.find(kit::AudioSession::kRouteChangeReasonKey);
    if (it == change.end()) return;
    // The pointer form of any_cast gives null for a value of another type instead of throwing.
    const int32_t* reason = std::any_cast<int32_t>(&it->second);
    // needResume_ is left alone, so a pause caused by a lost output is not undone by itself.
    if (reason && *reason == kit::AudioSession::kRouteChangeReasonOldDeviceUnavailable && isPlaying()) pause();
}

std::optional<std::string> LvAudioPlayer::getLocalFileNameIfExist(const LvMediaInfoPtr& song) {
    if (!song || !song->musicId()) return std::nullopt;
    auto& downloads = MusicDownloadManager::getInstance();
    auto path = downloads.getContainsFinishTaskQueueFileName(*song->musicId(), song->hqType1());
    if (!path && song->hqType1() > 0) path = downloads.getContainsFinishTaskQueueFileName(*song->musicId(), 0);
    return path;
}

bool LvAudioPlayer::isFileExist(const std::string& path) {
    // The error_code overload does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

// Called from a destructor, releasePlayer() runs this class's version even if a subclass overrides
// it.
LvAudioPlayer::~LvAudioPlayer() { releasePlayer(); }

void LvAudioPlayer::reportEvent(int32_t event, const std::string& text) {
    if (auto d = playerDelegate()) d->notifyEvent(event, text);
}

void LvAudioPlayer::initPlayerWithSong(const LvMediaInfoPtr& song) {
    // The old player goes first, so a song that yields no player still silences the previous one.
    releasePlayer();
    LvBasicAudioPlayerPtr made;
    if (song) {
        switch (song->musicType()) {
            case 2:
                made = LvIPodAudioPlayer::initWithMediaInfo(song);
                break;
            case 1: {
                std::optional<std::string> path;
                if (song->musicId())
                    path = MusicDownloadManager::getInstance().getContainsFinishTaskQueueFileName(*song->musicId(),
                                                                                                  song->hqType1());
                // A type 1 song needs the download in exactly its own quality; event 6 replaces
                // the event 1 reported further down.
                if (!path || !isFileExist(*path)) {
                    reportEvent(6, "");
                    return;
                }
                made = LvFileAudioPlayer::initWithFilePath(*path);
                break;
            }
            case 0: {
                auto path = getLocalFileNameIfExist(song);
                if (path && isFileExist(*path)) made = LvFileAudioPlayer::initWithFilePath(*path);
                // Also reached when a downloaded file exists but cannot be opened as audio.
                if (!made) made = LvNetAudioPlayer::initWithMediaInfo(song);
                break;
            }
            default:
                break;
        }
    }
    if (made) {
        // Handed over once: a delegate set on the facade later does not reach this player.
        made->setPlayerDelegate(playerDelegate_);
        player_ = std::move(made);
        return;
    }
    if (!song || song->musicType() == 0)
        reportEvent(1, "歌曲播放错误");
    else if (song->musicType() == 1)
        reportEvent(1, "");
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
    // False means the player could not continue after the seek, so it is dropped and
    // playbackState() becomes 0.
    if (!player_->seekToTime(seconds)) releasePlayer();
}

bool LvAudioPlayer::isPlaying() { return player_ && player_->isPlaying(); }

// 0 is also kStateInitialized, so no player and a player not yet started look alike.
int32_t LvAudioPlayer::playbackState() { return player_ ? player_->state() : 0; }

double LvAudioPlayer::progressTime() { return player_ ? player_->progress() : 0; }

double LvAudioPlayer::durationTime() { return player_ ? player_->duration() : 0; }

void LvAudioPlayer::releasePlayer() {
    if (!player_) return;
    // player_ is emptied before stop() runs, so code called from there finds no player, while the
    // local pointer keeps the object alive until stop() returns.
    LvBasicAudioPlayerPtr p = std::move(player_);
    player_ = nullptr;
    if (p->state() != kStateInitialized) p->stop();
}
