/*
 * Plays short generated MP3s, and files that cannot be opened or decoded, through LibraryPlayer,
 * and checks what it reports against what reaches the audio output. The fixture makes a temporary
 * folder the default library, so asset addresses resolve there, and has the shared output
 * captured. Notifications are stored in arrival order, for tests to count or to search from the
 * newest back. A test has to run the main loop, or let playback advance, before it checks status,
 * errors or the end of an item.
 */
#include <gtest/gtest.h>

#include <thread>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/LibraryPlayer.h"
#include "kit/media/MusicLibrary.h"
#include "support/LibraryTestFiles.h"

using kit::LibraryPlayer;
using kit::LibraryPlayerStatus;
using kit::MusicLibrary;

namespace {

class MusicLibraryPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testlib::writeMp3(dir / "tone.mp3", 2, {{"TIT2", 3, "Tone"}});
        testlib::writeMp3(dir / "long.mp3", 15);
        testlib::writeFile(dir / "junk.mp3", std::string(4000, 'x'));
        testlib::writeFile(dir / "empty.mp3", "");
        MusicLibrary::setDefaultFolder(dir.path());
        kit::AudioOutput::shared().resetForTesting();
        // The capture comes after the reset, so the streams it holds belong to this test alone.
        capture = kit::AudioOutput::shared().useCapture({}, false);
        for (const char* name : {kit::kLibraryPlayerStatusDidChange, kit::kLibraryPlayerRateDidChange,
                                 kit::kLibraryPlayerItemErrorDidChange, kit::kLibraryPlayerItemDurationDidChange,
                                 kit::kLibraryPlayerItemDidPlayToEndTime})
            observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
                name, [this](const kit::Notification& n) {
                    heard.push_back(n);
                    // Adds 1 for a notification delivered off the main thread, so a total of 0
                    // means that none was.
                    offMain += !kit::RunLoop::isMainThread();
                }));
    }
    void TearDown() override {
        // The observers capture this, and heard is destroyed before observations because it is
        // declared later. Dropping them here, before the loop runs its leftover work, keeps a late
        // notice from touching a dying fixture.
        observations.clear();
        kit::RunLoop::main().runPending();
        kit::AudioOutput::shared().resetForTesting();
        MusicLibrary::resetForTesting();
    }
    static std::string url(const std::string& rel) { return MusicLibrary::assetURLForRelativePath(rel); }
    int count(const std::string& name) {
        return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](auto& n) { return n.name == name; }));
    }
    // The result points into heard, so it is good only until the next notification is stored or
    // heard is cleared. It is null if the name was never heard.
    const kit::Notification* last(const std::string& name) {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }

    testlib::TempFolder dir;
    std::shared_ptr<kit::AudioCapture> capture;
    std::vector<kit::Observation> observations;
    std::vector<kit::Notification> heard;
    int offMain = 0;
};

}  // namespace

TEST_F(MusicLibraryPlayerTest, PlaysAnItemToItsEndOnceIntoTheOutput) {
    auto player = LibraryPlayer::make(url("tone.mp3"));
    // The status is checked after the loop has run, since opening may finish there and not inside
    // make.
    kit::RunLoop::main().runPending();
    EXPECT_EQ(player->status(), LibraryPlayerStatus::ReadyToPlay);
    ASSERT_TRUE(player->currentItem());
    EXPECT_NEAR(player->currentItem()->duration(), 2.0, 0.1);
    EXPECT_EQ(player->rate(), 0);

    player->play();
    EXPECT_EQ(player->rate(), 1);
    ASSERT_TRUE(testlib::playUntil([&] { return count(kit::kLibraryPlayerItemDidPlayToEndTime) > 0; }));
    testlib::playFor(1.0);  // nothing more comes after the end
    EXPECT_EQ(count(kit::kLibraryPlayerItemDidPlayToEndTime), 1);
    EXPECT_EQ(last(kit::kLibraryPlayerItemDidPlayToEndTime)->sender, player->currentItem().get());
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(*last(kit::kLibraryPlayerRateDidChange)->info<double>("rate"), 0.0);
    EXPECT_NEAR(player->currentTime(), player->currentItem()->duration(), 1e-9);
    EXPECT_EQ(offMain, 0);

    // Every decoded frame of the item went into the output.
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].sampleRate, 44100u);
    // Samples are interleaved stereo, so a frame is two of them: 2 s at 44100 Hz is 176400
    // samples, and 176400 / 2 / 44100 gives 2.
    EXPECT_NEAR(double(streams[0].samples.size()) / 2 / 44100, player->currentItem()->duration(), 0.03);
}

TEST_F(MusicLibraryPlayerTest, EveryOpenOrDecodeFailureIsTheCatchAllError) {
    for (std::string address : {url("junk.mp3"), url("empty.mp3"), url("missing.mp3"), std::string("music-library://item/x"),
                                std::string("http://example.invalid/a.mp3")}) {
        SCOPED_TRACE(address);
        // Forgets the previous address's notices, so the count of 1 below is for this address.
        heard.clear();
        auto player = LibraryPlayer::make(address);
        // Play is asked for before the failure is known; the rate must still end at 0.
        player->play();
        kit::RunLoop::main().runPending();
        EXPECT_EQ(player->status(), LibraryPlayerStatus::Failed);
        EXPECT_EQ(player->currentItem()->errorCode(), kit::kLibraryPlayerItemErrorUnknown);
        EXPECT_EQ(player->rate(), 0);
        ASSERT_EQ(count(kit::kLibraryPlayerItemErrorDidChange), 1);
        EXPECT_EQ(*last(kit::kLibraryPlayerItemErrorDidChange)->info<int32_t>("code"), -11800);
        // An error names the player as its sender, while the end of an item names the item.
        EXPECT_EQ(last(kit::kLibraryPlayerItemErrorDidChange)->sender, player.get());
    }
    EXPECT_TRUE(capture->queueStreams().empty());
}

TEST_F(MusicLibraryPlayerTest, PauseFreezesTimeAndSeekGoesToTheWholeSecond) {
    auto player = LibraryPlayer::make(url("long.mp3"));
    player->play();
    ASSERT_TRUE(testlib::playUntil([&] { return player->currentTime() >= 1.0; }));
    player->pause();
    double paused = player->currentTime();
    testlib::playFor(1.0);
    // Exact equality is intended: a paused position must not creep at all.
    EXPECT_EQ(player->currentTime(), paused);

    player->seekToTime(13, 1);
    EXPECT_NEAR(player->currentTime(), 13.0, 0.02);
    EXPECT_EQ(player->rate(), 0);  // a seek does not change the rate
    player->play();
    ASSERT_TRUE(testlib::playUntil([&] { return player->currentTime() >= 13.5; }));
    // The upper bound shows that playback went on from 13 and did not run to the end near 15.
    EXPECT_LT(player->currentTime(), 14.5);

    player->seekToTime(999, 1);  // past the end: the item ends there
    ASSERT_TRUE(testlib::playUntil([&] { return count(kit::kLibraryPlayerItemDidPlayToEndTime) == 1; }, 2));
}

TEST_F(MusicLibraryPlayerTest, ReplacingTheItemStopsWhatPlayed) {
    auto player = LibraryPlayer::make(url("long.mp3"));
    player->play();
    ASSERT_TRUE(testlib::playUntil([&] { return player->currentTime() >= 0.5; }));
    // Holding the old item keeps its address from being reused, so the inequality at the end
    // really tells two items apart.
    auto first = player->currentItem();
    player->replaceCurrentItem(std::nullopt);
    EXPECT_FALSE(player->currentItem());
    EXPECT_EQ(player->currentTime(), 0);
    // Removing the item must also take its queue out of the output, not merely silence it.
    EXPECT_EQ(kit::AudioOutput::shared().queueCount(), 0u);

    player->replaceCurrentItem(url("tone.mp3"));
    EXPECT_EQ(player->rate(), 1);  // the rate stays: the new item plays
    // The long item was removed well before its end, so this single notice can only be for the new
    // one.
    ASSERT_TRUE(testlib::playUntil([&] { return count(kit::kLibraryPlayerItemDidPlayToEndTime) == 1; }));
    EXPECT_EQ(last(kit::kLibraryPlayerItemDidPlayToEndTime)->sender, player->currentItem().get());
    EXPECT_NE(player->currentItem(), first);
}
