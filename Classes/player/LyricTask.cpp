/*
 * Sends a lyric request for one song through the facade and turns the answer into a state and a
 * delegate call. The request methods pass mayRequest, set the busy flag and hand their parameters
 * to send; the answer returns as a notification and ends as a candidate list, as lyric lines or as
 * kNone. Only cancelRequest clears the busy flag, so a task that has been answered still refuses
 * another request.
 */
#include "player/LyricTask.h"

#include "Utils/Parser/CCmdLyric.h"
#include "player/CLyricParser.h"
#include "player/LvPlayEngine.h"
#include "protocol/CActionLyric.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"

namespace {
// An empty address travels as nullopt, so the record holds either a usable text or nothing.
std::optional<std::string> address(const std::string& url) {
    return url.empty() ? std::nullopt : std::optional<std::string>(url);
}
}  // namespace

std::shared_ptr<LyricTask> LyricTask::create() { return std::shared_ptr<LyricTask>(new LyricTask()); }

LyricTask::~LyricTask() = default;

// The source words run opposite to the music types: type 0 gives 3, type 1 gives 2, type 2 gives
// 1, and any other type gives 0.
int32_t LyricTask::sourceOfSong(const LvMediaInfo& song) {
    switch (song.musicType()) {
        case 0: return CActionLyric::kKindOnline;
        case 1: return CActionLyric::kKindDownloaded;
        case 2: return CActionLyric::kKindLocal;
        default: return 0;
    }
}

void LyricTask::registerNotification() {
    // Keeps a single observation however often this is called; a second one would handle the same
    // answer twice.
    if (observation_.active()) return;
    // Weak, because the task owns the observation and would otherwise keep itself alive.
    std::weak_ptr<LyricTask> weak = weak_from_this();
    observation_ = kit::NotificationCenter::defaultCenter().addObserver(kLyricNotification, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->responseLyricNotification(n);
    });
}

void LyricTask::unregisterNotification() { observation_.remove(); }

bool LyricTask::mayRequest() {
    // Registers before the checks, since the answer may come while the request is still being
    // sent. A refused call therefore leaves the task listening too.
    registerNotification();
    return !isRequesting_ && objectData_;
}

void LyricTask::send(int32_t mode, std::optional<std::string> key1, std::optional<std::string> key2,
                     std::optional<std::string> cacheId, bool addresses) {
    // Dereferenced unchecked: callers must have passed mayRequest, which refuses a task without a
    // song.
    const LvMediaInfo& song = *objectData_;
    FacadeLyricRequest record;
    record.kind = sourceOfSong(song);
    record.musicId = song.musicId();
    record.songName = song.songName();
    record.singerName = song.singerName();
    record.albumName = song.albumName();
    record.mode = mode;
    record.key1 = std::move(key1);
    record.key2 = std::move(key2);
    record.cacheId = std::move(cacheId);
    if (addresses) {
        record.lrcUrl = address(song.lrcUrl());
        record.qrcUrl = address(song.qrcUrl());
    }
    FacadeRequest request = record;
    LvFacade::sendMessage(CActionLyric::kMessage, shared_from_this(), &request);
}

void LyricTask::requestLyric() {
    if (!mayRequest()) return;
    // Holds the task until the call ends, as a delegate answered during send may let go of its
    // last reference.
    auto self = shared_from_this();
    isRequesting_ = true;
    // Set before sending: a cached lyric is answered before the facade call returns.
    state_ = kRequesting;
    send(1, std::nullopt, std::nullopt, std::nullopt, true);
}

void LyricTask::requestLrcbyKey1(std::optional<std::string> key1, std::optional<std::string> key2) {
    if (!mayRequest()) return;
    auto self = shared_from_this();
    isRequesting_ = true;
    key1_ = key1;
    key2_ = key2;
    send(0, std::move(key1), std::move(key2), std::nullopt, false);
    state_ = kRequesting;
}

void LyricTask::requestLyricByCacheId(std::optional<std::string> cacheId) {
    if (!mayRequest()) return;
    auto self = shared_from_this();
    isRequesting_ = true;
    cacheId_ = cacheId;
    state_ = kRequesting;
    send(1, std::nullopt, std::nullopt, std::move(cacheId), false);
}

void LyricTask::cancelRequest() {
    // Only the listening, the busy flag and the state are reset; the song, the keys and the cached
    // results stay.
    unregisterNotification();
    isRequesting_ = false;
    state_ = kIdle;
}

void LyricTask::reportState(int32_t state) {
    state_ = state;
    if (auto d = delegate_.lock()) d->lyricTask(this, state);
}

void LyricTask::responseLyricNotification(const kit::Notification& n) {
    auto envelope = n.objectAs<MsgResponseData>();
    // Every listening task hears the same notification name, so answers meant for another delegate
    // or command are passed over.
    if (!envelope || !envelope->isForDelegate(shared_from_this()) ||
        envelope->cmdId() != static_cast<int32_t>(CActionLyric::kCmdType))
        return;
    auto self = shared_from_this();
    const CCmdLyric* cmd = envelope->dataAs<CCmdLyric>();
    if (!cmd) {
        reportState(kNone);
        return;
    }
    // A lyric that arrives after the user moved to another song is not shown.
    auto engine = LvPlayEngine::sharePlayEngine();
    // With a playback state of 0 any answer is taken. Otherwise song, singer and album must all
    // equal the playing item's, a missing name counting as empty.
    if (engine->getPlaybackState() != 0) {
        LvMediaInfoPtr playing = engine->getPlayItem();
        if (!playing || cmd->songName().value_or(std::string()) != playing->songName() ||
            cmd->singerName().value_or(std::string()) != playing->singerName() ||
            cmd->albumName().value_or(std::string()) != playing->albumName())
            return;
    }

    // Tested before the lyric, so an answer that carries both is treated as a candidate list.
    if (cmd->candidatesFilled()) {
        if (cache_) {
            lyricList_.clear();
            for (const auto& c : cmd->candidates()) {
                auto copy = std::make_unique<CLyricItem>();
                copy->setSongName(c->songName());
                copy->setSingerName(c->singerName());
                copy->setCacheId(c->cacheId());
                copy->setKind(c->kind());
                lyricList_.push_back(std::move(copy));
            }
        }
        state_ = kCandidateList;
        if (auto d = delegate_.lock()) d->lyricTask(this, &cmd->candidates(), kCandidateList);
        return;
    }
    if (cmd->lyric()) {
        CLyricParser* parser = CLyricParser::SharedInstance();
        parser->Clear();
        parser->Parse(*cmd->lyric());
        // Offset and lines are copied at once because the next parse by any task overwrites the
        // shared parser.
        lyricOffset_ = parser->offset;
        if (cache_) {
            lyricEntries_.clear();
            for (const auto& line : parser->lines) lyricEntries_.push_back(LyricEntry{line.time, 0, line.text});
        }
        // A text without a single parsed line is reported as no lyric.
        if (parser->lines.empty()) {
            reportState(kNone);
            return;
        }
        state_ = kLyricFound;
        if (auto d = delegate_.lock()) d->lyricTask(this, &parser->lines, kLyricFound);
        return;
    }
    reportState(kNone);
}
