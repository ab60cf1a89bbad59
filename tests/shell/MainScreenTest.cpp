/*
 * Runs the main screen inside the launched application and checks how it answers logins, taps,
 * notifications and turns. Login state lives in the shared UserManager: a test feeds it a reply or
 * sets a user directly, then reads the login button's title and the two marks beside it. The
 * button's action depends on both the login state and the selected tab. Pop-up and alert answers
 * are called on the screen directly, in its role as their delegate.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "account/KivoLoginViewController.h"
#include "library/FavoriteViewController.h"
#include "protocol/MsgResponseData.h"
#include "kit/ui/AlertView.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/KvTabBarController.h"
#include "shell/UIPopupBoxViewController.h"
#include "ShellFixture.h"

using namespace kit;

namespace {

// A login reply as the user manager hands it to its listeners.
Notification loginReply(int32_t result, CCmdNormalList* holder) {
    // The holder goes in as a raw pointer to an object on the test's stack, so it has to outlive
    // the processLoginResult call. The second argument is the result code: in these tests 51 and
    // 53 log in, and 56 is refused.
    auto envelope = std::make_shared<MsgResponseData>(0, result, std::weak_ptr<void>{}, holder);
    return Notification{"LoginNotification", envelope, envelope.get(), {}};
}

std::shared_ptr<User> user(const std::string& nick, const std::string& number, int vip) {
    auto u = std::make_shared<User>();
    u->setNickName(nick);
    u->setKivoNum(number);
    // Drives the same marks as the level in a login reply; a user with 2, for example, gets the
    // dark one.
    u->setVipflag(vip);
    return u;
}

}  // namespace

class MainScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The main screen exists only once the application has been launched, so it is fetched
        // after this.
        launch();
        main = mainScreen();
    }
    std::string title() { return main->loginButton()->titleForState(control_state::Normal); }
    std::shared_ptr<MainViewController> main;
};

TEST_F(MainScreenTest, LoginButtonRouting) {
    main->tabBarController()->setSelectedIndex(0);
    ASSERT_TRUE(driver.tap("dcMainViewControllerloginButton"));
    EXPECT_EQ(UserManager::shareUserManager().logintype(), 1) << "the global login panel, type 1";
    EXPECT_FALSE(UserManager::shareUserManager().data().has_value());
    // Put back to 0 so that the later checks can tell whether a tap asked for the global panel
    // again.
    UserManager::shareUserManager().setLogintype(0);
    // The panel has to go before the next step, which taps the same button underneath it.
    rootStack()->dismissViewControllerAnimated(false);
    main->tabBarController()->setSelectedIndex(1);
    driver.settle();
    ASSERT_TRUE(driver.tap("dcMainViewControllerloginButton"));
    EXPECT_EQ(UserManager::shareUserManager().logintype(), 0) << "my music: only its own form gets the focus";
    // The login form embedded in the my-music tab is used in place of a panel, so focus in its
    // account field is the visible effect.
    EXPECT_TRUE(main->favoriteViewController()->kivoLoginViewController()->idEdit()->isFirstResponder());
    UserManager::shareUserManager().setLoginUserForTesting(user("小明", "10001", 0));
    main->tabBarController()->setSelectedIndex(0);
    ASSERT_TRUE(driver.tap("dcMainViewControllerloginButton"));
    EXPECT_EQ(UserManager::shareUserManager().logintype(), 0) << "logged in: the account panel";
}

TEST_F(MainScreenTest, TitleAndMarksOnlyFromSuccessfulLoginReplies) {
    EXPECT_EQ(title(), "-登录");
    EXPECT_TRUE(main->imageSarnic()->isHidden());
    EXPECT_TRUE(main->imageSarnicDark()->isHidden());
    CCmdNormalList holder;
    holder.setNickName("小明");
    holder.setAccount("10001");
    holder.setSarnic(1);
    // The same holder is sent with a refused and then an accepted code, so the code alone makes
    // the difference.
    UserManager::shareUserManager().processLoginResult(loginReply(56, &holder));
    EXPECT_EQ(title(), "-登录") << "a refused login leaves the button";
    UserManager::shareUserManager().processLoginResult(loginReply(51, &holder));
    EXPECT_EQ(title(), "-小明");
    EXPECT_FALSE(main->imageSarnic()->isHidden()) << "level 1: the bright mark";
    EXPECT_TRUE(main->imageSarnicDark()->isHidden());
    // Level 1 is the one tested value with the bright mark; 0 and the levels above 1 all give the
    // dark one.
    for (int level : {0, 2, 3}) {
        // A fresh holder without a nickname: the title must come from this reply's account and not
        // keep the name of the login before it.
        CCmdNormalList other;
        other.setAccount("20002");
        other.setSarnic(level);
        UserManager::shareUserManager().processLoginResult(loginReply(53, &other));
        EXPECT_EQ(title(), "-20002") << "no nickname: the account number";
        EXPECT_TRUE(main->imageSarnic()->isHidden());
        EXPECT_FALSE(main->imageSarnicDark()->isHidden());
    }
    CCmdNormalList nameless;
    UserManager::shareUserManager().processLoginResult(loginReply(51, &nameless));
    EXPECT_EQ(title(), "-") << "neither nickname nor account";
    // Logging out hides both marks, unlike level 0, which still shows the dark one.
    UserManager::shareUserManager().processLogout();
    EXPECT_EQ(title(), "-登录");
    EXPECT_TRUE(main->imageSarnic()->isHidden());
    EXPECT_TRUE(main->imageSarnicDark()->isHidden());
}

TEST_F(MainScreenTest, LongNicknameInPortraitIsCutAndTheMarksSitAfterTheNarrowButton) {
    CCmdNormalList holder;
    holder.setNickName("一个非常非常长的昵称");
    holder.setSarnic(1);
    UserManager::shareUserManager().processLoginResult(loginReply(51, &holder));
    // The turn comes after the login, so the layout has to fit a title and a mark that are already
    // there.
    driver.turn(orientation::Portrait);
    EXPECT_EQ(main->loginButton()->frame(), (Rect{115, 3, 41, 32}));
    // The mark begins where the button ends: 115 + 41 = 156 in portrait, and 115 + 100 = 215 in
    // landscape.
    EXPECT_EQ(main->imageSarnic()->frame(), (Rect{156, 14, 15, 12}));
    EXPECT_TRUE(main->loginButton()->titleLabel()->currentLayout().truncated);
    EXPECT_EQ(main->aboutButton()->frame(), (Rect{724, 0, 36, 36}));
    driver.turn(orientation::LandscapeRight);
    EXPECT_EQ(main->loginButton()->frame(), (Rect{115, 3, 100, 32}));
    EXPECT_EQ(main->imageSarnic()->frame().x(), 215);
}

TEST_F(MainScreenTest, LoggedInUserShownAfterLoadAndTheRememberedTabOnePassLater) {
    // User and tab are set before the screen is created, because the test is about what it picks
    // up while loading. The empty nickname makes it fall back to the number.
    UserManager::shareUserManager().setLoginUserForTesting(user("", "10001", 2));
    AppIndexer::sharedAppIndexer()->setTabIndex(2);
    auto fresh = MainViewController::create();
    fresh->view();
    EXPECT_EQ(fresh->loginButton()->titleForState(control_state::Normal), "-10001");
    EXPECT_FALSE(fresh->imageSarnicDark()->isHidden());
    EXPECT_EQ(fresh->currentTabIndex(), -1) << "not selected while loading";
    // Lets the pending pass run that selects the remembered tab; until then the index stays at -1.
    driver.settle();
    EXPECT_EQ(fresh->currentTabIndex(), 2);
}

// The pop-up box and the custom alert the screen answers, though nothing opens them yet.
TEST_F(MainScreenTest, ItsPopUpBoxClosesAndGoesAndItsAlertLogsOutOrCloses) {
    auto box = std::make_shared<UIPopupBoxViewController>(std::make_shared<ViewController>());
    box->setDelegate(std::static_pointer_cast<UIPopoverBoxControllerDelegate>(main));
    box->setPopoverContentSize({200, 100});
    main->setAboutPopController(box);
    box->presentPopoverFromRect(main->view().get(), 2, false);
    driver.settle();
    ASSERT_NE(box->contentViewController(), nullptr);
    // The box asks its delegate whether it may close; true lets it.
    EXPECT_EQ(main->popoverBoxControllerShouldDismissPopover(box.get()), true);
    main->closeAboutView();  // without animation
    driver.settle();
    EXPECT_EQ(box->contentViewController(), nullptr) << "closed";
    EXPECT_FALSE(box->popOverWindow()->isUserInteractionEnabled());
    // The screen drops its reference in the dismissal callback, so this also proves that the box
    // reported back.
    EXPECT_EQ(main->aboutPopController(), nullptr) << "let go once it reported its dismissal";

    UserManager::shareUserManager().setLoginUserForTesting(user("小明", "10001", 1));
    // Set by hand so that the later "-登录" is a visible change made by the logout.
    main->loginButton()->setTitle("-小明", control_state::Normal);
    std::weak_ptr<KivoLoginAlertViewDelegate> owner = std::static_pointer_cast<KivoLoginAlertViewDelegate>(main);
    auto alert = KivoLoginAlertView::initAlertViewWithMsg("注销？", owner);
    alert->show();
    driver.settle();
    // The answers differ by return value: false for the centre button, which leaves the alert up,
    // and true for left and right, which close it.
    EXPECT_FALSE(main->centerBtnPressedInAlertView(alert.get()));
    EXPECT_EQ(AlertView::visibleAlert(), alert) << "the centre does nothing";
    EXPECT_TRUE(main->leftBtnPressedInAlertView(alert.get()));
    // Gives the alert time to disappear before the next check looks at what is visible.
    driver.advance(1);
    EXPECT_FALSE(UserManager::shareUserManager().isLogin());
    EXPECT_EQ(title(), "-登录");
    // Compared with this alert and not with null, so another alert showing at that moment would
    // not fail the test.
    EXPECT_NE(AlertView::visibleAlert(), alert);
    auto again = KivoLoginAlertView::initAlertViewWithMsg("注销？", owner);
    again->show();
    driver.settle();
    EXPECT_TRUE(main->rightBtnPressedInAlertView(again.get()));
    driver.advance(1);
    EXPECT_NE(AlertView::visibleAlert(), again);
}

TEST_F(MainScreenTest, NewDedicationMarkAndRegionRefusal) {
    auto& center = NotificationCenter::defaultCenter();
    // The my-music tab shows the dedications itself: no mark while it is the tab shown.
    main->tabBarController()->setSelectedIndex(1);
    // The payload is the number of new dedications. The same 3 is posted again on another tab
    // below, so the selected tab alone decides whether the mark appears.
    center.post("OrderRequestGetOrders", 3);
    EXPECT_TRUE(main->tabBarController()->tabBar()->newSongBg()->isHidden());
    main->tabBarController()->setSelectedIndex(0);
    // A count of 0 must not bring up the mark even where it is allowed.
    center.post("OrderRequestGetOrders", 0);
    EXPECT_TRUE(main->tabBarController()->tabBar()->newSongBg()->isHidden());
    center.post("OrderRequestGetOrders", 3);
    EXPECT_FALSE(main->tabBarController()->tabBar()->newSongBg()->isHidden());
    center.post("ForbiddenIPNotification");
    EXPECT_TRUE(AppData::getInstance().IsForbiddenIP());
}

TEST_F(MainScreenTest, MainScreenInBothOrientations) {
    // Both pictures need a screen at rest: three seconds pass before the first, and the second
    // follows a settle.
    driver.advance(3);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "shell_main_landscape"));
    driver.turn(orientation::Portrait);
    main->tabBarController()->setSelectedIndex(1);
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "shell_main_portrait"));
}
