// The player panel's dedication button and poll inside the launched app: who gets the tap, the
// login that resumes the flow, and the new-dedications count reaching the main screen's mark.
#include <gtest/gtest.h>

#include "account/DedicationFixture.h"
#include "account/KivoLoginViewController.h"
#include "library/FavoriteViewController.h"
#include "player/LvBasicAudioPlayer.h"
#include "playerui/PanelViewController.h"
#include "shell/KvTabBar.h"
#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"

namespace {

// An audio facade that starts nothing: the engine only holds the song.
class SilentFacade : public LvAudioPlayer {
public:
    void initPlayerWithSong(const LvMediaInfoPtr&) override {}
};

// The net media action, 1 or 0, decides whether the dedication button is enabled for the song.
LvMediaInfoPtr song(bool copyright = true) {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId("9");
    s->setSongName("歌");
    s->setNetMediaAction(copyright ? 1 : 0);
    return s;
}

}  // namespace

class DedicationButtonTest : public ShellTest {
protected:
    // The singletons are reset and the address is set before launch(), so the app starts on them;
    // the silent audio facade must be in place before a test plays a song.
    void SetUp() override {
        ShellTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress("http://127.0.0.1:9/");
        launch();
        LvPlayEngine::sharePlayEngine()->setAudioPlayerForTesting(std::make_shared<SilentFacade>());
        entry = OrderSongController::sharedInstanceShared();
    }
    void TearDown() override {
        // Drops the test's own reference before the singletons are reset.
        entry.reset();
        ShellTest::TearDown();
        resetProtocolSingletons();
    }
    // Makes the song the engine's current item, which the panel's button then works on.
    void play(const LvMediaInfoPtr& s) {
        auto engine = LvPlayEngine::sharePlayEngine();
        engine->setPlayList({s}, 1, std::string("list"), std::nullopt);
        engine->playIndex(0);
        driver.settle();
    }
    void showTab(int index) {
        mainScreen()->tabBarController()->setSelectedIndex(index);
        driver.settle();
    }
    bool press() { return driver.tap("dcPanelViewControllerorderSongButton"); }
    // Sets the account alone, without the credential that the dedication fixture's login adds.
    static void logIn() {
        auto user = std::make_shared<User>();
        user->setKivoNum("10001");
        UserManager::shareUserManager().setLoginUserForTesting(user);
    }

    testsupport::FakeProtocolServer server;
    std::shared_ptr<OrderSongController> entry;
};

// When the flow starts, the entry holds the song and the root stack as presenter. When a login is
// needed first, the song waits in the user manager instead.
TEST_F(DedicationButtonTest, LoggedInOrOffTheMyMusicTabTheButtonStartsTheFlow) {
    auto s = song();
    play(s);
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        OrderSongController::resetForTesting();
        // The member still points at the old instance after the reset, so it is fetched again. A
        // new entry has no song, so one left by the previous tab cannot pass the check.
        entry = OrderSongController::sharedInstanceShared();
        logIn();
        showTab(tab);
        ASSERT_TRUE(press());
        EXPECT_EQ(entry->attachedController(), rootStack()) << "the entry presents from the root stack";
        EXPECT_EQ(entry->mediaObject(), s);
    }
    // Logged out off the my-music tab: a dedication login that resumes the flow afterwards.
    OrderSongController::resetForTesting();
    entry = OrderSongController::sharedInstanceShared();
    auto& users = UserManager::shareUserManager();
    users.onLogout();
    showTab(2);
    ASSERT_TRUE(press());
    EXPECT_FALSE(entry->mediaObject());
    EXPECT_EQ(users.logintype(), 2);
    // The pointer form of any_cast gives null when the stored type is not exactly LvMediaInfoPtr,
    // so this also checks the type the resumed flow needs.
    const auto* pending = std::any_cast<LvMediaInfoPtr>(&users.data());
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending, s);
    logIn();
    // Plays the part of a finished login: the stored song and login type go back to the app, which
    // starts the flow.
    app->finishTaskBeforeLogin(users.data(), users.logintype());
    EXPECT_EQ(entry->mediaObject(), s);
}

TEST_F(DedicationButtonTest, LoggedOutOnTheMyMusicTabNoFlowStartsAndWithoutRightsTheButtonIsOff) {
    play(song());
    showTab(1);
    auto& users = UserManager::shareUserManager();
    // A known start value, so the 0 after the press shows that no dedication login was begun.
    users.setLogintype(0);
    ASSERT_TRUE(press());
    EXPECT_FALSE(entry->mediaObject());
    EXPECT_EQ(users.logintype(), 0) << "the tab's own login form takes the keyboard";
    auto form = mainScreen()->favoriteViewController()->kivoLoginViewController();
    EXPECT_TRUE(form->idEdit()->isFirstResponder());
    // Gives up the keyboard focus before the second half of the test.
    form->idEdit()->resignFirstResponder();

    logIn();
    play(song(false));
    auto* button = mainScreen()->panelViewController()->orderSongButton();
    EXPECT_FALSE(button->isEnabled());
    // The result is ignored on purpose; what counts is that the entry gets no song.
    press();
    EXPECT_FALSE(entry->mediaObject());
}

TEST_F(DedicationButtonTest, NewDedicationsMarkTheMyMusicItemOffItsTab) {
    logIn();
    auto* mark = mainScreen()->tabBarController()->tabBar()->newSongBg();
    struct Case {
        int tab, count;
        bool marked;
    };
    // Two conditions must hold for the mark: a count above zero and a tab other than my music (1).
    // 3 on tab 1 fails the second, 0 and -1 fail the first, and 2 on tab 2 meets both.
    for (const Case c : {Case{1, 3, false}, Case{0, 0, false}, Case{0, -1, false}, Case{2, 2, true}}) {
        SCOPED_TRACE(c.tab * 10 + c.count);
        mainScreen()->tabBarController()->hideNewSongTip();
        showTab(c.tab);
        // Hidden once more after the switch, so a visible mark can only come from the answer
        // below.
        mainScreen()->tabBarController()->hideNewSongTip();
        auto info = orderAnswer(3);
        info->setNewOrders(c.count);
        postOrderAnswer(82, info);
        EXPECT_EQ(!mark->isHidden(), c.marked);
    }
    // The last posted count, 2, is also kept for the user.
    EXPECT_EQ(UserManager::shareUserManager().orderSongNum(), 2);
}
