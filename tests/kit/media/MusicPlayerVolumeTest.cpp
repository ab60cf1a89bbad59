// The application music player's volume: the master gain of the one audio output.
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioFile.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/AudioQueue.h"
#include "kit/media/MusicPlayerController.h"
#include "support/AudioTestFiles.h"

using namespace kit;

// The audio output and the music player are shared by the whole process, so a gain left behind by
// one test would change the next. Both are therefore reset before and after each test, and the
// capture is installed only once the output has been reset.
class MusicPlayerVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioOutput::shared().resetForTesting();
        MusicPlayerController::resetForTesting();
        capture = AudioOutput::shared().useCapture({}, false);
    }
    void TearDown() override {
        MusicPlayerController::resetForTesting();
        AudioOutput::shared().resetForTesting();
    }
    // Plays a quarter second of a 44.1 kHz stereo test song; answers the mixed output and what
    // the song's queue gave.
    std::pair<std::vector<int16_t>, std::vector<int16_t>> play() {
        // The volume test calls this three times on one capture. Clearing it first keeps the
        // samples of an earlier volume out of the comparison.
        capture->clear();
        auto file = AudioFile::open(testaudio::path("cbr"));
        std::shared_ptr<AudioQueue> q;
        // The buffer callback does nothing, so the one buffer enqueued below is all the queue
        // plays. A failure returns two empty lists, which the caller's size check then reports.
        if (!file || AudioQueue::newOutput(file->dataFormat(), [](AudioQueue&, AudioQueueBufferRef) {}, q) != kAudioNoErr)
            return {};
        AudioQueueBufferRef b = nullptr;
        q->allocateBufferWithPacketDescriptions(65536, 512, b);
        // The count goes in as the room for 512 descriptions and is used afterwards as the number
        // of packets read, so it must be passed on only after the read.
        uint32_t packets = 512, bytes = 0;
        file->readPackets(0, packets, b->mAudioData, b->mAudioDataBytesCapacity, bytes, b->mPacketDescriptions);
        b->mAudioDataByteSize = bytes;
        b->mPacketDescriptionCount = packets;
        q->enqueueBuffer(b);
        q->start();
        AudioOutput::shared().pump(0.25);
        // Both sample lists are copied into the pair before the queue is disposed, while its id
        // can still be asked for.
        auto result = std::make_pair(capture->mixed(), capture->queueSamples(q->queueId()));
        q->dispose(true);
        return result;
    }
    std::shared_ptr<AudioCapture> capture;
};

TEST_F(MusicPlayerVolumeTest, ScalesTheMixAndStaysExactAtFullVolume) {
    if (!testaudio::available()) GTEST_SKIP() << "no test songs";
    auto player = MusicPlayerController::applicationMusicPlayer();
    EXPECT_EQ(player->volume(), 1.0f);
    for (float volume : {1.0f, 0.5f, 0.0f}) {
        player->setVolume(volume);
        auto [mixed, song] = play();
        // A quarter second is 44100 / 4 = 11025 frames, or 22050 interleaved stereo samples. The
        // next check keeps song[i] within range for each index of the mix.
        ASSERT_GE(mixed.size(), 44100u / 4 * 2);
        ASSERT_GE(song.size(), mixed.size());
        int loud = 0;
        for (size_t i = 0; i < mixed.size(); ++i) {
            // Full volume must leave the samples untouched. At other gains 0.5 allows for rounding
            // to an integer: a sample of 1001 at half volume is 500.5, so 500 and 501 both pass.
            if (volume == 1.0f)
                ASSERT_EQ(mixed[i], song[i]) << i;
            else
                ASSERT_NEAR(mixed[i], song[i] * volume, 0.5) << i;
            // Loudness is counted on the song, not on the mix, so the check also holds at volume
            // 0. A silent song would satisfy any gain.
            loud += std::abs(song[i]) > 1000;
        }
        EXPECT_GT(loud, 1000) << "the song is not silence";
    }
}

TEST_F(MusicPlayerVolumeTest, ChangesAreClampedAndAnnouncedWithThePlayerAsSender) {
    auto player = MusicPlayerController::applicationMusicPlayer();
    int changes = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        kMusicPlayerControllerVolumeDidChangeNotification, player.get(), [&](const Notification& n) {
            EXPECT_EQ(n.objectAs<MusicPlayerController>(), player);
            ++changes;
        });
    // The rows run in order on one player, and the last number is a running total. The repeated
    // 0.25 announces nothing, 2.0 is clamped to 1.0 for the second change, and -1.0 to 0.0 for the
    // third.
    const struct {
        float set;
        float read;
        int changes;
    } cases[] = {{0.25f, 0.25f, 1}, {0.25f, 0.25f, 1}, {2.0f, 1.0f, 2}, {-1.0f, 0.0f, 3}};
    for (const auto& c : cases) {
        player->setVolume(c.set);
        EXPECT_EQ(player->volume(), c.read);
        EXPECT_EQ(AudioOutput::shared().masterVolume(), c.read);
        // The loop is not run between the set and this check, so the notification has to be posted
        // from inside setVolume.
        EXPECT_EQ(changes, c.changes);
    }
}
