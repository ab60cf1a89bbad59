/*
 * Keeps one task slot for each kind of request: song lyric, chosen candidate and word search. A
 * new request replaces only the task in its own slot, so the kinds do not cancel one another.
 * Observers first hear kRequesting; the task then reports through the lyricTask() overloads, which
 * pass the result on. Those reports carry the id of currentMedia_, whichever slot they come from,
 * and only the one-argument requestLrc() sets it.
 */
#include "player/LrcManager.h"

#include "protocol/CActionLyric.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"

std::shared_ptr<LrcManager> LrcManager::sharedInstance() { return kit::SharedInstance<LrcManager>::get(); }

void LrcManager::resetForTesting() { kit::SharedInstance<LrcManager>::reset(); }

LrcManager::~LrcManager() {
    // Callers may hold copies of these tasks, so dropping the slots alone would not be sure to
    // stop them.
    for (auto* task : {&lyricTask_, &cacheLyricTask_, &keyWordLyricTask_})
        if (*task) (*task)->cancelRequest();
}

void LrcManager::registerService(const std::shared_ptr<LrcDelegate>& observer) {
    if (observer) registerList_.push_back(observer);
}

void LrcManager::unregisterService(const LrcDelegate* observer) {
    for (auto it = registerList_.begin(); it != registerList_.end(); ++it) {
        // An entry whose observer is gone locks to null and does not match a live pointer. It
        // stays in the list, and reports pass over it.
        if (it->lock().get() == observer) {
            registerList_.erase(it);
            return;
        }
    }
}

void LrcManager::removeAllService() { registerList_.clear(); }

template <class Tell>
void LrcManager::eachObserver(Tell tell) {
    // Observers may register or leave during a report.
    auto snapshot = registerList_;
    // An observer that unregisters during the report is still told in this round if it is alive;
    // one that registers is told from the next report on. The locked pointer keeps it alive during
    // its call.
    for (const auto& weak : snapshot)
        if (auto observer = weak.lock()) tell(*observer);
}

void LrcManager::processLrcState(int32_t state, const std::optional<std::string>& musicId) {
    eachObserver([&](LrcDelegate& o) { o.handleLrcState(state, musicId); });
}

void LrcManager::processLrcResult(int32_t state, const std::optional<std::string>& musicId,
                                  const LyricCandidateList* list) {
    eachObserver([&](LrcDelegate& o) { o.handleResut(state, musicId, list); });
}

void LrcManager::processLrcResult(int32_t state, const std::optional<std::string>& musicId,
                                  const LyricLineList* lyric, int32_t offset) {
    eachObserver([&](LrcDelegate& o) { o.handleResut(state, musicId, lyric, offset); });
}

std::optional<std::string> LrcManager::currentMusicId() const {
    return currentMedia_ ? currentMedia_->musicId() : std::nullopt;
}

// Returns its own reference, so the caller's task survives even if the slot is replaced while the
// request is being started.
std::shared_ptr<LyricTask> LrcManager::replaceTask(std::shared_ptr<LyricTask>& slot, const LvMediaInfoPtr& song) {
    if (slot) slot->cancelRequest();
    slot = LyricTask::create();
    slot->setCache(true);
    slot->setObjectData(song);
    slot->setDelegate(weak_from_this());
    return slot;
}

void LrcManager::requestLrc(const LvMediaInfoPtr& song) {
    if (!song) return;
    // Set before any report, because currentMusicId() reads it.
    currentMedia_ = song;
    // Asking twice for one song while its task is still requesting repeats the state and sends
    // nothing. Only kIdle falls through to a new request; a state not listed ends the call without
    // report or request.
    if (lyricTask_ && lyricTask_->objectData() && lyricTask_->objectData()->isEqual(song)) {
        switch (lyricTask_->state()) {
            case LyricTask::kRequesting:
            case LyricTask::kNone: processLrcState(lyricTask_->state(), currentMusicId()); return;
            case LyricTask::kLyricFound:
                processLrcResult(LyricTask::kLyricFound, currentMusicId(), lyricTask_->lyric(), lyricTask_->lyricOffset());
                return;
            case LyricTask::kCandidateList:
                processLrcResult(LyricTask::kCandidateList, currentMusicId(), lyricTask_->lyricList());
                return;
            case LyricTask::kIdle: break;
            default: return;
        }
    }
    // Observers run inside this call and might drop the last other reference to the manager.
    auto self = shared_from_this();
    // The old task goes before the report, so an observer that calls requestLrc() from it cannot
    // be given the old result. replaceTask() cancels again because such an observer may have
    // filled the slot meanwhile.
    if (lyricTask_) lyricTask_->cancelRequest();
    lyricTask_.reset();
    processLrcState(LyricTask::kRequesting, currentMusicId());
    auto task = replaceTask(lyricTask_, song);
    task->requestLyric();
}

void LrcManager::requestLrc(const LvMediaInfoPtr& song, std::optional<std::string> key1,
                            std::optional<std::string> key2) {
    if (!song) return;
    auto self = shared_from_this();
    if (keyWordLyricTask_) keyWordLyricTask_->cancelRequest();
    keyWordLyricTask_.reset();
    // Names the song passed in, since currentMedia_ and the song's own lyric task are left as they
    // are.
    processLrcState(LyricTask::kRequesting, song->musicId());
    auto task = replaceTask(keyWordLyricTask_, song);
    task->requestLrcbyKey1(std::move(key1), std::move(key2));
}

void LrcManager::requestLrc(const LvMediaInfoPtr& song, std::optional<std::string> cacheId) {
    if (!song) return;
    auto self = shared_from_this();
    if (cacheLyricTask_) cacheLyricTask_->cancelRequest();
    cacheLyricTask_.reset();
    processLrcState(LyricTask::kRequesting, song->musicId());
    auto task = replaceTask(cacheLyricTask_, song);
    task->requestLyricByCacheId(std::move(cacheId));
}

void LrcManager::forceRequestLrc(const LvMediaInfoPtr& song) {
    if (!song) return;
    // Uses no task slot, so lyric requests already running go on undisturbed.
    FacadeLyricRequest record;
    record.kind = CActionLyric::kKindAheadOfDownload;
    record.musicId = song->musicId();
    record.songName = song->songName();
    record.singerName = song->singerName();
    record.albumName = song->albumName();
    record.mode = 1;
    // An empty address leaves the field of the record unset instead of passing on an empty string.
    if (!song->lrcUrl().empty()) record.lrcUrl = song->lrcUrl();
    if (!song->qrcUrl().empty()) record.qrcUrl = song->qrcUrl();
    FacadeRequest request = record;
    LvFacade::sendMessage(CActionLyric::kMessage, nullptr, &request);
}

void LrcManager::lyricTask(LyricTask*, int32_t state) { processLrcState(state, currentMusicId()); }

void LrcManager::lyricTask(LyricTask*, const LyricCandidateList* list, int32_t state) {
    processLrcResult(state, currentMusicId(), list);
}

void LrcManager::lyricTask(LyricTask* task, const LyricLineList* lines, int32_t state) {
    // The line times are passed on unshifted; the offset travels beside them, and is 0 without a
    // task.
    processLrcResult(state, currentMusicId(), lines, task ? task->lyricOffset() : 0);
}
