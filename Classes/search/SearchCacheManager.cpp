/*
 * Keeps one shared key and record list for the last search, which addCache fills page by page
 * under an equal key.
 */
#include "search/SearchCacheManager.h"

#include "kit/core/SharedInstance.h"

std::shared_ptr<SearchCacheManager> SearchCacheManager::shareSearchCacheManager() {
    return kit::SharedInstance<SearchCacheManager>::get();
}

void SearchCacheManager::resetForTesting() { kit::SharedInstance<SearchCacheManager>::reset(); }

void SearchCacheManager::addCache(const SearchKeyWordPtr& key, const std::optional<std::vector<LvMediaInfoPtr>>& list) {
    if (key) {
        if (!searchKeyWord_) {
            searchKeyWord_ = key;
        } else if (!searchKeyWord_->isEqual(key.get())) {
            // A key edited through the shared object equals itself and never gets here, so whoever
            // edits it must call clearCacheList.
            cacheList_.clear();
            searchKeyWord_->setKeyWord(key->keyWord());
            searchKeyWord_->setType(key->type());
            searchKeyWord_->setTheKeyWordTotalCount(key->theKeyWordTotalCount());
        }
    }
    // Without a list the key alone is stored.
    if (!list) return;
    for (const auto& record : *list) {
        if (cacheList_.size() >= kMaxRecords) break;
        cacheList_.push_back(record);
    }
}

void SearchCacheManager::clearAllCache() {
    cacheList_.clear();
    searchKeyWord_.reset();
}
