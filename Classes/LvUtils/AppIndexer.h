#pragma once
// The main tab, online-catalogue page and local-list segment last selected, kept in memory
// so screens rebuilt after a return from the background select the same place again.
#include <cstdint>
#include <memory>

class AppIndexer {
public:
    static std::shared_ptr<AppIndexer> sharedAppIndexer();
    static void resetSharedForTesting();

    int32_t tabIndex() const { return tabIndex_; }
    void setTabIndex(int32_t v) { tabIndex_ = v; }
    int32_t localTabIndex() const { return localTabIndex_; }
    void setLocalTabIndex(int32_t v) { localTabIndex_ = v; }
    int32_t netTabIndex() const { return netTabIndex_; }
    void setNetTabIndex(int32_t v) { netTabIndex_ = v; }

private:
    int32_t tabIndex_ = 0;
    int32_t localTabIndex_ = 0;
    int32_t netTabIndex_ = 0;
};
