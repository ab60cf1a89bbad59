#pragma once
// The "歌手分类" page of the local-music tab: one tile per singer of the device library.
#include "library/LocalCategoryVC.h"

class SingerCategoryVC : public LocalCategoryVC {
public:
    SingerCategoryVC() : LocalCategoryVC(kKvFolderDeviceSinger, "102") {}
    // Builds the tiles from a copy of the singer grouping; called on the tab's build thread.
    void loadSingerData(const LvIPodMediaMgr::SongGroups& singers) { loadData(singers); }
};
