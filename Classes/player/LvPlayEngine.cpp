/*
 * Turns calls from the screens, list-edit notifications and player events into moves in the play
 * queue and starts of the player. The starts meet in startCurrentSong(), which reads the song at
 * the queue's position, hands it to the audio facade and announces it. Player events come back
 * through notifyEventFrom(), and an ended or failed song goes on to handlePlayTerminated() and
 * from there to playNext(). Two counters tie this together: generation_ changes with each start
 * and stop so that a queued move-on can tell it is out of date, and failedInARow_ bounds a run of
 * failures.
 */
#include "player/LvPlayEngine.h"

#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/media/NowPlaying.h"
#include "LvUtils/LvUtil.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"

namespace {
// The pointer lives on the heap and is not deleted, so no engine destructor runs during static
// destruction, when other singletons may be gone.
std::shared_ptr<LvPlayEngine>& sharedSlot() {
    static auto* slot = new std::shared_ptr<LvPlayEngine>();
    return *slot;
}

constexpr const char* kDownloadedListTitle = "下载歌曲";
// Lists of this type are consumed as they play: playNext() removes songs already passed and
// announces the end of the list.
constexpr int32_t kRadioListType = 9;

struct ModeFlags {
    bool single, cycle, shuffle;
};
// Indexed by play mode. Modes 0 and 1 stay on one song, 2 and 3 run in list order, 4 and 5 run
// shuffled; the odd modes cycle.
constexpr ModeFlags kModeFlags[6] = {
    {true, false, false},  {true, true, false},  {false, false, false},
    {false, true, false},  {false, false, true}, {false, true, true},
};
}  // namespace

std::shared_ptr<LvPlayEngine> LvPlayEngine::sharePlayEngine() {
    auto& slot = sharedSlot();
    if (!slot) {
        // The delegate and the observers are set up only once a shared_ptr owns the engine,
        // because weak_from_this() is still empty inside the constructor.
        slot = std::shared_ptr<LvPlayEngine>(new LvPlayEngine());
        slot->audioPlayer_->setPlayerDelegate(slot);
        slot->registerObservers();
    }
    return slot;
}

void LvPlayEngine::resetForTesting() {
    // The slot is emptied before stop() runs, while the local pointer keeps the old engine alive
    // until that call returns.
    auto old = std::move(sharedSlot());
    sharedSlot() = nullptr;
    if (old) old->stop();
}

LvPlayEngine::LvPlayEngine() : playList_(std::make_unique<LvPlayList>()), audioPlayer_(std::make_shared<LvAudioPlayer>()) {}

LvPlayEngine::~LvPlayEngine() {
    observations_.clear();
    if (playList_) playList_->clear();
    if (bgTaskId_ != kit::kInvalidBackgroundTask) kit::Application::shared().endBackgroundTask(bgTaskId_);
}

void LvPlayEngine::setAudioPlayerForTesting(std::shared_ptr<LvAudioPlayer> facade) {
    audioPlayer_ = std::move(facade);
    if (audioPlayer_) audioPlayer_->setPlayerDelegate(weak_from_this());
}

void LvPlayEngine::registerObservers() {
    auto& nc = kit::NotificationCenter::defaultCenter();
    // The callbacks hold a weak pointer: the engine owns the observations, so a strong one would
    // form a cycle and the engine would never be destroyed.
    std::weak_ptr<LvPlayEngine> weak = weak_from_this();
    observations_.push_back(nc.addObserver(kPlayItemAdded, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->onPlayItemAdded(n);
    }));
    observations_.push_back(nc.addObserver(kPlayItemRemoved, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->onPlayItemRemoved(n, true);
    }));
    // A deleted file concerns whatever list is playing, so this edit skips the type and title
    // check.
    observations_.push_back(nc.addObserver(kPlayItemFileDelete, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->onPlayItemRemoved(n, false);
    }));
    observations_.push_back(nc.addObserver(kASStatusChangedNotification, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->onPlayerStateChanged(n);
    }));
}

// ---- lists ----

void LvPlayEngine::setPlayList(const std::vector<LvMediaInfoPtr>& list, int32_t type,
                               std::optional<std::string> title, std::optional<std::string> dirID) {
    // A missing title on either side counts as a change. With the same type and title the songs
    // are replaced without a notification.
    const bool changed =
        type != playListType_ || !title || !playList_->listTitle() || *playList_->listTitle() != *title;
    // Observers read the new type (the radio rule depends on it) but still the old songs and title.
    playListType_ = type;
    if (changed) kit::NotificationCenter::defaultCenter().post(kPlayListChanged);
    playList_->initPlayList(list);
    // A missing title or folder ID leaves the previous value in place.
    if (title) playList_->setListTitle(std::move(title));
    if (dirID) playList_->setFolderID(std::move(dirID));
}

void LvPlayEngine::addSongArrayToPlayList(const std::vector<LvMediaInfoPtr>& list) { playList_->addArray(list); }

void LvPlayEngine::setPlayListIndex(const std::string& musicId, int32_t qualityType) {
    playList_->setPosByItemId(musicId, qualityType);
}

// ---- starting ----

void LvPlayEngine::startBackgroundTask() {
    std::weak_ptr<LvPlayEngine> weak = weak_from_this();
    auto& app = kit::Application::shared();
    kit::BackgroundTaskId id = app.beginBackgroundTask([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->bgTaskId_ != kit::kInvalidBackgroundTask) {
            kit::Application::shared().endBackgroundTask(self->bgTaskId_);
            self->bgTaskId_ = kit::kInvalidBackgroundTask;
        }
    });
    // The new task is begun before the old one is ended, so the two overlap. If no new task is
    // granted, the old one is kept.
    if (id == kit::kInvalidBackgroundTask) return;
    if (bgTaskId_ != kit::kInvalidBackgroundTask) app.endBackgroundTask(bgTaskId_);
    bgTaskId_ = id;
}

void LvPlayEngine::startCurrentSong(bool withPlayer) {
    // Makes any move-on still queued by an earlier failure out of date.
    ++generation_;
    // Set before the player starts, because a report sent from inside play() already reads
    // currPlayItem_.
    currPlayItem_ = playList_->getCurrItem();
    auto keepAlive = shared_from_this();  // a synchronous report may reach code that drops the engine
    if (withPlayer && audioPlayer_) {
        audioPlayer_->initPlayerWithSong(currPlayItem_);
        audioPlayer_->play();
    }
    kit::NotificationCenter::defaultCenter().post(kPlayItemChanged, currPlayItem_);
    updateNowPlaying(currPlayItem_);
}

void LvPlayEngine::playIndex(int32_t row) {
    userStarted();
    startBackgroundTask();
    // The row counts in list order; playPos() finds its place in the play order. An unknown row
    // leaves the position alone, so the current song starts again.
    playList_->playPos(row);
    startCurrentSong(true);
}

void LvPlayEngine::playFolderIndex(int32_t pos) {
    userStarted();
    startBackgroundTask();
    playList_->setPos(pos);
    startCurrentSong(true);
}

void LvPlayEngine::play() {
    userStarted();
    startBackgroundTask();
    if (!playList_->getCurrItem()) {
        stop();
        return;
    }
    startCurrentSong(true);
}

void LvPlayEngine::play(const LvMediaInfoPtr& song) {
    stop();
    playListType_ = 4;
    // A null song gives an empty list instead of a list holding a null entry.
    playList_->initPlayList(song ? std::vector<LvMediaInfoPtr>{song} : std::vector<LvMediaInfoPtr>{});
    playList_->setListTitle(std::string("single"));
    play();
}

// With skip the engine moves on even when the queue itself stays put, as it does in single mode.
// This overload does not reset failedInARow_, since the move-on after a failure comes through here
// too.
void LvPlayEngine::playNext(bool skip) {
    if (!playList_) return;
    startBackgroundTask();
    const int32_t p = playList_->getPos();
    const int32_t size = playList_->size();
    auto& nc = kit::NotificationCenter::defaultCenter();

    if (p >= size - 1 && playListType_ == kRadioListType && playList_->isLastObject()) {
        stop();
        // The end of the range is excluded, so the song at p stays. With p = 4 in a list of 5,
        // rows 0 to 3 go and one song is left.
        playList_->removeFrom(0, p);
        nc.post(kPlayListPlayEnd);
        return;
    }

    int32_t moved = playList_->moveToNext();
    // An unchanged position means the queue refused to move. In a list of 5, p = 1 then goes to 2
    // and p = 4 goes to 0; a radio list does not wrap.
    if (skip && moved == p) {
        if (size > 1 && p < size - 1)
            playList_->setPos(p + 1);
        else if (playListType_ != kRadioListType)
            playList_->setPos(0);
    }
    startCurrentSong(playList_->getCurrItem() != nullptr);

    if (playListType_ == kRadioListType) {
        // The size is read again because the start above posts notifications, and their observers
        // may have edited the list. p is still the position before the move.
        const int32_t nowSize = playList_->size();
        kit::log::info("radio list holds %d songs", nowSize);
        if (p >= 0 && p == nowSize - 1) {
            nc.post(kPlayListPlayEnd);
            // Asked again after the post, since an observer may have added songs: a single song
            // means nothing new came and the list is emptied.
            if (playList_->size() == 1)
                playList_->clear();
            else
                playList_->removeFrom(0, p);
        } else if (p >= nowSize) {
            stop();
            nc.post(kPlayListPlayEnd);
        }
    }
}

void LvPlayEngine::playPre(bool wrap) {
    if (!playList_) return;
    startBackgroundTask();
    const int32_t p = playList_->getPos();
    int32_t moved = playList_->moveToPre();
    // With wrap, a refused move is forced: position 3 goes to 2, and position 0 goes to the last
    // song.
    if (wrap && moved == p) playList_->setPos(p > 0 ? p - 1 : playList_->size() - 1);
    startCurrentSong(playList_->getCurrItem() != nullptr);
}

void LvPlayEngine::playFromRandomIndex() {
    userStarted();
    startBackgroundTask();
    // With fewer than two songs the position does not change, and the current song is started.
    playList_->playRandom();
    startCurrentSong(true);
}

void LvPlayEngine::adjustPlayListIndex(int32_t row) {
    // Only an edit at the playing position matters here. If the list has shrunk so that row is
    // past its end, the engine steps back one: row 4 with 4 songs left becomes 3. Otherwise the
    // song now at that position plays.
    if (row < 0 || row != playList_->getPos()) return;
    stop();
    if (row > 0 && row >= playList_->size()) playList_->setPos(row - 1);
    play();
}

// Mode 0 stops after one song. Modes 2 and 4 stop at the last position, except in a radio list,
// whose end playNext() handles. The other cases go on to playNext().
void LvPlayEngine::handlePlayTerminated(bool skip) {
    if (playMode_ == 0) {
        stop();
        return;
    }
    const int32_t p = playList_->getPos();
    if (p >= 0 && p >= playList_->size() - 1 && playListType_ != kRadioListType && (playMode_ == 2 || playMode_ == 4)) {
        stop();
        kit::NotificationCenter::defaultCenter().post(kPlayStateChanged, currPlayItem_);
        return;
    }
    playNext(skip);
}

// ---- controls ----

void LvPlayEngine::pause() {
    if (audioPlayer_) audioPlayer_->pause();
}

void LvPlayEngine::resume() {
    startBackgroundTask();
    if (audioPlayer_) audioPlayer_->resume();
}

void LvPlayEngine::stop() {
    ++generation_;  // a pending move-on must not restart what was stopped
    if (audioPlayer_) audioPlayer_->stop();
}

void LvPlayEngine::seekToTime(double seconds) {
    if (audioPlayer_) audioPlayer_->seekToTime(seconds);
}

int32_t LvPlayEngine::getPlaybackState() { return audioPlayer_ ? audioPlayer_->playbackState() : 0; }

// Without a facade the state is 0, which counts as not playing.
bool LvPlayEngine::isPlaying() {
    int32_t s = getPlaybackState();
    return s == 2 || s == 4 || s == 5 || s == 6;
}

double LvPlayEngine::progressTime() { return audioPlayer_ ? audioPlayer_->progressTime() : 0; }

double LvPlayEngine::durationTime() { return audioPlayer_ ? audioPlayer_->durationTime() : 0; }

void LvPlayEngine::setPlayMode(int32_t mode) {
    playMode_ = mode;
    // A mode outside the table is stored, but the queue keeps its earlier flags.
    if (mode < 0 || mode > 5) return;
    playList_->setSingle(kModeFlags[mode].single);
    playList_->setCycle(kModeFlags[mode].cycle);
    playList_->setShuffle(kModeFlags[mode].shuffle);
}

// ---- events ----

void LvPlayEngine::notifyEventFrom(const LvBasicAudioPlayer* sender, int32_t event, const std::any& info) {
    // An event of a player that has since been replaced belongs to a song no longer playing.
    if (!audioPlayer_ || audioPlayer_->player().get() != sender) return;
    notifyEvent(event, info);
}

// Event 0 is the end of a song, 1 a failure with an optional text, 2 a change of state and 6 a
// missing file. Other numbers are ignored.
void LvPlayEngine::notifyEvent(int32_t event, const std::any& info) {
    auto& nc = kit::NotificationCenter::defaultCenter();
    switch (event) {
        case 0:
            handlePlayTerminated(false);
            break;
        case 1: {
            // Only online songs, music type 0, are recorded.
            if (currPlayItem_ && currPlayItem_->musicType() == 0) addPlayErrorRecord(currPlayItem_);
            std::string text;
            // The pointer form of any_cast gives null for another type instead of throwing, so the
            // text stays empty.
            if (auto s = std::any_cast<std::string>(&info)) text = *s;
            nc.post(kPlayError, text);
            ++failedInARow_;
            // With 3 songs, the third failure in a row stops playback; with one song, the first
            // does.
            if (playList_->size() <= 1 || failedInARow_ >= playList_->size()) {
                // Nothing more will play: announced as the end of a list is, so whoever waits
                // for playback to end hears of it.
                stop();
                nc.post(kPlayStateChanged, currPlayItem_);
                break;
            }
            std::weak_ptr<LvPlayEngine> weak = weak_from_this();
            // A start or stop before the queued call runs changes generation_, and the call then
            // does nothing. Passing true makes mode 1 leave the failed song instead of repeating
            // it.
            const uint64_t generation = generation_;
            kit::runOnMain([weak, generation] {
                auto self = weak.lock();
                if (self && self->generation_ == generation) self->handlePlayTerminated(true);
            });
            break;
        }
        case 2:
            nc.post(kPlayStateChanged, currPlayItem_);
            break;
        case 6:
            nc.post(kPlayErrorOfNoFile, currPlayItem_);
            break;
        default:
            break;
    }
}

void LvPlayEngine::onPlayerStateChanged(const kit::Notification& n) {
    // The sender is only compared by address. Without a player both sides would be null and match,
    // hence the last test.
    if (!audioPlayer_ || n.sender != audioPlayer_->player().get() || !n.sender) return;
    // A song that really plays ends the run of failures, so only failures with no playback between
    // them add up.
    if (const int* state = n.info<int>("state"); state && *state == kStatePlaying) failedInARow_ = 0;
}

void LvPlayEngine::addPlayErrorRecord(const LvMediaInfoPtr& song) {
    auto item = std::make_shared<PlayErrorStatisticItem>();
    item->setUID(CSessionMgr::SharedInstance().GetUserID());
    item->setVersion(std::string("171"));
    // With no user logged in, this field is left unset.
    if (auto user = UserManager::shareUserManager().getLoginUser()) item->setKivo(user->kivoNum());
    item->setMusicid(song->musicId());
    item->setOccurTime(LvUtil::millisecond(static_cast<double>(kit::Clock::wallNow()) / 1000.0));
    item->setNetenv(ReachabilityManager::sharedInstance().currentNetEnvirentName());
    StatisticManager::shareStatisticManager().addPlayErrorStatisticItem(item);
}

void LvPlayEngine::updateNowPlaying(const LvMediaInfoPtr& song) {
    // A song lacking one of these names leaves the previous now-playing entry in place.
    if (!song || song->songName().empty() || song->singerName().empty() || song->albumName().empty()) return;
    kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(
        kit::NowPlayingInfo{song->songName(), song->singerName(), song->albumName(), song->duration()});
}

// ---- list edits ----

bool LvPlayEngine::matchesList(const PlayNotificationCell& cell) const {
    // Type and title must both agree, and a missing title on either side never matches.
    const auto& title = playList_->listTitle();
    return cell.type() == playListType_ && cell.title() && title && *cell.title() == *title;
}

void LvPlayEngine::onPlayItemAdded(const kit::Notification& n) {
    auto cell = n.objectAs<PlayNotificationCell>();
    if (!cell || !matchesList(*cell)) return;
    const auto& title = playList_->listTitle();
    if (title && *title == kDownloadedListTitle)
        playList_->insert(cell->song(), 0);
    else
        playList_->add(cell->song());
}

void LvPlayEngine::onPlayItemRemoved(const kit::Notification& n, bool matchList) {
    auto cell = n.objectAs<PlayNotificationCell>();
    if (!cell) return;
    kit::log::debug("list edit for type %d, playing type %d", cell->type(), playListType_);
    if (matchList && !matchesList(*cell)) return;
    // remove() returns false when the current song itself is gone; otherwise playback continues
    // undisturbed.
    if (playList_->remove(cell->song())) return;
    stop();
    const int32_t p = playList_->getPos();
    // The position is kept after a removal, so the following song has moved into it. If the last
    // song was removed, playback goes on from the first: p = 4 with 4 songs left becomes 0.
    if (p > 0 && p > playList_->size() - 1) playList_->setPos(0);
    play();
}
