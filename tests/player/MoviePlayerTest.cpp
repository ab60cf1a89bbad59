// The kit's movie player on its real backend against the local service: the sound reaches the
// mixer as a direct decode of the file does, the picture follows the sound's clock, playlists
// play through their segments, and only network addresses open.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>

#include "kit/media/MoviePlayer.h"
#include "kit/ui/MovieView.h"
#include "kit/ui/Renderer.h"
#include "support/NetPlayerFixture.h"

namespace {

// Collects the finish reasons of each movie in reasons. Most tests start a movie, play on until a
// time or a reason is reached, and then look at the captured sound or the picture.
class MoviePlayerTest : public testsupport::NetPlayerFixture {
protected:
    void SetUp() override {
        NetPlayerFixture::SetUp();
        // A skip in the base set-up only returns from that function, so the rest of this one has
        // to be left out explicitly.
        if (IsSkipped()) return;
        // Clears any factory left set for the whole process, so the players here use the real
        // backend.
        kit::MoviePlayer::setBackendFactoryForTesting(nullptr);
        observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
            kit::kMoviePlayerPlaybackDidFinishNotification, [this](const kit::Notification& n) {
                // A notice without a reason adds nothing, so an entry in reasons always stands for
                // a reason that was delivered.
                if (auto r = n.info<int>(kit::kMoviePlayerPlaybackDidFinishReasonUserInfoKey)) reasons.push_back(*r);
            }));
    }
    void TearDown() override {
        // A start that failed leaves no player, hence the check. The player is stopped and
        // released before the base class takes down what the fixture set up.
        if (player) player->stop();
        player.reset();
        NetPlayerFixture::TearDown();
    }

    std::string dataPath(const std::string& relative) const { return svc().dataDir() + "/" + relative; }

    // The source type is set before play. A failed assertion here returns only from this helper,
    // not from the test that called it. Calling it again replaces the player of the previous case.
    void start(const std::string& address, kit::MovieSourceType type = kit::MovieSourceType::Unknown) {
        player = kit::MoviePlayer::create(address);
        ASSERT_TRUE(player);
        player->setMovieSourceType(type);
        player->play();
    }

    static kit::ImageData shot(kit::MoviePlayer& p) {
        // A fixed frame before each rendering makes a position such as (200, 120) mean the same
        // place in every shot.
        p.view()->setFrame({0, 0, 320, 180});
        p.view()->setScaling(3);
        return kit::render::view(*p.view());
    }

    // The colour of a pixel of a shot, as "rrggbb" within a tolerance of the expected one.
    static bool near(const kit::ImageData& img, int x, int y, const std::string& hex) {
        // Without an image there is no pixel to read; false lets a waiting caller try again.
        if (img.empty()) return false;
        // Rows follow one another with four bytes per pixel. In an image 320 wide, (200, 120)
        // starts at byte (120 * 320 + 200) * 4 = 154400.
        const uint8_t* px = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
        const long want = std::strtol(hex.c_str(), nullptr, 16);
        // Splits the number into its bytes: "ff8000" gives 255, 128 and 0.
        const int rgb[3] = {int(want >> 16 & 255), int(want >> 8 & 255), int(want & 255)};
        // Each channel may differ by up to 14, so 128 accepts 114 to 142. The fourth byte is not
        // compared.
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(px[k]) - rgb[k]) > 14) return false;
        return true;
    }

    // Plays on in small steps until done. Only real time bounds it: a loaded machine decodes
    // and answers slower, so the number of steps it takes is not fixed.
    static bool playOnUntil(const std::function<bool()>& done, double realSeconds = 120) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        // The condition is tested before any sound is pumped, so a condition that already holds
        // moves the movie no further.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Each round first takes 50 ms of sound, which moves the playback time, and then lets
            // the main loop deliver notices. Without the loop, a finish reason would never reach
            // the callback.
            kit::AudioOutput::shared().pump(0.05);
            kit::RunLoop::main().runUntil(done, 0.005);
        }
        return true;
    }

    std::shared_ptr<kit::MoviePlayer> player;
    std::vector<int> reasons;
};

TEST_F(MoviePlayerTest, SoundInTheCaptureEqualsADirectDecode) {
    std::vector<int16_t> direct;
    ASSERT_TRUE(kit::decodeMovieSound(dataPath("mv/clip_0.mp4"), direct));
    // Ten seconds of stereo at 44100 Hz is 882000 samples. This guards against comparing the
    // capture with an empty or very short decode.
    ASSERT_GT(direct.size(), 44100u * 2 * 10);
    start(svc().baseUrl() + "/mv/clip_0.mp4");
    ASSERT_TRUE(playOnUntil([&] { return !reasons.empty(); }));
    EXPECT_EQ(reasons, std::vector<int>{kit::kMovieFinishReasonPlaybackEnded});
    EXPECT_NEAR(player->duration(), 12.0, 0.2);
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].sampleRate, 44100u);
    EXPECT_EQ(streams[0].channels, 2u);
    ASSERT_EQ(streams[0].samples.size(), direct.size());
    // Compares sample for sample, so one that is lost, repeated or altered fails the test even
    // when the totals agree.
    EXPECT_TRUE(streams[0].samples == direct);
    EXPECT_EQ(player->playbackState(), kit::kMoviePlaybackStateStopped);
}

TEST_F(MoviePlayerTest, TheShotAtTwoAndAHalfSecondsShowsTheColourOfSecondTwo) {
    const auto& colours = lirvo::test::testCatalogue()["mvClipColours"];
    int loads = 0;
    // Registered before the movie starts, so that the first load state change is counted too.
    observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kit::kMoviePlayerLoadStateDidChangeNotification, [&](const kit::Notification&) { ++loads; }));
    start(svc().baseUrl() + "/mv/clip_0.mp4");
    // Half a second from the colour changes on either side, so a small error in timing cannot pick
    // a neighbouring second.
    ASSERT_TRUE(playOnUntil([&] { return player->currentPlaybackTime() >= 2.5; }));
    // The load state is a set of flags, so the one of interest is tested with a mask.
    EXPECT_TRUE(player->loadState() & kit::kMovieLoadStatePlayable);
    EXPECT_EQ(loads, 1);
    EXPECT_GE(player->playableDuration(), 2.5);
    // The picture of the sound's time arrives without more sound being played.
    const std::string second2 = colours[2].get<std::string>();
    EXPECT_TRUE(waitUntil([&] { return near(shot(*player), 200, 120, second2); }, 60));
    // Also proves that the two colours are further apart than the tolerance; otherwise the match
    // above would say little.
    EXPECT_FALSE(near(shot(*player), 200, 120, colours[3].get<std::string>()));
    // Near the end of second 2, once the decoder has read on into second 3, the shot still shows
    // second 2: decoded pictures wait for the sound's clock.
    ASSERT_TRUE(playOnUntil([&] { return player->currentPlaybackTime() >= 2.85; }));
    // Playback stands at about 2.9 at most, given steps of 0.05, while 3.05 means the data already
    // reaches past the colour change at 3.0.
    ASSERT_TRUE(waitUntil([&] { return player->playableDuration() >= 3.05; }, 60));
    EXPECT_TRUE(waitUntil([&] { return near(shot(*player), 200, 120, second2); }, 60));
    EXPECT_FALSE(near(shot(*player), 200, 120, colours[3].get<std::string>()));
    EXPECT_TRUE(reasons.empty());
}

TEST_F(MoviePlayerTest, PausingHoldsTheClockAndSeekingMovesIt) {
    start(svc().baseUrl() + "/mv/clip_1.mp4");
    ASSERT_TRUE(playOnUntil([&] { return player->currentPlaybackTime() >= 1.0; }));
    player->pause();
    const double held = player->currentPlaybackTime();
    // Half a second of output is drawn while paused. The time must not move by any of it.
    for (int i = 0; i < 5; ++i) kit::AudioOutput::shared().pump(0.1);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), held);
    EXPECT_EQ(player->playbackState(), kit::kMoviePlaybackStatePaused);
    // The seek is made while still paused, and play then has to go on from the new place.
    player->setCurrentPlaybackTime(8.0);
    player->play();
    ASSERT_TRUE(playOnUntil([&] { return player->currentPlaybackTime() >= 8.2; }));
    // Together with the wait for 8.2 this shows that the clock resumed near 8 instead of running
    // on from 1 or jumping to the end.
    EXPECT_LT(player->currentPlaybackTime(), 9.5);
    ASSERT_TRUE(playOnUntil([&] { return !reasons.empty(); }));
    // Exactly one reason: neither the pause nor the seek may be reported as a finish.
    EXPECT_EQ(reasons, std::vector<int>{kit::kMovieFinishReasonPlaybackEnded});
}

TEST_F(MoviePlayerTest, AnHlsAddressPlaysThroughEverySegment) {
    start(svc().baseUrl() + "/mv/hls/index.m3u8", kit::MovieSourceType::Streaming);
    ASSERT_TRUE(playOnUntil([&] { return !reasons.empty(); }));
    EXPECT_EQ(reasons, std::vector<int>{kit::kMovieFinishReasonPlaybackEnded});
    for (const char* seg : {"/mv/hls/seg_0.ts", "/mv/hls/seg_1.ts", "/mv/hls/seg_2.ts", "/mv/hls/seg_3.ts"})
        EXPECT_FALSE(svc().requestsTo(seg).empty()) << seg;
    auto streams = capture->queueStreams();
    // The four segments must join into one stream; a new one per segment would show up here as
    // several.
    ASSERT_EQ(streams.size(), 1u);
    // Samples are interleaved, so dividing by 2 channels and by 44100 gives seconds: 1058400
    // samples are 12.0 s.
    EXPECT_NEAR(double(streams[0].samples.size()) / 2 / 44100, 12.0, 0.3);
}

TEST_F(MoviePlayerTest, OnlyNetworkAddressesOpen) {
    // A playlist whose segment names a local file: the demuxer asks for it through the hook,
    // which refuses it.
    const std::string local = dataPath("mv/hls/seg_0.ts");
    // The handler runs later, when the player asks for the list, so it holds its own copy of the
    // path.
    svc().addRoute("GET", "/evil/", [local](const httplib::Request&, httplib::Response& res) {
        res.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:3.2,\nfile://" + local + "\n#EXT-X-ENDLIST\n",
                        "application/vnd.apple.mpegurl");
    });
    struct Case {
        std::string address;
        kit::MovieSourceType type;
        int reason;
    };
    // The mp4 named by the file addresses plays over HTTP in the first test, so its refusal here
    // comes from the address and not from the content. It is tried with two source types, because
    // neither of them may open it.
    const Case cases[] = {
        {svc().baseUrl() + "/mv/notavideo.mp4", kit::MovieSourceType::Unknown, kit::kMovieFinishReasonPlaybackError},
        {"file://" + dataPath("mv/clip_0.mp4"), kit::MovieSourceType::Unknown, kit::kMovieFinishReasonPlaybackError},
        {"file://" + dataPath("mv/clip_0.mp4"), kit::MovieSourceType::Streaming, kit::kMovieFinishReasonPlaybackError},
        {"ftp://127.0.0.1/mv/clip_0.mp4", kit::MovieSourceType::Unknown, kit::kMovieFinishReasonPlaybackError},
        {svc().baseUrl() + "/evil/list.m3u8", kit::MovieSourceType::Streaming, kit::kMovieFinishReasonPlaybackError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The reasons and the capture are shared by all cases; leftovers would end the wait below
        // too early or look like sound from this case.
        reasons.clear();
        capture->clear();
        start(c.address, c.type);
        ASSERT_TRUE(playOnUntil([&] { return !reasons.empty(); }));
        EXPECT_EQ(reasons, std::vector<int>{c.reason});
        // A refused address must leave no trace: no sound in the mixer and no picture in the view.
        EXPECT_TRUE(capture->queueStreams().empty());
        EXPECT_FALSE(player->view()->shownFrame());
    }
}

TEST_F(MoviePlayerTest, TheFileSourceTypePlaysALocalMovie) {
    // File is the type that admits a file address; the same scheme with Unknown or Streaming ends
    // in a playback error.
    start("file://" + dataPath("mv/10038_p302.mp4"), kit::MovieSourceType::File);
    // Sound and picture are awaited together, because the clock can reach one second before the
    // first picture is shown.
    ASSERT_TRUE(playOnUntil([&] { return player->currentPlaybackTime() >= 1.0 && player->view()->shownFrame(); }));
    EXPECT_TRUE(reasons.empty());
    EXPECT_FALSE(capture->queueStreams().empty());
}

}  // namespace
