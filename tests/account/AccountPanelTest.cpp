// The account panel: what it shows, where the marks go, its buttons, and how the main screen's
// login button opens it.
#include <gtest/gtest.h>

#include <cmath>

#include "LvUtils/StringMD5.h"
#include "account/AccountPanelController.h"
#include "account/UserManager.h"
#include "kit/store/CredentialStore.h"
#include "shell/ShellFixture.h"
#include "shell/SplashScreenViewController.h"

using namespace kit;

// Fixture that launches the app for each test. Tests put a user in the shared UserManager, open
// the panel through the main screen and move time on with the driver, since opening and closing
// take time.
class AccountPanelTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        launch();
    }
    // A logged-in user, shown on the main screen's login button.
    void logIn(const std::string& nick, int level) {
        auto u = std::make_shared<User>();
        u->setNickName(nick);
        u->setKivoNum("10001");
        u->setVipflag(level);
        UserManager::shareUserManager().setLoginUserForTesting(u);
        // checkifLogin takes no user, so the user has to be in UserManager before this call.
        mainScreen()->checkifLogin();
    }
    std::shared_ptr<ViewController> splash() const { return rootStack()->viewControllers().front(); }
    // The splash screen lies under the main screen, so its stack presents in its place.
    std::shared_ptr<AccountPanelController> shown() const {
        // The cast gives null both when nothing is presented and when some other controller is, so
        // a false result means only that this panel is not up.
        return std::dynamic_pointer_cast<AccountPanelController>(rootStack()->presentedViewController());
    }
    // Opens the panel through the main screen's login button.
    std::shared_ptr<AccountPanelController> open() {
        EXPECT_TRUE(driver.tap("dcMainViewControllerloginButton"));
        // Goes past the half-second delay before the panel appears. The result may still be null,
        // so callers assert on it before use.
        driver.advance(0.6);
        return shown();
    }
    // Expected x of the marks: the nickname's width at size 18, capped at 271 and rounded down,
    // plus 98. A width of 36.4 gives 36 + 98 = 134; one of 300 is capped and gives 271 + 98 = 369.
    static double markX(const std::string& nick) {
        const double w = kit::text::sizeOf(nick, Font::system(18), {320, 2000}, LineBreakMode::WordWrap).width;
        return std::floor(std::min(w, 271.0)) + 98;
    }
};

TEST_F(AccountPanelTest, LoginButtonOpensThePanelHalfASecondLaterAsASmallSheet) {
    logIn("小明", 1);
    ASSERT_TRUE(driver.tap("dcMainViewControllerloginButton"));
    driver.advance(0.4);
    EXPECT_FALSE(shown()) << "not yet";
    // Together with the 0.4 above this makes 0.6 seconds, so the two checks bracket the
    // half-second delay.
    driver.advance(0.2);
    auto panel = shown();
    ASSERT_TRUE(panel);
    EXPECT_EQ(splash()->modalPresentationStyle(), ModalPresentationStyle::CurrentContext);
    EXPECT_EQ(panel->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    View* container = panel->view()->superview();
    ASSERT_TRUE(container);
    const double sheetY = container->frame().y();
    // The expected y is read from the frame itself, so this line tests only x, (1024 - 356) / 2 =
    // 334, and the size. The next line tests y.
    EXPECT_EQ(container->frame(), (Rect{(1024 - 356) / 2.0, sheetY, 356, 280})) << "centred horizontally, y kept";
    EXPECT_EQ(sheetY, (748 - ViewController::kFormSheetHeight) / 2) << "the form sheet's own y";
    EXPECT_EQ(container->autoresizingMask(), autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin);
}

TEST_F(AccountPanelTest, ShowsTheUserWithTheMarkAfterTheNickname) {
    // Levels 0 and 2 both expect the dark mark, since only level 1 shows the other one. The last
    // nickname is long enough to try the width cap.
    struct Case {
        std::string nick;
        int level;
    } cases[] = {{"小明", 1}, {"Lucy", 0}, {"音乐达人", 2}, {"一个非常非常长的昵称一个非常非常长的昵称", 1}};
    auto face = Image::named("logo.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        logIn(c.nick, c.level);
        // UserManager is shared between rounds, so the face has to be set to null explicitly or
        // the one from an earlier round would remain.
        UserManager::shareUserManager().setUserFaceImg(c.level == 1 ? face : nullptr);
        auto panel = open();
        ASSERT_TRUE(panel);
        AccountPanelView* v = panel->panelView();
        EXPECT_EQ(v->nicknamelabel()->text(), c.nick);
        EXPECT_EQ(v->accountlabel()->text(), "10001");
        EXPECT_EQ(v->imageSarnic()->isHidden(), c.level != 1);
        EXPECT_EQ(v->imageSarnicDark()->isHidden(), c.level == 1);
        EXPECT_EQ(v->imageSarnic()->frame(), (Rect{markX(c.nick), 117, 15, 12}));
        EXPECT_EQ(v->imageSarnicDark()->frame(), v->imageSarnic()->frame());
        EXPECT_LE(v->imageSarnic()->frame().x(), 271 + 98);
        EXPECT_EQ(v->logoImageView()->image(), c.level == 1 ? face : nullptr);
        // The right button is cancel. The panel must be gone before the next round, which opens it
        // again from the main screen.
        ASSERT_TRUE(driver.tap("dcAccountPanelViewrightBtn"));
        driver.advance(1);
        EXPECT_FALSE(shown()) << "cancel closes";
        EXPECT_TRUE(UserManager::shareUserManager().isLogin()) << "cancel keeps the user";
    }
}

TEST_F(AccountPanelTest, LogoutForgetsTheDigestAndCloses) {
    auto& credentials = CredentialStore::shared();
    // Stored by hand because logIn() sets only the user in memory; the test needs saved values to
    // see which of them logout removes.
    credentials.set(kKivoIDKEY, Value("10001"));
    credentials.set(kKivoPEDKEY, Value(md5sum("demo1234")));
    logIn("小明", 1);
    ASSERT_TRUE(open());
    auto main = mainScreen();
    // Records the title while logged in, so the check at the end shows that logout changed it.
    EXPECT_EQ(main->loginButton()->titleForState(control_state::Normal), "-小明");
    ASSERT_TRUE(driver.tap("dcAccountPanelViewleftBtn"));
    driver.advance(1);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(UserManager::shareUserManager().isLogin());
    // string() gives a null pointer when no string is held. The digest must be gone while the
    // account number stays.
    EXPECT_EQ(credentials.get(kKivoPEDKEY).string(), nullptr);
    const Value id = credentials.get(kKivoIDKEY);
    ASSERT_TRUE(id.string());
    EXPECT_EQ(*id.string(), "10001");
    EXPECT_EQ(main->loginButton()->titleForState(control_state::Normal), "-登录");
}

TEST_F(AccountPanelTest, NobodyLoggedInLeavesTheFieldsEmpty) {
    // Built directly instead of through the login button, as this test needs only the view's
    // contents and no user is set.
    auto panel = std::make_shared<AccountPanelController>();
    // The static_cast is unchecked and relies on the panel view being the first subview; putting
    // another view before it would break this test.
    AccountPanelView* v = static_cast<AccountPanelView*>(panel->view()->subviews().front().get());
    EXPECT_EQ(v->nicknamelabel()->text(), "");
    EXPECT_EQ(v->accountlabel()->text(), "");
    // With a user exactly one of the two marks shows; with nobody logged in both are hidden.
    EXPECT_TRUE(v->imageSarnic()->isHidden());
    EXPECT_TRUE(v->imageSarnicDark()->isHidden());
}

TEST_F(AccountPanelTest, PanelInBothOrientations) {
    logIn("小明", 1);
    UserManager::shareUserManager().setUserFaceImg(Image::named("logo.png"));
    auto panel = open();
    ASSERT_TRUE(panel);
    // Lets time pass after opening so that the picture is compared in a steady state.
    driver.advance(3);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "account_panel_landscape"));
    driver.turn(orientation::Portrait);
    driver.settle();
    // The sheet has to move from x = 334 in landscape to (768 - 356) / 2 = 206 after the turn.
    EXPECT_EQ(panel->view()->superview()->frame().x(), (768 - 356) / 2.0) << "still centred across";
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "account_panel_portrait"));
}
