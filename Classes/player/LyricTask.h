#pragma once
// One lyric request of the lyric manager: sends message 64 through the facade, waits for its
// answer on "LyricNotification", parses a lyric with the shared LRC parser or takes a candidate
// list, and reports to its delegate. A task serves one request. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "player/CLyricItem.h"
#include "player/LyricEntry.h"

class LyricTask;

using LyricCandidateList = std::vector<std::unique_ptr<CLyricItem>>;
using LyricLineList = std::vector<LyricEntry>;

// What a task tells the lyric manager. The lists are valid only during the call.
class LyricTaskDelegate {
public:
    virtual ~LyricTaskDelegate() = default;
    virtual void lyricTask(LyricTask* /*task*/, int32_t /*state*/) {}
    virtual void lyricTask(LyricTask* /*task*/, const LyricCandidateList* /*list*/, int32_t /*state*/) {}
    virtual void lyricTask(LyricTask* /*task*/, const LyricLineList* /*lines*/, int32_t /*state*/) {}
};

class LyricTask : public std::enable_shared_from_this<LyricTask> {
public:
    enum State : int32_t {
        kIdle = 0,
        kRequesting = 1,
        kLyricFound = 2,
        kCandidateList = 3,
        kNone = 4,
    };

    static std::shared_ptr<LyricTask> create();
    ~LyricTask();
    LyricTask(const LyricTask&) = delete;
    LyricTask& operator=(const LyricTask&) = delete;

    void registerNotification();
    void unregisterNotification();

    // The song's lyric (by song; the cache database first for local and downloaded songs).
    void requestLyric();
    // A search by the user's key words (song and singer); answered with candidates.
    void requestLrcbyKey1(std::optional<std::string> key1, std::optional<std::string> key2);
    // The lyric of a chosen candidate.
    void requestLyricByCacheId(std::optional<std::string> cacheId);
    // Stops listening; the task is idle again.
    void cancelRequest();

    // Own copies of the last results (kept when `cache` is set).
    const LyricLineList* lyric() const { return &lyricEntries_; }
    const LyricCandidateList* lyricList() const { return &lyricList_; }
    // The offset of the lyric this task parsed (milliseconds): it belongs with its lines, since
    // the shared parser holds whatever lyric was parsed last.
    int32_t lyricOffset() const { return lyricOffset_; }

    bool isRequesting() const { return isRequesting_; }
    int32_t state() const { return state_; }
    void setState(int32_t s) { state_ = s; }
    bool cache() const { return cache_; }
    void setCache(bool v) { cache_ = v; }
    const LvMediaInfoPtr& objectData() const { return objectData_; }
    void setObjectData(LvMediaInfoPtr song) { objectData_ = std::move(song); }
    void setDelegate(std::weak_ptr<LyricTaskDelegate> d) { delegate_ = std::move(d); }
    const std::optional<std::string>& key1() const { return key1_; }
    const std::optional<std::string>& key2() const { return key2_; }
    const std::optional<std::string>& cacheId() const { return cacheId_; }

    // The source word of a song's request: 3 online, 2 downloaded, 1 device library, else 0.
    static int32_t sourceOfSong(const LvMediaInfo& song);

private:
    LyricTask() = default;
    // Guards shared by the request methods: registers, and answers whether a request may go.
    bool mayRequest();
    void send(int32_t mode, std::optional<std::string> key1, std::optional<std::string> key2,
              std::optional<std::string> cacheId, bool addresses);
    void responseLyricNotification(const kit::Notification& n);
    void reportState(int32_t state);

    LvMediaInfoPtr objectData_;
    bool cache_ = false;
    bool isRequesting_ = false;
    int32_t state_ = kIdle;
    std::weak_ptr<LyricTaskDelegate> delegate_;
    LyricCandidateList lyricList_;
    LyricLineList lyricEntries_;
    int32_t lyricOffset_ = 0;
    std::optional<std::string> key1_, key2_, cacheId_;
    kit::Observation observation_;
};
