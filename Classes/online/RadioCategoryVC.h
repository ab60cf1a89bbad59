#pragma once
// The online tab's radio page, "音乐电台": a grid of the service's radio channels. A tapped channel
// is the playing list at once (list type 9 under its caption, empty, so nothing sounds) and asks
// for its first batch of songs, which replaces the play queue when it comes, provided the channel
// still is the playing list. Every channel answer also becomes the application's channel list
// (AppData::FMRadioArray), from which the full-screen player builds its radio dial; the dial asks
// for further batches itself. Each batch goes out under a requester of its own, so a batch asked
// for a channel tapped before the last one finds its requester gone and plays nothing. The page
// opens no dialog, so the tab gives it no parent.
// Main thread only: the answers arrive on the main run loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "online/CategoryGridPage.h"
#include "protocol/FacadeRequester.h"
#include "shell/KvRadioCell.h"

class RadioCategoryVC : public CategoryGridPage, public RadioCellViewDelegate {
public:
    static constexpr int32_t kChannelsMessage = 77;
    static constexpr int32_t kSongsMessage = 78;
    static constexpr int32_t kRadioListType = 9;
    static constexpr int32_t kBatchLastIndex = 59;
    static constexpr double kRowHeight = 125;

    RadioCategoryVC();
    ~RadioCategoryVC() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;

    void requestRadioChannel();
    void responseRadioChannelRequest(const kit::Notification& n);
    // A new grid of the channels; the one the player plays is marked.
    void addRadioChannelItem(const std::vector<LvMediaInfoPtr>& channels);
    // Asks for the tile's channel's first batch of songs.
    void requestRadioFolder(const KvRadioFolderPtr& tile);
    void responseChannelSongListRequest(const kit::Notification& n);
    // Marks the tile whose channel the player plays; reloads the grid when a mark is or was shown.
    void calculateSelected();
    // Asks for the picture of each tile in sight that has none.
    void requsetVisibleFolderImages();
    void handleRequestImages(const kit::Notification& n);

    // A channel tapped: that very tile starts, every other one is unmarked.
    void handleFolderOpened(const KvRadioFolderPtr& tile) override;
    void refreshHeaderDidTriggerRefresh(RefreshHeaderView* header) override;
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;

    // The tile of a channel record: its caption "<name>MHZ", its picture address as its key.
    static KvRadioFolderPtr channelTile(const LvMediaInfoPtr& channel);

    // State, for the tests.
    const std::vector<KvRadioFolderPtr>& itemsArray() const { return itemsArray_; }
    const std::optional<std::string>& curRadioStr() const { return _curRadioStr; }
    int32_t musicListCount() const { return _musicListCount; }
    int32_t requestPageIndex() const { return _requestPageIndex; }

protected:
    size_t tileCount() const override { return itemsArray_.size(); }

private:
    std::shared_ptr<RadioCategoryVC> me() { return std::static_pointer_cast<RadioCategoryVC>(selfPtr()); }

    std::vector<KvRadioFolderPtr> itemsArray_;
    std::optional<std::string> _curRadioStr;
    int32_t _musicListCount = 0;
    int32_t _requestPageIndex = 0;
    // The latest channel's batch; an earlier one's answer matches nothing.
    FacadeRequester channelSongs_;
    std::vector<kit::Observation> observations_;
};
