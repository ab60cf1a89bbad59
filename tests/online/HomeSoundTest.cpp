// From a tap to the sound, against the local service: the home page asks for its adverts and
// recommended songs, the board shows them, and a tap on a tile plays that song; the capture holds
// exactly what a direct decode of the song's file gives.
#include <gtest/gtest.h>

#include "online/BillboardPage.h"
#include "online/OnlineSoundFixture.h"

class HomeSoundTest : public OnlineSoundTest {};

TEST_F(HomeSoundTest, ATapOnABoardTilePlaysThatSong) {
    driver.advance(HomePageViewController::kRequestDelay + 0.05);
    auto& board = tab->homePage()->billboardPage();
    ASSERT_TRUE(waitUntil([&] { return board.totalPage() > 0; }));
    driver.settle();

    // Both requests went to the service; its 73 songs make six pages, its five adverts the carousel.
    ASSERT_EQ(requestsWith("<cid>101</cid>").size(), 1u);
    auto songs = requestsWith("<cid>102</cid><gt>14</gt>");
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_NE(songs[0].find("<gl>5</gl><sin>0</sin><ein>72</ein>"), std::string::npos) << songs[0];
    EXPECT_EQ(NetHomePageCacheManager::shareInstance()->getCacheListSize(), 73);
    EXPECT_EQ(board.totalPage(), 6);
    ASSERT_TRUE(waitUntil([&] { return tab->homePage()->homeImagePage()->getADList().size() == 5; }));

    // The eighth tile of the first page is tapped: that page's songs become the list, from it.
    engine->setPlayMode(0);
    auto page = std::static_pointer_cast<BillBoardView>(board.billBoardViewArray()[0]);
    auto tile = page->billboardItemArray()[7];
    ASSERT_TRUE(driver.tap(tile));
    const LvMediaInfoPtr song = tile->extraData()->objectData();
    EXPECT_EQ(engine->getPlayItem(), song);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("推荐单曲"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("14005"));
    ASSERT_TRUE(playOn([&] { return finished(); }));
    expectPlayedExactly(song);
}
