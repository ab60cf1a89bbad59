// The lyric action (message 64) against the fake protocol server and the real cache database.
#include <gtest/gtest.h>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdLyric.h"
#include "kit/store/Files.h"
#include "protocol/CActionLyric.h"
#include "protocol/ProtocolFixture.h"
#include "support/ReplyFrameBuilder.h"

using testsupport::FakeProtocolServer;

namespace {
// An unset txt leaves the whole txt element out of the reply, which is how a candidate or a
// text-less item is built; an empty string would still write an empty element.
struct LyricItem {
    int type;
    std::optional<std::string> txt;
    std::string name = "Song";
    std::string cacheId = "c";
};

// Names and texts go in as base64, but type and cacheId are written raw, so a cache id used here
// must hold no XML markup. An empty list gives a well-formed reply with an empty body, the "no
// items" case.
std::string lyricReply(const std::vector<LyricItem>& items) {
    std::string body;
    for (const auto& i : items) {
        body += "<item><type>" + std::to_string(i.type) + "</type><href1>" + i.cacheId + "</href1><info1>" +
                base64EncodeString(i.name) + "</info1>";
        if (i.txt) body += "<txt>" + base64EncodeString(*i.txt) + "</txt>";
        body += "</item>";
    }
    return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body>" + body + "</body></root>");
}

// What the requester learnt from one posting.
struct Answer {
    int32_t code = -1;
    // Stays unset both when the command has no lyric and when the envelope carries no lyric
    // command at all.
    std::optional<std::string> lyric;
    std::vector<std::string> candidates;
    bool filled = false;
};
}  // namespace

// Gives each test a newly created music database object and an observer that turns every lyric
// posting into an Answer. Postings arrive on the calling thread, so a test can look at answers
// right after the call or reply that caused them.
class LyricActionTest : public ProtocolFixture {
protected:
    void SetUp() override {
        ProtocolFixture::SetUp();
        // The shared objects are dropped before the tables are created, so that SharedInstance
        // builds a new database object for this test instead of handing out the previous test's.
        FileManager::resetSharedForTesting();
        CMusicDB::resetSharedForTesting();
        CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
        observation = kit::NotificationCenter::defaultCenter().addObserver(kLyricNotification, [this](const kit::Notification& n) {
            auto env = n.objectAs<MsgResponseData>();
            // A failed ASSERT leaves only this lambda, so a posting without an envelope adds no
            // Answer and the size checks in the test fail as well.
            ASSERT_TRUE(env);
            EXPECT_EQ(env->cmdId(), 4);
            Answer a;
            // The outcome code (64 for an answer, 72 to 75 for the failures) travels in
            // actionCmdId, while cmdId stays 4 whatever the outcome.
            a.code = env->actionCmdId();
            if (auto* cmd = env->dataAs<CCmdLyric>()) {
                a.lyric = cmd->lyric();
                a.filled = cmd->candidatesFilled();
                // Both fields are dereferenced unchecked; this holds because lyricReply writes a
                // name and a cache id for each item.
                for (const auto& c : cmd->candidates()) a.candidates.push_back(*c->songName() + "@" + *c->cacheId());
            }
            answers.push_back(a);
        });
    }
    void TearDown() override {
        // The observer's lambda holds a bare this, so it has to be removed before the fixture is
        // torn down.
        observation.remove();
        CMusicDB::resetSharedForTesting();
        ProtocolFixture::TearDown();
    }
    // Must name the same song as identify() below: cached() finds what the action stored only if
    // ids and names agree.
    static FacadeLyricRequest song(int kind, int mode = 1) {
        FacadeLyricRequest r;
        r.kind = kind;
        r.mode = mode;
        r.musicId = std::string("m1");
        r.songName = std::string("歌");
        r.singerName = std::string("Singer");
        r.albumName = std::string("Album");
        return r;
    }
    void send(const FacadeLyricRequest& r) {
        // This copy dies when send returns, long before most replies come in, so the action must
        // have taken what it needs from the record by then.
        FacadeRequest request = r;
        LvFacade::sendMessage(64, me, &request);
    }
    // The song every test's lyric belongs to, as the music database keys it.
    static void identify(CCmdLyric& cmd, int kind) {
        cmd.setKind(kind);
        cmd.setSongName("歌");
        cmd.setSingerName("Singer");
        cmd.setAlbumName("Album");
        cmd.setMusicId("m1");
    }
    void cache(const std::string& table, int kind, const std::string& text) {
        CCmdLyric cmd;
        identify(cmd, kind);
        CMusicDB::SharedInstance()->SaveLyric(text, &cmd, table);
    }
    // RequestLyric fills the command in place. The result is empty both for a song that is not in
    // the cache and for one found without a lyric.
    std::optional<std::string> cached(int kind) {
        CCmdLyric cmd;
        identify(cmd, kind);
        CMusicDB::SharedInstance()->RequestLyric(&cmd);
        return cmd.found() ? cmd.lyric() : std::nullopt;
    }
    static std::string afterKivo(const std::string& body) {
        auto at = body.find("</kivo>");
        // 7 is the length of the closing kivo tag. Without that tag the whole body comes back, so
        // a failing comparison shows what was really sent.
        return at == std::string::npos ? body : body.substr(at + 7);
    }

    std::shared_ptr<int> me = std::make_shared<int>(4);
    std::vector<Answer> answers;
    kit::Observation observation;
};

TEST_F(LyricActionTest, CachedLyricIsAnsweredAtOnceWithoutARequest) {
    cache("DownloadMusicTable", 2, "[00:01.00]cached");
    // No session is open yet, so a cache miss would show up as a session request in the server's
    // count.
    send(song(2));
    ASSERT_EQ(answers.size(), 1u) << "answered before the facade call returned";
    EXPECT_EQ(answers[0].code, 64);
    EXPECT_EQ(answers[0].lyric, "[00:01.00]cached");
    EXPECT_EQ(server.count(), 0u) << "no session request, no lyric request";
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());

    // With a cache id the server is asked although the cache holds a lyric.
    openSession();
    auto withId = song(2);
    withId.cacheId = std::string("lrc-9");
    send(withId);
    // One post comes from openSession, the other is the lyric request.
    ASSERT_EQ(server.count(), 2u);
    // A request by cache id carries no gt, gl, music or singer, although the record has the song's
    // names.
    EXPECT_EQ(afterKivo(server.last()->body), "<cid>111</cid><cacheid>lrc-9</cacheid></root>");
}

// Bodies are compared as whole strings, so the order of the elements counts as well as their
// content.
TEST_F(LyricActionTest, RequestBodies) {
    openSession("S-2");
    send(song(3));
    EXPECT_EQ(server.last()->body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-2</sid><v>171</v>"
              "<kivo>(null)</kivo><cid>111</cid><gt>1</gt><gl>m1</gl><music>" +
                  base64EncodeString("歌") + "</music><singer>U2luZ2Vy</singer></root>");

    // In mode 0 the search keys replace the song: gl is empty although musicId is set, music holds
    // key1 ("love" becomes bG92ZQ==), and singer is not taken from singerName.
    auto keys = song(3, 0);
    keys.key1 = std::string("love");
    send(keys);
    EXPECT_EQ(afterKivo(server.last()->body),
              "<cid>111</cid><gt>0</gt><gl></gl><music>bG92ZQ==</music><singer>(null)</singer></root>")
        << "a missing key is written as (null)";

    // In mode 1 a missing id or song name gives an empty element, unlike the (null) of a missing
    // key.
    auto nameless = song(3);
    nameless.musicId.reset();
    nameless.songName.reset();
    send(nameless);
    EXPECT_EQ(afterKivo(server.last()->body),
              "<cid>111</cid><gt>1</gt><gl></gl><music></music><singer>U2luZ2Vy</singer></root>");
}

TEST_F(LyricActionTest, CandidatesComeOnlyFromType12Items) {
    openSession();
    send(song(3, 0));
    // The type 9 item sits between candidates to show that it is skipped without ending the list
    // and that the order of the others is kept.
    ASSERT_TRUE(server.last()->reply(lyricReply({{12, {}, "A", "c1"}, {9, {}, "X", "cx"}, {12, {}, "B", "c2"},
                                                  {12, {}, "C", "c3"}})));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 64);
    EXPECT_TRUE(answers[0].filled);
    EXPECT_FALSE(answers[0].lyric);
    EXPECT_EQ(answers[0].candidates, (std::vector<std::string>{"A@c1", "B@c2", "C@c3"}));
}

TEST_F(LyricActionTest, RepliesByContent) {
    struct Case {
        const char* what;
        int kind;
        std::vector<LyricItem> items;
        int32_t code;
        std::optional<std::string> lyric;
        std::optional<std::string> stored;  // what the cache holds afterwards
    };
    // In the third case the reply does hold items, so the code is 64 even though no lyric is
    // found; 75 is left for a reply without items.
    const Case cases[] = {
        {"text of the first item, a downloaded song", 2, {{9, "[00:01.00]a"}}, 64, "[00:01.00]a", "[00:01.00]a"},
        {"an online song is never stored", 3, {{9, "[00:01.00]b"}}, 64, "[00:01.00]b", std::nullopt},
        {"text only in a later item gives none", 2, {{9, {}}, {9, "[00:01.00]c"}}, 64, std::nullopt, std::nullopt},
        {"no items", 2, {}, 75, std::nullopt, std::nullopt},
    };
    openSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty cache: the lyric stored by the first would otherwise answer the
        // third, which asks for the same song and kind, and no request would go out. The shared
        // object is dropped before its file is deleted, then the tables are made anew.
        CMusicDB::resetSharedForTesting();
        kit::Files::removeItem(CMusicDB::SharedInstance()->databasePath());
        CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
        answers.clear();
        send(song(c.kind));
        ASSERT_TRUE(server.last()->reply(lyricReply(c.items)));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].code, c.code);
        EXPECT_EQ(answers[0].lyric, c.lyric);
        EXPECT_TRUE(answers[0].candidates.empty());
        EXPECT_EQ(cached(2), c.stored);
    }
}

TEST_F(LyricActionTest, LyricFetchedByAddressForADownloadIsStoredAndNotPosted) {
    openSession("S-1");
    // Kind 4 fetches a lyric ahead for a download. It is stored where a lookup by kind 2 finds it.
    auto ahead = song(4);
    ahead.lrcUrl = std::string("lrc/7.lrc");
    send(ahead);
    auto get = server.last();
    EXPECT_EQ(get->url, "http://127.0.0.1:9/lrc/7.lrc") << "the picture host of the session reply";
    EXPECT_EQ(get->body, "");
    // A lyric file is plain text, not a framed XML reply, and is stored with its final line break.
    ASSERT_TRUE(get->reply("[00:02.00]下载的歌词\n"));
    EXPECT_TRUE(answers.empty()) << "nothing is posted for a lyric fetched ahead";
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty()) << "the action left the in-flight list";
    EXPECT_EQ(cached(2), "[00:02.00]下载的歌词\n") << "the download finds it in the cache";

    // A lyric file that is not UTF-8 text stores nothing and gives no lyric.
    auto local = song(1);
    // Another music id keeps this song apart from the lyric just stored for m1.
    local.musicId = std::string("m2");
    local.lrcUrl = std::string("lrc/8.lrc");
    send(local);
    // The byte 0xff never occurs in UTF-8, so the text cannot be decoded. Unlike kind 4, kind 1
    // posts its outcome.
    ASSERT_TRUE(server.last()->reply(std::string("\xff\xfe[00", 5)));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 75);
    EXPECT_FALSE(answers[0].lyric);
}

TEST_F(LyricActionTest, FailuresAnswerOnce) {
    // No session to be had.
    send(song(3));
    // With no session open, the last post is the session request, not the lyric request.
    ASSERT_TRUE(server.last()->replyWithoutResponse());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 73);

    openSession();
    send(song(3));
    ASSERT_TRUE(server.last()->fail());
    EXPECT_EQ(answers.back().code, 74);

    send(song(3));
    // The post is kept so that a reply can be tried after the time-out.
    auto late = server.last();
    clock.advance(15.0);
    EXPECT_EQ(answers.back().code, 72);
    EXPECT_FALSE(late->reply(lyricReply({{9, "[00:01.00]x"}}))) << "the time-out cancelled the request";
    // One answer for each of the three failures; the late reply added none.
    EXPECT_EQ(answers.size(), 3u);
}

TEST_F(LyricActionTest, WaitsForItsOwnSessionAnswerOnly) {
    send(song(3));
    auto sessionPost = server.last();
    kit::NotificationCenter::defaultCenter().post(kSessionNotification);
    EXPECT_TRUE(answers.empty()) << "another caller's session news does not end the lyric request";
    // The session reply alone moves the action on: the lyric request goes out before reply()
    // returns, as the second post.
    ASSERT_TRUE(sessionPost->reply(FakeProtocolServer::sessionReply(std::string("S-3"))));
    ASSERT_EQ(server.count(), 2u);
    EXPECT_NE(server.last()->body.find("<cid>111</cid>"), std::string::npos);
}
