// The search tab in the launched app against the local service: the last search coming back
// after the main screen is rebuilt (background, foreground), and the golden screenshots of the
// hot words, the singer tiles and the album browser in both orientations.
#include <gtest/gtest.h>

#include "kit/core/Random.h"
#include "kit/core/RunLoop.h"
#include "online/SingerAlbumSongListVC.h"
#include "protocol/ProtocolFixture.h"
#include "search/SearchCacheManager.h"
#include "search/SearchMusicViewController.h"
#include "service/XmlProtocol.h"
#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"
#include "support/ServiceFixture.h"

using namespace kit;

// Runs the search tab inside the launched app. The tab is looked up through tab() each time,
// because a rebuild of the main screen replaces it with a new object. The ASSERT checks in the
// helpers leave only the helper itself, so a test runs on after a helper has failed.
class SearchAppTest : public ShellTest {
protected:
    // Goes straight to setSelectedIndex(), so it must follow the order of the tab bar's
    // controllers. With another section at this index, tab() finds the wrong type and returns
    // null.
    static constexpr int kSearchTab = 3;

    void SetUp() override {
        ShellTest::SetUp();
        resetProtocolSingletons();
        SearchCacheManager::resetForTesting();
        lirvo::test::testService().clearFaults();
        lirvo::service::XmlProtocol::of(lirvo::test::testService())->setSwitches({});
        kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
        // The address must stand before launch(), which the tests reach through start().
        ProtocolSettings::setRootAddress(lirvo::test::testService().baseUrl() + "/");
    }
    void TearDown() override {
        // The base is taken down first. The cache is reset after that, so the next test finds no
        // last search to bring back.
        ShellTest::TearDown();
        resetProtocolSingletons();
        SearchCacheManager::resetForTesting();
    }
    // Launches and shows the search tab with its hot words.
    void start() {
        launch();
        showSearchTab();
    }
    // Also used after a rebuild, where the tab may come back in singer mode. It then asks for no
    // hot words and the wait ends at once.
    void showSearchTab() {
        mainScreen()->tabBarController()->setSelectedIndex(kSearchTab);
        driver.settle();
        ASSERT_TRUE(tab());
        ASSERT_TRUE(waitFor([&] { return !tab()->isWaitingForHotWords(); }));
    }
    // Returns null without a main screen, or when the selected section does not begin with the
    // search tab. The result is a strong pointer: one kept across rebuildMainScreen() would hold
    // the old tab and fail its check.
    std::shared_ptr<SearchMusicViewController> tab() {
        auto main = mainScreen();
        if (!main) return nullptr;
        auto nav = std::dynamic_pointer_cast<NavigationController>(main->tabBarController()->selectedViewController());
        return nav ? std::dynamic_pointer_cast<SearchMusicViewController>(nav->viewControllers().front()) : nullptr;
    }
    bool waitFor(const std::function<bool()>& done) {
        // The answer is taken before the screen settles, so it tells that the condition was met
        // once, not that it still holds afterwards. The driver's clock is not moved during the
        // wait.
        const bool ok = RunLoop::main().runUntil(done, 20);
        driver.settle();
        return ok;
    }
    // Lets pictures that are handed over later arrive: the clock moves on meanwhile.
    bool waitAdvancing(const std::function<bool()>& done) {
        // Up to 300 rounds, each waiting at most 0.05 s and then moving the clock by 0.02 s. That
        // makes at most 15 s of waiting and 6 s on the clock. Unlike waitFor(), the condition is
        // read again after settling.
        for (int i = 0; i < 300 && !done(); ++i) {
            RunLoop::main().runUntil(done, 0.05);
            driver.advance(0.02);
        }
        driver.settle();
        return done();
    }
    // The tap gives the field the focus that the keys need. Old text goes one backspace at a time,
    // as a user would delete it, and Return starts the search.
    void search(const std::string& words) {
        ASSERT_TRUE(driver.tap("dcSearchBarViewsearchField"));
        while (!tab()->searchBar()->getSearchText().empty()) driver.backspace();
        driver.type(words);
        driver.pressReturn();
        driver.settle();
    }
    // Taps the type button without asking for the mode first, so it expects the tab in song mode,
    // as start() leaves it in these tests.
    void searchSingers(const std::string& key) {
        ASSERT_TRUE(driver.tap("dcSearchMusicViewControllersearchTypeBtn"));
        search(key);
        ASSERT_TRUE(waitFor([&] { return tab()->searchSingerPageIndex() >= 1; }));
    }
    // Every tile in sight shows its picture.
    bool visiblePicturesArrived() {
        auto t = tab();
        // Loads still under way are ruled out first. With no rows in sight the loop below checks
        // nothing and the result is true, so callers make sure that tiles are listed.
        if (!t || t->pictureLoadsInFlight() > 0) return false;
        for (const auto& cell : t->contentTable()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell))
                for (const auto& tile : row->getFolderArray())
                    if (!tile->iconImage()) return false;
        return true;
    }
    // Reads the whole log of the service, including the request made at launch. Tests therefore
    // compare a count from before an action with one from after it.
    std::vector<std::string> hotWordRequests() const {
        std::vector<std::string> bodies;
        for (const auto& r : lirvo::test::testService().requestsTo("/"))
            if (r.body.find("<cid>118</cid>") != std::string::npos) bodies.push_back(r.body);
        return bodies;
    }
    void rebuildMainScreen() {
        // A weak pointer, so that the check below can see the old tab go without keeping it alive
        // itself.
        std::weak_ptr<SearchMusicViewController> before = tab();
        Application::shared().enterBackground();
        // A delayed call (the tab's picture refresh) holds the tab until it has run.
        driver.advance(1);
        Application::shared().enterForeground();
        driver.settle();
        ASSERT_TRUE(before.expired()) << "the tab went with the old main screen";
        showSearchTab();
    }
};

TEST_F(SearchAppTest, ASingerKeyWithRecordsComesBackAsTilesAfterTheMainScreenIsRebuilt) {
    start();
    searchSingers("歌手");
    // One page of 60 fills the cache, which holds at most 60 records. So exactly one page can come
    // back after the rebuild, and the page index is 1 again.
    ASSERT_EQ(tab()->itemsArray().size(), 60u);
    const size_t hotWordsBefore = hotWordRequests().size();
    rebuildMainScreen();
    auto t = tab();
    EXPECT_FALSE(t->searchSong());
    EXPECT_EQ(t->pageState(), SearchMusicViewController::kSingerTiles);
    EXPECT_EQ(t->searchBar()->getSearchText(), "歌手");
    ASSERT_EQ(t->itemsArray().size(), 60u);
    EXPECT_EQ(t->itemsArray()[59]->line1String(), "歌手60");
    // With 130 singers in all and 60 listed, 70 are left, which is why the footer shows.
    EXPECT_EQ(t->singerSum(), 130);
    EXPECT_EQ(t->searchSingerPageIndex(), 1);
    EXPECT_FALSE(t->contentTable()->isHidden());
    EXPECT_FALSE(t->nextPageView()->isHidden()) << "more singers wait behind the footer";
    EXPECT_EQ(hotWordRequests().size(), hotWordsBefore) << "no hot words in singer mode";
    EXPECT_EQ(t->searchTypeButton()->titleForState(control_state::Normal), "          搜歌手");

    // The next page follows on from the cached ones.
    t->refreshBottomDidTriggerRefresh(t->nextPageView());
    ASSERT_TRUE(waitFor([&] { return t->itemsArray().size() == 120; }));
    // The name proves that the second page was asked for: the first page again would put 歌手1 at
    // index 60.
    EXPECT_EQ(t->itemsArray()[60]->line1String(), "歌手61");
}

TEST_F(SearchAppTest, ASongKeyComesBackInSongModeWithFreshHotWords) {
    start();
    // A key nothing was found for, and none at all, come back alike in song mode.
    search("情歌");
    driver.advance(1);
    ASSERT_TRUE(driver.tap("dcSongListDialogkillButton"));
    driver.advance(1);
    // Counted after the first tab has made its own request, so the one extra request below belongs
    // to the rebuilt tab.
    const size_t hotWordsBefore = hotWordRequests().size();
    rebuildMainScreen();
    auto t = tab();
    EXPECT_TRUE(t->searchSong());
    EXPECT_EQ(t->pageState(), SearchMusicViewController::kHotWords);
    EXPECT_EQ(t->searchBar()->getSearchText(), "情歌");
    EXPECT_EQ(t->searchBar()->searchField()->placeholder(), "请输入歌曲名");
    EXPECT_EQ(hotWordRequests().size(), hotWordsBefore + 1) << "fresh hot words";
    EXPECT_EQ(t->hotWordButtons().size(), 5u);
    EXPECT_TRUE(t->itemsArray().empty());
}

TEST_F(SearchAppTest, GoldenScreens) {
    // Made before start() and kept to the end of the test, so that random choices drawn from it
    // repeat in each run. The screenshots could not match their stored pictures otherwise.
    SeededRandom seeded(58);
    start();
    ASSERT_EQ(tab()->hotWordButtons().size(), 5u);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "search_hot_words_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "search_hot_words_portrait"));

    // The screen is still in portrait here. Each part starts in the orientation the one before it
    // ended with, so moving a capture or a turn changes what the later pictures show.
    searchSingers("歌手");
    ASSERT_TRUE(waitAdvancing([&] { return visiblePicturesArrived(); }));
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "search_singer_tiles_portrait"));
    driver.turn(orientation::LandscapeRight);
    driver.advance(1);
    // Waited for again after the turn, since the new layout can bring tiles into sight whose
    // pictures have not been loaded.
    ASSERT_TRUE(waitAdvancing([&] { return visiblePicturesArrived(); }));
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "search_singer_tiles_landscape"));

    auto t = tab();
    t->handleFolderOpened(t->itemsArray()[0]);
    driver.advance(1);
    auto browser = t->singerAlbumSongListView();
    ASSERT_TRUE(browser);
    auto ready = [&] {
        // The songs are checked first. Before the albums arrive the loop has nothing to look at
        // and would pass, while ten songs can only be there once an album was chosen.
        if (browser->albumSongListArray().size() != 10) return false;
        for (const auto& task : browser->albumArray())
            if (!task->image()) return false;
        return true;
    };
    ASSERT_TRUE(waitAdvancing(ready));
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "search_album_browser_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "search_album_browser_portrait"));
}
