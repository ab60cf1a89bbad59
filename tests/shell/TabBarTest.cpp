/*
 * Drives a tab bar controller with four sections that log their appear calls, and checks what a
 * selection sends, what is remembered and where things lie in each orientation. The sections write
 * entries such as "1:willAppear" into one journal owned by the fixture, and take() empties it, so
 * an expectation sees just the calls since the last take. The remembered tab lives in a shared
 * AppIndexer, which is reset before and after each test. The last test leaves the tabs aside and
 * checks a navigation stack by itself.
 */
#include <gtest/gtest.h>

#include "LvUtils/AppIndexer.h"
#include "shell/CustomUINavigationController.h"
#include "shell/KvTabBarController.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

class Section : public ViewController {
public:
    // The journal is borrowed and must outlive the section.
    Section(int i, std::vector<std::string>* j) : index(i), journal(j) {}
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void note(const std::string& what) { journal->push_back(std::to_string(index) + ":" + what); }
    int index;
    std::vector<std::string>* journal;
};

using Calls = std::vector<std::string>;

class TabBarTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Comes before the controller is made, so that a tab remembered by an earlier test cannot
        // leak into this one.
        AppIndexer::resetSharedForTesting();
        makeScreen();
        tabs = std::make_shared<KvTabBarController>();
        std::vector<ViewControllerPtr> sections;
        for (int i = 0; i < 4; ++i) sections.push_back(std::make_shared<Section>(i, &journal));
        tabs->setViewControllers(sections);
        root->addSubview(tabs->view());
        // Sent by hand, because the controller's view is merely added to the root here and no
        // parent controller passes the call on.
        tabs->viewWillAppear(false);
    }
    void TearDown() override {
        AppIndexer::resetSharedForTesting();
        UiTest::TearDown();
    }
    Calls take() { return std::exchange(journal, {}); }
    int remembered() { return AppIndexer::sharedAppIndexer()->tabIndex(); }
    // A tap on an item of the bar, by its title.
    void tapItem(const std::string& title) { ASSERT_TRUE(driver.tapText(title)); }

    // Declared before the controller so that it is destroyed after it; the sections hold a pointer
    // to it.
    std::vector<std::string> journal;
    std::shared_ptr<KvTabBarController> tabs;
};

}  // namespace

TEST_F(TabBarTest, SelectionsSendTheAppearCallsAndAreRemembered) {
    // The value -1 stands for no selection yet, so the first selection has no old section to send
    // away.
    EXPECT_EQ(tabs->selectedIndex(), -1);
    tabs->setSelectedIndex(0);
    EXPECT_EQ(take(), (Calls{"0:willAppear"})) << "a new section hears no did-appear";
    tapItem("我的音乐");
    EXPECT_EQ(take(), (Calls{"0:willDisappear", "0:didDisappear", "1:willAppear"}));
    EXPECT_EQ(remembered(), 1);
    EXPECT_TRUE(tabs->tabBar()->item(1)->isSelected());
    EXPECT_FALSE(tabs->tabBar()->item(0)->isSelected());
    tapItem("我的音乐");
    EXPECT_TRUE(take().empty()) << "a tap on the selected item does nothing";
    // Setting the current index in code is not ignored as the tap was: the section hears appear
    // calls without any disappear calls.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Calls{"1:willAppear", "1:didAppear"})) << "a repeat re-adds the view";
    tabs->setSelectedIndex(1, true);
    EXPECT_EQ(take(), (Calls{"1:willDisappear", "1:didDisappear", "1:willAppear"})) << "forced: the full switch";
    EXPECT_EQ(tabs->selectedViewController()->view()->superview(), tabs->mainView());
    tabs->setSelectedIndex(3);
    EXPECT_EQ(remembered(), 3);
}

TEST_F(TabBarTest, SelectingMyMusicHidesTheNewDedicationMark) {
    tabs->setSelectedIndex(0);
    tabs->showNewSongTip();
    EXPECT_FALSE(tabs->tabBar()->newSongBg()->isHidden());
    tabs->setSelectedIndex(2);
    EXPECT_FALSE(tabs->tabBar()->newSongBg()->isHidden());
    // Index 1 is the section titled 我的音乐 in the test above, and selecting it is what clears the
    // mark.
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(tabs->tabBar()->newSongBg()->isHidden());
}

TEST_F(TabBarTest, ItemsAndMarkFollowTheOrientationClass) {
    KvTabBar* bar = tabs->tabBar();
    EXPECT_EQ(bar->newSongBg()->frame(), (Rect{495, 2, 18, 18}));
    EXPECT_EQ(bar->item(0)->frame().x(), 301);
    driver.turn(orientation::Portrait);
    tabs->willRotateToInterfaceOrientation(orientation::Portrait, 0);
    // Items are 104 wide at a step of 107, which leaves 3 between them. The fourth starts at 170 +
    // 3 * 107 = 491, the value itemRect must also give.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->item(i)->frame(), (Rect{170.0 + 107 * i, 0, 104, 38}));
    EXPECT_EQ(bar->itemRect(3), (Rect{491, 0, 104, 38}));
    EXPECT_EQ(bar->newSongBg()->frame(), (Rect{365, 2, 18, 18}));
    EXPECT_EQ(bar->viewWithTag(KvTabBar::kFirstGapTag)->frame().x(), 275);
    EXPECT_EQ(tabs->view()->frame(), (Rect{0, 0, 768, 853}));
    // The content starts right under the bar, whose items are 38 high, and ends at 38 + 809 = 847,
    // which is 6 short of the view's bottom.
    EXPECT_EQ(tabs->mainView()->frame(), (Rect{0, 38, 768, 809}));
    EXPECT_EQ(bar->frame().width(), 1024) << "the bar keeps its width";
}

TEST_F(TabBarTest, SectionStackFollowsTheOrientationClass) {
    auto section = std::make_shared<Section>(7, &journal);
    auto stack = CustomUINavigationController::create(section);
    stack->viewWillAppear(false);
    EXPECT_EQ(stack->view()->frame(), (Rect{0, 0, 1024, 627}));
    EXPECT_TRUE(stack->isNavigationBarHidden());
    // The new size is in place straight after this call; no settling is needed.
    stack->willRotateToInterfaceOrientation(orientation::Portrait, 0);
    EXPECT_EQ(stack->view()->frame(), (Rect{0, 0, 768, 882}));
}
