// The voice recorder on the kit's paced sources (a WAV file or memory) under the manual clock:
// what it delivers, its level, the one shared recorder and stops asked from inside its listener.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "PeltoAudio/Audio/PeltoRecorder.h"
#include "PeltoAudio/Audio/VoiceLocks.h"
#include "kit/core/Clock.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioSession.h"
#include "support/AudioTestFiles.h"
#include "voice/VoiceTestSupport.h"

namespace {

class Listener : public PeltoRecorderListener {
public:
    // Runs inside onWaveData after the buffer is kept, with "lockR" held.
    std::function<void(Listener&)> onBuffer;
    // Runs inside onRecorderStop.
    std::function<void(Listener&)> onStop;
    std::shared_ptr<PeltoRecorder> held;  // a recorder the listener owns, as the engine does

    void onRecorderStart() override { bump(starts_); }
    void onRecorderStop() override {
        if (onStop) onStop(*this);
        bump(stops_);
    }
    void onWaveData(const uint8_t* bytes, int length) override {
        {
            std::lock_guard g(m_);
            buffers_.emplace_back(bytes, bytes + length);
        }
        if (onBuffer) onBuffer(*this);
        cv_.notify_all();
    }

    size_t buffers() {
        std::lock_guard g(m_);
        return buffers_.size();
    }
    std::vector<std::vector<uint8_t>> received() {
        std::lock_guard g(m_);
        return buffers_;
    }
    int stops() {
        std::lock_guard g(m_);
        return stops_;
    }
    // Bounded in real time; looks again at each report and every few milliseconds.
    bool waitFor(const std::function<bool()>& done, double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::unique_lock g(m_);
        for (;;) {
            g.unlock();
            const bool d = done();
            g.lock();
            if (d) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            cv_.wait_for(g, std::chrono::milliseconds(5));
        }
    }
    bool waitForStart() {
        return waitFor([&] {
            std::lock_guard g(m_);
            return starts_ > 0;
        });
    }
    bool waitForStop() {
        return waitFor([&] { return stops() > 0; });
    }

private:
    void bump(int& counter) {
        {
            std::lock_guard g(m_);
            ++counter;
        }
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::vector<uint8_t>> buffers_;
    int starts_ = 0, stops_ = 0;
};

class PeltoRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests' machine has no microphone of its own: SDL's dummy driver is none.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        kit::AudioInput::shared().resetForTesting();
        kit::AudioSession::shared().resetForTesting();
    }
    void TearDown() override {
        kit::AudioInput::shared().resetForTesting();
        // Back to the system clocks for the tests that follow in this program: a clock made and
        // gone hands them back.
        { kit::ManualClock handBack; }
    }

    // Moves the clock on by `buffers` × 50 ms, one buffer's worth at a time, waiting for each.
    bool play(Listener& listener, int buffers) {
        for (int i = 0; i < buffers; ++i) {
            const size_t before = listener.buffers();
            clock.advance(0.05);
            if (!listener.waitFor([&] { return listener.buffers() > before; })) return false;
        }
        return true;
    }

    // Each test's manual clock outlives it: a queue disposed from its own thread lets that
    // thread wind down by itself, and it reads the clock until it ends.
    static kit::ManualClock& keptClock() {
        static auto* kept = new std::vector<std::unique_ptr<kit::ManualClock>>();
        kept->push_back(std::make_unique<kit::ManualClock>());
        return *kept->back();
    }
    kit::ManualClock& clock = keptClock();
};

std::vector<int16_t> samplesOf(const std::vector<std::vector<uint8_t>>& buffers) {
    std::vector<int16_t> out;
    for (auto& b : buffers) {
        const auto* s = reinterpret_cast<const int16_t*>(b.data());
        out.insert(out.end(), s, s + b.size() / 2);
    }
    return out;
}

}  // namespace

TEST_F(PeltoRecorderTest, BuffersOf800BytesArriveInOrderFromAWavFile) {
    ASSERT_TRUE(kit::AudioInput::shared().setMicWav(testaudio::path("phrase_in_noise.wav")));
    const auto file = voicetest::audio("phrase_in_noise");
    auto listener = std::make_shared<Listener>();
    auto recorder = PeltoRecorder::defaultRecorderWithDelegate(listener);
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->start());
    EXPECT_EQ(kit::AudioSession::shared().category(), kit::AudioSession::kCategoryPlayAndRecord);
    ASSERT_TRUE(listener->waitForStart());
    EXPECT_TRUE(recorder->isRunning());
    EXPECT_EQ(kit::AudioInput::shared().lastSource(), kit::AudioInput::Source::WavFile);

    ASSERT_TRUE(play(*listener, 30));
    const auto buffers = listener->received();
    ASSERT_EQ(buffers.size(), 30u);
    for (auto& b : buffers) EXPECT_EQ(b.size(), 800u);
    const auto heard = samplesOf(buffers);
    EXPECT_EQ(heard, std::vector<int16_t>(file.begin(), file.begin() + 12000));

    recorder->stopInImmediate(false);
    ASSERT_TRUE(listener->waitForStop());
    EXPECT_FALSE(recorder->isRunning());
    EXPECT_FALSE(recorder->isTailing());
}

TEST_F(PeltoRecorderTest, PowerIsTheAverageLevelFrom0To100) {
    struct Case {
        const char* what;
        int16_t high, low;
        int power;
    };
    const Case cases[] = {
        {"silence", 0, 0, 0},
        {"half scale", 16384, -16384, 50},
        {"full scale", 32767, -32767, 100},
        {"beyond full scale", 32767, -32768, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> square(8000);
        for (size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? c.high : c.low;
        kit::AudioInput::shared().useMemory(square);
        auto listener = std::make_shared<Listener>();
        auto recorder = PeltoRecorder::defaultRecorderWithDelegate(listener);
        ASSERT_TRUE(recorder);
        EXPECT_EQ(recorder->power(), 0) << "nothing recorded yet";
        ASSERT_TRUE(recorder->start());
        ASSERT_TRUE(play(*listener, 1));
        EXPECT_EQ(recorder->power(), c.power);
        recorder->stopInImmediate(true);
        ASSERT_TRUE(listener->waitForStop());
    }
}

TEST_F(PeltoRecorderTest, AskingForTheRecorderWhileTheLastOneStopsAnswersNil) {
    kit::AudioInput::shared().useMemory(voicetest::frames({{'q', 100}}));
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    auto recorder = PeltoRecorder::defaultRecorderWithDelegate(first);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(PeltoRecorder::defaultRecorderWithDelegate(first), recorder) << "one recorder";
    ASSERT_TRUE(recorder->start());
    ASSERT_TRUE(play(*first, 2));
    {
        // Holding "lockR" keeps the stop from completing meanwhile.
        std::lock_guard hold(voiceLock("lockR"));
        recorder->stopInImmediate(false);
        EXPECT_TRUE(recorder->isTailing());
        EXPECT_EQ(PeltoRecorder::defaultRecorderWithDelegate(second), nullptr);
        EXPECT_EQ(recorder->delegate(), first) << "the stopping recording keeps its listener";
    }
    ASSERT_TRUE(first->waitForStop());
    EXPECT_EQ(second->stops(), 0);
    auto again = PeltoRecorder::defaultRecorderWithDelegate(second);
    EXPECT_EQ(again, recorder);
    EXPECT_EQ(recorder->delegate(), second);

    // Once its last owner lets go, the next voice input gets a new one.
    std::weak_ptr<PeltoRecorder> old = recorder;
    again.reset();
    recorder.reset();
    // The queue's thread lets go of it once its stop report has returned.
    ASSERT_TRUE(first->waitFor([&] { return old.expired(); }));
    auto fresh = PeltoRecorder::defaultRecorderWithDelegate(second);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->isTailing());
    EXPECT_FALSE(fresh->isRunning());
}

TEST_F(PeltoRecorderTest, AStopFromInsideTheListenerDoesNotDeadlock) {
    struct Case {
        bool immediate;
        std::vector<size_t> sizes;  // of the buffers delivered
    };
    // 600 samples are captured at once; the stop is asked when the first full buffer arrives:
    // after a flush the other 200 are still delivered, an immediate stop drops them.
    const Case cases[] = {{false, {800, 400}}, {true, {800}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.immediate ? "immediate" : "after a flush");
        kit::AudioInput::shared().useMemory(voicetest::frames({{'q', 100}}));
        auto listener = std::make_shared<Listener>();
        listener->held = PeltoRecorder::defaultRecorderWithDelegate(listener);
        ASSERT_TRUE(listener->held);
        std::weak_ptr<PeltoRecorder> weak = listener->held;
        listener->onBuffer = [&c](Listener& l) {
            if (l.buffers() == 1 && l.held) l.held->stopInImmediate(c.immediate);
        };
        // The engine lets go of the recorder when it hears the stop: the recorder then goes
        // away on the queue's own thread, inside its callback.
        listener->onStop = [](Listener& l) { l.held.reset(); };
        ASSERT_TRUE(listener->held->start());
        clock.advance(0.075);
        ASSERT_TRUE(listener->waitForStop());
        std::vector<size_t> sizes;
        for (auto& b : listener->received()) sizes.push_back(b.size());
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_TRUE(listener->waitFor([&] { return weak.expired(); }));

        // The device is free again: a new recorder records.
        auto next = std::make_shared<Listener>();
        auto recorder = PeltoRecorder::defaultRecorderWithDelegate(next);
        ASSERT_TRUE(recorder);
        ASSERT_TRUE(recorder->start());
        ASSERT_TRUE(play(*next, 2));
        recorder->stopInImmediate(true);
        ASSERT_TRUE(next->waitForStop());
    }
}

TEST_F(PeltoRecorderTest, WithNoDeviceAndNoFileStartFailsAndAStopClearsTheTailingMark) {
    auto listener = std::make_shared<Listener>();
    auto recorder = PeltoRecorder::defaultRecorderWithDelegate(listener);
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->start());
    EXPECT_FALSE(recorder->isRunning());
    recorder->stopInImmediate(true);
    EXPECT_FALSE(recorder->isTailing()) << "a queue that never ran reports no stop";
    EXPECT_EQ(PeltoRecorder::defaultRecorderWithDelegate(listener), recorder);
}
