// The region notice of the online tab: where it stands, what it hides, when it comes and goes,
// and that the my-music tab builds the same panel.
#include <gtest/gtest.h>

#include "kit/ui/Label.h"
#include "library/FavoriteViewController.h"
#include "online/HomePageViewController.h"
#include "online/OnlineFixture.h"
#include "shell/RegionNotice.h"

using namespace kit;
using namespace online_test;

namespace {
// Looks at direct subviews in their own order and skips whatever is not a Label, so for the notice
// lines[0] is the heading and lines[1] the body text.
std::vector<std::string> texts(const View& v) {
    std::vector<std::string> out;
    for (const auto& sub : v.subviews())
        if (auto* l = dynamic_cast<Label*>(sub.get())) out.push_back(l->text());
    return out;
}
}  // namespace

class RegionNoticeTest : public OnlineTest {
protected:
    // True only when all four are hidden together, so a false result does not prove that they are
    // all shown; the white-list test therefore checks each one separately.
    bool contentHidden() const {
        return bar().isHidden() && tab->tabBarBG()->isHidden() && tab->homePage()->view()->isHidden() &&
               container().mainView()->isHidden();
    }
    bool noticeShown() const { return !tab->forbiddenView()->isHidden(); }
};

TEST_F(RegionNoticeTest, ARefusalSetBeforeTheViewShowsTheNoticeAtOnce) {
    struct Case {
        int orientation;
        Rect frame;
    };
    for (const Case& c : {Case{orientation::LandscapeRight, {239, 66, 546, 441}}, Case{orientation::Portrait, {121, 166, 546, 441}}}) {
        // Set before showTab and with no notification posted here, so the tab has to pick the flag
        // up while its view is built. In landscape the panel is centred: 239 + 546 + 239 = 1024.
        AppData::getInstance().SetForbiddenIP(true);
        showTab(c.orientation);
        EXPECT_TRUE(tab->iForbiddenIP());
        EXPECT_TRUE(noticeShown()) << c.orientation;
        EXPECT_TRUE(contentHidden()) << c.orientation;
        EXPECT_EQ(tab->forbiddenView()->frame(), c.frame) << c.orientation;
    }
}

TEST_F(RegionNoticeTest, ANoticePostedBeforeTheViewExistsChangesNothingOnScreen) {
    tab = NetMusicViewController::create();
    NotificationCenter::defaultCenter().post(kForbiddenIPNotification);
    // Asks isViewLoaded and not view(), because asking for the view could load it and spoil the
    // check.
    EXPECT_FALSE(tab->isViewLoaded());
    // The shared flag stays false as well, which is why the view loaded further down comes up
    // without the notice.
    EXPECT_FALSE(AppData::getInstance().IsForbiddenIP()) << "the tab heard nothing";
    auto stackOf = CustomUINavigationController::create(tab);
    tab->setFatherDelegate(stackOf);
    root->addSubview(stackOf->view());
    stackOf->viewWillAppear(false);
    driver.settle();
    EXPECT_TRUE(tab->forbiddenView()->isHidden());
    EXPECT_FALSE(tab->tabBarController()->tabBar()->isHidden());
}

TEST_F(RegionNoticeTest, TheRefusalHidesTheBarAndPagesAndTheWhiteListBringsThemBack) {
    showTab();
    ASSERT_FALSE(noticeShown());
    // The same post that did nothing without a view now sets the flag and switches the screen.
    NotificationCenter::defaultCenter().post(kForbiddenIPNotification);
    driver.settle();
    EXPECT_TRUE(AppData::getInstance().IsForbiddenIP());
    EXPECT_TRUE(noticeShown());
    EXPECT_TRUE(contentHidden());
    EXPECT_NE(driver.findText("提  示"), nullptr);
    // The bar is hidden, so its titles take no taps.
    EXPECT_FALSE(driver.tapText("热门榜单"));

    NotificationCenter::defaultCenter().post("WhiteListNotification");
    driver.settle();
    EXPECT_FALSE(AppData::getInstance().IsForbiddenIP());
    EXPECT_FALSE(noticeShown());
    EXPECT_FALSE(bar().isHidden());
    EXPECT_FALSE(tab->tabBarBG()->isHidden());
    EXPECT_FALSE(tab->homePage()->view()->isHidden());
    EXPECT_FALSE(container().mainView()->isHidden());
    // The tap must land again, which proves the titles are back within reach and not merely marked
    // as visible.
    EXPECT_TRUE(driver.tapText("热门榜单"));
}

TEST_F(RegionNoticeTest, EverySectionBuildsTheSameNotice) {
    auto notice = makeRegionNoticeView();
    EXPECT_EQ(notice->frame(), (Rect{239, 66, 546, 441}));
    EXPECT_TRUE(notice->isHidden());
    auto lines = texts(*notice);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "提  示");
    // A reverse search from position 0 can match only at the very start, so a result of 0 means
    // the body begins with this text.
    EXPECT_EQ(lines[1].rfind("       We deeply apologize", 0), 0u);
    EXPECT_NE(lines[1].find("goal.\n       非常抱歉"), std::string::npos);
    auto* body = dynamic_cast<Label*>(notice->subviews()[1].get());
    EXPECT_EQ(body->frame(), (Rect{45, 84, 454, 260}));
    EXPECT_EQ(body->numberOfLines(), 0);
    EXPECT_EQ(body->textColor(), Color::rgb255(82, 126, 146));

    showTab();
    EXPECT_EQ(texts(*tab->forbiddenView()), lines);
    auto myMusic = FavoriteViewController::create();
    // Called for its effect: asking for the view builds it, and the panel along with it.
    myMusic->view();
    EXPECT_EQ(texts(*myMusic->forbiddenView()), lines);
    EXPECT_EQ(myMusic->forbiddenView()->image(), notice->image());
}
