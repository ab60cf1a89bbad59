// The lyric manager and its tasks, through the facade, against the fake protocol server.
#include <gtest/gtest.h>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdLyric.h"
#include "player/CLyricParser.h"
#include "player/LrcManager.h"
#include "player/LvAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "protocol/ProtocolFixture.h"
#include "support/ReplyFrameBuilder.h"

namespace {
// Reports as the player screens would keep them.
class Observer : public LrcDelegate {
public:
    std::vector<std::string> log;
    std::vector<int32_t> offsets;  // handed with each list of lines
    void handleLrcState(int32_t state, const std::optional<std::string>& id) override {
        log.push_back("state " + std::to_string(state) + " " + id.value_or("nil"));
    }
    void handleResut(int32_t state, const std::optional<std::string>& id, const LyricCandidateList* list) override {
        std::string s = "list " + std::to_string(state) + " " + id.value_or("nil") + ":";
        for (const auto& c : *list) s += " " + c->songName().value_or("?");
        log.push_back(s);
    }
    void handleResut(int32_t state, const std::optional<std::string>& id, const LyricLineList* lines,
                     int32_t offset) override {
        offsets.push_back(offset);
        std::string s = "lines " + std::to_string(state) + " " + id.value_or("nil") + ":";
        for (const auto& l : *lines) s += " " + std::to_string(l.time) + "=" + l.text;
        log.push_back(s);
    }
};

// The engine's player, with a state the test sets.
class StatePlayer : public LvAudioPlayer {
public:
    int32_t state = 0;
    void initPlayerWithSong(const LvMediaInfoPtr&) override {}
    void play() override {}
    void stop() override {}
    int32_t playbackState() override { return state; }
};

LvMediaInfoPtr song(const std::string& id, int32_t type = 0) {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setMusicType(type);
    s->setSongName("歌" + id);
    s->setSingerName("Singer");
    s->setAlbumName("Album");
    return s;
}

std::string reply(const std::string& items) {
    return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body>" + items + "</body></root>");
}
std::string textReply(const std::string& lrc) {
    return reply("<item><type>9</type><txt>" + base64EncodeString(lrc) + "</txt></item>");
}
std::string candidateReply(const std::vector<std::string>& names) {
    std::string items;
    for (const auto& n : names)
        items += "<item><type>12</type><href1>c-" + n + "</href1><info1>" + base64EncodeString(n) + "</info1></item>";
    return reply(items);
}
}  // namespace

class LrcManagerTest : public ProtocolFixture {
protected:
    void SetUp() override {
        ProtocolFixture::SetUp();
        FileManager::resetSharedForTesting();
        CMusicDB::resetSharedForTesting();
        CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
        LvPlayEngine::resetForTesting();
        LrcManager::resetForTesting();
        CLyricParser::ResetSharedForTesting();
        engine = LvPlayEngine::sharePlayEngine();
        player = std::make_shared<StatePlayer>();
        engine->setAudioPlayerForTesting(player);
        manager = LrcManager::sharedInstance();
        observer = std::make_shared<Observer>();
        manager->registerService(observer);
        openSession();
    }
    void TearDown() override {
        manager.reset();
        LrcManager::resetForTesting();
        engine.reset();
        LvPlayEngine::resetForTesting();
        CMusicDB::resetSharedForTesting();
        ProtocolFixture::TearDown();
    }
    // Lyric requests sent so far (the session request is the first post).
    size_t lyricRequests() const { return server.count() - 1; }
    void play(const LvMediaInfoPtr& s) {
        engine->setPlayList({s}, 6, std::string("t"), std::nullopt);
        engine->playIndex(0);
        player->state = 5;
    }

    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<StatePlayer> player;
    std::shared_ptr<LrcManager> manager;
    std::shared_ptr<Observer> observer;
};

TEST_F(LrcManagerTest, ObserversHearTheStatesAndTheLines) {
    auto a = song("1");
    play(a);
    manager->requestLrc(a);
    ASSERT_EQ(lyricRequests(), 1u);
    ASSERT_TRUE(server.last()->reply(textReply("[00:02.00]second\n[00:01.50]first\n")));
    EXPECT_EQ(observer->log, (std::vector<std::string>{"state 1 1", "lines 2 1: 1500=first 2000=second"}));

    // Asking again for the same song re-reports the kept lines without a request.
    manager->requestLrc(a);
    EXPECT_EQ(lyricRequests(), 1u);
    EXPECT_EQ(observer->log.back(), "lines 2 1: 1500=first 2000=second");
}

TEST_F(LrcManagerTest, LinesKeepTheOffsetOfTheirOwnLyric) {
    auto a = song("1");
    play(a);
    manager->requestLrc(a);
    ASSERT_TRUE(server.last()->reply(textReply("[offset:300]\n[00:01.00]one\n")));
    // Another lyric parsed afterwards (a download's, say) leaves the shared parser with its offset.
    CLyricParser::SharedInstance()->Clear();
    CLyricParser::SharedInstance()->Parse("[offset:900]\n[00:02.00]other\n");
    manager->requestLrc(a);
    EXPECT_EQ(observer->offsets, (std::vector<int32_t>{300, 300}));
    EXPECT_EQ(manager->songTask()->lyricOffset(), 300);
}

TEST_F(LrcManagerTest, ARepeatedRequestWhileWaitingSendsOneMessage) {
    auto a = song("1");
    manager->requestLrc(a);
    manager->requestLrc(song("1"));  // an equal song record
    EXPECT_EQ(lyricRequests(), 1u);
    EXPECT_EQ(observer->log, (std::vector<std::string>{"state 1 1", "state 1 1"}));
}

TEST_F(LrcManagerTest, NoneIsKeptUntilAnotherSongIsAsked) {
    auto a = song("1");
    manager->requestLrc(a);
    ASSERT_TRUE(server.last()->reply(textReply("[ti:no timed lines]\n")));
    EXPECT_EQ(observer->log.back(), "state 4 1") << "a text without timed lines is no lyric";
    manager->requestLrc(a);
    EXPECT_EQ(lyricRequests(), 1u);
    EXPECT_EQ(observer->log.back(), "state 4 1");

    manager->requestLrc(song("2"));
    manager->requestLrc(a);
    EXPECT_EQ(lyricRequests(), 3u) << "another song and back asks again";
}

TEST_F(LrcManagerTest, AReplyForASongNoLongerPlayingIsIgnored) {
    auto a = song("1");
    play(a);
    manager->requestLrc(a);
    auto pending = server.last();
    play(song("2"));
    ASSERT_TRUE(pending->reply(textReply("[00:01.00]late\n")));
    EXPECT_EQ(observer->log, std::vector<std::string>{"state 1 1"});
    EXPECT_EQ(manager->songTask()->state(), LyricTask::kRequesting) << "the state stays at requesting";
}

TEST_F(LrcManagerTest, SearchGivesCandidatesAndTheChosenOneItsLyric) {
    auto a = song("1");
    manager->requestLrc(a);
    ASSERT_TRUE(server.last()->reply(textReply("")));
    observer->log.clear();

    auto b = song("7");
    manager->requestLrc(b, std::string("word"), std::string("Singer"));
    ASSERT_TRUE(server.last()->reply(candidateReply({"甲", "乙"})));
    EXPECT_EQ(observer->log, (std::vector<std::string>{"state 1 7", "list 3 1: 甲 乙"}))
        << "reports after the first carry the song of the last song request";

    manager->requestLrc(b, std::string("c-甲"));
    EXPECT_NE(server.last()->body.find("<cacheid>c-甲</cacheid>"), std::string::npos);
    ASSERT_TRUE(server.last()->reply(textReply("[00:03.00]chosen\n")));
    EXPECT_EQ(observer->log.back(), "lines 2 1: 3000=chosen");
}

TEST_F(LrcManagerTest, FailuresEndInNone) {
    auto a = song("1");
    manager->requestLrc(a);
    ASSERT_TRUE(server.last()->fail());
    EXPECT_EQ(observer->log.back(), "state 4 1");
}

TEST_F(LrcManagerTest, RegistrationsCountTwiceAndLeaveOneAtATime) {
    manager->registerService(observer);
    manager->requestLrc(song("1"));
    EXPECT_EQ(observer->log.size(), 2u);
    manager->unregisterService(observer.get());
    manager->requestLrc(song("2"));
    EXPECT_EQ(observer->log.size(), 3u);
    manager->removeAllService();
    manager->requestLrc(song("3"));
    EXPECT_EQ(observer->log.size(), 3u);
    manager->requestLrc(nullptr);
    EXPECT_EQ(lyricRequests(), 3u) << "a nil song asks nothing";
}

TEST_F(LrcManagerTest, ADownloadedSongIsAnsweredFromTheCache) {
    auto d = song("9", 1);
    CCmdLyric cmd;
    cmd.setKind(2);
    cmd.setSongName(d->songName());
    cmd.setSingerName(d->singerName());
    cmd.setAlbumName(d->albumName());
    cmd.setMusicId(d->musicId());
    CMusicDB::SharedInstance()->SaveLyric(std::string("[00:01.00]saved\n"), &cmd, "DownloadMusicTable");
    manager->requestLrc(d);
    EXPECT_EQ(lyricRequests(), 0u);
    EXPECT_EQ(observer->log, (std::vector<std::string>{"state 1 9", "lines 2 9: 1000=saved"}));
}

TEST_F(LrcManagerTest, ForceRequestStoresWithoutTelling) {
    auto d = song("5");
    d->setLrcUrl("lrc/5.lrc");
    manager->forceRequestLrc(d);
    auto get = server.last();
    EXPECT_EQ(get->url, "http://127.0.0.1:9/lrc/5.lrc");
    ASSERT_TRUE(get->reply("[00:01.00]ahead\n"));
    EXPECT_TRUE(observer->log.empty());
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}
