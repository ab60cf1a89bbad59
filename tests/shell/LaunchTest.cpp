/*
 * Runs the app delegate through its life on a test data root: launch, background and return,
 * screen switches, and the notices that end in a toast, a dialog or a state change. Tests that
 * need files or a version marker set them up before launch(), because launching acts on them.
 * After that a test calls the delegate or the Application directly, or posts to the shared
 * NotificationCenter, and lets the driver turn the loop before it looks at the screen. The
 * delegate's effects are read back from the root stack, the visible text and shared objects such
 * as the play engine and the data hub.
 */
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/store/Files.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "player/AlbumManager.h"
#include "player/MusicData.h"
#include "protocol/StatisticManager.h"
#include "shell/KivoLoginAlertView.h"
#include "playerui/FullViewController.h"
#include "shell/PopDialog.h"
#include "shell/SplashScreenViewController.h"
#include "ShellFixture.h"

using namespace kit;

TEST_F(ShellTest, LaunchOnAnEmptyDataRootMakesTheCacheDatabaseAndBuildsSplashAndMainScreen) {
    launch();
    EXPECT_EQ(LirvoPadAppDelegate::shareInstance(), app);
    EXPECT_TRUE(Files::exists(home.documents() + "/MusicDB.sql"));
    EXPECT_TRUE(Files::exists(home.caches()));
    // An empty root has no marker, so the 9 is written by launching. It is also the value the next
    // test sets by hand to hold the migration back.
    EXPECT_EQ(UserDefaults::standard().integerForKey("version"), 9);
    auto root = rootStack();
    // Asserted because index 0 is read next. Splash below and main screen on top is the resting
    // state; the background test sees it shrink to one and grow back to two.
    ASSERT_EQ(root->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<SplashScreenViewController>(root->viewControllers()[0]));
    EXPECT_EQ(root->view()->tag(), 2000);
    EXPECT_EQ(mainScreen()->view()->tag(), 2002);
    EXPECT_EQ(app->window()->rootViewController(), root);
    EXPECT_TRUE(app->window()->isKeyWindow());
    EXPECT_TRUE(root->isFirstResponder()) << "the root stack takes the remote-control events";
    EXPECT_TRUE(NavigationBar::hasDrawHook());
    EXPECT_NE(driver.findText("本地音乐"), nullptr);
}

TEST_F(ShellTest, MigrationRunsOnlyWhileTheVersionMarkerIsEightOrLess) {
    ASSERT_TRUE(Files::createFile(home.caches() + "/ipodmusiclist", "list"));
    // The marker must stand before launch(), which decides about the migration. With 9 the list
    // stays in caches and no copy turns up in documents.
    UserDefaults::standard().setInteger("version", 9);
    launch();
    EXPECT_TRUE(Files::exists(home.caches() + "/ipodmusiclist"));
    EXPECT_FALSE(Files::exists(home.documents() + "/ipodmusiclist"));
}

TEST_F(ShellTest, MigrationMovesTheOldConfigurationOnceOnAFreshRoot) {
    // No marker is set here, unlike in the test above, so the same file is carried over to
    // documents during launch.
    ASSERT_TRUE(Files::createFile(home.caches() + "/ipodmusiclist", "list"));
    launch();
    // Comparing the content shows that the file itself arrived, and value_or turns a missing file
    // into a failed comparison.
    EXPECT_EQ(Files::readFile(home.documents() + "/ipodmusiclist").value_or(""), "list");
}

TEST_F(ShellTest, BackgroundPopsToTheSplashAndDropsModalsThenActivePushesANewMainScreen) {
    launch();
    // Held weakly so that the test does not keep the old screen alive; a shared_ptr here would
    // make the expired() check further down fail.
    std::weak_ptr<MainViewController> before = mainScreen();
    // The test's own reference outlives the dismissal, so the sheet's view can still be asked
    // whether it has a superview.
    auto sheet = std::make_shared<ViewController>();
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    rootStack()->presentViewController(sheet, false);
    int enteredBackground = 0, becameActive = 0;
    auto& center = NotificationCenter::defaultCenter();
    auto o1 = center.addObserver("MyEnterBackgroundNotification", [&](auto&) { ++enteredBackground; });
    auto o2 = center.addObserver("MyBecomeActiveNotification", [&](auto&) { ++becameActive; });
    // The panel's dedication poll rides on the heart beat: no beat, no poll.
    int beats = 0;
    auto o3 = center.addObserver(kHeartBeatChangedNotification, [&](auto&) { ++beats; });
    driver.advance(1);
    ASSERT_GT(beats, 0) << "the heart beats while active";

    Application::shared().enterBackground();
    driver.settle();
    // Cleared only after the switch has settled, so beats from the active second or from the
    // change itself do not count; the next five seconds must then add none.
    beats = 0;
    driver.advance(5);
    EXPECT_EQ(beats, 0) << "no heart beat in the background";
    EXPECT_EQ(enteredBackground, 1);
    EXPECT_EQ(rootStack()->viewControllers().size(), 1u);
    EXPECT_EQ(rootStack()->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_TRUE(before.expired()) << "the old main screen is released";
    EXPECT_TRUE(driver.findAllText("本地音乐").empty()) << "the splash screen alone shows";

    Application::shared().enterForeground();
    driver.settle();
    // The observer was added after launch(), so the count covers the return to the foreground
    // alone.
    EXPECT_EQ(becameActive, 1);
    ASSERT_EQ(rootStack()->viewControllers().size(), 2u);
    EXPECT_EQ(mainScreen()->view()->tag(), 2002);
    EXPECT_TRUE(rootStack()->isFirstResponder());
    EXPECT_NE(driver.findText("本地音乐"), nullptr);
}

TEST_F(ShellTest, ResigningEmptiesTheCoverCacheAndTheBackgroundLetsGoOfTheCoverObservers) {
    launch();
    auto& covers = MusicData::getInstance();
    covers.addMusicItem(MusicItem::initWithKey(std::string("k")));
    auto albums = AlbumManager::shareAlbumManager();
    // Without a service registered at this point, the later fall to 0 would prove nothing.
    ASSERT_GT(albums->serviceCount(), 0u) << "the panel asks for covers";
    int resigned = 0;
    auto o = NotificationCenter::defaultCenter().addObserver("MyResignActiveNotification", [&](auto&) {
        ++resigned;
        // Checked inside the observer to pin the order: the cache is emptied first and the notice
        // goes out second. The count of one below proves that this check ran.
        EXPECT_TRUE(MusicData::getInstance().musicArray().empty()) << "emptied before the notice";
    });
    // No driver call follows, so both the emptying and the notice have to happen within
    // resignActive() itself.
    Application::shared().resignActive();
    EXPECT_EQ(resigned, 1);
    EXPECT_TRUE(covers.musicArray().empty());
    Application::shared().enterBackground();
    driver.settle();
    EXPECT_EQ(albums->serviceCount(), 0u);
    Application::shared().enterForeground();
    driver.settle();
    // The count goes from above 0 to 0 and then to exactly 1; an old panel that was still
    // registered would make it larger.
    EXPECT_EQ(albums->serviceCount(), 1u) << "the new main screen's panel alone";
}

TEST_F(ShellTest, PlayerSwitchPushesOneFullScreenPlayerAndPopsOnlyFromIt) {
    launch();
    app->switchToViewController(2002);  // no player: the main screen stays
    EXPECT_EQ(rootStack()->viewControllers().size(), 2u);
    // The numbers are the tags of the target screens' views. Both calls come before the loop
    // turns, so the second must be refused while the first push is still fresh: the depth goes
    // from 2 to 3, not 4.
    app->switchToViewController(2004);
    app->switchToViewController(2004);  // no stacked players
    driver.advance(1);
    ASSERT_EQ(rootStack()->viewControllers().size(), 3u);
    EXPECT_EQ(rootStack()->topViewController()->view()->tag(), 2004);
    app->switchToViewController(2002);
    driver.advance(1);
    EXPECT_EQ(rootStack()->viewControllers().size(), 2u);
    // A number that belongs to neither screen leaves the stack at its depth of 2.
    app->switchToViewController(7);
    EXPECT_EQ(rootStack()->viewControllers().size(), 2u);
}

namespace {
// Pairs a status of the reachability manager with the toast it must bring up.
struct NetworkCase {
    int status;
    const char* toast;
};
}  // namespace

TEST_F(ShellTest, NetworkToastsAfterTheFirstSilentChangeFromTheReachabilityManagerOnly) {
    launch();
    auto& reach = ReachabilityManager::sharedInstance();
    auto post = [&](int status) {
        // The status is stored in the manager first because the notification carries only the
        // manager, not the number.
        reach.setNetworkStatus(status);
        NotificationCenter::defaultCenter().post(Notification{kNetworkReachabilityChangedNotification, &reach, &reach, {}});
        driver.settle();
    };
    // The first report after launch (the reachability manager's own, or this one) is silent.
    if (!app->shouldShowNetWorkChangedEvent()) post(1);
    EXPECT_TRUE(app->shouldShowNetWorkChangedEvent());
    // The first report has only raised the flag. None of the three texts may show, whichever
    // status that report carried.
    for (const char* text : {"没有连接网络。", "已切换至Wifi网络。", "已切换至运营商网络。"})
        EXPECT_TRUE(driver.findAllText(text).empty()) << text;
    for (auto c : {NetworkCase{0, "没有连接网络。"}, NetworkCase{1, "已切换至Wifi网络。"}, NetworkCase{2, "已切换至运营商网络。"}}) {
        post(c.status);
        EXPECT_EQ(driver.findAllText(c.toast).size(), 1u) << c.status;
        // Gives each toast time to leave. The last check of the test wants the text for status 0
        // gone, though this loop did show it.
        driver.advance(5);
    }
    // The general monitor posts the same name with an object of its own: no toast, no failure.
    NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, std::string("monitor"));
    driver.settle();
    EXPECT_TRUE(driver.findAllText("没有连接网络。").empty());
}

TEST_F(ShellTest, PlayErrorToastsTheEnginesTextOrTheDefault) {
    launch();
    // An empty text counts as no text and falls back to the default; the second post brings its
    // own words and shows those instead.
    NotificationCenter::defaultCenter().post(kPlayError, std::string(""));
    driver.settle();
    EXPECT_EQ(driver.findAllText("播放错误。").size(), 1u);
    driver.advance(5);
    NotificationCenter::defaultCenter().post(kPlayError, std::string("无法播放这首歌"));
    driver.settle();
    EXPECT_EQ(driver.findAllText("无法播放这首歌").size(), 1u);
    driver.advance(5);
    NotificationCenter::defaultCenter().post("Play_MV_Error_Notification");
    // The toast for a failed MV waits one second: nothing at 0.9, exactly one once the further 0.1
    // makes it 1.0.
    driver.advance(0.9);
    EXPECT_TRUE(driver.findAllText("MV播放错误，请稍候重试！").empty());
    driver.advance(0.1);
    EXPECT_EQ(driver.findAllText("MV播放错误，请稍候重试！").size(), 1u);
}

TEST_F(ShellTest, MissingFileDialogOnlyWhileTheDownloadedSongsPlay) {
    launch();
    auto engine = LvPlayEngine::sharePlayEngine();
    const std::string text = "很抱歉，由于iPad存储空间不足，iOS系统自动删除了Lirvo下载的歌曲文件。请重新下载您喜欢的歌曲。";
    // The song list can be empty because the notice does not depend on its songs. This list has
    // type 6 and the one below type 2, and only the latter brings up the dialog.
    engine->setPlayList({}, 6, std::string("排行榜"), std::string("1"));
    NotificationCenter::defaultCenter().post(kPlayErrorOfNoFile);
    driver.settle();
    // The flag is raised even though this list shows no dialog, so the two effects are separate.
    EXPECT_TRUE(app->cacheIsCleared());
    EXPECT_TRUE(driver.findAllText(text).empty());
    engine->setPlayList({}, 2, std::string("下载歌曲"), std::string("2"));
    NotificationCenter::defaultCenter().post(kPlayErrorOfNoFile);
    driver.settle();
    EXPECT_EQ(driver.findAllText(text).size(), 1u);
    // Its one button says what it does, and pressing it closes the dialog.
    auto button = driver.find("dcPopDialogcenterBtn");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->visibleText(), "确定");
    ASSERT_TRUE(driver.tap(button));
    driver.advance(1);
    EXPECT_TRUE(driver.findAllText(text).empty());
}

TEST_F(ShellTest, PlayingFolderNoticesReachTheDataHub) {
    launch();
    auto& hub = AppData::getInstance();
    // The three values start out different from what is expected afterwards, so that a reset can
    // be told from a field nobody touched.
    hub.setItemType(8);
    hub.setIFolderName(std::string("我的列表"));
    hub.setOnSync(true);
    NotificationCenter::defaultCenter().post("Play_Not_FolderNotification");
    NotificationCenter::defaultCenter().post("IPodMediaNotification");
    EXPECT_EQ(hub.itemType(), -1);
    EXPECT_FALSE(hub.iFolderName());
    EXPECT_FALSE(hub.onSync());
    int reposted = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Notification_Set_Playing_Folder", [&](const Notification& n) {
        // The repost carries the whole original notification as its object. The pointer form of
        // any_cast gives null on another type instead of throwing, and the ASSERT then leaves only
        // this lambda, so the count stays 0 and fails outside too.
        auto* inner = std::any_cast<Notification>(&n.object);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->name, "Notification_Set_Playing_Folder_Item");
        ++reposted;
    });
    NotificationCenter::defaultCenter().post("Notification_Set_Playing_Folder_Item", std::string("tile"));
    EXPECT_EQ(reposted, 1);
}

// Members nothing in the system reaches, built as the class has them.
TEST_F(ShellTest, TheDelegatesUnreachedMembersDoWhatTheClassSays) {
    launch();
    // The explicit length of 4 keeps the closing zero byte, where a plain literal would end. Each
    // byte becomes two lower-case digits: 0a, 1b, ff, 00.
    app->didRegisterForRemoteNotificationsWithDeviceToken(std::string("\x0a\x1b\xff\x00", 4));
    EXPECT_EQ(CSessionMgr::SharedInstance().iTokenID(), "0a1bff00");
    app->didFailToRegisterForRemoteNotificationsWithError("no network");

    auto& statistics = StatisticManager::shareStatisticManager();
    const size_t lines = statistics.pendingLines().size();
    const int posts = statistics.postRequestCount();
    app->TestStatistic();
    // A lower bound, since other code may post meanwhile. The four new lines are counted only when
    // no post is under way.
    EXPECT_GE(statistics.postRequestCount(), posts + 1);
    if (!statistics.posting()) {
        EXPECT_EQ(statistics.pendingLines().size(), lines + 4);
    }

    // The custom alert's buttons: variant 3 closes (no local-music screen answers yet), other
    // variants are left alone; the centre button always closes.
    std::weak_ptr<KivoLoginAlertViewDelegate> owner = std::static_pointer_cast<KivoLoginAlertViewDelegate>(app);
    auto other = KivoLoginAlertView::initAlertViewWithMsg("注销？", owner);
    other->show();
    driver.settle();
    EXPECT_FALSE(app->leftBtnPressedInAlertView(other.get()));
    EXPECT_EQ(AlertView::visibleAlert(), other);
    EXPECT_TRUE(app->centerBtnPressedInAlertView(other.get()));
    driver.advance(1);
    EXPECT_NE(AlertView::visibleAlert(), other);
    // Each press closes its alert, so every pass builds and shows a fresh one before trying the
    // other button.
    for (bool left : {true, false}) {
        auto input = KivoLoginAlertView::initInputFieldWithDelegate(owner);
        input->show();
        driver.settle();
        ASSERT_EQ(AlertView::visibleAlert(), input);
        EXPECT_TRUE(left ? app->leftBtnPressedInAlertView(input.get()) : app->rightBtnPressedInAlertView(input.get()));
        driver.advance(1);
        EXPECT_NE(AlertView::visibleAlert(), input) << left;
    }
}
