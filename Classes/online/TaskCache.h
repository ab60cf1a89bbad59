#pragma once
// The process-wide list of a board's cover tasks, in the order of the reply that filled it, with
// the list id of that reply. The home page keeps its recommended songs in one
// (NetHomePageCacheManager), the music-video page its videos in another (MVPageCacheManager); the
// list outlives the pages, so a board can be built again without asking. Main thread only.
#include <memory>
#include <string>
#include <vector>

template <class Task>
class TaskCache {
public:
    using TaskPtr = std::shared_ptr<Task>;

    void addImageTask(TaskPtr task) {
        if (task) cacheList_.push_back(std::move(task));
    }
    // The list itself.
    const std::vector<TaskPtr>& getCacheList() const { return cacheList_; }
    int getCacheListSize() const { return int(cacheList_.size()); }
    // Every task loses its listener and its request; the list is emptied and the list id dropped.
    void clear() {
        stopCacheListRequest();
        cacheList_.clear();
        dirid_.clear();
    }
    // Every task loses its listener and its request; the list and the list id stay.
    void stopCacheListRequest() {
        for (const auto& task : cacheList_) {
            task->setDelegate({});
            task->cancelRequest();
        }
    }
    // Every task loses its listener (nothing calls it).
    void releaseAllImageTaskBundle() {
        for (const auto& task : cacheList_) task->setDelegate({});
    }
    const std::string& dirid() const { return dirid_; }
    void setDirid(std::string id) { dirid_ = std::move(id); }

protected:
    TaskCache() { cacheList_.reserve(30); }

private:
    std::vector<TaskPtr> cacheList_;
    std::string dirid_;
};
