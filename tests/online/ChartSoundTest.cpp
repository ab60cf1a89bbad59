// From a tap to the sound, against the local service: the charts page asks for the new-song
// chart's first page, its dialog shows the songs, and a tap on a row plays that song; the capture
// holds exactly what a direct decode of the song's file gives.
#include <gtest/gtest.h>

#include "online/OnlineSoundFixture.h"
#include "shell/KvFolderCell.h"

using namespace kit;

class ChartSoundTest : public OnlineSoundTest {
protected:
    std::vector<std::string> chartRequests() const { return requestsOf("102"); }
};

TEST_F(ChartSoundTest, ATapOnARowOfTheNewSongChartPlaysThatSong) {
    ASSERT_TRUE(driver.tapText("热门榜单"));
    driver.advance(0.5);
    auto& charts = *tab->hotAlbumVC();
    auto firstRow = std::dynamic_pointer_cast<KvFolderCell>(charts.contentTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(firstRow);
    auto cover = firstRow->folderViews()[0];
    ASSERT_EQ(cover->folder()->line1String(), "新歌榜");
    ASSERT_TRUE(driver.tap(cover->iconView()->self()));
    driver.advance(NavigationController::kPushDuration + 0.1);
    auto dialog = charts.mediaDetailVC();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->getArraySize() > 0; }));
    driver.settle();

    // The chart's first page went to the service.
    auto requests = requestsWith("<cid>102</cid><gt>9</gt>");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("<gt>9</gt><gl>5</gl><sin>0</sin><ein>29</ein>"), std::string::npos) << requests[0];
    EXPECT_EQ(dialog->getArraySize(), 30);
    EXPECT_NE(driver.findText("42首歌曲"), nullptr);

    // The third row is tapped: the whole chart becomes the list, from that song, which is played once.
    engine->setPlayMode(0);
    auto cell = dialog->contentTable()->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell));
    const LvMediaInfoPtr song = dialog->songArray()[3];
    EXPECT_EQ(engine->getPlayItem(), song);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("新歌榜"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("30209005"));
    ASSERT_TRUE(playOn([&] { return finished(); }));

    ASSERT_EQ(capture->queueStreams().size(), 1u);
    expectStreamIsSong(0, song);
    EXPECT_EQ(delegate->count(1), 0) << "no playback error";
}
