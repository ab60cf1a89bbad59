#pragma once
// The process-wide keeper of song downloads: the finished and the unfinished tasks, archived
// in the configuration folder as "dlFinishTask" and "dlUnFinishTask".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/DownloadTask.h"

class MusicDownloadManager {
public:
    static MusicDownloadManager& getInstance();
    static void resetForTesting();

    // Absolute path of the first finished download of that song at exactly that quality.
    std::optional<std::string> getContainsFinishTaskQueueFileName(const std::string& musicId, int32_t qualityType);

    // Whether a download button may offer the song: yes while no standard-quality task of it is
    // queued or finished; for a high-quality type above 0 also yes while no high-quality task of
    // it is held.
    bool canDownloadAble(const std::string& musicId, int32_t hq) const;

    const std::vector<DownloadTaskPtr>& finishDlTaskArray() const { return finishDLTaskArray_; }
    const std::vector<DownloadTaskPtr>& unFinishDlTaskArray() const { return unfinishDLTaskArray_; }

    // Reads both lists from their archives; an empty list when nothing is read.
    void loadHistoryTask();

private:
    MusicDownloadManager();

    std::vector<DownloadTaskPtr> finishDLTaskArray_;
    std::vector<DownloadTaskPtr> unfinishDLTaskArray_;
};
