#include "player/LvIPodMediaMgr.h"

#include <algorithm>

#include "player/DownloadTask.h"

std::shared_ptr<LvIPodMediaMgr> LvIPodMediaMgr::shareLvIPodMediaMgr() { return kit::SharedInstance<LvIPodMediaMgr>::get(); }

void LvIPodMediaMgr::resetForTesting() { kit::SharedInstance<LvIPodMediaMgr>::reset(); }

void LvIPodMediaMgr::addDLMusic(const std::shared_ptr<DownloadTask>& task) {
    if (!task || isSyncronizing_) return;
    const bool held = std::any_of(iPodMusicArray_.begin(), iPodMusicArray_.end(), [&](const IPodMusicInfoItemPtr& r) {
        return r && !r->persistentID() && r->musicid() && r->musicid() == task->dlId() &&
               r->qualityType() == task->qualityType();
    });
    if (held) return;
    iPodMusicArray_.push_back(IPodMusicInfoItem::initWithDownloadMusic(*task));
}
