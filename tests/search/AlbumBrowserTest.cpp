// The singer album browser opened from a singer tile: the albums and the first album's songs as
// the service gives them, a late answer for another album, taps on the chosen album, the
// failures and their reloads, a song row played, and the covers that wait for a still list.
#include <gtest/gtest.h>

#include <set>

#include "kit/core/NotificationCenter.h"
#include "protocol/CActionSearch.h"
#include "search/SearchFixture.h"

using namespace kit;
using namespace search_test;
using lirvo::service::Fault;

class AlbumBrowserTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        showTab();
        searchSingers("歌手");
        // Nothing else goes to the service while a test holds or fails one request.
        ASSERT_TRUE(waitFor([&] { return tab->pictureLoadsInFlight() == 0; }));
    }
    // The tile's browser with its albums and the first album's songs.
    void open() {
        browser = openSinger(0);
        ASSERT_TRUE(browser);
        ASSERT_TRUE(waitFor([&] { return browser->albumSongListArray().size() == 10; }));
        ASSERT_TRUE(waitForCovers());
    }
    // A cover is handed over a tenth of a second after it arrived: the clock moves on meanwhile.
    bool waitForCovers() {
        for (int i = 0; i < 300 && !coversArrived(); ++i) {
            waitUntil([&] { return coversArrived(); }, 0.05);
            driver.advance(0.02);
        }
        return coversArrived();
    }
    bool coversArrived() const {
        for (const auto& task : browser->albumArray())
            if (!task->image()) return false;
        return true;
    }
    // Albums (cid 120 with no singer) and an album's songs (cid 102).
    std::vector<std::string> albumRequests() const {
        std::vector<std::string> out;
        for (const auto& b : searches(120))
            if (b.find("<singer>") == std::string::npos) out.push_back(b);
        return out;
    }
    std::vector<std::string> songRequests() const { return searches(102); }
    void tapAlbum(int row) {
        auto cell = browser->typeTable()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell));
    }
    bool errorSays(const std::string& words) const {
        return !browser->contentErrorView()->isHidden() && browser->contentErrorView()->contentView()->text() == words;
    }

    std::shared_ptr<SingerAlbumSongListVC> browser;
};

TEST_F(AlbumBrowserTest, TheAlbumsAreAskedForWithTheTilesKeysAndTheFirstIsChosen) {
    const KvFolderPtr tile = tab->itemsArray()[0];
    open();
    EXPECT_TRUE(tab->isOpenSingerAlbumList());
    EXPECT_EQ(browser->getTitle(), "歌手1");
    const auto albums = albumRequests();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(range(albums[0]), "0-200");
    EXPECT_EQ(field(albums[0], "gt"), tile->gt());
    EXPECT_EQ(element(albums[0], "gl"), tile->gl());
    ASSERT_EQ(browser->albumArray().size(), 3u);
    EXPECT_EQ(browser->selectedAlbumIndex(), 0);
    EXPECT_EQ(browser->typeTable()->indexPathForSelectedRow(), (std::optional<IndexPath>{IndexPath{0, 0}}));
    EXPECT_EQ(browser->getSubTitle(), "精选集");
    const auto songs = songRequests();
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(range(songs[0]), "0-10") << "from 0 to the album's count";
    EXPECT_EQ(field(songs[0], "gt"), 4);
    EXPECT_EQ(element(songs[0], "gl"), browser->albumArray()[0]->objectData()->iGL());
    EXPECT_FALSE(browser->contentTable()->isHidden());
    EXPECT_TRUE(browser->typeIndicatorView()->activityView()->isHidden());
    EXPECT_TRUE(browser->contentIndicatorView()->activityView()->isHidden());

    // The album rows show the name and the count.
    EXPECT_NE(driver.findText("Live Sessions"), nullptr);
    EXPECT_NE(driver.findText("12首歌曲"), nullptr);
    EXPECT_NE(driver.findText("0首歌曲"), nullptr);
}

TEST_F(AlbumBrowserTest, ALateAnswerForAnotherAlbumIsDroppedAndTheChosenAlbumAsksOnlyAfterAFailure) {
    open();
    int answers = 0;
    auto counting = NotificationCenter::defaultCenter().addObserver(kSearchNotification, [&](const Notification&) { ++answers; });

    // The chosen album with its songs listed: a tap asks nothing.
    tapAlbum(0);
    // The second album's answer comes late, after the first album was chosen again.
    svc().addFault(Fault{.pathPrefix = "/", .delayMs = 300, .count = 1, .method = "POST"});
    tapAlbum(1);
    tapAlbum(0);
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    EXPECT_EQ(browser->selectedAlbumIndex(), 0);
    ASSERT_EQ(browser->albumSongListArray().size(), 10u) << "the first album's songs, not the second's 12";
    EXPECT_EQ(browser->getSubTitle(), "精选集");
    const auto songs = songRequests();
    ASSERT_EQ(songs.size(), 3u) << "the tap on the chosen album asked nothing";
    // The held answer and the next request reach the service on connections of their own, so
    // the log may hold them in either order.
    std::multiset<std::string> later{range(songs[1]), range(songs[2])};
    EXPECT_EQ(later, (std::multiset<std::string>{"0-10", "0-12"}));

    // A failed album is asked again when tapped again.
    svc().addFault(Fault{.pathPrefix = "/", .status = 500, .count = 1, .method = "POST"});
    tapAlbum(1);
    ASSERT_TRUE(waitFor([&] { return errorSays("网络连接异常，请检查网络后重试。"); }));
    EXPECT_TRUE(browser->contentTable()->isHidden());
    tapAlbum(1);
    ASSERT_TRUE(waitFor([&] { return browser->albumSongListArray().size() == 12; }));
    EXPECT_TRUE(browser->contentErrorView()->isHidden());
    EXPECT_EQ(songRequests().size(), 5u);
}

TEST_F(AlbumBrowserTest, FailuresShowInTheErrorPanelWhoseReloadAsksForWhatFailed) {
    // No albums: the albums failed, and the reload asks for the albums again.
    switches(R"({"empty_lists": true})");
    browser = openSinger(0);
    ASSERT_TRUE(waitFor([&] { return errorSays(SingerAlbumSongListVC::kAlbumFailure); }));
    EXPECT_TRUE(browser->isRequestingAlbumList());
    switches("{}");
    ASSERT_TRUE(driver.tap(browser->contentErrorView()->reloadButton()->self()));
    ASSERT_TRUE(waitFor([&] { return browser->albumSongListArray().size() == 10; }));
    EXPECT_EQ(albumRequests().size(), 2u);
    EXPECT_TRUE(browser->contentErrorView()->isHidden());

    // An album without songs: its songs failed, and the reload asks for that album again.
    tapAlbum(2);
    ASSERT_TRUE(waitFor([&] { return errorSays(SingerAlbumSongListVC::kSongFailure); }));
    EXPECT_FALSE(browser->isRequestingAlbumList());
    const size_t before = songRequests().size();
    ASSERT_TRUE(driver.tap(browser->contentErrorView()->reloadButton()->self()));
    ASSERT_TRUE(waitFor([&] { return songRequests().size() == before + 1 && errorSays(SingerAlbumSongListVC::kSongFailure); }));
    EXPECT_EQ(element(songRequests().back(), "gl"), browser->albumArray()[2]->objectData()->iGL());
    EXPECT_EQ(albumRequests().size(), 2u);

    // A time-out names itself.
    svc().addFault(Fault{.pathPrefix = "/", .stall = true, .count = 1, .method = "POST"});
    tapAlbum(1);
    ASSERT_TRUE(waitFor([&] { return songRequests().size() == before + 2; }));
    driver.advance(15.1);
    EXPECT_TRUE(errorSays("连接超时，请稍候重试。"));
}

TEST_F(AlbumBrowserTest, ASongRowPlaysTheAlbumUnderTheSinger) {
    open();
    auto cell = browser->contentTable()->cellForRowAtIndexPath({0, 4});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell));
    EXPECT_EQ(engine->playListType(), 10);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("歌手1"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("305000"));
    EXPECT_EQ(engine->getPlayMusicInfoList(), browser->albumSongListArray());
    EXPECT_EQ(engine->getPlayItem(), browser->albumSongListArray()[4]);
    ASSERT_TRUE(playOn([&] { return engine->isPlaying() && browser->albumSongListArray()[4]->isPlaying(); }));
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(browser->albumSongListArray()[i]->isPlaying(), i == 4) << i;
    engine->stop();
}

TEST_F(AlbumBrowserTest, NoCoverIsAskedWhileTheAlbumListMoves) {
    open();
    auto& table = *browser->typeTable();
    // The covers asked when the albums came are let go; the rows are shown again mid-drag.
    browser->stopRequestQueue();
    for (const auto& task : browser->albumArray()) task->setImage(nullptr);
    auto point = [&](double y) { return table.convertPointTo({120, y}, nullptr); };
    driver.touchDown(point(100));
    driver.touchMove(point(120));
    driver.touchMove(point(140));
    ASSERT_TRUE(table.isDragging());
    table.reloadData();
    for (const auto& task : browser->albumArray()) EXPECT_FALSE(task->isRequestingImage());
    svc().clearLog();
    // Let go: pulled past the top, the list settles back, and the rows in sight ask for their
    // covers once it stands still.
    driver.touchUp(point(140));
    ASSERT_TRUE(table.isDecelerating());
    for (const auto& task : browser->albumArray()) EXPECT_FALSE(task->isRequestingImage());
    driver.advance(1);
    EXPECT_FALSE(table.isDecelerating());
    ASSERT_TRUE(waitForCovers());
    const auto covers = svc().requestsTo("/pic/c/album_");
    EXPECT_EQ(covers.size(), 3u);
    for (const auto& r : covers) EXPECT_EQ(r.path.substr(r.path.size() - 8), "_150.jpg") << r.path;
}
