// The voice-search engine end to end: the generated phrase as the microphone under the manual
// clock, the local voice server as the recogniser, the interaction log in a temporary home.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "PeltoAudio/Audio/AudioEngine.h"
#include "PeltoAudio/Audio/AudioStat.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "kit/core/Clock.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioSession.h"
#include "kit/store/Files.h"
#include "support/TempHome.h"
#include "voice/VoiceServerFixture.h"
#include "voice/VoiceTestSupport.h"

using lirvo::service::VoiceConnection;
using lirvo::service::VoiceSwitches;
using namespace voicetest;

namespace {

// Collects what the engine reports so that a test can look at it later. Callbacks and readers take
// the same mutex, and the readers return copies, so a test can go through a snapshot while further
// reports arrive.
class Recorder : public AudioStatusListener {
public:
    void onRecordEvent(int event) override {
        std::lock_guard g(m_);
        events.push_back(event);
    }
    void onWaveData(const std::vector<uint8_t>&, int power) override {
        std::lock_guard g(m_);
        ++waves;
        powers.push_back(power);
    }
    // A null list and an empty list both leave texts empty; present keeps them apart, which the
    // test for a final report without a result relies on.
    void onResult(const std::vector<AudioResultPtr>* r, bool final) override {
        std::lock_guard g(m_);
        std::vector<std::string> texts;
        if (r)
            for (auto& x : *r) texts.push_back(x->resString());
        results.push_back({texts, final, r != nullptr});
    }
    struct Result {
        std::vector<std::string> texts;
        bool final, present;
    };
    std::vector<int> eventsNow() {
        std::lock_guard g(m_);
        return events;
    }
    std::vector<Result> resultsNow() {
        std::lock_guard g(m_);
        return results;
    }
    int wavesNow() {
        std::lock_guard g(m_);
        return waves;
    }
    // Takes no lock itself: eventsNow locks m_, and locking a std::mutex twice on one thread is
    // not allowed.
    bool has(int event) {
        auto e = eventsNow();
        return std::find(e.begin(), e.end(), event) != e.end();
    }

private:
    std::mutex m_;
    std::vector<int> events;
    std::vector<Result> results;
    std::vector<int> powers;
    int waves = 0;
};

class AudioEngineTest : public VoiceServiceTest {
protected:
    void SetUp() override {
        VoiceServiceTest::SetUp();
        resetVoiceEngine();
    }
    // The engine is cancelled and destroyed before the shared instance and the audio input are
    // reset, and the short run of the main loop between them lets work already queued there
    // finish. The engine is null when a test stopped before prepare.
    void TearDown() override {
        if (engine) {
            engine->stopAndCancel();
            engine->destroy();
        }
        AudioEngine::resetForTesting();
        kit::RunLoop::main().runFor(0.05);
        kit::AudioInput::shared().resetForTesting();
        VoiceServiceTest::TearDown();
    }
    // Uses the listener held at the time of the call, so a test that wants a new Recorder must
    // assign it first. The 20000 time-out is set on each call; a test that needs another value
    // sets it afterwards.
    std::shared_ptr<AudioEngine> prepare() {
        engine = AudioEngine::getInstance(listener, "http://127.0.0.1:" + std::to_string(voicePort()) + "/music", nullptr);
        engine->setEngineType(0, 0);
        engine->setConnectTimeout(20000);
        return engine;
    }
    // Plays the microphone 50 ms at a time (each buffer waited for) until `done`, turning the
    // main loop between buffers; at most `buffers` of them.
    bool playUntil(const std::function<bool()>& done, int buffers = 400) {
        // Each round checks done before it moves the clock, so a condition that already holds
        // plays nothing. The default of 400 buffers is 400 * 0.05 = 20 s of microphone time; after
        // that the clock stands still and only the final wait is left.
        for (int i = 0; i < buffers; ++i) {
            if (done()) return true;
            const int before = listener->wavesNow();
            clock.advance(0.05);
            // Waiting for the wave count to rise keeps the clock from running ahead of the engine.
            // A stopped engine delivers no more waves, so that ends the wait too; it is also
            // tested before done, so a done that calls start is not called here while the engine
            // is stopped.
            kit::RunLoop::main().runUntil([&] { return listener->wavesNow() > before || !engine->isRunning() || done(); }, 10);
            kit::RunLoop::main().runPending();
        }
        return pumpUntil(done, 30);
    }
    bool ended() { return !engine->isRunning(); }
    // With no connection logged this gives an empty one, so callers see an empty request list
    // instead of reading past the log.
    VoiceConnection lastConnection() {
        auto log = voice().connections();
        return log.empty() ? VoiceConnection{} : log.back();
    }
    std::vector<int> typesAtServer() {
        std::vector<int> types;
        // Binding the loop to a member of the returned temporary keeps the whole temporary alive
        // until the loop ends.
        for (auto& r : lastConnection().requests) types.push_back(r.type);
        return types;
    }

    kit::ManualClock& clock = keptClock();
    // The fixture is destroyed only after TearDown, so the temporary home still exists while the
    // engine is being cancelled and destroyed.
    testsupport::TempHome home;
    std::shared_ptr<Recorder> listener = std::make_shared<Recorder>();
    std::shared_ptr<AudioEngine> engine;
};

// A missing port and port 0 both become 8080, and a missing path and a bare "/" both become
// /peltoclient. The cases run on one shared engine, so each also shows that the address before it
// is fully replaced; the reset at the end keeps the last one from later tests.
TEST(AudioEngineAddress, PortAndPathDefaults) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* page;
    } cases[] = {
        {"http://voice.example:9000/music", "voice.example", 9000, "/music"},
        {"http://voice.example/music", "voice.example", 8080, "/music"},
        {"http://voice.example:0", "voice.example", 8080, "/peltoclient"},
        {"http://voice.example:81/", "voice.example", 81, "/peltoclient"},
    };
    for (auto& c : cases) {
        auto e = AudioEngine::sharedAudioEngine();
        e->setServerWithURL(c.url);
        EXPECT_EQ(e->server(), c.host) << c.url;
        EXPECT_EQ(e->port(), c.port) << c.url;
        EXPECT_EQ(e->page(), c.page) << c.url;
    }
    AudioEngine::resetForTesting();
}

TEST_F(AudioEngineTest, ThePhraseIsRecognisedAndItsSpeechReachesTheServer) {
    VoiceSwitches s;
    s.texts = {"第一句", "第二句"};
    voice().setSwitches(s);
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    prepare();
    ASSERT_TRUE(engine->start());
    EXPECT_FALSE(engine->start());  // one input at a time
    ASSERT_TRUE(playUntil([&] { return !listener->resultsNow().empty(); }));
    const auto results = listener->resultsNow();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].final);
    EXPECT_EQ(results[0].texts, (std::vector<std::string>{"第一句", "第二句"}));
    EXPECT_FALSE(engine->isRunning());
    auto events = listener->eventsNow();
    // The whole list is compared, so an additional, missing or reordered event fails as well.
    EXPECT_EQ(events, (std::vector<int>{0, 2, 3, 1}));

    // Data packets of 2560 bytes, the rest in one smaller packet just before the end.
    const auto c = lastConnection();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    ASSERT_GE(c.requests.size(), 4u);
    EXPECT_EQ(c.requests.front().type, 1);
    EXPECT_EQ(c.requests.back().type, 3);
    // The bound leaves out the last two requests, the smaller data packet and the end packet. With
    // six requests, i runs over 1, 2 and 3; the minimum of four checked above guarantees at least
    // one full packet of 24 + 2560 = 2584 bytes.
    for (size_t i = 1; i + 2 < c.requests.size(); ++i) {
        EXPECT_EQ(c.requests[i].type, 4);
        EXPECT_EQ(c.requests[i].packet.size(), 24u + 2560u) << i;
    }
    const auto& last = c.requests[c.requests.size() - 2];
    EXPECT_EQ(last.type, 4);
    EXPECT_LT(last.packet.size(), 24u + 2560u);
    EXPECT_GT(last.packet.size(), 24u);

    // The decoded speech is the phrase (it begins where the detector found speech).
    ASSERT_GT(c.decoded.size(), 8000u);
    EXPECT_GT(bestCorrelation(c.decoded, audio("phrase_in_noise")), 0.8);

    // The log holds the task as finished with a result, its session with the server's id.
    const auto task = AudioStat::getInstance().recentTask();
    // The default 0 differs from the expected status, so a missing field fails instead of passing
    // unnoticed.
    EXPECT_EQ(task.value("finishstatus", 0), 768);
    EXPECT_EQ(task["sessionlist"][0]["sessionid"].get<int64_t>(), c.sessionId);
}

// Three replies take the same path to kAudioErrorNoMatch: three texts with n at 2, one text with n
// at 0, and a raw reply that is not JSON. None of them may reach the listener as a result.
TEST_F(AudioEngineTest, RepliesWithoutAUsableResultAreNoMatch) {
    struct Case {
        std::vector<std::string> texts;
        int n;
        std::string raw;
    } cases[] = {{{"a", "b", "c"}, 2, ""}, {{"a"}, 0, ""}, {{}, -1, "not json at all"}};
    for (auto& c : cases) {
        VoiceSwitches s;
        s.texts = c.texts;
        s.n = c.n;
        s.raw = c.raw;
        voice().setSwitches(s);
        // A Recorder keeps its events, so reusing the last one would satisfy the wait below with
        // the previous round's error.
        listener = std::make_shared<Recorder>();
        kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
        MFE_ResetForTesting();
        prepare();
        ASSERT_TRUE(engine->start());
        // Accepting any end of the input lets a wrong outcome fail at the next check instead of
        // using up the whole wait.
        ASSERT_TRUE(playUntil([&] { return listener->has(kAudioErrorNoMatch) || ended(); }));
        EXPECT_TRUE(listener->has(kAudioErrorNoMatch)) << c.n << c.raw;
        EXPECT_TRUE(listener->resultsNow().empty());
        // start is refused while an input is running, so the next round first gives this one time
        // to end.
        pumpUntil([&] { return !engine->isRunning(); }, 1);
    }
}

TEST_F(AudioEngineTest, AShortStartReplyIsANetworkFailure) {
    VoiceSwitches s;
    // One byte less than the 24-byte packet header.
    s.startReplyBytes = 23;
    voice().setSwitches(s);
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    prepare();
    // The header never completes: the receive time-out ends the wait.
    engine->setConnectTimeout(1000);
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(playUntil([&] { return ended(); }));
    EXPECT_TRUE(listener->has(kAudioErrorNetwork));
    EXPECT_EQ(AudioStat::getInstance().recentTask().value("finishstatus", 0), 265);
    // The default 0 is not the expected -1, so the session must really have recorded -1.
    EXPECT_EQ(AudioStat::getInstance().recentSession().value("sessionid", 0), -1);
}

TEST_F(AudioEngineTest, DoneBeforeAnySpeechIsNoSpeechWithOnlyTheStartSent) {
    kit::AudioInput::shared().useMemory(frames({{'q', 400}}));
    prepare();
    ASSERT_TRUE(engine->start());
    // The stop must not come too early: the request list checked at the end is exactly the start
    // packet, so the connection has to have got as far as sending it.
    ASSERT_TRUE(playUntil([&] { return listener->wavesNow() >= 4 && engine->netState() == 2; }));
    engine->stopAndRecognize();
    ASSERT_TRUE(playUntil([&] { return ended(); }));
    EXPECT_TRUE(listener->has(kAudioErrorNoSpeech));
    EXPECT_TRUE(listener->resultsNow().empty());
    EXPECT_EQ(typesAtServer(), std::vector<int>{1});
}

TEST_F(AudioEngineTest, ACancelledInputChangesNothingAfterwards) {
    VoiceSwitches s;
    // Holds the server's end reply back so that it could still arrive after the cancel.
    s.endDelayMs = 300;
    voice().setSwitches(s);
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    prepare();
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(playUntil([&] { return listener->has(kAudioEventSpeechStart); }));
    engine->stopAndCancel();
    // Taken after the cancel, so whatever the cancel itself reports belongs to the baseline and
    // only later events fail the test.
    const auto events = listener->eventsNow();
    // Twenty turns move the clock by 20 * 0.05 = 1 s and run the main loop for 20 * 0.02 = 0.4 s,
    // longer than the 300 ms delay set above.
    for (int i = 0; i < 20; ++i) {
        clock.advance(0.05);
        kit::RunLoop::main().runFor(0.02);
    }
    EXPECT_EQ(listener->eventsNow(), events);
    EXPECT_TRUE(listener->resultsNow().empty());
    const auto task = AudioStat::getInstance().recentTask();
    EXPECT_EQ(task.value("finishstatus", 0), 769);
    // The default is 1 so that a missing duration does not pass for the expected 0.
    EXPECT_EQ(task.value("recognizeduration", 1), 0);
}

// A cancel during speech left the front end's state at "speech started", so the next input
// ignored its no-speech message and never ended by itself.
TEST_F(AudioEngineTest, RetryAfterACancelDuringSpeechStillEndsOnNoSpeech) {
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    prepare();
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(playUntil([&] { return listener->has(kAudioEventSpeechStart); }));
    engine->stopAndCancel();
    pumpUntil([] { return false; }, 0.1);
    // The first input already reported events, so the retry gets an empty Recorder. The front end
    // is deliberately not reset between the two inputs, because the state left by the cancel is
    // what this test is about.
    listener = std::make_shared<Recorder>();
    engine->setListener(listener);
    kit::AudioInput::shared().useMemory(frames({{'q', 400}}));
    // The predicate itself calls start and is repeated until it is accepted, since the cancelled
    // input may still be winding down; 40 buffers allow 2 s of clock time.
    ASSERT_TRUE(playUntil([&] { return engine->start(); }, 40));
    ASSERT_TRUE(playUntil([&] { return listener->wavesNow() >= 4; }));
    engine->stopAndRecognize();
    ASSERT_TRUE(playUntil([&] { return ended(); }));
    EXPECT_TRUE(listener->has(kAudioErrorNoSpeech));
}

// A server that closes right after its end reply: the result was received and counts.
TEST_F(AudioEngineTest, AServerClosingAfterItsEndReplyStillGivesTheResult) {
    VoiceSwitches s;
    s.closeAfterEnd = true;
    s.texts = {"结果"};
    voice().setSwitches(s);
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    prepare();
    ASSERT_TRUE(engine->start());
    // Waits for the end of the input rather than for the result, so that an error ending the input
    // would be on record when the checks run.
    ASSERT_TRUE(playUntil([&] { return ended(); }));
    ASSERT_EQ(listener->resultsNow().size(), 1u);
    EXPECT_EQ(listener->resultsNow()[0].texts, std::vector<std::string>{"结果"});
    EXPECT_FALSE(listener->has(kAudioErrorNetwork));
}

}  // namespace

namespace {

// Recording that ends with no speech to send reports "no result" as final: that ends the input,
// so the next start is accepted instead of failing.
TEST_F(AudioEngineTest, AFinalReportWithoutAResultEndsTheInput) {
    kit::AudioInput::shared().useMemory(frames({{'q', 600}}));
    prepare();
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(playUntil([&] { return listener->wavesNow() >= 2 && engine->netState() == 2; }));
    // Speech "began" with nothing coded yet, so the front end's no-speech message is ignored.
    engine->onMFEMessage(MFE_MSG_SPEECH_START, 1);
    // The injected message has to come before this stop. Without it, the same kind of quiet input
    // ends in kAudioErrorNoSpeech and no result report, as the test for a stop before any speech
    // shows.
    engine->stopAndRecognize();
    ASSERT_TRUE(playUntil([&] { return !listener->resultsNow().empty(); }));
    const auto results = listener->resultsNow();
    EXPECT_FALSE(results[0].present);
    EXPECT_TRUE(results[0].final);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(AudioStat::getInstance().recentTask().value("finishstatus", 0), 768);
    kit::RunLoop::main().runFor(0.05);
    // Proves that the input has really ended: start keeps returning false while one is still
    // running.
    EXPECT_TRUE(playUntil([&] { return engine->start(); }, 40));
}

}  // namespace
