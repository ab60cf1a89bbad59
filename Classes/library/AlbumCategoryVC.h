#pragma once
// The "专辑分类" page of the local-music tab: one tile per album (of one singer) of the device
// library.
#include "library/LocalCategoryVC.h"

class AlbumCategoryVC : public LocalCategoryVC {
public:
    AlbumCategoryVC() : LocalCategoryVC(kKvFolderDeviceAlbum, "103") {}
    // Builds the tiles from a copy of the album grouping; called on the tab's build thread.
    void loadAlbumData(const LvIPodMediaMgr::SongGroups& albums) { loadData(albums); }
};
