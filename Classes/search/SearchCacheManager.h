#pragma once
// The last search of the search tab, kept in memory for as long as the process runs: the key and
// the first 60 singers found for it, so that a search tab built again (the main screen is
// rebuilt after every return from the background) shows the same search. Nothing is stored.
// Main thread only.
#include <memory>
#include <optional>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "search/SearchKeyWord.h"

class SearchCacheManager {
public:
    static constexpr size_t kMaxRecords = 60;

    static std::shared_ptr<SearchCacheManager> shareSearchCacheManager();
    static void resetForTesting();

    // The first key stored is kept as that very object (the tab goes on editing it); a later key
    // that is not equal to the cached one empties the records and is copied into the cached
    // object. Records are appended until the cache holds 60.
    void addCache(const SearchKeyWordPtr& key, const std::optional<std::vector<LvMediaInfoPtr>>& list);
    const std::vector<LvMediaInfoPtr>& getCacheList() const { return cacheList_; }
    // The records go; the key stays.
    void clearCacheList() { cacheList_.clear(); }
    // The records and the key go. Offered; nothing calls it.
    void clearAllCache();
    // Nil until the first store.
    const SearchKeyWordPtr& searchKeyWord() const { return searchKeyWord_; }

private:
    SearchKeyWordPtr searchKeyWord_;
    std::vector<LvMediaInfoPtr> cacheList_;
};
