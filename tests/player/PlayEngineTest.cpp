/*
 * Runs the play engine against a fake facade that logs the music id of each start, and a fake
 * player that ends or fails when a test tells it to. A test sets a list and a mode, starts a row,
 * makes the current fake finish, then calls turn() so that the main run loop delivers the posted
 * event and the engine reacts. Results are read from the start log, the recorded notification
 * names and the engine's own state. Engine and managers are shared singletons, so they are reset
 * before each test, and the fake facade goes in before anything plays.
 */
#include <gtest/gtest.h>

#include <set>

#include "account/UserManager.h"
#include "kit/core/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/NowPlaying.h"
#include "player/LvPlayEngine.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"
#include "support/InstantPlayer.h"
#include "support/TempHome.h"

namespace {

// Lets a test finish a song by hand. Both events are posted, not handled inside the call, so the
// engine reacts only after a later turn().
class FakePlayer : public testsupport::InstantPlayer {
public:
    void end() { postPlayEvent(0, {}); }
    void fail() { postPlayEvent(1, std::string("播放当前网络歌曲失败.")); }
};

// Replaces only the making of the player; holding it and passing on its events stay with
// LvAudioPlayer, so those paths are tested too.
class FakeFacade : public LvAudioPlayer {
public:
    std::vector<std::string> started;  // music ids handed to initPlayerWithSong
    // Looked up at each start, so a test can change it midway. A listed id fails inside the start
    // call and gets no player, unlike FakePlayer::fail(), which fails a song already started.
    std::set<std::string> failing;
    int stops = 0;

    void initPlayerWithSong(const LvMediaInfoPtr& song) override {
        // The old player goes first, even when the new song then fails, so a failed start does not
        // leave the previous song's player in place.
        releasePlayer();
        // Logged before the failure check, so failed attempts count as starts; the tests of
        // failing lists depend on that.
        started.push_back(song && song->musicId() ? *song->musicId() : "nil");
        if (!song || failing.count(*song->musicId())) {
            reportEvent(1, "歌曲播放错误");
            return;
        }
        auto p = std::make_shared<FakePlayer>();
        // The delegate is set before the player is installed, so an installed player has someone
        // to report to from the beginning.
        p->setPlayerDelegate(playerDelegate());
        setPlayer(p);
    }
    void stop() override {
        ++stops;
        LvAudioPlayer::stop();
    }
    // The cast is unchecked. It holds because the start above installs nothing but FakePlayer;
    // call this only after a start that succeeded.
    FakePlayer* current() { return static_cast<FakePlayer*>(player().get()); }
};

// Ids are the row numbers as text, so a test can compare a started id directly with a row.
// Durations differ too: row 0 gets 30, row 1 gets 31.
std::vector<LvMediaInfoPtr> makeSongs(int n, int type = 0) {
    std::vector<LvMediaInfoPtr> v;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId(std::to_string(i));
        s->setMusicType(type);
        s->setSongName("歌" + std::to_string(i));
        s->setSingerName("singer");
        s->setAlbumName("album");
        s->setDuration(30 + i);
        v.push_back(s);
    }
    return v;
}

class PlayEngineTest : public ::testing::Test {
protected:
    // Play-error records go to the record file of this home.
    testsupport::TempHome home;
    void SetUp() override {
        // Resetting comes before sharePlayEngine(), so the pointer kept below is the fresh engine
        // and not one left by the previous test.
        LvPlayEngine::resetForTesting();
        StatisticManager::resetForTesting();
        UserManager::resetForTesting();
        CSessionMgr::resetForTesting();
        ReachabilityManager::resetForTesting();
        kit::Application::shared().resetForTesting();
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<FakeFacade>();
        engine->setAudioPlayerForTesting(facade);
        // Only the names in this list reach posted; count() of any other name would be 0 whatever
        // the engine does.
        for (const char* name : {kPlayItemChanged, kPlayListChanged, kPlayStateChanged, kPlayListPlayEnd, kPlayError,
                                 kPlayErrorOfNoFile})
            observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
                name, [this](const kit::Notification& n) { posted.push_back(n.name); }));
    }
    void TearDown() override {
        // The observers capture this fixture, so they are dropped before the reset and the last
        // loop turn, either of which could still post. That turn uses up leftover events so they
        // do not reach the next test.
        observations.clear();
        LvPlayEngine::resetForTesting();
        kit::RunLoop::main().runPending();
    }
    void turn() { kit::RunLoop::main().runPending(); }
    // The last start asked for, including one that failed. "none" means no start at all, while
    // "nil" means a start without a song or id.
    std::string playing() { return facade->started.empty() ? "none" : facade->started.back(); }
    int count(const std::string& name) { return static_cast<int>(std::count(posted.begin(), posted.end(), name)); }

    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<FakeFacade> facade;
    std::vector<kit::Observation> observations;
    std::vector<std::string> posted;
};

}  // namespace

// What a song ending by itself, the user's next and the user's previous do in each mode, on a
// three-song list. "stop" means nothing new starts.
TEST_F(PlayEngineTest, ModeTable) {
    // A song's own end and the user's buttons differ at the edges: in mode 2 the end of row 2
    // stops, yet Next from row 2 wraps to row 0. Mode 1 repeats a row at its end, but Next still
    // leaves it.
    enum Action { End, Next, Pre };
    struct Case {
        int mode, row;
        Action action;
        std::string expected;
    } cases[] = {
        {0, 0, End, "stop"}, {0, 0, Next, "1"}, {0, 2, Next, "0"}, {0, 0, Pre, "2"},
        {1, 1, End, "1"},    {1, 1, Next, "2"}, {1, 2, Next, "0"}, {1, 0, Pre, "2"},
        {2, 0, End, "1"},    {2, 2, End, "stop"}, {2, 2, Next, "0"}, {2, 0, Pre, "2"}, {2, 1, Pre, "0"},
        {3, 2, End, "0"},    {3, 2, Next, "0"}, {3, 0, Pre, "2"},
        {4, 2, End, "stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " row " << c.row << " action " << c.action);
        engine->setPlayList(makeSongs(3), 6, std::string("chart"), std::string("3021"));
        engine->setPlayMode(c.mode);
        engine->playIndex(c.row);
        turn();
        // Read after the turn, so the start of the case's own row is not taken for a result of the
        // action. The log is not cleared between cases, so only the difference counts.
        size_t before = facade->started.size();
        // The row of a mode 4 case is a position in the random order, not a song row. This makes a
        // second start, so the count is read again.
        if (c.mode == 4) {  // shuffle: play the last position of the random order
            engine->playFolderIndex(2);
            turn();
            before = facade->started.size();
        }
        posted.clear();
        switch (c.action) {
            case End: facade->current()->end(); break;
            case Next: engine->playNext(); break;
            case Pre: engine->playPre(); break;
        }
        turn();
        if (c.expected == "stop") {
            EXPECT_EQ(facade->started.size(), before);
            EXPECT_EQ(engine->getPlaybackState(), 0);
            if (c.mode == 2 || c.mode == 4) {
                EXPECT_EQ(count(kPlayStateChanged), 1);
            }
        } else {
            // Exactly one new start is required, so an engine that passes through another song on
            // its way to the right one fails here.
            ASSERT_EQ(facade->started.size(), before + 1);
            EXPECT_EQ(playing(), c.expected);
        }
    }
}

TEST_F(PlayEngineTest, ModeFiveWrapsToTheSameRandomOrder) {
    engine->setPlayList(makeSongs(5), 6, std::string("t"), std::nullopt);
    engine->setPlayMode(5);
    std::vector<int> order;
    // The order is read after the mode is set and holds song rows, which equal the ids. Position 4
    // is the last of five, so its end has to lead back to order[0] without a new shuffle.
    for (auto& e : engine->playList().songArrayIndex()) order.push_back(e.value());
    engine->playFolderIndex(4);
    facade->current()->end();
    turn();
    EXPECT_EQ(playing(), std::to_string(order[0]));
}

TEST_F(PlayEngineTest, PlayListChangedPostedBeforeRefillOnlyWhenTypeOrTitleChanges) {
    // 99 and 0 are values none of these lists gives, so an observer that never ran would show up.
    size_t sizeSeen = 99;
    int32_t typeSeen = 0;
    auto o = kit::NotificationCenter::defaultCenter().addObserver(kPlayListChanged, [&](const kit::Notification&) {
        // Read during the post, so this is the size of the outgoing list: 0 for the first list,
        // and 5 when the list titled "b" replaces the five songs that came in unannounced.
        sizeSeen = engine->getPlayMusicInfoList().size();
        typeSeen = engine->playListType();
    });
    engine->setPlayList(makeSongs(3), 6, std::string("a"), std::string("1"));
    EXPECT_EQ(count(kPlayListChanged), 1) << "the first list always announces itself";
    EXPECT_EQ(sizeSeen, 0u);
    EXPECT_EQ(typeSeen, 6) << "observers already see the new type";
    engine->setPlayList(makeSongs(5), 6, std::string("a"), std::nullopt);
    EXPECT_EQ(count(kPlayListChanged), 1);
    EXPECT_EQ(*engine->getListFolderID(), "1") << "a nil folder id keeps the previous one";
    engine->setPlayList(makeSongs(2), 6, std::string("b"), std::nullopt);
    EXPECT_EQ(count(kPlayListChanged), 2);
    EXPECT_EQ(sizeSeen, 5u);
    engine->setPlayList(makeSongs(2), 6, std::nullopt, std::nullopt);
    EXPECT_EQ(count(kPlayListChanged), 3) << "a nil title counts as different";
}

TEST_F(PlayEngineTest, PlayOneSongMakesASingleListOfTypeFour) {
    engine->setPlayList(makeSongs(3), 6, std::string("chart"), std::string("3021"));
    posted.clear();
    auto one = makeSongs(1)[0];
    one->setMusicId(std::string("77"));
    // Type goes from 6 to 4 and the title from "chart" to "single", yet no list change is posted.
    // The folder id is carried over and also stamped on the song.
    engine->play(one);
    EXPECT_EQ(engine->playListType(), 4);
    EXPECT_EQ(*engine->getListTitle(), "single");
    EXPECT_EQ(*engine->getListFolderID(), "3021");
    EXPECT_EQ(count(kPlayListChanged), 0);
    EXPECT_EQ(playing(), "77");
    EXPECT_EQ(*engine->getPlayItem()->dirID(), "3021");
}

TEST_F(PlayEngineTest, RadioListRefillAndEnd) {
    engine->setPlayList(makeSongs(50), 9, std::string("FM"), std::string("9"));
    engine->setPlayMode(2);
    // Row 48 is the last but one of 50, so its end is an ordinary move to 49 and must not announce
    // the end of the list.
    engine->playIndex(48);
    facade->current()->end();
    turn();
    EXPECT_EQ(playing(), "49");
    EXPECT_EQ(count(kPlayListPlayEnd), 0);

    // The end of row 49 asks for more songs through the notification and replays 49 meanwhile; the
    // 49 songs before it are dropped, leaving one.
    facade->current()->end();
    turn();
    EXPECT_EQ(playing(), "49") << "the last song starts again";
    EXPECT_EQ(count(kPlayListPlayEnd), 1);
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 1u);

    // With no refill, the last song is replayed once more, but now the list itself is emptied. The
    // end after this one finds nothing to start, so playback stops, though the end is still
    // announced.
    facade->current()->end();
    turn();
    EXPECT_EQ(playing(), "49");
    EXPECT_EQ(count(kPlayListPlayEnd), 2);
    EXPECT_TRUE(engine->getPlayMusicInfoList().empty());

    size_t started = facade->started.size();
    facade->current()->end();
    turn();
    EXPECT_EQ(facade->started.size(), started);
    EXPECT_EQ(count(kPlayListPlayEnd), 3);
    EXPECT_EQ(engine->getPlaybackState(), 0);
}

TEST_F(PlayEngineTest, RadioRefillByAppendingKeepsPlaying) {
    engine->setPlayList(makeSongs(2), 9, std::string("FM"), std::nullopt);
    engine->setPlayMode(2);
    engine->playIndex(1);
    facade->current()->end();
    turn();
    EXPECT_EQ(count(kPlayListPlayEnd), 1);
    auto more = makeSongs(5);
    // The prefix keeps the new ids apart from "0" and "1" of the old list, so "r0" proves that
    // playback went on to the first appended song.
    for (auto& s : more) s->setMusicId("r" + *s->musicId());
    engine->addSongArrayToPlayList(more);
    facade->current()->end();
    turn();
    EXPECT_EQ(playing(), "r0");
}

TEST_F(PlayEngineTest, ListEditsByNotification) {
    auto& nc = kit::NotificationCenter::defaultCenter();
    auto downloads = makeSongs(3, 1);
    engine->setPlayList(downloads, 2, std::string("下载歌曲"), std::string("105"));
    engine->setPlayMode(3);
    engine->playIndex(1);

    auto cell = std::make_shared<PlayNotificationCell>();
    cell->setType(2);
    cell->setTitle(std::string("下载歌曲"));
    auto fresh = makeSongs(1, 1)[0];
    fresh->setMusicId(std::string("new"));
    cell->setSong(fresh);
    // For list type 2 the new song goes in at the front. The playing song moves from row 1 to row
    // 2 and must stay the current one.
    nc.post(kPlayItemAdded, cell);
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 4u);
    EXPECT_EQ(*engine->getPlayMusicInfoList()[0]->musicId(), "new");
    EXPECT_EQ(*engine->getPlayItem()->musicId(), "1");

    auto other = std::make_shared<PlayNotificationCell>();
    // The title matches and the song is in the list, so the differing type alone has to prevent
    // the removal.
    other->setType(3);
    other->setTitle(std::string("下载歌曲"));
    other->setSong(fresh);
    nc.post(kPlayItemRemoved, other);
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 4u) << "another list type is left alone";

    // Removing the playing song starts the one that took its place.
    auto rm = std::make_shared<PlayNotificationCell>();
    rm->setType(2);
    rm->setTitle(std::string("下载歌曲"));
    rm->setSong(downloads[1]);
    // The list is new, 0, 1, 2 and row 2 is playing; once it is removed, song 2 stands in that row
    // and starts.
    nc.post(kPlayItemRemoved, rm);
    EXPECT_EQ(playing(), "2");

    // A deleted file is removed whatever list plays; the last song gives way to the first.
    auto del = std::make_shared<PlayNotificationCell>();
    // Neither type 5 nor the absent title matches the playing list, and the song is removed all
    // the same. It was the last of new, 0, 2.
    del->setType(5);
    del->setSong(downloads[2]);
    nc.post(kPlayItemFileDelete, del);
    EXPECT_EQ(playing(), "new");
}

TEST_F(PlayEngineTest, FinishedDownloadIsAppendedToOtherMatchingLists) {
    engine->setPlayList(makeSongs(2), 3, std::string("我最爱听"), std::string("107"));
    auto cell = std::make_shared<PlayNotificationCell>();
    cell->setType(3);
    cell->setTitle(std::string("我最爱听"));
    auto s = makeSongs(1, 1)[0];
    s->setMusicId(std::string("d"));
    cell->setSong(s);
    // A list of type 3 takes the song at the back, where type 2 takes it at the front.
    kit::NotificationCenter::defaultCenter().post(kPlayItemAdded, cell);
    EXPECT_EQ(*engine->getPlayMusicInfoList().back()->musicId(), "d");
}

TEST_F(PlayEngineTest, PlayErrorOfAnOnlineSongIsRecordedAndMovesOn) {
    // Holds the time still, since it is written into the record line compared below.
    kit::ManualClock clock(0, 1700000000123);
    CSessionMgr::SharedInstance().setUserIDForTesting(std::string("u1"));
    auto user = std::make_shared<User>();
    user->setKivoNum("10001");
    UserManager::shareUserManager().setLoginUserForTesting(user);
    ReachabilityManager::sharedInstance().setNetworkStatus(1);

    // The fixture keeps only notification names, so the error text needs an observer of its own.
    std::string errorText;
    auto o = kit::NotificationCenter::defaultCenter().addObserver(
        kPlayError, [&](const kit::Notification& n) { errorText = n.objectString(); });
    engine->setPlayList(makeSongs(3), 6, std::string("c"), std::nullopt);
    engine->setPlayMode(2);
    engine->playIndex(0);
    facade->current()->fail();
    turn();
    EXPECT_EQ(errorText, "播放当前网络歌曲失败.");
    auto lines = StatisticManager::shareStatisticManager().pendingLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "EP|u1|171|10001|0|1700000000123|w|\r\n");
    EXPECT_EQ(playing(), "1");

    // A downloaded song that fails writes no record; event 6 only announces the missing file.
    engine->setPlayList(makeSongs(1, 1), 2, std::string("下载歌曲"), std::nullopt);
    engine->playIndex(0);
    facade->current()->fail();
    turn();
    EXPECT_EQ(StatisticManager::shareStatisticManager().pendingLines().size(), 1u);
    EXPECT_EQ(engine->getPlaybackState(), 0) << "a one-song list stops after a failure";
    // posted was never cleared in this test, so this also shows that the first failure, which
    // moved on to song 1, announced no stop.
    EXPECT_EQ(count(kPlayStateChanged), 1) << "and says so, as any end of playback";
    engine->notifyEvent(6, std::string());
    EXPECT_EQ(count(kPlayErrorOfNoFile), 1);
}

TEST_F(PlayEngineTest, AllFailingListTerminatesAndSaysSoInEveryMode) {
    for (int mode : {1, 2, 3, 5}) {
        for (int type : {6, 9}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " type " << type);
            facade->started.clear();
            posted.clear();
            engine->setPlayList(makeSongs(4), type, std::string("bad") + std::to_string(type), std::nullopt);
            engine->setPlayMode(mode);
            for (int i = 0; i < 4; ++i) facade->failing.insert(std::to_string(i));
            engine->playIndex(0);
            // Each move after a failure waits for a later turn. Fifty turns are far more than four
            // songs need, so an engine that went round without end would exceed the five starts
            // allowed.
            for (int i = 0; i < 50; ++i) turn();
            EXPECT_LE(facade->started.size(), 5u);
            // A radio list drops the songs before the last one it reaches, so it may give up sooner.
            if (type != 9) {
                EXPECT_GE(facade->started.size(), 4u);
            }
            EXPECT_EQ(engine->getPlaybackState(), 0);
            // The stop is announced once, as the end of a list is (a radio list may end sooner,
            // announcing its end to the radio screen instead).
            if (type != 9) {
                EXPECT_EQ(count(kPlayStateChanged), 1);
            } else {
                EXPECT_GT(count(kPlayStateChanged) + count(kPlayListPlayEnd), 0);
            }
            facade->failing.clear();
        }
    }
}

TEST_F(PlayEngineTest, FailuresStopCountingOnceASongPlays) {
    engine->setPlayList(makeSongs(3), 6, std::string("c"), std::nullopt);
    engine->setPlayMode(3);
    facade->failing = {"1", "2"};
    engine->playIndex(1);
    // 1 and 2 fail, then 0 plays. After it ends the same two fail again: four failures on a
    // three-song list, which ends in silence unless the successful start cleared the count.
    for (int i = 0; i < 10; ++i) turn();
    EXPECT_EQ(playing(), "0") << "song 0 plays after two failures";
    facade->current()->end();
    turn();
    for (int i = 0; i < 10; ++i) turn();
    EXPECT_EQ(playing(), "0") << "a playing song resets the bound: 1 and 2 fail again, 0 plays again";
}

TEST_F(PlayEngineTest, StaleEventOfAReplacedPlayerIsDropped) {
    engine->setPlayList(makeSongs(3), 6, std::string("c"), std::nullopt);
    engine->setPlayMode(3);
    engine->playIndex(0);
    // Holding the old player keeps it alive, so its event is not lost merely because the player
    // was destroyed. If the event were obeyed, mode 3 would wrap from row 2 to row 0 and make a
    // third start.
    auto old = std::static_pointer_cast<FakePlayer>(facade->player());
    old->end();          // queued for a later turn
    engine->playIndex(2);  // the user moves on first
    turn();
    EXPECT_EQ(playing(), "2");
    EXPECT_EQ(facade->started.size(), 2u);
}

TEST_F(PlayEngineTest, StopCancelsAPendingMoveOn) {
    engine->setPlayList(makeSongs(3), 6, std::string("c"), std::nullopt);
    engine->setPlayMode(3);
    facade->failing = {"0"};
    engine->playIndex(0);
    // The failure was reported inside playIndex, but the move to song 1 waits for the next turn.
    // Without the cancel, that turn would make a second start.
    engine->stop();
    turn();
    EXPECT_EQ(facade->started.size(), 1u);
}

TEST_F(PlayEngineTest, NowPlayingAndBackgroundTask) {
    // The information centre is not among the things SetUp resets, so an earlier test's song could
    // still be there.
    kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    auto list = makeSongs(2);
    list[1]->setAlbumName("");
    engine->setPlayList(list, 6, std::string("c"), std::nullopt);
    engine->playIndex(0);
    auto info = kit::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, "歌0");
    EXPECT_DOUBLE_EQ(info->playbackDuration, 30);
    engine->playIndex(1);
    EXPECT_EQ(kit::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->title, "歌0")
        << "a song without an album leaves the information alone";
    EXPECT_EQ(kit::Application::shared().activeBackgroundTaskCount(), 1u) << "each start replaces the task";
    kit::Application::shared().expireBackgroundTasks();
    EXPECT_EQ(kit::Application::shared().activeBackgroundTaskCount(), 0u);
}

TEST_F(PlayEngineTest, EmptyQueueBehaviour) {
    engine->setPlayList({}, 6, std::string("e"), std::nullopt);
    engine->play();
    EXPECT_TRUE(facade->started.empty()) << "play with no song stops and posts nothing";
    EXPECT_EQ(count(kPlayItemChanged), 0);
    // Unlike play(), an explicit row is passed on even when there is no song. The facade logs
    // "nil" and reports the error within the call, so no turn() is needed before the counts.
    engine->playIndex(0);
    EXPECT_EQ(playing(), "nil");
    EXPECT_EQ(count(kPlayError), 1);
    EXPECT_EQ(count(kPlayItemChanged), 1);
}
