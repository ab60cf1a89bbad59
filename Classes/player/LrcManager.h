#pragma once
// The process-wide front for lyrics: the player screens ask it for the lyric of a song, search
// lyrics by words and fetch a chosen candidate; each request is carried by a LyricTask, and
// every report is fanned out to the registered observers in registration order. A repeated
// request for the song it already has re-reports the kept result without a new request.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/SharedInstance.h"
#include "LvModel/LvMediaInfo.h"
#include "player/LyricTask.h"

// The lyric observers (the player panel and the full-screen player). The lists passed are valid
// only during the call: observers copy what they keep. Lines come with the offset of the lyric
// they were parsed from (milliseconds to add to every line time).
class LrcDelegate {
public:
    virtual ~LrcDelegate() = default;
    virtual void handleLrcState(int32_t /*state*/, const std::optional<std::string>& /*musicId*/) {}
    virtual void handleResut(int32_t /*state*/, const std::optional<std::string>& /*musicId*/,
                             const LyricCandidateList* /*lyricList*/) {}
    virtual void handleResut(int32_t /*state*/, const std::optional<std::string>& /*musicId*/,
                             const LyricLineList* /*lyric*/, int32_t /*offset*/) {}
};

class LrcManager : public LyricTaskDelegate, public std::enable_shared_from_this<LrcManager> {
public:
    static std::shared_ptr<LrcManager> sharedInstance();
    static void resetForTesting();
    ~LrcManager() override;

    // Observers are not kept alive; one registered twice is told twice.
    void registerService(const std::shared_ptr<LrcDelegate>& observer);
    // Removes the first registration of that observer.
    void unregisterService(const LrcDelegate* observer);
    void removeAllService();

    // The song's lyric.
    void requestLrc(const LvMediaInfoPtr& song);
    // A search by key words (song, singer); answered with candidates.
    void requestLrc(const LvMediaInfoPtr& song, std::optional<std::string> key1, std::optional<std::string> key2);
    // The lyric of a chosen candidate.
    void requestLrc(const LvMediaInfoPtr& song, std::optional<std::string> cacheId);
    // For a song queued for download: the lyric is fetched into the cache, nothing is reported.
    void forceRequestLrc(const LvMediaInfoPtr& song);

    void processLrcState(int32_t state, const std::optional<std::string>& musicId);
    void processLrcResult(int32_t state, const std::optional<std::string>& musicId, const LyricCandidateList* list);
    void processLrcResult(int32_t state, const std::optional<std::string>& musicId, const LyricLineList* lyric,
                          int32_t offset);

    // Reports of the tasks.
    void lyricTask(LyricTask* task, int32_t state) override;
    void lyricTask(LyricTask* task, const LyricCandidateList* list, int32_t state) override;
    void lyricTask(LyricTask* task, const LyricLineList* lines, int32_t state) override;

    const LvMediaInfoPtr& currentMedia() const { return currentMedia_; }
    const std::shared_ptr<LyricTask>& songTask() const { return lyricTask_; }
    // The tasks of a chosen candidate and of a search by words.
    const std::shared_ptr<LyricTask>& cacheTask() const { return cacheLyricTask_; }
    const std::shared_ptr<LyricTask>& keyWordTask() const { return keyWordLyricTask_; }

private:
    template <class>
    friend class kit::SharedInstance;
    LrcManager() = default;
    // Cancels the old task of a kind and starts a new one for the song.
    std::shared_ptr<LyricTask> replaceTask(std::shared_ptr<LyricTask>& slot, const LvMediaInfoPtr& song);
    std::optional<std::string> currentMusicId() const;
    // Calls `tell` for every observer still there, in registration order.
    template <class Tell>
    void eachObserver(Tell tell);

    std::vector<std::weak_ptr<LrcDelegate>> registerList_;
    std::shared_ptr<LyricTask> lyricTask_;
    std::shared_ptr<LyricTask> cacheLyricTask_;
    std::shared_ptr<LyricTask> keyWordLyricTask_;
    LvMediaInfoPtr currentMedia_;
};
