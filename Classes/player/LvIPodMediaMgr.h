#pragma once
// The keeper of the songs the user can play without the network: the device library's songs
// and the finished downloads, as IPodMusicInfoItem records. Main thread only.
#include <memory>
#include <vector>

#include "kit/core/SharedInstance.h"
#include "player/IPodMusicInfoItem.h"

class DownloadTask;

class LvIPodMediaMgr {
public:
    static std::shared_ptr<LvIPodMediaMgr> shareLvIPodMediaMgr();
    static void resetForTesting();

    // Merges a finished download, unless a download record of that id and quality is held
    // already or a library scan is running (the scan reads the finished downloads itself).
    void addDLMusic(const std::shared_ptr<DownloadTask>& task);

    const std::vector<IPodMusicInfoItemPtr>& iPodMusicArray() const { return iPodMusicArray_; }
    bool isSyncronizing() const { return isSyncronizing_; }

private:
    template <class>
    friend class kit::SharedInstance;
    LvIPodMediaMgr() = default;

    bool isSyncronizing_ = false;
    std::vector<IPodMusicInfoItemPtr> iPodMusicArray_;
};
