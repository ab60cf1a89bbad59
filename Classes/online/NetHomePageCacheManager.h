#pragma once
// The home page's recommended songs as cover tasks, one per song in reply order, and the list id
// of that reply. Filled by the home page, emptied before each new song request and when the
// application goes to the background. Main thread only.
#include <memory>

#include "online/ImageTask.h"
#include "kit/core/SharedInstance.h"
#include "online/TaskCache.h"

class NetHomePageCacheManager : public TaskCache<ImageTask> {
public:
    static std::shared_ptr<NetHomePageCacheManager> shareInstance();
    static void resetForTesting();

private:
    template <class>
    friend class kit::SharedInstance;
    NetHomePageCacheManager() = default;
};
