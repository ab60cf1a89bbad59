// The tab itself: the two modes, the hot words (their places, their sizes drawn from the seeded
// source, an empty answer, more than ten words), the microphone beside the keyboard, the region
// notice and turning the device.
#include <gtest/gtest.h>

#include <set>

#include "kit/core/NotificationCenter.h"
#include "kit/core/Random.h"
#include "kit/ui/Image.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "search/SearchCacheManager.h"
#include "search/SearchFixture.h"

using namespace kit;
using namespace search_test;

// Checks the search tab as a user and the service drive it: taps, the keyboard, a spoken phrase,
// switched answers, a refused region and a turned device. showWithHotWords runs before the checks
// so that the opening hot-word request is already answered; a test then acts through the driver or
// calls the tab directly and reads its views. Service switches have to be set before the request
// whose answer they shape.
class SearchTabTest : public SearchTest {
protected:
    // Waits for exactly this many buttons, so pass the number shown, not the number sent: ten when
    // the service sends twelve. A failed ASSERT leaves only this helper; the calling test goes on.
    void showWithHotWords(size_t words = 5) {
        showTab();
        ASSERT_TRUE(waitFor([&] { return tab->hotWordButtons().size() == words; }));
    }
    // The multiset sorts the sizes but keeps repeats, so comparing it with 18 to 27 fails on a
    // missing size and on one drawn twice. sizeOrder keeps the button order, which tells two draws
    // apart.
    std::multiset<int> fontSizes() const {
        std::multiset<int> sizes;
        for (const auto& b : tab->hotWordButtons()) sizes.insert(int(b->titleLabel()->font().pointSize()));
        return sizes;
    }
    std::vector<int> sizeOrder() const {
        std::vector<int> sizes;
        for (const auto& b : tab->hotWordButtons()) sizes.push_back(int(b->titleLabel()->font().pointSize()));
        return sizes;
    }
    bool controlsShow() const {
        return !tab->searchTypeButton()->isHidden() && !tab->searchBar()->isHidden() && !tab->searchButton()->isHidden() &&
               !tab->audioButton()->isHidden();
    }
    bool controlsHidden() const {
        return tab->searchTypeButton()->isHidden() && tab->searchBar()->isHidden() && tab->searchButton()->isHidden() &&
               tab->audioButton()->isHidden();
    }
};

TEST_F(SearchTabTest, TheModeButtonSwitchesPlaceholderTitlePictureAndPageAndStoresTheKey) {
    showWithHotWords();
    auto& cache = *SearchCacheManager::shareSearchCacheManager();
    struct Mode {
        bool song;
        const char* placeholder;
        const char* title;
        const char* picture;
    };
    const Mode singer{false, "请输入歌手名", "          搜歌手", "search_artist"};
    const Mode song{true, "请输入歌曲名", "搜歌曲", "search_music"};
    // Holds the views, the tab's key and the cached key to one mode. The hot words and the tile
    // table exclude each other, and the key's type is 1 for songs, 0 for singers.
    auto check = [&](const Mode& m) {
        EXPECT_EQ(tab->searchSong(), m.song);
        EXPECT_EQ(tab->searchBar()->searchField()->placeholder(), m.placeholder);
        for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
            EXPECT_EQ(tab->searchTypeButton()->titleForState(state), m.title);
            EXPECT_EQ(tab->searchTypeButton()->backgroundImageForState(state), Image::named(std::string(m.picture) + ".png"));
        }
        EXPECT_EQ(tab->hotWordView()->isHidden(), !m.song);
        EXPECT_EQ(tab->contentTable()->isHidden(), m.song);
        EXPECT_EQ(tab->pageState(), m.song ? SearchMusicViewController::kHotWords : SearchMusicViewController::kSingerTiles);
        EXPECT_EQ(tab->searchKeyWord()->type(), m.song ? 1 : 0);
        ASSERT_TRUE(cache.searchKeyWord());
        EXPECT_EQ(cache.searchKeyWord()->type(), m.song ? 1 : 0) << "the switch stored the key";
    };
    check(song);
    searchSingers("乐队");
    ASSERT_EQ(tab->itemsArray().size(), 45u);
    ASSERT_EQ(cache.getCacheList().size(), 45u);
    // A copy, so the later comparisons demand the same tile objects in the same order, not merely
    // as many.
    const auto tiles = tab->itemsArray();
    ASSERT_TRUE(driver.tap("dcSearchMusicViewControllersearchTypeBtn"));
    check(song);
    EXPECT_EQ(tab->itemsArray(), tiles) << "the tiles stay";
    ASSERT_TRUE(driver.tap("dcSearchMusicViewControllersearchTypeBtn"));
    check(singer);
    EXPECT_EQ(tab->itemsArray(), tiles);
    EXPECT_FALSE(tab->contentTable()->isHidden());
}

TEST_F(SearchTabTest, TheCataloguesFiveHotWordsSitInThreeRowsAroundTheCentre) {
    showWithHotWords();
    struct Place {
        const char* word;
        double x, y;
        ContentHorizontalAlignment align;
    };
    // Word j sits in row j / 2 and column j % 2, with rows 59 points apart: j = 3 is row 1, right
    // column, y = 80 + 59 = 139. The left column ends at 189.5 + 311 = 500.5 and the right one
    // starts at 523.5, both 11.5 from 512, and the text is aligned towards that centre.
    const Place places[] = {
        {"月光", 189.5, 80, ContentHorizontalAlignment::Right},  {"晚风", 523.5, 80, ContentHorizontalAlignment::Left},
        {"Blue", 189.5, 139, ContentHorizontalAlignment::Right}, {"林晓月", 523.5, 139, ContentHorizontalAlignment::Left},
        {"Ocean", 189.5, 198, ContentHorizontalAlignment::Right},
    };
    const auto& buttons = tab->hotWordButtons();
    ASSERT_EQ(buttons.size(), 5u);
    for (size_t j = 0; j < 5; ++j) {
        EXPECT_EQ(buttons[j]->titleForState(control_state::Normal), places[j].word);
        EXPECT_EQ(buttons[j]->frame(), (Rect{places[j].x, places[j].y, 311, 45})) << places[j].word;
        EXPECT_EQ(buttons[j]->contentHorizontalAlignment(), places[j].align) << places[j].word;
        EXPECT_EQ(buttons[j]->superview(), tab->hotWordView());
    }
    EXPECT_EQ(hotWordRequests().size(), 1u);
    EXPECT_TRUE(tab->activityLabel()->isHidden());
}

TEST_F(SearchTabTest, EveryAnswerDrawsTheTenSizesOnceAndTwelveWordsShowTen) {
    // Has to exist before the tab is shown, because the first answer already draws sizes. The
    // fixed seed makes the run repeatable, where free draws could now and then give the same order
    // twice.
    SeededRandom seeded(2012);
    switches(R"({"hot_words": 12})");
    showWithHotWords(10);
    const std::multiset<int> all{18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    EXPECT_EQ(fontSizes(), all);
    EXPECT_EQ(tab->hotWordButtons()[9]->frame().y(), 80 + 59 * 4);
    const auto first = sizeOrder();
    tab->requestHotWords();
    // Ten buttons stand before and after this answer, so their number can't show that it came; the
    // waiting flag can.
    ASSERT_TRUE(waitFor([&] { return !tab->isWaitingForHotWords(); }));
    EXPECT_EQ(fontSizes(), all);
    EXPECT_NE(sizeOrder(), first) << "a new order each answer";
}

TEST_F(SearchTabTest, AnEmptyAnswerKeepsTheButtons) {
    showWithHotWords();
    const auto before = tab->hotWordButtons();
    switches(R"({"empty_lists": true})");
    tab->requestHotWords();
    ASSERT_TRUE(waitFor([&] { return !tab->isWaitingForHotWords(); }));
    // Proves that the second request went out; otherwise unchanged buttons would say nothing about
    // an empty answer.
    EXPECT_EQ(hotWordRequests().size(), 2u);
    EXPECT_EQ(tab->hotWordButtons(), before);
    for (const auto& b : before) EXPECT_EQ(b->superview(), tab->hotWordView());
}

TEST_F(SearchTabTest, TheMicrophoneGivesWayToTheKeyboardAndASpokenPhraseIsSearched) {
    showWithHotWords();
    EXPECT_FALSE(tab->audioButton()->isHidden());
    ASSERT_TRUE(driver.tap("dcSearchBarViewsearchField"));
    EXPECT_TRUE(tab->audioButton()->isHidden());
    driver.pressReturn();
    EXPECT_FALSE(tab->audioButton()->isHidden());
    // Nothing answers the microphone until the voice dialog exists.
    ASSERT_TRUE(driver.tap("dcSearchMusicViewControlleraudioBtn"));

    toSingers();
    auto result = std::make_shared<AudioResult>();
    result->setResString("乐队");
    tab->voiceInputDone(nullptr, {result});
    EXPECT_EQ(tab->searchBar()->getSearchText(), "乐队");
    ASSERT_TRUE(waitFor([&] { return tab->itemsArray().size() == 45; })) << "searched in the current mode";
    // The search button in singer mode hides the tiles, even without text.
    tab->searchBar()->setSearchText(std::string());
    ASSERT_TRUE(driver.tap("dcSearchMusicViewControllersearchBtn"));
    EXPECT_TRUE(tab->contentTable()->isHidden());
}

TEST_F(SearchTabTest, TheRegionNoticeHidesTheControlsUntilTheWhiteList) {
    showWithHotWords();
    // Singer mode is not the mode the tab opens in, so finding it after the notice shows that the
    // mode was not reset.
    toSingers();
    EXPECT_TRUE(tab->forbiddenView()->isHidden());
    // The service refuses the region at the next session.
    switches(R"({"forbidden": true})");
    // Drops the session already granted, so the hot-word request below has to open a new one and
    // meets the refusal.
    CSessionMgr::resetForTesting();
    tab->requestHotWords();
    ASSERT_TRUE(waitFor([&] { return AppData::getInstance().IsForbiddenIP(); }));
    EXPECT_FALSE(tab->forbiddenView()->isHidden());
    EXPECT_TRUE(controlsHidden());
    EXPECT_NE(driver.findText("提  示"), nullptr);
    // The keyboard's going does not bring the microphone back.
    tab->keyboardWillHide();
    EXPECT_TRUE(tab->audioButton()->isHidden());

    // The service's switch stays on: the notification by itself clears the forbidden flag and
    // brings the controls back.
    NotificationCenter::defaultCenter().post("WhiteListNotification");
    driver.settle();
    EXPECT_FALSE(AppData::getInstance().IsForbiddenIP());
    EXPECT_TRUE(tab->forbiddenView()->isHidden());
    EXPECT_TRUE(controlsShow());
    EXPECT_FALSE(tab->searchSong()) << "back in singer mode";
    EXPECT_EQ(tab->searchTypeButton()->titleForState(control_state::Normal), "          搜歌手");
}

TEST_F(SearchTabTest, TurningPlacesTheViewsForTheOrientation) {
    showWithHotWords();
    // Needs a name with more than one page: 60 of its 130 singers are loaded, so the footer is in
    // use and its place can be checked.
    searchSingers("歌手");
    struct Case {
        int orientation;
        Rect bar, table, notice;
        int perLine;
    };
    // The tab opens in landscape, so putting portrait first makes both turns change the layout.
    const Case cases[] = {
        {orientation::Portrait, {149, 7, 470, 33}, {12, 40, 744, 766}, {121, 166, 546, 441}, 4},
        {orientation::LandscapeLeft, {281, 5, 470, 33}, {18, 40, 988, 506}, {239, 66, 546, 441}, 5},
    };
    for (const Case& c : cases) {
        turn(c.orientation);
        EXPECT_EQ(tab->searchBar()->frame(), c.bar);
        EXPECT_EQ(tab->contentTable()->frame(), c.table);
        EXPECT_EQ(tab->forbiddenView()->frame(), c.notice);
        EXPECT_EQ(tab->itemCountPerLine(), c.perLine);
        // Rounds up so that a part-filled row would count: 63 / 4 gives 15 rows in portrait, 64 /
        // 5 gives 12 in landscape.
        EXPECT_EQ(tab->contentTable()->numberOfRowsInSection(0), (60 + c.perLine - 1) / c.perLine);
        EXPECT_EQ(tab->nextPageView()->frame().y(), tab->contentTable()->contentSize().height) << "the footer under the tiles";
    }
}
