// The online tab as the launched app shows it: the charts grid, a chart's dialog with its rows,
// and the region notice, in both orientations.
#include <gtest/gtest.h>

#include "online/OnlineFixture.h"
#include "shell/KvFolderCell.h"
#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"

using namespace kit;
using testsupport::FakeProtocolServer;

// Works on the launched shell instead of the tab alone, so the images include the main screen
// around it. It therefore resets the protocol singletons itself.
class OnlineGoldenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The reset comes before the root address is set, since the address must hold for the
        // launch that follows.
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress("http://127.0.0.1:9/");
    }
    void TearDown() override {
        // The shell is taken down while the protocol singletons still stand; they are reset after
        // it.
        ShellTest::TearDown();
        resetProtocolSingletons();
    }
    // Launches on the online tab's charts page, with the session the launch asked for.
    void start() {
        launch();
        // The session is answered before the online tab is selected, so the pages start with a
        // session open.
        answerSessions();
        mainScreen()->tabBarController()->setSelectedIndex(2);
        driver.settle();
        ASSERT_TRUE(driver.tapText("热门榜单"));
        driver.advance(1);
    }
    void answerSessions() {
        // Answers each session request still open, however many the launch made, and leaves the
        // closed ones alone.
        for (const auto& p : server.posts())
            if (p->open() && p->body.find("<cid>100</cid>") != std::string::npos)
                p->reply(FakeProtocolServer::sessionReply("S-1"));
        driver.settle();
    }
    NetMusicViewController& tab() {
        // The online section is a navigation controller with the tab at its root. Neither cast is
        // checked, so this may be called only while that section is selected.
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(mainScreen()->tabBarController()->selectedViewController());
        return *std::dynamic_pointer_cast<NetMusicViewController>(nav->viewControllers().front());
    }
    std::shared_ptr<FakeProtocolServer::Post> chartPost() const {
        // The home page's recommended songs (gt 14) share the charts' category.
        for (const auto& p : server.posts())
            if (p->open() && p->body.find("<cid>102</cid>") != std::string::npos &&
                p->body.find("<gt>14</gt>") == std::string::npos)
                return p;
        return nullptr;
    }
    // The first page of the new-song chart as the service would give it.
    static std::string newSongPage() {
        std::vector<online_test::Row> page = {
            {"1000059", "晚风（现场版）在那遥远的地方有一位好姑娘", "林一", "专辑3"},
            {"1000064", "Silver Harbor Nights", "Mia Stone", "Album 8"},
            {"-1000005", "星光小路", "林一", "专辑5", false, true},
            {"1000010", "Paper Boats", "Leo Park", "Album 2"},
            {"1000015", "那年夏天的海", "周小雨", "专辑7"},
            {"1000020", "Northern Lights Above (Extended Night Version of the Quiet Harbor Song)", "Mia Stone", "Album 4"},
            {"1000025", "路灯照亮回家的路", "周小雨", "专辑1", true, true},
            {"1000030", "Stay a Little Longer", "Leo Park", "Album 6", false, false},
            {"1000035", "把心事唱成一首歌", "林一", "专辑3"},
            {"1000040", "Echoes", "Mia Stone", "Album 8"},
        };
        // Rows 0 to 9 of 10 make the list complete in a single page.
        return online_test::listReply(page, 0, 9, 10);
    }

    FakeProtocolServer server;
};

TEST_F(OnlineGoldenTest, ChartsGridAndAChartsDialogInBothOrientations) {
    // Each capture follows a full second on the manual clock, so that animations are over and the
    // image is the same on each run.
    start();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_charts_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_charts_portrait"));

    auto& charts = *tab().hotAlbumVC();
    auto row = std::dynamic_pointer_cast<KvFolderCell>(charts.contentTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    // Opens the first chart by tapping its icon, so the touch takes the same way as a user's.
    ASSERT_TRUE(driver.tap(row->folderViews()[0]->iconView()->self()));
    driver.advance(1);
    // The dialog is already open and waiting; its rows come only with this reply.
    auto post = chartPost();
    ASSERT_TRUE(post);
    ASSERT_TRUE(post->reply(newSongPage()));
    driver.advance(1);
    ASSERT_TRUE(charts.mediaDetailVC());
    EXPECT_EQ(charts.mediaDetailVC()->getArraySize(), 10);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_dialog_portrait"));
    // Turning back with the dialog open checks that it is laid out anew, not just when it is first
    // shown.
    driver.turn(orientation::LandscapeRight);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_dialog_landscape"));
}

TEST_F(OnlineGoldenTest, RegionNoticeInBothOrientations) {
    start();
    // Posts the notice directly, with no server reply behind it. The tab must already be on screen
    // to answer it, which is why start() comes first.
    NotificationCenter::defaultCenter().post(kForbiddenIPNotification);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_region_notice_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_region_notice_portrait"));
}
