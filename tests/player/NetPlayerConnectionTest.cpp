// The streaming player's connection: the request, continuation after an early end, reconnect
// after a read error, the watchdog, stopping, and answers that are not a song.
#include <gtest/gtest.h>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "player/LvPlayEngine.h"
#include "protocol/ReachabilityManager.h"
#include "support/AudioTestFiles.h"
#include "support/NetPlayerFixture.h"

using testsupport::NetPlayerFixture;

namespace {

// Time-outs are driven by moving the manual clock, while waits for the player and the service poll
// until something has really happened. A test first waits for the state or request it needs and
// only then advances, so that the jump counts against the right connection.
class NetPlayerConnectionTest : public NetPlayerFixture {
protected:
    void advance(double seconds) { kit::Clock::manual()->advance(seconds); }
    int playErrors = 0;
    // Has to be called before the song is played, since only errors posted after registration are
    // counted.
    void countPlayErrors() {
        observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
            kPlayError, [this](const kit::Notification&) { ++playErrors; }));
    }
    // Plays until the first request's bytes have all played and the player buffers.
    void playUntilStarved(const std::shared_ptr<LvNetAudioPlayer>& player) {
        // Waiting for playing first keeps any buffering before the start from being taken for
        // starvation. The second wait plays sound, which is what uses up the received bytes.
        ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
        ASSERT_TRUE(playOn([&] { return player->state() == kStateBuffering; }));
    }
};

}  // namespace

TEST(NetPlayerAddress, RefererIsTheHostOfAnHttpAddress) {
    // The host ends at the first colon, slash or question mark after the scheme, or at the end of
    // the address, so neither a port nor a query gets into the referer.
    const std::pair<const char*, const char*> cases[] = {
        {"http://music.example.com/a/b.mp3", "music.example.com"},
        {"http://127.0.0.1:8080/music/1.mp3", "127.0.0.1"},
        {"http://host?x=1", "host"},
        {"http://host", "host"},
        {"https://secure.example.com/a.mp3", ""},
        {"ftp://x/y", ""},
    };
    for (auto& [address, referer] : cases) EXPECT_EQ(LvNetAudioPlayer::refererForAddress(address), referer) << address;
}

TEST(NetPlayerAddress, AddressesAreEscapedAndFileTypesHinted) {
    // The character becomes its three UTF-8 bytes, E6 AD 8C, and the space %20. The existing %41
    // stays as it is; escaping its percent sign again would give %2541 and name another resource.
    // The query's own separators are kept as well.
    EXPECT_EQ(LvNetAudioPlayer::URLEncodedString("http://h/歌 1.mp3?a=b&c=%41"),
              "http://h/%E6%AD%8C%201.mp3?a=b&c=%41");
    EXPECT_FALSE(LvNetAudioPlayer::initWithNetURL(std::nullopt));
    auto song = std::make_shared<LvMediaInfo>();
    song->setUrl("http://h/a.mp3");
    // The address is the same in both attempts, so the music type alone decides: 1 yields no
    // player and 0 yields one.
    song->setMusicType(1);
    EXPECT_FALSE(LvNetAudioPlayer::initWithMediaInfo(song));
    song->setMusicType(0);
    EXPECT_TRUE(LvNetAudioPlayer::initWithMediaInfo(song));
    // The last pair shows the fallback: an extension without a hint of its own is treated as mp3.
    const std::pair<const char*, const char*> hints[] = {{"mp3", "MPG3"}, {"wav", "WAVE"}, {"aifc", "AIFC"},
                                                         {"aiff", "AIFF"}, {"m4a", "m4af"}, {"mp4", "mp4f"},
                                                         {"caf", "caff"},  {"aac", "adts"}, {"ogg", "MPG3"}};
    for (auto& [ext, code] : hints) {
        const uint32_t c = LvNetAudioPlayer::hintForFileExtension(ext);
        // The code packs four characters with the first in the highest byte, so "MPG3" is
        // 0x4D504733. Taking the top byte first restores the reading order, and the final 0 ends
        // the string for the comparison.
        const char text[5] = {char(c >> 24), char(c >> 16), char(c >> 8), char(c), 0};
        EXPECT_STREQ(text, code) << ext;
    }
    EXPECT_EQ(LvNetAudioPlayer::stringForErrorCode(7), "No audio data found.");
    EXPECT_EQ(LvNetAudioPlayer::stringForErrorCode(19), "Audio playback failed");
    // An unknown code gets the general failure text, the same one as code 19.
    EXPECT_EQ(LvNetAudioPlayer::stringForErrorCode(99), "Audio playback failed");
}

TEST_F(NetPlayerConnectionTest, TheRequestCarriesTheCookieAndTheHostAsReferer) {
    auto song = onlineSong(12);
    playOne(song);
    auto player = current();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
    auto requests = songRequests(song);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Cookie"), "lirvo_fromtag=18");
    EXPECT_EQ(requests[0].header("Referer"), "127.0.0.1");
    // The first request asks for the whole song; a range appears only when a broken transfer is
    // resumed.
    EXPECT_FALSE(requests[0].hasHeader("Range"));
    EXPECT_EQ(player->httpHeaders().get("Content-Length"), std::to_string(bytesOf(song).size()));
}

TEST_F(NetPlayerConnectionTest, AServerThatClosesAtSixtyPercentIsContinuedWithARange) {
    auto song = onlineSong(30);
    const int64_t size = int64_t(bytesOf(song).size());
    const int64_t cut = size * 6 / 10;
    // With a count of 1 the fault is used up by the first request, so the continuation is served
    // normally.
    svc().addFault({.pathPrefix = pathOf(song), .dropAfterBytes = cut, .count = 1});
    playOne(song);
    ASSERT_TRUE(playOn([&] { return finished(); }));
    // Delegate calls and notices may still be queued on the main loop when the song ends; the
    // counts below are read after they have run.
    kit::RunLoop::main().runPending();
    EXPECT_EQ(delegate->count(0), 1);
    EXPECT_EQ(delegate->count(1), 0);
    auto requests = songRequests(song);
    ASSERT_EQ(requests.size(), 2u);
    // Bytes are numbered from 0, so after cut bytes the next one wanted is number cut. For a size
    // of 480000 the cut is 288000, and the range starts there.
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(cut) + "-" + std::to_string(size));
    EXPECT_EQ(requests[1].header("Cookie"), "lirvo_fromtag=18");
    // The continuation follows the bytes exactly: nothing is lost or heard twice.
    auto streams = capture->queueStreams();
    // Both connections must feed the same stream; a restart would open a second one.
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0].samples == testaudio::decodeDirect(fileOf(song)).samples);
}

TEST_F(NetPlayerConnectionTest, AContinuationThatIsNotARangeAnswerFailsTheSong) {
    auto song = onlineSong(30);
    const int64_t size = int64_t(bytesOf(song).size());
    svc().addFault({.pathPrefix = pathOf(song), .dropAfterBytes = size * 6 / 10, .count = 1});
    // Takes effect on the second request, once the fault above has been spent. An answer that
    // starts again at byte 0 would put the song's beginning into its middle, so the player has to
    // reject it.
    svc().addFault({.pathPrefix = pathOf(song), .ignoreRange = true});
    countPlayErrors();
    playOne(song);
    auto player = current();
    ASSERT_TRUE(playOn([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    EXPECT_EQ(player->errorCode(), kAudioErrNoAudioDataFound);
    EXPECT_EQ(delegate->count(1), 1);
    EXPECT_EQ(delegate->count(0), 0);
    EXPECT_EQ(playErrors, 1);
    // The rejected continuation is not tried a third time.
    EXPECT_EQ(songRequests(song).size(), 2u);
}

TEST_F(NetPlayerConnectionTest, OneReadErrorReconnectsOnceAtTheSamePlace) {
    auto song = onlineSong(30);
    const int64_t size = int64_t(bytesOf(song).size());
    svc().addFault({.pathPrefix = pathOf(song), .stallAfterBytes = size * 4 / 10, .count = 1});
    playOne(song);
    auto player = current();
    playUntilStarved(player);
    // Read before the clock moves, while the player is starved, because this is the place the
    // reconnect has to return to.
    const double at = player->progress();
    // No byte for 20 s is a read error.
    advance(21);
    ASSERT_TRUE(waitUntil([&] { return songRequests(song).size() == 2; }));
    const std::string range = songRequests(song)[1].header("Range");
    ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
    // Six characters of "bytes=" are skipped, and stoll stops at the dash. The byte offset as a
    // share of the file is compared with the played time as a share of the song: byte 192000 of
    // 480000 and 12 s of 30 are both 0.4. The margin allows for the place being worked out from
    // time.
    EXPECT_NEAR(double(std::stoll(range.substr(6))) / double(size), at / song->duration(), 0.08);
    ASSERT_TRUE(playOn([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    EXPECT_EQ(delegate->count(0), 1);
    EXPECT_EQ(delegate->count(1), 0);
    EXPECT_EQ(songRequests(song).size(), 2u);
}

TEST_F(NetPlayerConnectionTest, ASecondReadErrorBeforeAnyGoodReadFailsWithPlayError) {
    auto song = onlineSong(30);
    const int64_t size = int64_t(bytesOf(song).size());
    svc().addFault({.pathPrefix = pathOf(song), .stallAfterBytes = size * 4 / 10, .count = 1});
    // Used by the reconnect, which then gets no answer, so no good read comes between the two
    // errors.
    svc().addFault({.pathPrefix = pathOf(song), .stall = true, .count = 1});
    countPlayErrors();
    playOne(song);
    auto player = current();
    playUntilStarved(player);
    advance(21);
    // The second request must have arrived before the clock moves again; otherwise both jumps
    // would fall on the first connection.
    ASSERT_TRUE(waitUntil([&] { return songRequests(song).size() == 2; }));
    // The reconnect stays mute: after 20 s more the song fails.
    ASSERT_TRUE(waitUntil([&] { return player->state() == kStateWaitingForData; }));
    advance(21);
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    EXPECT_EQ(player->errorCode(), kAudioErrNoAudioDataFound);
    EXPECT_EQ(playErrors, 1);
    EXPECT_EQ(delegate->count(0), 0);
    // Only one reconnect is allowed without a good read in between, so there is no third request.
    EXPECT_EQ(songRequests(song).size(), 2u);
    EXPECT_TRUE(player->waitForThreadEnd(5));
}

TEST_F(NetPlayerConnectionTest, AReadErrorWithoutNetworkFailsAtOnce) {
    auto song = onlineSong(30);
    const int64_t size = int64_t(bytesOf(song).size());
    svc().addFault({.pathPrefix = pathOf(song), .stallAfterBytes = size * 4 / 10, .count = 1});
    countPlayErrors();
    playOne(song);
    auto player = current();
    playUntilStarved(player);
    // Set before the clock moves, so that the read error already finds the network gone. That is
    // why a single request is expected at the end.
    ReachabilityManager::sharedInstance().setNetworkStatus(0);
    advance(21);
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    EXPECT_EQ(player->errorCode(), kAudioErrNoAudioDataFound);
    EXPECT_EQ(playErrors, 1);
    EXPECT_EQ(songRequests(song).size(), 1u);
}

TEST_F(NetPlayerConnectionTest, TheWatchdogFailsASongThatStaysMuteForTwentySeconds) {
    auto song = onlineSong(15);
    svc().addFault({.pathPrefix = pathOf(song), .stall = true});
    countPlayErrors();
    playOne(song);
    auto player = current();
    // The clock may only move once the request is out, so that the 19 seconds count as waiting for
    // this answer.
    ASSERT_TRUE(waitUntil([&] { return songRequests(song).size() == 1; }));
    advance(19);
    // The condition never holds, so the loop simply runs for the given time and gives a watchdog
    // that fires too early the chance to show itself.
    kit::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(player->errorCode(), 0);
    EXPECT_EQ(player->state(), kStateWaitingForData);
    // Brings the total to 20.5 s, just past the limit of 20.
    advance(1.5);
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    // Differs from the code for a read error in the middle of a song: here not one byte had come.
    EXPECT_EQ(player->errorCode(), kAudioErrNetworkConnectionFailed);
    EXPECT_EQ(playErrors, 1);
    EXPECT_EQ(delegate->count(0), 0);
    EXPECT_TRUE(player->waitForThreadEnd(5));
}

TEST_F(NetPlayerConnectionTest, StopReturnsWithTheThreadWoundDown) {
    struct Case {
        const char* name;
        bool mute;
    };
    for (const Case& c : {Case{"playing", false}, Case{"waiting for a mute server", true}}) {
        SCOPED_TRACE(c.name);
        // Faults and events outlive a round, so both are cleared to keep one case from affecting
        // the next.
        svc().clearFaults();
        delegate->events.clear();
        auto song = onlineSong(25);
        if (c.mute) svc().addFault({.pathPrefix = pathOf(song), .stall = true});
        playOne(song);
        // Held by the test, so the player can still be questioned after the engine has stopped it.
        auto player = current();
        ASSERT_TRUE(player);
        if (c.mute)
            ASSERT_TRUE(waitUntil([&] { return player->state() == kStateWaitingForData; }));
        else
            ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
        engine->stop();
        // Checked directly after stop, with no wait in between: the state must already be back
        // when the call returns. The thread itself gets up to five seconds to end.
        EXPECT_EQ(player->state(), kStateInitialized);
        EXPECT_EQ(player->stopReason(), kStopReasonUser);
        EXPECT_TRUE(player->waitForThreadEnd(5));
        EXPECT_FALSE(player->threadRunning());
        kit::RunLoop::main().runUntil([] { return false; }, 0.05);
        // A stop by the user is neither an end nor a failure. The loop ran first so that a late
        // event would be seen here.
        EXPECT_EQ(delegate->events.size(), 0u);
        // Lets go of the request held open by the mute case, so it does not linger in the service.
        svc().releaseStalls();
    }
    // A player that never started stops at once.
    auto idle = LvNetAudioPlayer::initWithNetURL(svc().baseUrl() + "/music/x.mp3");
    idle->stop();
    EXPECT_EQ(idle->state(), kStateInitialized);
}

TEST_F(NetPlayerConnectionTest, AnErrorAnswerFailsTheSongAtOnce) {
    auto missing = onlineSongAt("/music/no-such-song.mp3");
    auto song = onlineSong(14);
    svc().addFault({.pathPrefix = pathOf(song), .status = 503});
    // One address has no song behind it, and the other song exists but is answered with 503; both
    // must fail in the same way.
    for (const auto& s : {missing, song}) {
        SCOPED_TRACE(s->url());
        delegate->events.clear();
        playOne(s);
        auto player = current();
        ASSERT_TRUE(player);
        // No clock moves: the failure does not wait for the watchdog.
        ASSERT_TRUE(waitUntil([&] { return finished(); }));
        kit::RunLoop::main().runPending();
        EXPECT_EQ(player->errorCode(), kAudioErrNoAudioDataFound);
        EXPECT_EQ(delegate->count(1), 1);
        EXPECT_EQ(delegate->count(0), 0);
        // The body of an error answer must not be played as if it were sound.
        EXPECT_EQ(capture->queueStreams().size(), 0u);
    }
}
