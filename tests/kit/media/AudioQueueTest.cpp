/*
 * Plays generated songs and small hand-made PCM buffers through AudioQueue and checks the samples,
 * the queue's clock and the order of its callbacks. FilePlayback fills up to three buffers; the
 * queue hands each back through its callback, which refills it from the file until no packet is
 * left and then asks for a deferred stop. Callbacks write into a Recorder, which the tests poll or
 * wait on with a time limit. AudioOutput is one shared object, so tests reset it before and after
 * use. Fixture tests move the output themselves with pump() or render(), while the pacing tests
 * advance a ManualClock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioFile.h"
#include "kit/media/AudioSession.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/AudioQueue.h"
#include "support/AudioTestFiles.h"

using namespace kit;

namespace {

// What a queue's thread reported, in order.
class Recorder {
public:
    void add(std::string e) {
        {
            std::lock_guard g(m_);
            events_.push_back(std::move(e));
        }
        // Notified after the lock is released, so a woken waiter does not run straight into a held
        // mutex.
        cv_.notify_all();
    }
    // Hands out a copy, so a test can inspect it while the queue's thread goes on adding.
    std::vector<std::string> events() {
        std::lock_guard g(m_);
        return events_;
    }
    size_t count(const std::string& e) {
        std::lock_guard g(m_);
        return size_t(std::count(events_.begin(), events_.end(), e));
    }
    // Waits (bounded) until `e` has been seen `n` times.
    bool waitFor(const std::string& e, size_t n = 1, double seconds = 5) {
        std::unique_lock g(m_);
        // The predicate is tested before the first sleep, so events recorded earlier count too.
        // More than `n` also satisfies it; false means the time ran out.
        return cv_.wait_for(g, std::chrono::duration<double>(seconds),
                            [&] { return size_t(std::count(events_.begin(), events_.end(), e)) >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// Plays a file through a queue the way a player does: buffers refilled from the callback, a
// deferred stop once the file is read out.
struct FilePlayback {
    std::unique_ptr<AudioFile> file;
    std::shared_ptr<AudioQueue> queue;
    Recorder rec;
    // Held by fill() over the read, the enqueue and the step of `next`, since the constructor and
    // the callback both call it.
    std::mutex fileMutex;
    // Index of the first packet not yet read from the file; fill() moves it on by the number it
    // got.
    uint64_t next = 0;
    // Holds back only the stop: fill() is tried first either way. Once the last packet is read the
    // other buffers still come back, and they must not ask for a second stop. Tests set it
    // beforehand to keep stop() in their own hands.
    bool ended = false;
    bool disposeInCallback = false;
    uint32_t bufferSize;

    // Leaves `queue` null if the file does not open, which is why a test can check p.queue first.
    // Playing is left to the test: the constructor only fills buffers.
    explicit FilePlayback(const std::string& name, uint32_t bufSize = 65536) : bufferSize(bufSize) {
        file = AudioFile::open(testaudio::path(name));
        if (!file) return;
        AudioQueue::newOutput(
            file->dataFormat(),
            [this](AudioQueue& q, AudioQueueBufferRef b) {
                rec.add("done");
                // The start() after the dispose is a probe: only the disposed error counts as
                // "disposed". The buffer is not touched again, as its queue has been given up.
                if (disposeInCallback) {
                    q.dispose(true);
                    rec.add(q.start() == kAudioQueueErrDisposed ? "disposed" : "alive");
                    return;
                }
                if (!fill(q, b) && !ended) {
                    ended = true;
                    // Not immediate: the buffers already queued still have to be heard before the
                    // queue reports that it stopped.
                    q.stop(false);
                }
            },
            queue);
        queue->addPropertyListener(kAudioQueueProperty_IsRunning, [this](AudioQueue& q, AudioQueuePropertyID) {
            // Neither 0 nor 1, so a getIsRunning that leaves the value alone shows up as
            // "running9".
            uint32_t running = 9;
            q.getIsRunning(running);
            rec.add("running" + std::to_string(running));
        });
        // Filled before any start(), so there is sound from the first sample on. A short file ends
        // the loop early with fewer buffers queued.
        for (int i = 0; i < 3; ++i) {
            AudioQueueBufferRef b = nullptr;
            // The 512 packet descriptions match the 512 that fill() asks for; raising one without
            // the other would let readPackets be told of more room than there is.
            queue->allocateBufferWithPacketDescriptions(bufferSize, 512, b);
            if (!fill(*queue, b)) break;
        }
    }
    // No callback may reach this object once it is gone.
    ~FilePlayback() {
        // Members are destroyed in reverse order, so `rec` and `fileMutex` would go before `queue`
        // while its callback still uses them. A test may have disposed the queue already; the
        // error from this second call is ignored.
        if (queue) queue->dispose(true);
    }
    bool fill(AudioQueue& q, AudioQueueBufferRef b) {
        std::lock_guard g(fileMutex);
        // `n` goes in as the room for packets and comes back as the number read. With packets of
        // 417 bytes, a 2048-byte buffer takes four (1668 bytes), as a fifth would need 2085.
        uint32_t n = 512, bytes = 0;
        file->readPackets(next, n, b->mAudioData, b->mAudioDataBytesCapacity, bytes, b->mPacketDescriptions);
        // No packet read counts as the end of the file; the buffer is then not enqueued and `next`
        // stays put.
        if (n == 0) return false;
        b->mAudioDataByteSize = bytes;
        b->mPacketDescriptionCount = n;
        // Enqueued under the lock, so buffers enter the queue in the order their packets were
        // read.
        q.enqueueBuffer(b);
        next += n;
        return true;
    }
};

class AudioQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so `capture` is not used unset; TearDown still
        // runs.
        ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
        AudioOutput::shared().resetForTesting();
        capture = AudioOutput::shared().useCapture({}, false);
    }
    void TearDown() override { AudioOutput::shared().resetForTesting(); }

    // Plays output until the recorder has seen `event`, bounded in steps and real time.
    bool playUntil(Recorder& rec, const std::string& event, size_t n = 1) {
        // At most 400 steps of 0.25 s, which is 100 s of output, with about 2 s of real waiting at
        // 5 ms a step.
        for (int i = 0; i < 400; ++i) {
            if (rec.count(event) >= n) return true;
            AudioOutput::shared().pump(0.25);
            // The short wait also lets the queue's thread refill buffers before the next quarter
            // second is pulled.
            rec.waitFor(event, n, 0.005);
        }
        return rec.count(event) >= n;
    }

    std::shared_ptr<AudioCapture> capture;
};

}  // namespace

TEST_F(AudioQueueTest, PlaysEachSongSampleForSampleAsLibmpg123DecodesIt) {
    for (const char* name : {"cbr", "vbr", "mono22", "plain", "crcvbr", "free"}) {
        SCOPED_TRACE(name);
        // The large size takes many packets per callback, the small one forces frequent refills;
        // the samples must not depend on which is used.
        for (uint32_t bufSize : {65536u, 4096u}) {
            // Drops the previous round's streams, so that exactly one is expected below.
            capture->clear();
            FilePlayback p(name, bufSize);
            ASSERT_TRUE(p.queue);
            ASSERT_EQ(p.queue->prime(), kAudioNoErr);
            ASSERT_EQ(p.queue->start(), kAudioNoErr);
            ASSERT_TRUE(playUntil(p.rec, "running0"));
            auto events = p.rec.events();
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front(), "running1");
            EXPECT_EQ(events.back(), "running0");
            EXPECT_EQ(p.rec.count("running1"), 1u);

            auto direct = testaudio::decodeDirect(testaudio::path(name));
            auto streams = capture->queueStreams();
            ASSERT_EQ(streams.size(), 1u);
            EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
            EXPECT_EQ(int(streams[0].channels), direct.channels);
            ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
            // Compared inside EXPECT_TRUE, so a mismatch does not print the sample vectors; the
            // sizes were checked just before.
            EXPECT_TRUE(streams[0].samples == direct.samples);
            double t = 0;
            EXPECT_EQ(p.queue->getCurrentTime(t), kAudioQueueErrQueueStopped);
            p.queue->dispose(true);
        }
    }
}

TEST_F(AudioQueueTest, PauseFreezesTimeAndSendsNoRunningChange) {
    FilePlayback p("cbr", 4096);
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    AudioOutput::shared().pump(0.5);
    double t1 = 0;
    ASSERT_EQ(p.queue->getCurrentTime(t1), kAudioNoErr);
    // Time is counted in sample frames: half a second is 22050 of them, with two frames of slack.
    EXPECT_NEAR(t1, 0.5 * 44100, 2);
    ASSERT_EQ(p.queue->pause(), kAudioNoErr);
    AudioOutput::shared().pump(0.5);
    double t2 = 0;
    ASSERT_EQ(p.queue->getCurrentTime(t2), kAudioNoErr);
    // Exact on purpose: the half second pumped during the pause must not move the clock at all.
    EXPECT_EQ(t1, t2);
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    AudioOutput::shared().pump(0.25);
    double t3 = 0;
    p.queue->getCurrentTime(t3);
    EXPECT_NEAR(t3, t1 + 0.25 * 44100, 2);
    // The notice comes from the queue's thread, so wait for it before counting. Two start() calls
    // must still give one "running1".
    p.rec.waitFor("running1");
    EXPECT_EQ(p.rec.count("running1"), 1u);
    EXPECT_EQ(p.rec.count("running0"), 0u);
}

TEST_F(AudioQueueTest, ImmediateStopHandsBackEveryBufferBeforeRunningZero) {
    FilePlayback p("cbr", 2048);
    p.ended = true;  // the callback does not refill or stop on its own
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    // Waiting here fixes the order of the events. Nothing has been pumped, so the three buffers
    // are still unplayed when the stop comes.
    ASSERT_TRUE(p.rec.waitFor("running1"));
    ASSERT_EQ(p.queue->stop(true), kAudioNoErr);
    ASSERT_TRUE(p.rec.waitFor("running0"));
    auto events = p.rec.events();
    EXPECT_EQ(events, (std::vector<std::string>{"running1", "done", "done", "done", "running0"}));
    double t = 0;
    EXPECT_EQ(p.queue->getCurrentTime(t), kAudioQueueErrQueueStopped);
}

TEST_F(AudioQueueTest, DisposeInsideItsOwnCallbackEndsAllCallbacks) {
    FilePlayback p("cbr", 2048);
    p.disposeInCallback = true;
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    ASSERT_TRUE(playUntil(p.rec, "disposed"));
    // One more second of output would bring back the other two buffers if callbacks were still
    // alive; "done" must stay at one.
    for (int i = 0; i < 10; ++i) AudioOutput::shared().pump(0.1);
    EXPECT_EQ(p.rec.count("done"), 1u);
    EXPECT_EQ(p.rec.count("alive"), 0u);
    EXPECT_EQ(p.queue->pause(), kAudioQueueErrDisposed);
    EXPECT_EQ(p.queue->stop(true), kAudioQueueErrDisposed);
    EXPECT_EQ(p.queue->dispose(true), kAudioQueueErrDisposed);
    double t = 0;
    EXPECT_EQ(p.queue->getCurrentTime(t), kAudioQueueErrDisposed);
    EXPECT_EQ(AudioOutput::shared().queueCount(), 0u);
}

TEST_F(AudioQueueTest, NoCallbackAfterDisposeReturns) {
    FilePlayback p("cbr", 2048);
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    AudioOutput::shared().pump(0.2);
    ASSERT_EQ(p.queue->dispose(true), kAudioNoErr);
    // Counted only after dispose() has returned, so anything added later is a late callback.
    const auto seen = p.rec.events().size();
    for (int i = 0; i < 10; ++i) AudioOutput::shared().pump(0.1);
    EXPECT_EQ(p.rec.events().size(), seen);
    AudioQueueBufferRef b = nullptr;
    EXPECT_EQ(p.queue->allocateBuffer(100, b), kAudioQueueErrDisposed);
    EXPECT_EQ(p.queue->prime(), kAudioQueueErrDisposed);
}

TEST_F(AudioQueueTest, OverlappingQueuesAreSummedIntoOneOutput) {
    // The default buffers hold 65536 bytes, over 1.6 s even at 320 kbit/s, so the one second
    // pumped below needs no refill.
    FilePlayback a("cbr"), b("vbr");
    ASSERT_EQ(a.queue->start(), kAudioNoErr);
    ASSERT_EQ(b.queue->start(), kAudioNoErr);
    AudioOutput::shared().pump(1.0);
    auto mixed = capture->mixed();
    auto sa = capture->queueSamples(a.queue->queueId());
    auto sb = capture->queueSamples(b.queue->queueId());
    ASSERT_GE(sa.size(), 44100u * 2);
    ASSERT_GE(sb.size(), 44100u * 2);
    ASSERT_EQ(mixed.size(), 44100u * 2);
    // Added as int, then clamped: 30000 + 10000 gives 40000, which must come out as 32767 and not
    // wrap round to a negative value.
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], std::clamp(int(sa[i]) + int(sb[i]), -32768, 32767)) << i;
}

TEST_F(AudioQueueTest, ALoneQueueThatRunsDryLeavesSilenceAfterItsLastSample) {
    AudioStreamBasicDescription f;
    // The output's own rate, so no resampling changes the samples and they can be compared
    // exactly.
    f.mSampleRate = AudioOutput::kSampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    f.mChannelsPerFrame = 2;
    // Two channels of two bytes each; in PCM a packet is a single frame, so both sizes are the
    // same.
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mBitsPerChannel = 16;
    std::shared_ptr<AudioQueue> q;
    // The callback does nothing, so no refill comes and the queue runs dry after its one buffer.
    ASSERT_EQ(AudioQueue::newOutput(f, [](AudioQueue&, AudioQueueBufferRef) {}, q), kAudioNoErr);
    constexpr size_t kFrames = 1000;
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(q->allocateBuffer(kFrames * 4, b), kAudioNoErr);
    auto* samples = reinterpret_cast<int16_t*>(b->mAudioData);
    // Runs from 1 to 1 + 1999 * 13 = 25988: inside int16 and never 0, so no sample can pass for
    // silence.
    for (size_t i = 0; i < kFrames * 2; ++i) samples[i] = int16_t(1 + i * 13);
    b->mAudioDataByteSize = kFrames * 4;
    ASSERT_EQ(q->enqueueBuffer(b), kAudioNoErr);
    ASSERT_EQ(q->start(), kAudioNoErr);
    // A sound card's buffer holds whatever it played last: what the queue leaves is made silent.
    std::vector<int16_t> out(4096 * 2, int16_t(0x5555));
    // Asks for 4096 frames of which the queue has 1000; the other 3096 must be overwritten with
    // zeros.
    AudioOutput::shared().render(out.data(), 4096);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < kFrames * 2 ? int16_t(1 + i * 13) : 0) << i;
    // The capture must hold the padded silence as well, not just what the queue supplied.
    EXPECT_EQ(capture->mixed(), out);
    q->dispose(true);
}

TEST_F(AudioQueueTest, AHalfRateMonoQueueIsSpreadOverBothChannelsBetweenItsSamples) {
    FilePlayback p("mono22");
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    AudioOutput::shared().pump(1.0);
    auto mixed = capture->mixed();
    auto src = capture->queueSamples(p.queue->queueId());
    ASSERT_EQ(mixed.size(), 44100u * 2);
    ASSERT_GE(src.size(), 22050u);
    // Every other output frame falls on a sample, the ones between lie halfway to the next.
    for (size_t i = 0; i + 1 < 22050; ++i) {
        ASSERT_EQ(mixed[4 * i], src[i]) << i;
        ASSERT_EQ(mixed[4 * i + 1], src[i]) << i;
        const double half = (double(src[i]) + double(src[i + 1])) / 2;
        // Samples 3 and 4 lie around 3.5, so 3 and 4 are both accepted: the rounding direction is
        // left open.
        ASSERT_LE(std::abs(mixed[4 * i + 2] - half), 0.5) << i;
        ASSERT_EQ(mixed[4 * i + 3], mixed[4 * i + 2]) << i;
    }
}

TEST_F(AudioQueueTest, PrimeWithNothingQueuedFails) {
    std::shared_ptr<AudioQueue> q;
    AudioStreamBasicDescription f;
    f.mSampleRate = 44100;
    f.mFormatID = kAudioFormatMPEGLayer3;
    f.mChannelsPerFrame = 2;
    f.mFramesPerPacket = 1152;
    ASSERT_EQ(AudioQueue::newOutput(f, [](AudioQueue&, AudioQueueBufferRef) {}, q), kAudioNoErr);
    EXPECT_EQ(q->prime(), kAudioQueueErrBufferEmpty);
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(q->allocateBuffer(64, b), kAudioNoErr);
    EXPECT_EQ(q->enqueueBuffer(b), kAudioQueueErrBufferEmpty);  // nothing in it
    // Now PCM with its bits and byte sizes not filled in, and a null callback as well. The refusal
    // must leave the out pointer null.
    f.mFormatID = kAudioFormatLinearPCM;
    std::shared_ptr<AudioQueue> q2;
    EXPECT_EQ(AudioQueue::newOutput(f, nullptr, q2), kAudioErrParam);
    EXPECT_FALSE(q2);
}

TEST(AudioOutputConfig, TakesTheAudioOptionValues) {
    auto& out = AudioOutput::shared();
    out.resetForTesting();
    EXPECT_TRUE(out.configure("null"));
    EXPECT_EQ(out.mode(), AudioOutput::Mode::Null);
    const std::string wav = ::testing::TempDir() + "/lirvo_capture.wav";
    EXPECT_TRUE(out.configure("wav:" + wav));
    EXPECT_EQ(out.mode(), AudioOutput::Mode::Capture);
    EXPECT_FALSE(out.configure("wav:/nonexistent-dir/x.wav"));
    EXPECT_FALSE(out.configure("loud"));
    // The reset ends the capture before the file is read back.
    out.resetForTesting();
    auto bytes = testaudio::readAll(wav);
    // 44 bytes is the usual WAV header, expected even though nothing was played. It also keeps
    // begin() + 4 below within the data.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    std::remove(wav.c_str());
}

TEST_F(AudioQueueTest, ResetHandsBuffersBackAndTheRunGoesOn) {
    FilePlayback p("cbr", 2048);
    p.ended = true;
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    ASSERT_TRUE(p.rec.waitFor("running1"));
    ASSERT_EQ(p.queue->flush(), kAudioNoErr);
    ASSERT_EQ(p.queue->reset(), kAudioNoErr);
    // All three buffers filled by the constructor have to come back, although no output was
    // pumped.
    ASSERT_TRUE(p.rec.waitFor("done", 3));
    uint32_t running = 0;
    p.queue->getIsRunning(running);
    EXPECT_EQ(running, 1u);
    EXPECT_EQ(p.rec.count("running0"), 0u);
    // Starts at -1, so the 0 below must have been written by the queue: it is still running and
    // has played nothing.
    double t = -1;
    EXPECT_EQ(p.queue->getCurrentTime(t), kAudioNoErr);
    EXPECT_EQ(t, 0);
}

TEST(AudioOutputPacing, TheNullOutputPlaysAsTheClockMoves) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    // Declared first, so it outlives the capture and the playback.
    kit::ManualClock clock;
    auto& out = AudioOutput::shared();
    out.resetForTesting();
    auto capture = out.useCapture({}, true);
    FilePlayback p("cbr");
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    clock.advance(0.5);
    // Half a second is 22050 frames, times two channels: 44100 interleaved samples.
    const size_t want = 44100 / 2 * 2;
    bool played = false;
    for (int i = 0; i < 500 && !played; ++i) {
        played = capture->queueSamples(p.queue->queueId()).size() >= want;
        // Nothing records "never", so this is just a 10 ms sleep; 500 rounds bound the wait to
        // about 5 s.
        if (!played) p.rec.waitFor("never", 1, 0.01);
    }
    EXPECT_TRUE(played);
    p.queue->dispose(true);
    out.resetForTesting();
}

TEST(AudioOutputDevice, ALostDeviceIsARouteChangeAndOutputGoesOnIntoTheNullSink) {
    auto& out = AudioOutput::shared();
    out.resetForTesting();
    out.openDefault();
    // Without a device there is nothing to lose, so the test is skipped and not failed.
    if (out.mode() != AudioOutput::Mode::Device) GTEST_SKIP() << "no sound device, not even a dummy one";
    std::vector<int32_t> reasons;
    auto obs = kit::AudioSession::shared().addRouteChangeListener([&](const std::map<std::string, std::any>& c) {
        reasons.push_back(std::any_cast<int32_t>(c.at(kit::AudioSession::kRouteChangeReasonKey)));
    });
    out.handleDeviceRemoved();
    EXPECT_EQ(out.mode(), AudioOutput::Mode::Null);
    // The mode changes at once, but listeners hear of it only when the main loop runs.
    kit::RunLoop::main().runPending();
    // 2 is the reason for an old device that became unavailable; it must arrive exactly once.
    EXPECT_EQ(reasons, (std::vector<int32_t>{2}));
    out.resetForTesting();
}

TEST(AudioOutputPacing, AtRestTheOutputSleepsAndItsCaptureGetsNothing) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    kit::ManualClock clock;
    auto& out = AudioOutput::shared();
    out.resetForTesting();
    auto capture = out.useCapture({}, true);
    // Bounded real-time waits for the pacer's thread: generous, as a loaded machine running
    // sanitized builds may keep it from the processor for seconds.
    auto eventually = [](const std::function<bool()>& done) {
        // At most 3000 sleeps of 10 ms, about 30 s; a condition that already holds returns at
        // once.
        for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    // Gives the pacer's thread 50 ms of real time to render anything it wrongly would, then reads
    // the total size.
    auto settled = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return capture->mixed().size();
    };
    clock.advance(5);
    EXPECT_FALSE(out.isAwake());
    EXPECT_EQ(settled(), 0u) << "nothing plays: no silence is rendered";

    FilePlayback p("cbr");
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    clock.advance(0.5);
    EXPECT_TRUE(eventually([&] { return capture->queueSamples(p.queue->queueId()).size() >= 44100u; }))
        << "the start woke the output and the half second was played";
    EXPECT_TRUE(out.isAwake());

    ASSERT_EQ(p.queue->pause(), kAudioNoErr);
    // Pausing the only queue must put the output to sleep, though the queue still exists.
    EXPECT_TRUE(eventually([&] { return !out.isAwake(); }));
    // Taken once the output sleeps, as the base for both checks that follow.
    const size_t paused = settled();
    clock.advance(5);
    EXPECT_EQ(settled(), paused) << "a paused queue adds no silence";

    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    clock.advance(0.25);
    // A quarter second more is 11025 frames, or 22050 samples, on top of what was there at the
    // pause.
    EXPECT_TRUE(eventually([&] { return capture->mixed().size() >= paused + 44100u / 4 * 2; }));
    p.queue->dispose(true);
    EXPECT_TRUE(eventually([&] { return !out.isAwake(); })) << "the last queue gone";
    out.resetForTesting();
}

TEST(AudioOutputPacing, TheNullSinkTakesAPeriodAWakeAndAStartPlaysWithinOne) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    kit::ManualClock clock;
    auto& out = AudioOutput::shared();
    out.resetForTesting();
    // There is no capture here, so progress is read from the queue's own clock.
    out.useNull();
    auto eventually = [](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    // Frames played, or -1 on an error, so a failed query cannot be taken for the 0.0 expected
    // before the first period.
    auto played = [](AudioQueue& q) {
        double frames = -1;
        return q.getCurrentTime(frames) == kAudioNoErr ? frames : -1.0;
    };
    clock.advance(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(out.isAwake()) << "nothing plays: the pacer has no timer";

    FilePlayback p("cbr");
    ASSERT_EQ(p.queue->start(), kAudioNoErr);
    EXPECT_TRUE(eventually([&] { return out.isAwake(); })) << "the start woke the pacer";
    // Short of a period the pacer has not woken again: nothing has been played yet.
    clock.advance(AudioOutput::kNullPeriod * 0.9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(played(*p.queue), 0.0) << "the null sink wakes once a period, not more often";
    // Completes the period; the extra microsecond keeps rounding in 0.9 + 0.1 from leaving the
    // clock just short.
    clock.advance(AudioOutput::kNullPeriod * 0.1 + 1e-6);
    const double period = AudioOutput::kNullPeriod * AudioOutput::kSampleRate;
    EXPECT_TRUE(eventually([&] { return played(*p.queue) >= period - 2; })) << "a whole period a wake, within one of the start";
    // 1 + 20 periods have now passed, hence the 21 below. One large step must be caught up in
    // full, and the upper bound checks that the queue does not run ahead.
    clock.advance(AudioOutput::kNullPeriod * 20);
    EXPECT_TRUE(eventually([&] { return played(*p.queue) >= 21 * period - 2; })) << "the queue's clock follows the clock";
    EXPECT_LE(played(*p.queue), 21 * period + 2);
    p.queue->dispose(true);
    EXPECT_TRUE(eventually([&] { return !out.isAwake(); }));
    out.resetForTesting();
}
