#pragma once
// What the local tile pages (the singer, album and song-list pages) share: their view and grid
// frames in each orientation, the grid's tile rows in sight, and the playing mark of their tiles.
// Main thread only.
#include <memory>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/ui/TableView.h"
#include "shell/KvFolderCell.h"

namespace localgrid {

inline constexpr double kRowHeight = 236;
// The view and table frames before the first layout.
inline const kit::Rect kLoadedView{0, 0, 1024, 627};
inline const kit::Rect kLoadedTable{18, 0, 988, 627};

// Places the page's view and table for the orientation class; answers the tiles per row.
int layOut(kit::View& view, kit::TableView& table, bool portrait);
// The tile rows in sight.
std::vector<std::shared_ptr<KvFolderCell>> visibleRows(const kit::TableView* table);
// Marks the tiles whose type and caption are the engine's list type and title, unmarks the
// others; answers whether a mark is or was shown, so that the grid must be drawn again.
bool markPlayingTiles(const std::vector<KvFolderPtr>& tiles);
// The number of rows `count` tiles fill.
int tileRows(size_t count, int perRow);

}  // namespace localgrid
