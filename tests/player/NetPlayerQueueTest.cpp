// The streaming player's parsing and queue: packets into the ring of 16 buffers, the start
// after 15, buffering, the bit-rate estimate and duration, seeking.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/core/RunLoop.h"
#include "support/AudioTestFiles.h"
#include "support/NetPlayerFixture.h"

using testsupport::NetPlayerFixture;

namespace {

class NetPlayerQueueTest : public NetPlayerFixture {
protected:
    static bool contains(const std::vector<int32_t>& v, std::vector<int32_t> seq) {
        return std::search(v.begin(), v.end(), seq.begin(), seq.end()) != v.end();
    }
};

}  // namespace

TEST_F(NetPlayerQueueTest, StreamsAThirtySecondSongSampleForSample) {
    auto song = onlineSong(30);
    playOne(song);
    auto player = current();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playOn([&] { return finished(); }));
    kit::RunLoop::main().runPending();

    EXPECT_EQ(delegate->count(0), 1);
    EXPECT_EQ(delegate->count(1), 0);
    const auto states = statesOf(player);
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 4), (std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_EQ(std::vector<int32_t>(states.end() - 3, states.end()), (std::vector<int32_t>{7, 8, 0}));
    EXPECT_TRUE(player->waitForThreadEnd(5));

    // What the queue played is what libmpg123 makes of the file.
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    auto direct = testaudio::decodeDirect(fileOf(song));
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    EXPECT_EQ(int(streams[0].channels), direct.channels);
    ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[0].samples == direct.samples);

    // Duration from the packets' bit rate and the file length.
    EXPECT_EQ(player->fileLength(), int64_t(bytesOf(song).size()));
    EXPECT_NEAR(player->duration(), song->duration(), 1.0);
    EXPECT_GT(player->calculatedBitRate(), 8000.0);
    EXPECT_LT(player->calculatedBitRate(), 330000.0);
}

TEST_F(NetPlayerQueueTest, PlaybackStartsOnceFifteenBuffersWaitOrAtTheEndOfAShortSong) {
    // A whole song: nothing is played, so the ring fills and the queue starts at 15.
    auto song = onlineSong(20);
    playOne(song);
    auto player = current();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
    EXPECT_EQ(player->buffersQueuedAtFirstStart(), LvNetAudioPlayer::kBuffersToStart);
    EXPECT_GT(player->packetBufferSize(), 400u);
    EXPECT_LE(player->packetBufferSize(), 2000u);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(statesOf(player), (std::vector<int32_t>{1, 2, 4, 5}));
    engine->stop();

    // A song shorter than 15 buffers starts when its data ends, and plays to its end.
    auto tiny = shortSong(song, 5000);
    delegate->events.clear();
    playOne(tiny);
    auto shortPlayer = current();
    ASSERT_TRUE(shortPlayer);
    ASSERT_TRUE(playOn([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    EXPECT_GT(shortPlayer->buffersQueuedAtFirstStart(), 0);
    EXPECT_LT(shortPlayer->buffersQueuedAtFirstStart(), LvNetAudioPlayer::kBuffersToStart);
    EXPECT_EQ(delegate->count(0), 1);
    EXPECT_EQ(delegate->count(1), 0);
    // Flushing the end starts the queue; once it runs the song plays (5, which opens the
    // listening record) and plays out what is queued.
    const auto states = statesOf(shortPlayer);
    EXPECT_TRUE(contains(states, {2, 3, 4})) << ::testing::PrintToString(states);
    ASSERT_GE(states.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(states.end() - 5, states.end()), (std::vector<int32_t>{4, 5, 7, 8, 0}))
        << ::testing::PrintToString(states);
    // Only the short song was played (the first one was stopped before any output).
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_GT(streams[0].samples.size(), 0u);
}

TEST_F(NetPlayerQueueTest, AThrottledServerShowsBufferingAndRecovers) {
    auto base = onlineSong(20);
    const auto size = int64_t(bytesOf(base).size());
    auto song = throttledSong(base, size * 4 / 10);
    playOne(song);
    auto player = current();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
    // Everything allowed has played: the player buffers.
    ASSERT_TRUE(playOn([&] { return player->state() == kStateBuffering; }));
    EXPECT_EQ(engine->getPlaybackState(), kStateBuffering);
    EXPECT_TRUE(engine->isPlaying());
    const double frozen = player->progress();
    EXPECT_GT(frozen, 3.0);
    allowAll();
    ASSERT_TRUE(playOn([&] { return finished(); }));
    kit::RunLoop::main().runPending();
    EXPECT_TRUE(contains(statesOf(player), {5, 6, 5}));
    EXPECT_EQ(delegate->count(0), 1);
    EXPECT_EQ(delegate->count(1), 0);
    // Buffering loses nothing.
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0].samples == testaudio::decodeDirect(fileOf(base)).samples);
}

TEST_F(NetPlayerQueueTest, ASeekAsksForTheRangeOfTheWantedTimeAndPlaysOnFromThere) {
    auto song = onlineSong(30);
    playOne(song);
    auto player = current();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
    ASSERT_TRUE(playOn([&] { return player->progress() >= 1.0; }));
    // Before any packet has a bit rate a seek would be dropped; here it is made.
    engine->seekToTime(18.0);
    EXPECT_EQ(player->progress(), 18.0);
    ASSERT_TRUE(playOn([&] { return songRequests(song).size() == 2 && player->state() == kStatePlaying; }));
    auto requests = songRequests(song);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("Range"));
    const std::string range = requests[1].header("Range");
    ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
    const int64_t from = std::stoll(range.substr(6));
    const int64_t size = int64_t(bytesOf(song).size());
    EXPECT_EQ(range, "bytes=" + std::to_string(from) + "-" + std::to_string(size));
    EXPECT_NEAR(double(from) / double(size), 18.0 / 30.0, 0.08);
    ASSERT_TRUE(playOn([&] { return player->progress() >= 18.5; }));
    EXPECT_LT(player->progress(), 19.5);
    ASSERT_TRUE(playOn([&] { return finished(); }));
    EXPECT_EQ(delegate->count(0), 1);
    EXPECT_EQ(delegate->count(1), 0);
    kit::RunLoop::main().runPending();
    // The queue started twice: once for the song, once more after the seek.
    const auto states = statesOf(player);
    EXPECT_EQ(std::count(states.begin(), states.end(), int32_t(kStateWaitingForQueueToStart)), 2)
        << ::testing::PrintToString(states);
    EXPECT_TRUE(contains(states, {7, 2}) || contains(states, {7, 8, 2})) << ::testing::PrintToString(states);
}

TEST_F(NetPlayerQueueTest, BitRateIsAllOnesUntilPacketsAreCountedAndDurationFollowsIt) {
    auto player = LvNetAudioPlayer::initWithNetURL(svc().baseUrl() + "/music/none.mp3");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->calculatedBitRate(), 0.0);
    EXPECT_EQ(player->duration(), 0.0);
    // A seek before any audio is answered YES and is no more than the progress it promises.
    EXPECT_TRUE(player->seekToTime(5));
    EXPECT_EQ(player->progress(), 5.0);
}

TEST_F(NetPlayerQueueTest, PauseFreezesTheSongAndResumeGoesOn) {
    auto song = onlineSong(20);
    playOne(song);
    auto player = current();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return player->state() == kStatePlaying; }));
    ASSERT_TRUE(playOn([&] { return player->progress() >= 1.0; }));
    engine->pause();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
    EXPECT_FALSE(engine->isPlaying());
    const double frozen = player->progress();
    for (int i = 0; i < 10; ++i) kit::AudioOutput::shared().pump(0.05);
    EXPECT_EQ(player->progress(), frozen);
    engine->resume();
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    ASSERT_TRUE(playOn([&] { return player->progress() >= frozen + 0.5; }));
    ASSERT_TRUE(playOn([&] { return finished(); }));
    EXPECT_EQ(delegate->count(0), 1);
    // Pausing hides nothing: what played is the whole song.
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0].samples == testaudio::decodeDirect(fileOf(song)).samples);
}
