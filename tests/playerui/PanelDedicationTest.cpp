// The panel's new-dedications poll with the manual clock's heart beats: when it asks, what
// resets it, what holds it, and what it does with the answer.
#include <gtest/gtest.h>

#include "LvUtils/LirvoPersist.h"
#include "account/DedicationFixture.h"
#include "kit/media/MusicPlayerController.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "playerui/PanelViewController.h"
#include "protocol/AppData.h"

class PanelDedicationTest : public DedicationTest {
protected:
    void SetUp() override {
        DedicationTest::SetUp();
        // The shared objects are reset before the local player is created, since the reset covers
        // the manager that holds it.
        resetPlayer();
        LvIPodMediaMgr::shareLvIPodMediaMgr()->createLocalPlayer();
    }
    void TearDown() override {
        // The panel goes first, so it does not outlive the shared player objects it was shown
        // with.
        panel.reset();
        resetPlayer();
        DedicationTest::TearDown();
    }
    static void resetPlayer() {
        LvPlayEngine::resetForTesting();
        LirvoPersist::resetSharedForTesting();
        MusicDownloadManager::resetForTesting();
        kit::MusicPlayerController::resetForTesting();
        LvIPodMediaMgr::resetForTesting();
    }
    void show() {
        panel = std::make_shared<PanelViewController>();
        root->addSubview(panel->view());
        panel->reLayout(kit::orientation::LandscapeRight, 0);
    }
    // The beats are posted directly, so a test can run through hundreds of them without moving the
    // clock.
    static void beats(int n) {
        for (int i = 0; i < n; ++i) kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
    }
    // Counts the orders sent with code 82, the code whose answer brings the number of new
    // dedications.
    static size_t asked() { return ordersSent(82).size(); }

    std::shared_ptr<PanelViewController> panel;
};

TEST_F(PanelDedicationTest, LoggedInTheFirstBeatAsksAndTheNextAsk601BeatsLater) {
    logIn();
    show();
    beats(1);
    EXPECT_EQ(asked(), 1u);
    // The first beat asks and sets the countdown to 600. The next 600 beats take it down to 0
    // without asking, and the one after that asks again.
    beats(600);
    EXPECT_EQ(asked(), 1u);
    beats(1);
    EXPECT_EQ(asked(), 2u);
    EXPECT_EQ(ordersSent(82).back()->orderInfo()->requestSponsorKivoNum(), "10001");
}

TEST_F(PanelDedicationTest, ALoginResultOrTheMyMusicLoginMakesTheNextBeatAsk) {
    logIn();
    show();
    beats(10);
    ASSERT_EQ(asked(), 1u);
    users().processLoginResult(kit::Notification{"LoginNotification", {}, nullptr, {}});
    // Zero means that the next beat asks, so the login result cuts short a countdown that had
    // about 590 beats to go.
    EXPECT_EQ(panel->demandSongCountDown(), 0);
    beats(1);
    EXPECT_EQ(asked(), 2u);
    beats(10);
    kit::NotificationCenter::defaultCenter().post("LoginSuccessInFavo");
    beats(1);
    EXPECT_EQ(asked(), 3u);
}

TEST_F(PanelDedicationTest, LoggedOutNothingIsSentButTheCountdownRuns) {
    show();
    beats(1);
    EXPECT_EQ(asked(), 0u);
    EXPECT_EQ(panel->demandSongCountDown(), 600);
    beats(300);
    EXPECT_EQ(panel->demandSongCountDown(), 300);
    logIn();
    // This logIn() does not restart the countdown. Of the 301 beats, 300 use up what was left and
    // the last one asks.
    beats(301);
    EXPECT_EQ(asked(), 1u) << "the round that ran out while logged in";
}

TEST_F(PanelDedicationTest, WhileTheSliderIsHeldNothingMoves) {
    logIn();
    show();
    panel->onProgressBegin(panel->progressSlider());
    beats(5);
    EXPECT_EQ(asked(), 0u);
    // The countdown is still 0 after five beats, so the ask is only put off and comes with the
    // first beat after the slider is let go.
    EXPECT_EQ(panel->demandSongCountDown(), 0);
    panel->onProgressToValue(panel->progressSlider());
    beats(1);
    EXPECT_EQ(asked(), 1u);
}

TEST_F(PanelDedicationTest, ACountOfZeroOrMoreIsStoredAndAnnounced) {
    logIn();
    show();
    std::vector<int> announced;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("OrderRequestGetOrders", [&](const kit::Notification& n) {
        announced.push_back(std::any_cast<int>(n.object));
    });
    // The stored number starts at 7, which none of the answers below carries, so any of them being
    // stored would show.
    users().setOrderSongNum(7);
    struct Case {
        int32_t code, kind, state, count;
    };
    // Failed, of another kind, or negative: nothing changes.
    for (const Case c : {Case{82, 3, 2, 4}, Case{72, 3, 0, 4}, Case{87, 8, 0, 4}, Case{82, 3, 0, -1}}) {
        auto info = orderAnswer(c.kind, c.state);
        info->setNewOrders(c.count);
        postOrderAnswer(c.code, info);
    }
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(users().orderSongNum(), 7);
    // Zero is a real answer and must replace the 4 or 7 stored before it, so only counts below
    // zero are turned away.
    for (int count : {0, 4}) {
        auto info = orderAnswer(3);
        info->setNewOrders(count);
        postOrderAnswer(82, info);
        EXPECT_EQ(users().orderSongNum(), count);
    }
    EXPECT_EQ(announced, (std::vector<int>{0, 4}));
}
