#pragma once
// The music-video page's videos as cover tasks, one per video in reply order. Emptied and filled
// again by each successful reply of the page; nothing sets its list id. Main thread only.
#include <memory>

#include "online/ImageMVTask.h"
#include "kit/core/SharedInstance.h"
#include "online/TaskCache.h"

class MVPageCacheManager : public TaskCache<ImageMVTask> {
public:
    static std::shared_ptr<MVPageCacheManager> shareInstance();
    static void resetForTesting();

private:
    template <class>
    friend class kit::SharedInstance;
    MVPageCacheManager() = default;
};
