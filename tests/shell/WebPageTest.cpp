// The in-app web page over the main screen: its sheet and frames, the once-per-installation
// download-failed alert, the viewport script after every load, and how it closes.
#include <gtest/gtest.h>

#include "LvSetup/SetupHelper.h"
#include "kit/core/RunLoop.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "protocol/PadUidSessionProtocal.h"
#include "service/WebPages.h"
#include "shell/ShellFixture.h"
#include "shell/WebPageVC.h"
#include "support/ServiceFixture.h"

using kit::Rect;

namespace {

// A page container that tells when it has gone from the screen.
class WatchedNC : public WebPageNC {
public:
    // Clock times, one entry for each disappearance, so an empty list means the container has not
    // yet gone.
    std::vector<double> disappearedAt;
    // Borrowed, not owned. It must be set before the container can disappear, because
    // viewDidDisappear reads it unchecked.
    kit::ManualClock* clock = nullptr;
    void viewDidDisappear(bool animated) override {
        WebPageNC::viewDidDisappear(animated);
        disappearedAt.push_back(clock->now());
    }
};

}  // namespace

class WebPageTest : public ShellTest {
protected:
    // The service comes by reference from a shared accessor, so faults and log entries left by an
    // earlier test are dropped first. The web host is set before open() asks for the page's
    // address, which is then served from this machine's port.
    void SetUp() override {
        ShellTest::SetUp();
        auto& svc = lirvo::test::testService();
        svc.clearFaults();
        svc.clearLog();
        launch();
        ProtocolSettings::setHost(ProtocolSettings::Host::Web, "127.0.0.1:" + std::to_string(svc.port()));
    }
    std::shared_ptr<WebPageNC> shownNC() const {
        return std::dynamic_pointer_cast<WebPageNC>(rootStack()->presentedViewController());
    }
    // Null both when no page container is presented and when its top controller is of another
    // type.
    std::shared_ptr<WebPageVC> shown() const {
        auto nc = shownNC();
        return nc ? std::dynamic_pointer_cast<WebPageVC>(nc->topViewController()) : nullptr;
    }
    // Opens the membership page and lets it appear and load.
    std::shared_ptr<WebPageVC> open() {
        // Half a second lets the sheet come up. If none did, the result is null, so callers assert
        // it before they use the page.
        app->showWebPage(LirvoPadAppDelegate::vipDownloadPageAddress());
        driver.advance(0.5);
        auto page = shown();
        if (page) waitForPage(*page);
        return page;
    }
    void waitForPage(WebPageVC& page) {
        // Loading is awaited by its state, not for a fixed time. The second that follows moves the
        // driver's time on for whatever the finished load sets going, such as the alert.
        kit::RunLoop::main().runUntil([&] { return !page.webView()->isLoading(); });
        driver.advance(1);
    }
};

TEST_F(WebPageTest, SheetFramesAndTheFirstAlert) {
    struct Case {
        // Without a value no message is stored, and the page must fall back to its own default
        // text.
        std::optional<std::string> limit;
        std::string message;
    } cases[] = {
        {std::nullopt, WebPageVC::kDefaultLimitText},
        {"普通用户每天最多下载5首歌曲。", "普通用户每天最多下载5首歌曲。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The first pass leaves this set; without clearing it the second case would get no alert
        // to read.
        SetupHelper::setNotFirstTimeDownloadDisable(false);
        SetupHelper::setLimitMessage(c.limit);
        auto page = open();
        ASSERT_TRUE(page);
        kit::View* container = shownNC()->view()->superview();
        EXPECT_EQ(container->frame().size, (kit::Size{360, 510}));
        // On the 1024 wide landscape screen this gives 332 on either side of the sheet.
        EXPECT_EQ(container->frame().x(), (1024 - 360) / 2.0);
        EXPECT_FALSE(shownNC()->view()->isOpaque());
        EXPECT_TRUE(shownNC()->isNavigationBarHidden());
        kit::WebView* web = page->webView();
        // A margin of 20 on every side of the 360 x 510 sheet: 360 - 40 = 320 and 510 - 40 = 470.
        EXPECT_EQ(web->frame(), (Rect{20, 20, 320, 470}));
        EXPECT_EQ(web->cornerRadius(), 10);
        EXPECT_TRUE(web->clipsToBounds());
        EXPECT_TRUE(web->scalesPageToFit());
        EXPECT_FALSE(web->scrollView()->bounces());
        // The button spans 321 to 355 across and 5 to 39 down, so its lower left 19 x 19 lies over
        // the web view, which starts at 20 and ends at 340. It has to be the last subview for that
        // corner to be seen and tapped.
        EXPECT_EQ(page->closeButton()->frame(), (Rect{321, 5, 34, 34}));
        EXPECT_EQ(page->view()->subviews().back().get(), page->closeButton()) << "above the web view";
        EXPECT_EQ(web->pageTitle(), "Sarnic会员下载");

        auto alert = kit::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "下载失败");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        ASSERT_TRUE(driver.tapText("我知道了"));
        driver.advance(1);
        EXPECT_FALSE(kit::AlertView::visibleAlert());
        EXPECT_TRUE(shown()) << "the alert's button leaves the page open";
        EXPECT_TRUE(SetupHelper::getNotFirstTimeDownloadDisable());
        page->close();
        driver.advance(1);
    }
}

TEST_F(WebPageTest, TheAlertShowsOncePerInstallationAlsoAfterARestart) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(kit::AlertView::visibleAlert());
    // Dismissed without animation, so no alert lies over the page when it is closed on the next
    // line.
    kit::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    shown()->close();
    driver.advance(1);

    ASSERT_TRUE(open());
    EXPECT_FALSE(kit::AlertView::visibleAlert()) << "second page";
    shown()->close();
    driver.advance(1);

    // A new process reads the stored settings again.
    kit::UserDefaults::resetStandardForTesting();
    ASSERT_TRUE(open());
    EXPECT_FALSE(kit::AlertView::visibleAlert()) << "after a restart";
}

TEST_F(WebPageTest, EveryLoadedPageGetsTheViewportScriptAFollowedLinkToo) {
    // Counts the alert as already shown; otherwise it would lie over the link that is tapped
    // below.
    SetupHelper::setNotFirstTimeDownloadDisable(true);
    auto page = open();
    ASSERT_TRUE(page);
    kit::WebView* web = page->webView();
    EXPECT_EQ(web->evaluatedScripts(), std::vector<std::string>{WebPageVC::kViewportScript});

    auto links = web->links();
    ASSERT_EQ(links.size(), 1u);
    // The link's frame is in the web view's coordinates, while the driver taps in those of the
    // whole screen.
    driver.tapAt(web->convertPointTo(links[0].frame.center(), nullptr));
    waitForPage(*page);
    EXPECT_EQ(web->pageTitle(), "Sarnic特权");
    // The list grows over the web view's life: one entry from the first page and one from the
    // followed link.
    EXPECT_EQ(web->evaluatedScripts(),
              (std::vector<std::string>{WebPageVC::kViewportScript, WebPageVC::kViewportScript}));
}

TEST_F(WebPageTest, CloseDismissesAnimatedAndTheBackgroundDismisses) {
    SetupHelper::setNotFirstTimeDownloadDisable(true);
    // Built by hand instead of through showWebPage, so that the container can be a WatchedNC. The
    // page has its address before it becomes the root controller.
    auto page = WebPageVC::create();
    page->setPageUrl(LirvoPadAppDelegate::vipDownloadPageAddress());
    auto nc = std::make_shared<WatchedNC>();
    nc->clock = &clock;
    nc->setRootViewController(page);
    nc->setNavigationBarHidden(true);
    app->delayshowWebPage(nc);
    waitForPage(*page);
    ASSERT_EQ(shownNC(), nc);

    const double tapped = clock.now();
    ASSERT_TRUE(driver.tap("webPageClose"));
    // The container stops being the presented one at the tap itself, but its disappearance is told
    // only once the animation has run.
    EXPECT_FALSE(shownNC());
    EXPECT_TRUE(nc->disappearedAt.empty()) << "still animating";
    driver.advance(1);
    ASSERT_EQ(nc->disappearedAt.size(), 1u);
    EXPECT_GT(nc->disappearedAt[0], tapped);

    // A fresh page by the usual way, since the watched one is closed; going to the background must
    // take this one down without a tap.
    ASSERT_TRUE(open());
    app->applicationDidEnterBackground();
    driver.advance(1);
    EXPECT_FALSE(shownNC());
}

TEST_F(WebPageTest, SheetOverTheMainScreenInBothOrientations) {
    SetupHelper::setLimitMessage(std::nullopt);
    ASSERT_TRUE(open());
    ASSERT_TRUE(kit::AlertView::visibleAlert()) << "the first showing";
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "web_page_alert_landscape"));
    // This showing uses up the one alert, so the portrait picture below has the page alone.
    kit::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    shown()->close();
    driver.advance(1);

    driver.turn(kit::orientation::Portrait);
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_FALSE(kit::AlertView::visibleAlert());
    EXPECT_EQ(shownNC()->view()->superview()->frame().size, (kit::Size{360, 510}));
    EXPECT_EQ(page->webView()->frame(), (Rect{20, 20, 320, 470})) << "the layout keeps to the orientation";
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "web_page_portrait"));
}
