// The audio input queue on the paced sources under the manual clock: buffers in turn, the two
// kinds of stop, the run reports, a dispose from its own callback, and when it cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioInputQueue.h"
#include "kit/media/AudioSession.h"
#include "support/TempHome.h"

using namespace kit;

namespace {

// One packed 16-bit channel, so a frame is 2 bytes. At 8000 Hz an 800-byte buffer holds 400
// samples, or 0.05 seconds, and the clock steps in the tests rest on this.
AudioStreamBasicDescription mono16(double rate = 8000) {
    AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    f.mBytesPerPacket = f.mBytesPerFrame = 2;
    f.mFramesPerPacket = f.mChannelsPerFrame = 1;
    f.mBitsPerChannel = 16;
    return f;
}

// Values rise by 7, so lost, repeated or shifted samples show. The first 4682 stay within int16_t
// (4681 * 7 = 32767), which covers the samples these tests compare.
std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = int16_t(i * 7);
    return s;
}

// A queue recording into three buffers of 800 bytes, keeping what comes back and its reports.
struct Recording {
    std::shared_ptr<AudioInputQueue> queue;
    // Guards the vectors below, which the queue's callbacks fill while the test reads them.
    std::mutex m;
    std::condition_variable cv;
    std::vector<AudioQueueBufferRef> order;
    std::vector<int16_t> samples;
    std::vector<size_t> sizes;
    std::vector<uint32_t> running;
    // Set it before start(): the callback reads it without the lock. It runs with m free, so it
    // may call into the queue.
    std::function<void(AudioInputQueue&)> inCallback;

    Recording() {
        EXPECT_EQ(AudioInputQueue::newInput(
                      mono16(),
                      [this](AudioInputQueue& q, AudioQueueBufferRef b) {
                          // First, so that what it does is done once the buffer shows.
                          if (inCallback) inCallback(q);
                          {
                              std::lock_guard g(m);
                              order.push_back(b);
                              sizes.push_back(b->mAudioDataByteSize);
                              const auto* s = reinterpret_cast<const int16_t*>(b->mAudioData);
                              samples.insert(samples.end(), s, s + b->mAudioDataByteSize / 2);
                          }
                          // Hands the same buffer back so that three are enough for any length.
                          // The status is ignored, since inCallback may have disposed of the queue
                          // by now.
                          q.enqueueBuffer(b);
                          cv.notify_all();
                      },
                      queue),
                  kAudioNoErr);
        queue->addPropertyListener(kAudioQueueProperty_IsRunning, [this](AudioInputQueue& q, AudioQueuePropertyID) {
            // Neither 0 nor 1, so a getIsRunning that set nothing would show up in the recorded
            // reports.
            uint32_t r = 9;
            q.getIsRunning(r);
            {
                std::lock_guard g(m);
                running.push_back(r);
            }
            cv.notify_all();
        });
        // Together the three buffers hold 1200 samples, 0.15 seconds of input, before one has to
        // come round again.
        for (int i = 0; i < 3; ++i) {
            AudioQueueBufferRef b = nullptr;
            EXPECT_EQ(queue->allocateBuffer(800, b), kAudioNoErr);
            EXPECT_EQ(queue->enqueueBuffer(b), kAudioNoErr);
        }
    }
    // The queue goes first: its callbacks write into the members below.
    ~Recording() {
        if (queue) queue->dispose(true);
    }
    // Waits up to ten seconds of real time, whatever the manual clock shows, and returns false if
    // done never held. The condition is evaluated with m locked, so it may read the vectors but
    // must not lock m, and the caller must not hold it either.
    template <class P>
    bool waitFor(P done) {
        std::unique_lock g(m);
        return cv.wait_for(g, std::chrono::seconds(10), done);
    }
};

// Gives each test a manual clock, a fresh AudioInput and an active session that allows recording.
// Input and session are shared by the whole program, so a source or category left by one test
// would otherwise reach the next.
class AudioInputQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioInput::shared().resetForTesting();
        AudioSession::shared().resetForTesting();
        AudioSession::shared().setCategory(AudioSession::kCategoryPlayAndRecord);
        AudioSession::shared().setActive(true);
    }
    void TearDown() override {
        AudioInput::shared().resetForTesting();
        // Back to the system clocks for the tests that follow in this program: a clock made and
        // gone hands them back.
        { ManualClock handBack; }
    }
    // Each test's manual clock outlives it: a queue disposed from its own thread lets that
    // thread wind down by itself, and it reads the clock until it ends.
    static ManualClock& keptClock() {
        // Allocated once and not freed, with one more clock for each test. The unique_ptr keeps a
        // clock's address fixed when the vector grows, so the reference returned stays valid.
        static auto* kept = new std::vector<std::unique_ptr<ManualClock>>();
        kept->push_back(std::make_unique<ManualClock>());
        return *kept->back();
    }
    // Initialised as the fixture is constructed, so time is already manual when SetUp and the test
    // body run.
    ManualClock& clock = keptClock();
};

}  // namespace

TEST_F(AudioInputQueueTest, DeliversTheThreeBuffersInTurnAsTheClockMoves) {
    const auto source = ramp(8000);
    AudioInput::shared().useMemory(source);
    Recording rec;
    ASSERT_EQ(rec.queue->start(), kAudioNoErr);
    EXPECT_EQ(rec.queue->source(), AudioInput::Source::Memory);
    // The running report comes without the clock moving; only the buffers wait for time to pass.
    ASSERT_TRUE(rec.waitFor([&] { return rec.running.size() >= 1; }));
    for (size_t i = 1; i <= 6; ++i) {
        // 0.05 seconds at 8000 Hz are 400 samples, exactly one buffer. Waiting for it before the
        // next step keeps the queue's thread level with the clock.
        clock.advance(0.05);
        ASSERT_TRUE(rec.waitFor([&] { return rec.order.size() >= i; }));
    }
    std::lock_guard g(rec.m);
    EXPECT_EQ(rec.running, std::vector<uint32_t>{1}) << "reported before the first buffer";
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rec.order[i], rec.order[i + 3]) << "in turn";
    EXPECT_NE(rec.order[0], rec.order[1]);
    EXPECT_EQ(rec.sizes, std::vector<size_t>(6, 800));
    // Six buffers of 400 samples are the first 2400 of the source, with no gap and no repeat
    // across the reused buffers.
    EXPECT_EQ(rec.samples, std::vector<int16_t>(source.begin(), source.begin() + 2400));
    AudioQueueLevelMeterState level;
    // Level readings are refused until setLevelMetering(true).
    ASSERT_EQ(rec.queue->getCurrentLevelMeter(level), kAudioQueueErrInvalidProperty) << "metering is off";
}

TEST_F(AudioInputQueueTest, AStopDeliversWhatWasCapturedAPauseFirstDropsIt) {
    // Each row combines the calls made before the stop with the buffer sizes expected. The
    // unfilled last buffer comes back only from a deferred stop with no pause before it; a flush
    // does not change that.
    struct Case {
        const char* what;
        bool pauseFirst, flushFirst, immediate;
        std::vector<size_t> sizes;
    };
    // 1000 samples captured at once: two full buffers and 200 samples over.
    const Case cases[] = {
        {"deferred stop", false, false, false, {800, 800, 400}},
        {"flush, then a deferred stop", false, true, false, {800, 800, 400}},
        {"pause, then a deferred stop", true, false, false, {800, 800}},
        {"immediate stop", false, false, true, {800, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioInput::shared().useMemory(ramp(4000));
        Recording rec;
        ASSERT_EQ(rec.queue->start(), kAudioNoErr);
        // 0.125 * 8000 = 1000 samples: 400 + 400 fill two buffers, and the 200 left over are 400
        // bytes.
        clock.advance(0.125);
        // Both full buffers must have arrived first, so that the kind of stop decides only about
        // the remainder.
        ASSERT_TRUE(rec.waitFor([&] { return rec.order.size() >= 2; }));
        if (c.pauseFirst) rec.queue->pause();
        if (c.flushFirst) rec.queue->flush();
        rec.queue->stop(c.immediate);
        // The second report is the one for stopping. It follows the last buffer, so sizes is
        // complete once it is here.
        ASSERT_TRUE(rec.waitFor([&] { return rec.running.size() >= 2; }));
        // Declared after rec and so destroyed before it: m is free again when rec's destructor
        // disposes of the queue.
        std::lock_guard g(rec.m);
        EXPECT_EQ(rec.sizes, c.sizes);
        EXPECT_EQ(rec.running, (std::vector<uint32_t>{1, 0})) << "stopped after the last buffer";
    }
}

TEST_F(AudioInputQueueTest, MetersTheLastBufferAndMayBeDisposedFromItsOwnCallback) {
    // A constant -16384 is half of full scale (16384 / 32768), so average and peak both read 0.5
    // whatever part of the input is measured.
    AudioInput::shared().useMemory(std::vector<int16_t>(4000, -16384));
    Recording rec;
    ASSERT_EQ(rec.queue->setLevelMetering(true), kAudioNoErr);
    std::vector<AudioStatus> afterDispose;
    std::vector<int> openInCallback;
    // Sources are counted for the whole program, so the test compares against the count before
    // start.
    const int openBefore = AudioInput::openSources();
    rec.inCallback = [&](AudioInputQueue& q) {
        AudioQueueLevelMeterState level;
        q.getCurrentLevelMeter(level);
        EXPECT_NEAR(level.mAveragePower, 0.5, 0.001);
        EXPECT_NEAR(level.mPeakPower, 0.5, 0.001);
        // The device closes only once this callback has returned.
        EXPECT_EQ(q.dispose(true), kAudioNoErr);
        afterDispose.push_back(q.start());
        openInCallback.push_back(AudioInput::openSources() - openBefore);
    };
    ASSERT_EQ(rec.queue->start(), kAudioNoErr);
    // Half a second is 4000 samples, enough for ten buffers, so the single one seen below shows
    // that the dispose stopped delivery and not a lack of input.
    clock.advance(0.5);
    ASSERT_TRUE(rec.waitFor([&] { return !rec.order.empty(); }));
    // ... and then it closes, on the queue's thread (bounded in real time).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (AudioInput::openSources() != openBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(AudioInput::openSources(), openBefore);
    std::lock_guard g(rec.m);
    EXPECT_EQ(openInCallback, std::vector<int>{1}) << "the source stays open while the callback runs";
    EXPECT_EQ(afterDispose, std::vector<AudioStatus>{kAudioQueueErrDisposed});
    EXPECT_EQ(rec.order.size(), 1u) << "nothing after the dispose";
    uint32_t running = 0;
    EXPECT_EQ(rec.queue->getIsRunning(running), kAudioQueueErrDisposed);
}

TEST_F(AudioInputQueueTest, DoesNotStartWithoutARecordingSessionOrASource) {
    {
        Recording rec;
        AudioSession::shared().setCategory("MediaPlayback");
        // The session is checked before the source: the wrong category gives CannotStart, and once
        // that is put right the absent microphone gives InvalidDevice.
        EXPECT_EQ(rec.queue->start(), kAudioQueueErrCannotStart);
        AudioSession::shared().setCategory(AudioSession::kCategoryPlayAndRecord);
        // No file, no memory, no display and SDL's dummy driver: no microphone at all.
        EXPECT_EQ(rec.queue->start(), kAudioQueueErrInvalidDevice);
        // Starts at 1, so the 0 expected below has to come from the queue.
        uint32_t running = 1;
        rec.queue->getIsRunning(running);
        EXPECT_EQ(running, 0u);
    }
    AudioStreamBasicDescription stereo = mono16();
    stereo.mChannelsPerFrame = 2;
    stereo.mBytesPerFrame = 4;
    std::shared_ptr<AudioInputQueue> q;
    EXPECT_EQ(AudioInputQueue::newInput(stereo, [](AudioInputQueue&, AudioQueueBufferRef) {}, q), kAudioErrParam);
    // A refused format leaves the caller's pointer empty.
    EXPECT_FALSE(q);
}

TEST_F(AudioInputQueueTest, AWavFileIsConvertedToTheQueuesRateAndPlayedAtItsPace) {
    testsupport::TempHome home;
    const std::string path = home.path() + "/mic16k.wav";
    std::vector<int16_t> tone(16000);
    // A square wave that changes sign every 40 samples; at 16000 Hz a full period of 80 samples is
    // 200 Hz.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * ((i / 40) % 2 ? 1 : -1));
    ASSERT_TRUE(AudioInput::writeWav(path, 16000, tone));
    std::vector<int16_t> at8k;
    // Read straight from the file at the queue's rate, this is the reference for what the queue
    // delivers below. Its length may differ by 40 samples from the ideal 8000.
    ASSERT_TRUE(AudioInput::readWav(path, 8000, at8k));
    EXPECT_NEAR(double(at8k.size()), 8000, 40) << "one second";
    EXPECT_FALSE(AudioInput::shared().setMicWav(home.path() + "/missing.wav"));
    // A missing file is refused and leaves no path set.
    EXPECT_EQ(AudioInput::shared().micWav(), "");

    ASSERT_TRUE(AudioInput::shared().setMicWav(path));
    Recording rec;
    ASSERT_EQ(rec.queue->start(), kAudioNoErr);
    EXPECT_EQ(rec.queue->source(), AudioInput::Source::WavFile);
    // 0.1 seconds at the queue's 8000 Hz are 800 samples, two buffers. At the file's own rate the
    // same time would be 1600.
    clock.advance(0.1);
    ASSERT_TRUE(rec.waitFor([&] { return rec.order.size() >= 2; }));
    std::lock_guard g(rec.m);
    EXPECT_EQ(rec.samples, std::vector<int16_t>(at8k.begin(), at8k.begin() + 800));
}
