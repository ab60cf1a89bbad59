#pragma once
// The "专辑分类" page of the local-music tab: one tile per album of the device library.
#include "library/LocalCategoryVC.h"

class AlbumCategoryVC : public LocalCategoryVC {
public:
    // Builds the tiles from a copy of the album grouping; called on the tab's build thread.
    void loadAlbumData(const LvIPodMediaMgr::SongGroups& albums) { loadData(albums); }
};
