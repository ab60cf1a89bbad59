// The application delegate's download entry: who is queued, who is asked to log in first and who
// gets the membership page; and what queueing a song builds and shows.
#include <gtest/gtest.h>

#include "LvSetup/SetupHelper.h"
#include "LvUtils/FileManager.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/KivoGlobalLoginNC.h"
#include "kit/store/KeyedArchive.h"
#include "player/MusicDownloadManager.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionFavoList.h"
#include "protocol/CActionLyric.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/ShellFixture.h"
#include "shell/ToastView.h"

namespace {

// The arguments of one doDownloadSong call, kept as they came so that a test can check what the
// gate passed on.
struct Queued {
    LvMediaInfoPtr song;
    int32_t quality;
    std::optional<std::string> key;
    int32_t left;
};

// Records the downloads it would queue and when the web page would be presented.
class GateApp : public LirvoPadAppDelegate {
public:
    explicit GateApp(kit::ManualClock* clock) : clock_(clock) {}
    bool record = true;  // false: queue for real
    std::vector<Queued> queued;
    std::vector<std::string> pages;
    std::vector<double> presentedAt;

    // While recording it reports success without reaching the download manager, so gate tests
    // leave no tasks behind.
    bool doDownloadSong(const LvMediaInfoPtr& song, int32_t quality, const std::optional<std::string>& key,
                        int32_t left) override {
        if (!record) return LirvoPadAppDelegate::doDownloadSong(song, quality, key, left);
        queued.push_back({song, quality, key, left});
        return true;
    }
    // Records the address and then runs the real method, which is what leads on to the delayed
    // presentation below.
    void showWebPage(const std::string& address) override {
        pages.push_back(address);
        LirvoPadAppDelegate::showWebPage(address);
    }
    // Does not call the base method, so no page is really presented. The time comes from the
    // manual clock and is therefore exact.
    void delayshowWebPage(const std::shared_ptr<kit::ViewController>&) override {
        presentedAt.push_back(clock_->now());
    }

private:
    // Not owned; the clock has to outlive this object.
    kit::ManualClock* clock_;
};

LvMediaInfoPtr onlineSong(const std::string& id = "1000008") {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setSongName("晚风");
    s->setSingerName("林夕");
    s->setAlbumName("夜曲");
    // Deliberately not a whole number: the task built from it must hold 215, not 216.
    s->setDuration(215.9);
    s->setNetMediaAction(1);
    s->setQrcUrl("http://127.0.0.1:9/q/1000008.qrc");
    s->setLrcUrl("http://127.0.0.1:9/l/1000008.lrc");
    s->setUrl("http://127.0.0.1:9/s/1000008.mp3");
    s->setDirID(std::string("77"));
    return s;
}

}  // namespace

class DownloadGateTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The manager is a singleton, so tasks from an earlier test would otherwise count here. It
        // is cleared before the launch so that the application starts with an empty one.
        MusicDownloadManager::resetForTesting();
        // Tests call the delegate through app and read what it recorded through gate.
        gate = std::make_shared<GateApp>(&clock);
        launch(gate);
    }
    void TearDown() override {
        gate.reset();
        LvFacade::cancelAll();
        MusicDownloadManager::resetForTesting();
        ShellTest::TearDown();
    }
    // No level means a null user, that is, logged out. Level 0 is a different case: someone is
    // logged in but is not a member.
    static void logInAs(std::optional<int> level) {
        UserPtr user;
        if (level) {
            user = std::make_shared<User>();
            user->setKivoNum("10001");
            user->setVipflag(*level);
        }
        UserManager::shareUserManager().setLoginUserForTesting(user);
    }
    bool loginPanelShown() const {
        // The cast gives null both when nothing is presented and when something else is, so either
        // counts as not shown.
        return std::dynamic_pointer_cast<KivoGlobalLoginNC>(rootStack()->presentedViewController()) != nullptr;
    }
    // Lyric and cover requests answered (without a network, each answers at once) or waiting.
    size_t lyricRequests() const { return lyricAnswers + inFlight(CActionLyric::kMessage); }
    size_t coverRequests() const { return coverAnswers + inFlight(CActionAlbumImage::kMessage); }
    static size_t inFlight(uint32_t message) {
        size_t n = 0;
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (a && a->messageNumber() == message) ++n;
        return n;
    }
    // The toast showing the text, if any.
    ToastView* toastWith(const std::string& text) {
        // The text sits in a view somewhere inside the toast, so the search climbs from there
        // through the superviews. The result is not owned and is meant for use right away.
        for (kit::View* v = driver.findText(text).get(); v; v = v->superview())
            if (auto* t = dynamic_cast<ToastView*>(v)) return t;
        return nullptr;
    }

    std::shared_ptr<GateApp> gate;
    LvMediaInfoPtr song = onlineSong();
    size_t lyricAnswers = 0, coverAnswers = 0;
    // Captures this and writes to the counters. Members are destroyed in reverse order, so both
    // observations go before the counters they use.
    kit::Observation lyricObservation = kit::NotificationCenter::defaultCenter().addObserver(
        kLyricNotification, [this](const kit::Notification&) { ++lyricAnswers; });
    kit::Observation coverObservation = kit::NotificationCenter::defaultCenter().addObserver(
        kAlbumNotification, [this](const kit::Notification&) { ++coverAnswers; });
};

TEST_F(DownloadGateTest, EveryoneLoginAndLevelDecideBetweenQueueLoginAndMembershipPage) {
    enum Outcome { Queue, Login, Page };
    struct Case {
        bool everyone;
        std::optional<int> level;  // nullopt: logged out
        Outcome outcome;
    } cases[] = {
        {true, std::nullopt, Queue}, {true, 0, Queue},  {true, 1, Queue},
        {false, std::nullopt, Login}, {false, 0, Page}, {false, 1, Queue},
        // Only level 1 downloads; the other levels get the membership page as level 0 does.
        {false, 2, Page}, {false, 3, Page},
    };
    const std::string page = "http://127.0.0.1:9/i/vip_download.html";
    // The rounds share one application, so each starts by clearing the records, and whatever it
    // presents must be gone before the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.everyone) + " level " + (c.level ? std::to_string(*c.level) : "-"));
        SetupHelper::setCanEveryoneDownload(c.everyone);
        logInAs(c.level);
        // Back to 0, so that a 3 found afterwards was set in this round.
        UserManager::shareUserManager().setLogintype(0);
        gate->queued.clear();
        gate->pages.clear();
        gate->presentedAt.clear();

        EXPECT_TRUE(app->downloadSong(song));
        // The manual clock stands still between advances, so this is also the moment of the call
        // above.
        const double start = clock.now();
        // The two steps surround the half second: nothing may have happened at 0.49, and by 0.51
        // the page is due.
        driver.advance(0.49);
        EXPECT_TRUE(gate->presentedAt.empty()) << "the page waits half a second";
        driver.advance(0.02);

        ASSERT_EQ(gate->queued.size(), c.outcome == Queue ? 1u : 0u);
        if (c.outcome == Queue) {
            // Compares pointers: the song object itself is handed on, not a copy.
            EXPECT_EQ(gate->queued[0].song, song);
            EXPECT_EQ(gate->queued[0].quality, 0);
            EXPECT_EQ(gate->queued[0].key, std::nullopt);
            EXPECT_EQ(gate->queued[0].left, -1);
        }
        EXPECT_EQ(loginPanelShown(), c.outcome == Login);
        EXPECT_EQ(UserManager::shareUserManager().logintype(), c.outcome == Login ? 3 : 0);
        if (c.outcome == Login) {
            // The pointer form of any_cast gives null for a different stored type instead of
            // throwing, so the assertion can report it.
            const auto* waiting = std::any_cast<LvMediaInfoPtr>(&UserManager::shareUserManager().data());
            ASSERT_TRUE(waiting);
            EXPECT_EQ(*waiting, song) << "the song waits for the login";
            // A panel left up would make loginPanelShown() true in the next round as well.
            rootStack()->dismissViewControllerAnimated(false);
        }
        EXPECT_EQ(gate->pages, c.outcome == Page ? std::vector<std::string>{page} : std::vector<std::string>{});
        ASSERT_EQ(gate->presentedAt.size(), c.outcome == Page ? 1u : 0u);
        if (c.outcome == Page) {
            EXPECT_DOUBLE_EQ(gate->presentedAt[0] - start, 0.5);
        }
    }
    gate->queued.clear();
    // Goes straight to the check with no song; the last round's user is still logged in.
    app->checkAndDownloadSong(nullptr);
    EXPECT_TRUE(gate->queued.empty()) << "no song, nothing";
}

TEST_F(DownloadGateTest, TheMembershipPageFollowsTheWebHostSetting) {
    ProtocolSettings::setHost(ProtocolSettings::Host::Web, std::string("vip.example.test:8443"));
    EXPECT_EQ(LirvoPadAppDelegate::vipDownloadPageAddress(), "http://vip.example.test:8443/i/vip_download.html");
    // Clearing the setting brings back the default host, so the address is worked out on each call
    // and not remembered.
    ProtocolSettings::setHost(ProtocolSettings::Host::Web, std::nullopt);
    EXPECT_EQ(LirvoPadAppDelegate::vipDownloadPageAddress(), "http://127.0.0.1:9/i/vip_download.html");
}

TEST_F(DownloadGateTest, AfterALoginFromThePanelTheGateRunsWithTheNewUser) {
    SetupHelper::setCanEveryoneDownload(false);
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        // The gate shows the panel only to someone logged out, and the second round would
        // otherwise begin with the level 0 user of the first.
        UserManager::shareUserManager().onLogout();
        gate->queued.clear();
        gate->pages.clear();
        app->downloadSong(song);
        driver.advance(1);
        ASSERT_TRUE(loginPanelShown());
        auto& users = UserManager::shareUserManager();
        // The login is started first; the reply built below is then posted by hand in place of a
        // server's answer, with the level under test.
        users.loginWithID("10001", UserManager::MD5("demo1234"), std::nullopt, std::nullopt);
        CCmdNormalList reply;
        reply.setAccount("10001");
        reply.setSarnic(level);
        // The envelope is given the reply's address, and the reply stays in scope past the post
        // that delivers it.
        auto envelope = std::make_shared<MsgResponseData>(CActionFavoList::kCmdType, 51, UserManager::shareUserManagerShared(), &reply);
        kit::NotificationCenter::defaultCenter().post(kit::Notification{"LoginNotification", envelope, nullptr, {}});
        driver.advance(1);
        // Nothing calls downloadSong again after the login: the song that was waiting is sent
        // through the gate a second time, now with a user.
        EXPECT_EQ(gate->queued.size(), level == 1 ? 1u : 0u);
        EXPECT_EQ(gate->pages.size(), level == 1 ? 0u : 1u) << "a non-member gets the membership page";
        // Clears what is presented and drops outstanding requests, so the next level starts
        // afresh.
        rootStack()->dismissViewControllerAnimated(false);
        LvFacade::cancelAll();
    }
}

TEST_F(DownloadGateTest, QueueingBuildsTheTaskFromTheSongAndAnnouncesOnlyAQueuedOne) {
    gate->record = false;
    logInAs(1);
    // Calls the queueing step directly, past the gate. The login matters here only for the account
    // and level copied to the task.
    EXPECT_TRUE(app->doDownloadSong(song, 0, std::nullopt, -1));
    driver.settle();
    auto& manager = MusicDownloadManager::getInstance();
    ASSERT_EQ(manager.getUnFinishTasks().size(), 1u);
    const DownloadTask& task = *manager.getUnFinishTasks()[0];
    EXPECT_EQ(task.dlId(), "1000008");
    EXPECT_EQ(task.name(), "晚风");
    EXPECT_EQ(task.singer(), "林夕");
    EXPECT_EQ(task.album(), "夜曲");
    EXPECT_EQ(task.duration(), 215) << "whole seconds";
    EXPECT_EQ(task.type(), ".mp3");
    EXPECT_EQ(task.netMediaAction(), 1);
    EXPECT_EQ(task.qualityType(), 0);
    EXPECT_EQ(task.qrcUrl(), song->qrcUrl());
    EXPECT_EQ(task.lrcUrl(), song->lrcUrl());
    EXPECT_EQ(task.url(), song->url());
    EXPECT_EQ(task.dirID(), "77");
    EXPECT_EQ(task.kivonum(), "10001");
    EXPECT_EQ(task.vipflag(), 1);
    EXPECT_EQ(lyricRequests(), 1u) << "the lyric is fetched to go with it";
    EXPECT_EQ(coverRequests(), 1u) << "and the cover";
    ToastView* toast = toastWith("已加入下载队列。");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->bgView()->image(), kit::Image::named("tips_suc_bg.png"));
    EXPECT_EQ(toast->contentView()->frame(), (kit::Rect{126, 0, 160, 90}));
    driver.advance(5);

    // Logged out: no account on the task.
    logInAs(std::nullopt);
    app->doDownloadSong(onlineSong("1000009"), 0, std::nullopt, -1);
    ASSERT_EQ(manager.getUnFinishTasks().size(), 2u);
    // New tasks go in front: index 0 is now the song queued while logged out, and the first one
    // has moved to index 1.
    EXPECT_EQ(manager.getUnFinishTasks()[0]->kivonum(), std::nullopt);
    EXPECT_EQ(manager.getUnFinishTasks()[0]->vipflag(), 0);
    // The refusals below look for this same text, so the toast of a song that was queued must be
    // gone by then.
    driver.advance(5);
    // Requests still waiting are included in lyricRequests() and coverRequests(), so they are
    // dropped before zero is expected.
    LvFacade::cancelAll();

    // Refusals: already held (1) and the cap reached (2) show only the manager's message.
    auto refusedWith = [&](const LvMediaInfoPtr& s) {
        // Only the answers are counted here, so earlier ones must not carry over into this check.
        lyricAnswers = coverAnswers = 0;
        app->doDownloadSong(s, 0, std::nullopt, -1);
        driver.settle();
        EXPECT_EQ(lyricRequests(), 0u);
        EXPECT_EQ(coverRequests(), 0u);
        EXPECT_FALSE(toastWith("已加入下载队列。"));
        driver.advance(5);
    };
    // Its id is the same as that of the first task, which is still unfinished, so the list stays
    // at two.
    refusedWith(song);
    EXPECT_EQ(manager.getUnFinishTasks().size(), 2u);

    kit::Array tasks;
    DownloadTask::registerArchiveClass();
    // Writes a full set of finished tasks straight to the manager's file, which is much quicker
    // than downloading up to the cap. Their ids start with f, so none matches a song used here.
    for (size_t i = 0; i < MusicDownloadManager::kMaxTasks; ++i) {
        auto t = std::make_shared<DownloadTask>();
        t->setDlId("f" + std::to_string(i));
        tasks.push_back(std::static_pointer_cast<kit::Codable>(t));
    }
    ASSERT_TRUE(kit::KeyedArchiver::archiveRootObject(
        kit::Value(tasks), FileManager::sharedFileManager()->getConfigFileDir() + MusicDownloadManager::kFinishFile));
    // The running manager has not seen that file; after the reset the next getInstance() call
    // reads it.
    MusicDownloadManager::resetForTesting();
    // The finished tasks from the file plus the two unfinished ones, which outlast the reset.
    // Finished tasks therefore count towards the cap.
    ASSERT_EQ(MusicDownloadManager::getInstance().getTaskCount(), MusicDownloadManager::kMaxTasks + 2);
    // This id is new to the manager, so the refusal can only come from the cap.
    refusedWith(onlineSong("2000001"));
}
