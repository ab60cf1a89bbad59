/*
 * Lays out a tile page, finds its on-screen rows and refreshes tile selection from the play
 * engine; the functions keep no state between calls.
 */
#include "library/LocalGrid.h"

#include <algorithm>

#include "player/LvPlayEngine.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace localgrid {

namespace {
const Place kViewPlace{{0, 40, 1024, 506}, {0, 40, 768, 766}};
const Place kTablePlace{{18, 0, 988, 506}, {12, 0, 744, 766}};
}  // namespace

int layOut(View& view, TableView& table, bool portrait) {
    view.setFrame(kViewPlace.of(portrait));
    table.setFrame(kTablePlace.of(portrait));
    return portrait ? 4 : 5;
}

std::vector<std::shared_ptr<KvFolderCell>> visibleRows(const TableView* table) {
    std::vector<std::shared_ptr<KvFolderCell>> rows;
    if (!table) return rows;
    for (const auto& cell : table->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell)) rows.push_back(row);
    return rows;
}

bool markPlayingTiles(const std::vector<KvFolderPtr>& tiles) {
    auto engine = LvPlayEngine::sharePlayEngine();
    bool shown = false;
    for (const auto& tile : tiles) {
        // The old selection is read before it is overwritten, so a tile that just lost its mark
        // still makes the result true.
        const bool playing = engine->playListType() == tile->itemType() && engine->getListTitle() == tile->line1String();
        shown = shown || playing || tile->isSelected();
        tile->setIsSelected(playing);
    }
    return shown;
}

int tileRows(size_t count, int perRow) {
    const int n = std::max(1, perRow);
    // Rounds up: 11 tiles at 5 per row give (11 + 4) / 5 = 3, and no tiles give 0.
    return (int(count) + n - 1) / n;
}

}  // namespace localgrid
