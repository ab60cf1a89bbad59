// The online tab's page bar and page container: the titles, which taps switch pages, what a page
// hears when it is shown, the remembered page, and the layout for each orientation.
#include <gtest/gtest.h>

#include "online/HomePageViewController.h"
#include "online/OnlineFixture.h"

using namespace kit;
using namespace online_test;

namespace {

// A page that writes down the appearance calls it hears.
class Page : public SectionPage {
public:
    // Each call is kept as one string, with the animated flag spelled YES or NO, so a test can
    // compare a whole sequence at once. A disappearance is written without its flag.
    std::vector<std::string> heard;
    void viewWillAppear(bool animated) override { heard.push_back(std::string("will ") + (animated ? "YES" : "NO")); }
    void viewDidAppear(bool animated) override { heard.push_back(std::string("did ") + (animated ? "YES" : "NO")); }
    void viewWillDisappear(bool) override { heard.push_back("will disappear"); }
};

}  // namespace

// Taps go through the driver at window points converted from the bar's own coordinates, so they
// meet the same hit testing and locking as a finger would.
class PageBarTest : public OnlineTest {
protected:
    // The bar's touch at a point of its own.
    void touchBar(Point p) { driver.tapAt(bar().convertPointTo(p, nullptr)); }
    // Read from the shared indexer and not from the bar, so a test can plant a value there and see
    // whether a tap wrote over it.
    int remembered() const { return AppIndexer::sharedAppIndexer()->netTabIndex(); }
};

TEST_F(PageBarTest, FiveTitlesStandNinetyNinePointsApartOverTheStrip) {
    showTab();
    const char* titles[] = {"新歌推荐", "热门榜单", "热门歌手", "音乐电台", "MV"};
    for (int i = 0; i < KvNetTabBar::kItemCount; ++i) {
        auto* item = bar().item(i);
        EXPECT_EQ(item->titleStr(), titles[i]);
        // Titles are 97 wide and start 99 apart, which leaves a gap of 2. Title 4 starts at 22 +
        // 396 = 418 and ends at 515.
        EXPECT_EQ(item->frame(), (Rect{22.0 + 99 * i, 5, 97, 30})) << i;
        EXPECT_EQ(bar().itemRect(i), item->frame());
        // The arrow stands 48 right of the title's left edge, half of 97 rounded down, and 1 above
        // the bar. For title 2 that is x = 22 + 198 + 48 = 268.
        EXPECT_EQ(bar().itemArrowPosition(i), (Point{22.0 + 99 * i + 48, -1}));
    }
    EXPECT_EQ(bar().frame(), (Rect{0, 0, 1024, 42}));
    EXPECT_EQ(bar().tag(), TabPagesController::kTabBarTag);
    EXPECT_EQ(bar().highlight()->frame().origin, (Point{22, 5}));
    EXPECT_EQ(tab->tabBarBG()->frame(), (Rect{0, 0, 1024, 42}));
    EXPECT_EQ(tab->view()->frame(), (Rect{0, 0, 1024, 547}));
    // The page area is 80 taller than the tab's own view, 627 against 547, so the two heights must
    // not be taken for one value.
    EXPECT_EQ(container().view()->frame(), (Rect{0, 0, 1024, 627}));
    EXPECT_EQ(container().mainView()->frame(), (Rect{0, 0, 1024, 627}));
    // The home page shows first, under the bar.
    EXPECT_EQ(container().selectedViewController(), tab->homePage());
    EXPECT_EQ(tab->homePage()->view()->superview(), container().mainView());
}

TEST_F(PageBarTest, ATapSelectsItsPageAndTheHighlightSlidesThereInThreeTenths) {
    showTab();
    // x = 22 + 198 + 40 = 260 falls inside title 2, which spans 220 to 317.
    touchBar({22 + 99 * 2 + 40, 20});
    EXPECT_EQ(container().selectedViewController(), tab->hotSingerVC());
    EXPECT_EQ(remembered(), 2);
    EXPECT_EQ(bar().selectItem(), 2);
    EXPECT_TRUE(bar().item(2)->isSelected());
    EXPECT_FALSE(bar().item(0)->isSelected());
    // The highlight's frame already reads as its destination while the slide still runs. The lock,
    // and not the frame, tells whether the slide is over.
    EXPECT_EQ(bar().highlight()->frame().origin, (Point{22 + 99 * 2, 5}));
    EXPECT_TRUE(bar().isLocked());
    EXPECT_EQ(tab->homePage()->view()->superview(), nullptr) << "the old page's view left the page area";

    // During the slide a tap on another title does nothing.
    touchBar({22 + 99 * 4 + 40, 20});
    EXPECT_EQ(container().selectedIndex(), 2);
    EXPECT_EQ(remembered(), 2);
    // Moving the manual clock by exactly the slide's length is enough to release the lock. The
    // same tap that was ignored before now selects page 4.
    driver.advance(KvNetTabBar::kSlideDuration);
    EXPECT_FALSE(bar().isLocked());
    touchBar({22 + 99 * 4 + 40, 20});
    EXPECT_EQ(container().selectedViewController(), tab->mvVC());
    EXPECT_EQ(remembered(), 4);
}

TEST_F(PageBarTest, TapsOnTheSelectedTitleBetweenTitlesOrBelowThemDoNothing) {
    showTab();
    touchBar({22 + 99 + 40, 20});
    // The slide has to end first. Were the bar still locked, the taps below would be ignored for
    // that reason and prove nothing about where they land.
    driver.advance(1);
    ASSERT_EQ(remembered(), 1);
    // No page has this index, so any write by a tap would show, even one that stores the page
    // already selected.
    AppIndexer::sharedAppIndexer()->setNetTabIndex(-7);
    struct Case {
        const char* what;
        Point at;
    };
    // Title 0 ends at 119 and title 1 starts at 121, so 119.5 lies between them. Likewise 22 + 198
    // + 98 = 318 lies between title 2, ending at 317, and title 3, starting at 319. Titles end at
    // y = 35, so 38 is below them though still on the 42 high bar, and 600 is past the last
    // title's end at 515.
    for (const Case& c : {Case{"the selected title", {22 + 99 + 40, 20}}, Case{"a separator", {119.5, 20}},
                          Case{"between two titles", {22 + 99 * 2 + 98, 20}}, Case{"below the titles", {60, 38}},
                          Case{"right of the last title", {600, 20}}}) {
        touchBar(c.at);
        driver.advance(1);
        EXPECT_EQ(container().selectedIndex(), 1) << c.what;
        EXPECT_EQ(remembered(), -7) << c.what << ": nothing written";
    }
}

TEST_F(PageBarTest, APageShownAgainOnlyHearsDidAppearNoExceptPageZeroAndForcedSwitches) {
    makeScreen();
    // A container of its own, filled with recording pages, takes the place of the tab's. The local
    // name hides the fixture's container() in this test.
    auto container = std::make_shared<KvNetTabBarController>();
    std::vector<std::shared_ptr<Page>> pages;
    std::vector<ViewControllerPtr> controllers;
    for (int i = 0; i < 5; ++i) {
        pages.push_back(std::make_shared<Page>());
        controllers.push_back(pages.back());
    }
    container->setViewControllers(controllers);
    root->addSubview(container->view());
    container->setSelectedIndex(3);
    EXPECT_EQ(pages[3]->heard, (std::vector<std::string>{"will YES"}));
    EXPECT_TRUE(pages[0]->heard.empty()) << "the old page is told nothing";

    struct Case {
        int page;
        bool force;
        std::vector<std::string> heard;
    };
    // Page 3 hears "did NO" when it is selected again without force and "will YES" when forced.
    // Page 0 hears "will YES" either way, and its repeated case shows that this does not wear off.
    for (const Case& c : {Case{3, false, {"did NO"}}, Case{3, true, {"will YES"}}, Case{0, false, {"will YES"}},
                          Case{0, false, {"will YES"}}, Case{0, true, {"will YES"}}}) {
        // This first selection makes the page current and its calls are then wiped, so what is
        // compared below comes from selecting a page that is already shown.
        container->setSelectedIndex(c.page);
        for (auto& p : pages) p->heard.clear();
        container->setSelectedIndex(c.page, c.force);
        EXPECT_EQ(pages[size_t(c.page)]->heard, c.heard) << c.page << " forced " << c.force;
        EXPECT_EQ(pages[size_t(c.page)]->view()->superview(), container->mainView());
        EXPECT_EQ(AppIndexer::sharedAppIndexer()->netTabIndex(), c.page);
    }
    // The bar stays in front of the page shown.
    auto subviews = container->view()->subviews();
    // Later subviews lie in front, so the last one must be the bar. A page view added above it
    // would cover the titles.
    EXPECT_EQ(subviews.back().get(), container->tabBar());
}

TEST_F(PageBarTest, TheTabSelectsTheRememberedPageForcedEachTimeItAppears) {
    // The index must be stored before the tab appears, since appearing is what reads it.
    AppIndexer::sharedAppIndexer()->setNetTabIndex(3);
    showTab();
    EXPECT_EQ(container().selectedViewController(), tab->radioVC());
    EXPECT_EQ(bar().selectItem(), 3);
    EXPECT_EQ(tab->radioVC()->view()->superview(), container().mainView());
    // The radio page opens nothing through the tab; the other pages have it as their parent.
    EXPECT_EQ(tab->radioVC()->parent().lock(), nullptr);
    for (SectionPage* p : std::initializer_list<SectionPage*>{tab->homePage().get(), tab->hotAlbumVC().get(),
                                                             tab->hotSingerVC().get(), tab->mvVC().get()})
        EXPECT_EQ(p->parent().lock(), tab);
    // The pages stand in bar order.
    const auto& pages = container().viewControllers();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[1], tab->hotAlbumVC());
    EXPECT_EQ(pages[2], tab->hotSingerVC());
}

TEST_F(PageBarTest, ATurnWithinAClassLaysOutNothingAndAcrossClassesLaysOutForPortrait) {
    showTab();
    // Moved by someone else: a turn to the other landscape leaves every frame alone.
    container().view()->setFrame({5, 6, 7, 8});
    container().mainView()->setFrame({1, 2, 3, 4});
    tab->tabBarBG()->setFrame({9, 9, 9, 9});
    tab->forbiddenView()->setFrame({3, 3, 3, 3});
    turn(orientation::LandscapeLeft);
    EXPECT_EQ(container().view()->frame(), (Rect{5, 6, 7, 8}));
    EXPECT_EQ(container().mainView()->frame(), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(tab->tabBarBG()->frame(), (Rect{9, 9, 9, 9}));
    EXPECT_EQ(tab->forbiddenView()->frame(), (Rect{3, 3, 3, 3}));

    // Crossing to portrait replaces all four planted frames. The page area is again taller than
    // the tab's view, 882 against 805.
    turn(orientation::Portrait);
    EXPECT_EQ(tab->view()->frame(), (Rect{0, 0, 768, 805}));
    EXPECT_EQ(tab->tabBarBG()->frame(), (Rect{0, 0, 768, 42}));
    EXPECT_EQ(container().view()->frame(), (Rect{0, 0, 768, 882}));
    EXPECT_EQ(container().mainView()->frame(), (Rect{0, 0, 768, 882}));
    EXPECT_EQ(bar().frame(), (Rect{0, 0, 1024, 42})) << "the bar keeps its size";
    EXPECT_EQ(tab->forbiddenView()->frame(), (Rect{121, 166, 546, 441}));
}

TEST_F(PageBarTest, TheBarLeavesForAScreenThatHidesItAndCanBeTakenOutAndPutBack) {
    showTab();
    auto pushed = std::make_shared<ViewController>();
    pushed->setHidesBottomBarWhenPushed(true);
    container().navigationControllerWillShowViewController(nullptr, pushed.get(), true);
    // The bar moves left by its own width of 1024, which takes it wholly off the screen.
    EXPECT_EQ(bar().frame().x(), -1024);
    driver.advance(0.6);
    // Once the slide is over the bar is back at x = 0 but has become the rearmost subview, so the
    // page area hides it and not its position.
    EXPECT_EQ(bar().frame().x(), 0);
    EXPECT_EQ(container().view()->subviews().front().get(), &bar()) << "behind the page area";
    container().navigationControllerWillShowViewController(nullptr, tab.get(), true);
    EXPECT_EQ(container().view()->subviews().back().get(), &bar());

    // The flag decides whether the bar is in the view tree at all. The lookup by tag finds nothing
    // after false and the bar again after true.
    container().viewControllerAppear(nullptr, false);
    EXPECT_EQ(container().view()->viewWithTag(TabPagesController::kTabBarTag), nullptr);
    container().viewControllerAppear(nullptr, true);
    EXPECT_EQ(container().view()->viewWithTag(TabPagesController::kTabBarTag), &bar());
}
