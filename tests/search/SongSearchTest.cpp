// Songs found by a typed keyword, a hot word or a spoken phrase: the song list that opens, its
// pages, the hot-word mark, what a search does while the list is open, the failures, and a row
// that plays (its sound compared with a direct decode of the song's file).
#include <gtest/gtest.h>

#include "kit/ui/Image.h"
#include "search/SearchCacheManager.h"
#include "search/SearchFixture.h"
#include "support/AudioTestFiles.h"

using namespace kit;
using namespace search_test;
using lirvo::service::Fault;

namespace {

AudioResultPtr spoken(const std::string& words) {
    auto r = std::make_shared<AudioResult>();
    r->setResString(words);
    return r;
}

std::vector<std::string> ranges(const std::vector<std::string>& bodies) {
    std::vector<std::string> out;
    for (const auto& b : bodies) out.push_back(range(b));
    return out;
}

}  // namespace

class SongSearchTest : public SearchTest {
protected:
    // The tab with its hot words in place.
    void showWithHotWords() {
        showTab();
        ASSERT_TRUE(waitFor([&] { return tab->hotWordButtons().size() == 5; }));
    }
    // Holds the next request to the service's protocol address without answering it.
    void holdNextRequest() { svc().addFault(Fault{.pathPrefix = "/", .stall = true, .count = 1, .method = "POST"}); }
    std::shared_ptr<NetSongListViewController> openedList() {
        driver.advance(NavigationController::kPushDuration + 0.1);
        return songList();
    }
    bool loadingShows(const std::shared_ptr<NetSongListViewController>& list) const {
        return !list->contentIndicatorView()->isHidden() &&
               list->contentIndicatorView()->activityTip()->text() == SearchMusicViewController::kSongLoadingTip;
    }
    bool errorPanelSays(const std::shared_ptr<NetSongListViewController>& list, const std::string& words) const {
        return !list->connectErrorView()->isHidden() && list->connectErrorView()->contentView()->text() == words;
    }
};

TEST_F(SongSearchTest, ATypedSearchOpensTheListAndItsPagesFollowTheTotal) {
    showWithHotWords();
    holdNextRequest();
    search("情歌");
    auto list = openedList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(tab->isOpenNetList());
    EXPECT_TRUE(loadingShows(list));
    EXPECT_EQ(list->cover(), Image::named(SearchMusicViewController::kSongCover));
    EXPECT_EQ(list->getSongListName(), "情歌");
    ASSERT_TRUE(waitFor([&] { return searches(110).size() == 1; }));

    // The held request times out: the list says so, and its reload asks for the first page again.
    driver.advance(15.1);
    EXPECT_TRUE(errorPanelSays(list, SearchMusicViewController::kTimeoutTip));
    ASSERT_TRUE(driver.tap(list->connectErrorView()->reloadButton()->self()));
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() == 30; }));
    EXPECT_EQ(list->getSongSum(), 75);
    EXPECT_FALSE(loadingShows(list));

    pullPastEnd(list->contentTable());
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() == 60; }));
    pullPastEnd(list->contentTable());
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() == 75; }));
    EXPECT_EQ(list->refreshBottomView(), nullptr) << "every song is shown";

    const auto asked = searches(110);
    EXPECT_EQ(ranges(asked), (std::vector<std::string>{"0-29", "0-29", "30-59", "60-74"}));
    for (const auto& body : asked) {
        EXPECT_EQ(decoded(body, "music"), "情歌");
        EXPECT_EQ(element(body, "cacheid"), "(null)") << "a typed search carries no hot-word mark";
    }
    EXPECT_EQ(tab->pageState(), SearchMusicViewController::kHotWordsAfterSongs);
}

TEST_F(SongSearchTest, AHotWordListMarksOnlyItsFirstRequestAndAsksForTheWordAfterwards) {
    showWithHotWords();
    // A typed search first, so the bar holds other text than the word.
    search("情歌");
    auto typed = openedList();
    ASSERT_TRUE(waitFor([&] { return typed->getArraySize() == 30; }));
    ASSERT_TRUE(driver.tap("dcSongListDialogkillButton"));
    driver.advance(1);
    ASSERT_FALSE(tab->netSongListView());

    holdNextRequest();
    ASSERT_TRUE(driver.tapText("晚风"));
    auto list = openedList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(tab->isHotwordSongList());
    EXPECT_EQ(list->getSongListName(), "晚风");
    EXPECT_TRUE(tab->searchSong());
    // The held request must reach the service before its time-out: one cancelled on the way
    // would leave the hold for the reload's request.
    ASSERT_TRUE(waitForSearches(110, 2));
    driver.advance(15.1);
    ASSERT_TRUE(errorPanelSays(list, SearchMusicViewController::kTimeoutTip));
    ASSERT_TRUE(driver.tap(list->connectErrorView()->reloadButton()->self()));
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() > 0; }));

    const auto asked = searches(110);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(element(asked[1], "cacheid"), "h") << "the hot word's first page";
    EXPECT_EQ(decoded(asked[1], "music"), "晚风");
    EXPECT_EQ(element(asked[2], "cacheid"), "(null)") << "a later page of the hot word's list";
    EXPECT_EQ(decoded(asked[2], "music"), "晚风") << "the word, not the bar's text";
    EXPECT_EQ(tab->searchKeyWord()->keyWord(), std::optional<std::string>("情歌")) << "the key keeps the typed text";
}

TEST_F(SongSearchTest, ASearchWhileTheListIsOpenOnlyChangesTheKey) {
    showWithHotWords();
    search("情歌");
    auto list = openedList();
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() == 30; }));
    auto& cache = *SearchCacheManager::shareSearchCacheManager();

    // Spoken while the list is open: the key and the bar take the words, nothing is asked.
    tab->voiceInputDone(nullptr, {});
    EXPECT_EQ(tab->searchKeyWord()->keyWord(), std::optional<std::string>("情歌")) << "no sentence changes nothing";
    tab->voiceInputDone(nullptr, {spoken("月光"), spoken("月亮")});
    EXPECT_EQ(tab->searchKeyWord()->keyWord(), std::optional<std::string>("月光"));
    EXPECT_EQ(tab->searchBar()->getSearchText(), "月光");
    EXPECT_TRUE(cache.getCacheList().empty());
    EXPECT_EQ(tab->netSongListView(), list) << "no second list";

    // The next page goes out after it; the service never saw the spoken words.
    pullPastEnd(list->contentTable());
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() == 60; }));
    for (const auto& body : searches(110)) EXPECT_NE(decoded(body, "music"), "月光");
    EXPECT_EQ(ranges(searches(110)), (std::vector<std::string>{"0-29", "30-59"}));
}

TEST_F(SongSearchTest, FailuresShowInTheOpenList) {
    struct Case {
        const char* words;
        std::optional<Fault> fault;
        double wait;  // manual seconds until the failure
        const char* tip;
    };
    const Case cases[] = {
        {"情歌", Fault{.pathPrefix = "/", .stall = true, .count = 1, .method = "POST"}, 15.1, SearchMusicViewController::kTimeoutTip},
        {"情歌", Fault{.pathPrefix = "/", .status = 500, .count = 1, .method = "POST"}, 0, SearchMusicViewController::kNetworkTip},
        {"查无此歌", std::nullopt, 0, SearchMusicViewController::kNothingFoundTip},
    };
    showWithHotWords();
    for (const Case& c : cases) {
        if (c.fault) svc().addFault(*c.fault);
        search(c.words);
        auto list = openedList();
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] { return searches(110).size() >= 1; }));
        driver.advance(c.wait);
        EXPECT_TRUE(waitFor([&] { return errorPanelSays(list, c.tip); })) << c.tip;
        EXPECT_TRUE(list->contentTable()->isHidden());
        ASSERT_TRUE(driver.tap("dcSongListDialogkillButton"));
        driver.advance(1);
        svc().clearFaults();
        svc().releaseStalls();
        svc().clearLog();
    }
}

TEST_F(SongSearchTest, ARowPlaysTheListAsAnOnlineListUnderTheSearchedText) {
    showWithHotWords();
    search("情歌");
    auto list = openedList();
    ASSERT_TRUE(waitFor([&] { return list->getArraySize() == 30; }));
    engine->setPlayMode(0);
    auto cell = list->contentTable()->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell));
    const LvMediaInfoPtr song = list->songArray()[3];
    EXPECT_EQ(engine->getPlayItem(), song);
    EXPECT_EQ(engine->playListType(), 6);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("情歌"));
    EXPECT_EQ(engine->getPlayMusicInfoList(), list->songArray());
    ASSERT_TRUE(playOn([&] { return finished(); }));

    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    auto direct = testaudio::decodeDirect(fileOf(song));
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[0].samples == direct.samples);
    EXPECT_EQ(delegate->count(1), 0) << "no playback error";
}
