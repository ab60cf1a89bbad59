#pragma once
// The process-wide keeper of song downloads: one task runs at a time, the others wait first in
// first out; the finished and the unfinished tasks are archived in the configuration folder as
// "dlFinishTask" and "dlUnFinishTask"; every change is announced by a notification whose object
// is the task.
//
// Threads: main thread only (screens and the request layer's callbacks). forceDownload also
// holds the process-wide recursive lock "Managerlock"; starting a task from inside it may come
// back into the manager on the same thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/SharedInstance.h"
#include "player/DownloadTask.h"

inline constexpr const char* kDlTaskAdd = "dlTaskAdd";
inline constexpr const char* kDlTaskStateChange = "dlTaskStateChange";
inline constexpr const char* kDlTaskFileSizeChange = "dlTaskFileSizeChange";
inline constexpr const char* kDlTaskFinish = "dlTaskFinish";
inline constexpr const char* kDlTaskRomve = "dlTaskRomve";
inline constexpr const char* kFileDelete = "fileDelete";
inline constexpr const char* kHasNoFreeSpace = "hasNoFreeSpace";

class MusicDownloadManager : public TaskCallbackDelegate, public std::enable_shared_from_this<MusicDownloadManager> {
public:
    static constexpr size_t kMaxTasks = 1000;
    // A task starts only with this much free space for the user (50 MiB).
    static constexpr int64_t kMinFreeSpace = 52428800;
    static constexpr const char* kFinishFile = "dlFinishTask";
    static constexpr const char* kUnFinishFile = "dlUnFinishTask";
    static constexpr const char* kTooManyMessage = "很抱歉，您下载的歌曲数目已达1000首，请删除一些歌曲后再下载。";
    static constexpr const char* kNoSpaceMessage = "您的iPad存储空间不足，请整理iPad存储空间。";

    static MusicDownloadManager& getInstance();
    static std::shared_ptr<MusicDownloadManager> getInstanceShared();
    static void resetForTesting();

    // 0 queued, 1 already held, 2 the cap is reached, 3 the start failed.
    int32_t add2DownloadTaskQueue(const DownloadTaskPtr& task);
    // The user's tap on a row of the unfinished list: pause, swap in, or start.
    void forceDownload(const DownloadTaskPtr& task);
    // Whether the file removal succeeded; true when no file was to go.
    bool deleteTask(const DownloadTaskPtr& task, bool containFile);

    const std::vector<DownloadTaskPtr>& getFinishTasks() const { return mFinishDLTaskArray; }
    const std::vector<DownloadTaskPtr>& getUnFinishTasks() const { return mUnfinishDLTaskArray; }
    const std::vector<DownloadTaskPtr>& finishDlTaskArray() const { return mFinishDLTaskArray; }
    const std::vector<DownloadTaskPtr>& unFinishDlTaskArray() const { return mUnfinishDLTaskArray; }
    // The running task (at most one) and the waiting ones, oldest first.
    const std::vector<DownloadTaskPtr>& downloadingQueue() const { return mDownloadingQueue; }
    const std::vector<DownloadTaskPtr>& waitingQueue() const { return mWaitingQueue; }
    size_t getTaskCount() const { return mFinishDLTaskArray.size() + mUnfinishDLTaskArray.size(); }
    bool hasUnFinishTask() const { return !mUnfinishDLTaskArray.empty(); }

    // Whether a download button may offer the song: not when a standard-quality copy is held,
    // unless high quality is asked for and none of that id is held at high quality.
    bool canDownloadAble(const std::string& musicId, int32_t hq) const;
    bool containsTask(const std::string& musicId, int32_t qualityType) const;
    bool containsTask(const std::string& musicId) const;
    // Absolute path of the first finished download of that song at exactly that quality.
    std::optional<std::string> getContainsFinishTaskQueueFileName(const std::string& musicId, int32_t qualityType);

    int32_t newTaskNum() const { return newTaskNum_; }
    void setNewTaskNum(int32_t n) { newTaskNum_ = n; }

    // Free bytes for the user on the media folder's file system; 0 when it cannot be read.
    int64_t getFreeSpace() const;

    void taskCallback(const DownloadTaskPtr& task, int32_t downloadState) override;

    // Reads both lists from their archives; an empty list when nothing is read.
    void loadHistoryTask();
    // Pauses every running and waiting task (the lists are not saved).
    void stopDownloadAllTask();

private:
    template <class>
    friend class kit::SharedInstance;
    MusicDownloadManager();

    // 0 started (or queued, or held back for space), -1 failed.
    int32_t startTask(const DownloadTaskPtr& task);
    bool startNextWaitingTask();
    void sendBroadCast(const char* name, const DownloadTaskPtr& task);
    void announceFinished(const DownloadTaskPtr& task);
    void recordError(const DownloadTask& task);
    void onNoFreeSpace();
    void saveFinishTasks();
    void saveUnFinishTasks();
    bool hasRoom() const { return getFreeSpace() >= kMinFreeSpace; }

    std::vector<DownloadTaskPtr> mWaitingQueue;
    std::vector<DownloadTaskPtr> mDownloadingQueue;
    std::vector<DownloadTaskPtr> mFinishDLTaskArray;
    std::vector<DownloadTaskPtr> mUnfinishDLTaskArray;
    int32_t newTaskNum_ = 0;
    kit::Observation noSpaceObservation_;
};
