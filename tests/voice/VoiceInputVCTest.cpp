// The voice input dialog: its statuses, its answers to the engine's events, results and
// loudness, its buttons, and the music it pauses, with the real engine speaking to the local
// voice server and the generated voice as the microphone, on the manual clock.
#include <gtest/gtest.h>

#include <atomic>

#include "PeltoAudio/Audio/AudioStat.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioSession.h"
#include "kit/store/Files.h"
#include "kit/ui/Renderer.h"
#include "protocol/ProtocolSettings.h"
#include "search/AudioSearchController.h"
#include "search/VoiceInputVC.h"
#include "support/AudioPlayerFixture.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"
#include "voice/VoiceServerFixture.h"
#include "voice/VoiceTestSupport.h"

using lirvo::service::VoiceSwitches;
using namespace voicetest;

namespace {

// Keeps the three outcomes apart, so a test can check both that one arrived and that the others
// did not. Each hand-over of results becomes its own entry in done, so results delivered twice
// would show as two entries instead of one longer list.
class DialogDelegate : public VoiceInputVCDelegate {
public:
    void voiceInputCanceled(VoiceInputVC*) override { ++canceled; }
    void voiceInputError(VoiceInputVC*, const std::string& text) override { errors.push_back(text); }
    void voiceInputDone(VoiceInputVC*, const std::vector<AudioResultPtr>& results) override {
        std::vector<std::string> texts;
        for (auto& r : results) texts.push_back(r->resString());
        done.push_back(texts);
    }
    int canceled = 0;
    std::vector<std::string> errors;
    std::vector<std::vector<std::string>> done;
};

// Stands between the engine and the dialog to count the recorded buffers, so a test can wait for
// each one before the clock moves on.
class BufferCounter : public AudioStatusListener {
public:
    // speaking is set here and not cleared again, so it tells that speech has begun at some time,
    // not that it is going on now. A test that needs it false again takes a new counter.
    void onRecordEvent(int event) override {
        if (event == kAudioEventSpeechStart) speaking = true;
        if (auto d = dialog.lock()) d->onRecordEvent(event);
    }
    // The count goes up before the dialog is told, and the dialog shows loudness only on the main
    // loop. A higher count therefore means that a buffer was recorded, not that the screen already
    // reflects it.
    void onWaveData(const std::vector<uint8_t>& wave, int power) override {
        ++buffers;
        if (auto d = dialog.lock()) d->onWaveData(wave, power);
    }
    void onResult(const std::vector<AudioResultPtr>* results, bool final) override {
        if (auto d = dialog.lock()) d->onResult(results, final);
    }
    // Weak because the fixture holds both objects: a strong pointer here would keep the dialog
    // alive after dialog.reset() for as long as the counter lives.
    std::weak_ptr<VoiceInputVC> dialog;
    std::atomic<int> buffers{0};
    std::atomic<bool> speaking{false};
};

// A song playing from a finished download, its output caught by the capture sink.
struct MusicBed : testsupport::AudioPlayerFixture {
    // The base is a googletest fixture, whose TestBody is pure virtual. The empty body lets a test
    // build the music as a plain local object.
    void TestBody() override {}
    // googletest does not set up an object made by hand, so the test must call up() before using
    // the music and down() when it has finished.
    void up() { SetUp(); }
    void down() { TearDown(); }
    using AudioPlayerFixture::addDownload;
    using AudioPlayerFixture::engine;
    using AudioPlayerFixture::playUntil;
    using AudioPlayerFixture::saveDownloads;
    // Sums all captured streams, so music that goes on in a new stream still adds to the count.
    // Tests compare two readings, not the absolute number.
    size_t samplesPlayed() const {
        size_t n = 0;
        for (auto& s : capture->queueStreams()) n += s.samples.size();
        return n;
    }
};

class VoiceDialogTest : public VoiceServiceTest {
protected:
    // The host must point at the local server before a test starts an engine. TearDown takes the
    // override away again with nullopt, so it does not leak into other tests.
    void SetUp() override {
        VoiceServiceTest::SetUp();
        resetVoiceEngine();
        VoiceInputVC::resetForTesting();
        ProtocolSettings::setHost(ProtocolSettings::Host::Voice, "127.0.0.1:" + std::to_string(voicePort()));
    }
    // The dialog goes first, then the engine. The short run of the main loop lets work they left
    // queued take its turn before the microphone and the host setting are reset.
    void TearDown() override {
        dialog.reset();
        AudioEngine::resetForTesting();
        kit::RunLoop::main().runFor(0.05);
        kit::AudioInput::shared().resetForTesting();
        ProtocolSettings::setHost(ProtocolSettings::Host::Voice, std::nullopt);
        VoiceServiceTest::TearDown();
    }
    // The dialog made, its view built and its input started, as the application opens it.
    void open() {
        dialog = VoiceInputVC::initWithDelegate(delegate);
        dialog->startVoiceInput();
        watch();
    }
    // Puts the counter in the dialog's place as the engine's listener, and the counter passes
    // everything on. It can only follow startVoiceInput(), since a failed start leaves no engine.
    // It covers the present engine only: one made later by "再试一次" needs another call before
    // playUntil can count its buffers.
    void watch() {
        counter->dialog = dialog;
        if (dialog->audioEngine()) dialog->audioEngine()->setListener(counter);
    }
    static void advance(double seconds) { kit::Clock::manual()->advance(seconds); }
    bool running() { return dialog->audioEngine() && dialog->audioEngine()->isRunning(); }
    // Plays the microphone 50 ms at a time, each buffer waited for, until `done`.
    bool playUntil(const std::function<bool()>& done, int buffers = 400) {
        // The default of 400 buffers of 50 ms is 20 s of microphone time.
        for (int i = 0; i < buffers; ++i) {
            // The dialog changes status on the main loop, so pending work runs before done is
            // asked. Otherwise the clock would move one buffer further than needed.
            kit::RunLoop::main().runPending();
            if (done()) return true;
            // Read before the clock moves. A buffer arriving between the advance and a later
            // reading would be missed, and the wait below would run to its limit.
            const int before = counter->buffers;
            advance(0.05);
            // A stopped engine records no more, so its stopping ends the wait as well as a new
            // buffer does.
            kit::RunLoop::main().runUntil([&] { return counter->buffers > before || !running() || done(); }, 10);
        }
        // With the buffers used up, done gets one more wait, for outcomes that hang on the server
        // or the socket and not on further sound.
        return pumpUntil(done, 30);
    }
    void tap(kit::Button& b) { b.sendActionsForControlEvents(kit::control_event::TouchUpInside); }
    int status() const { return dialog->eVoiceInputStatus(); }
    std::string errorText() const { return dialog->views().labelErrorDescription->text(); }

    // Members are destroyed in reverse order, so the dialog goes before the counter and the
    // delegate, and the temporary home outlives all three.
    kit::ManualClock& clock = keptClock();
    testsupport::TempHome home;
    std::shared_ptr<DialogDelegate> delegate = std::make_shared<DialogDelegate>();
    std::shared_ptr<BufferCounter> counter = std::make_shared<BufferCounter>();
    std::shared_ptr<VoiceInputVC> dialog;
};

// Keeps the order and the empty texts, because the tests are about what a dialog does with empty
// ones.
std::vector<AudioResultPtr> results(const std::vector<std::string>& texts) {
    std::vector<AudioResultPtr> r;
    for (auto& t : texts) {
        auto x = std::make_shared<AudioResult>();
        x->setResString(t);
        r.push_back(x);
    }
    return r;
}

TEST_F(VoiceDialogTest, EachStatusShowsItsOwnViews) {
    dialog = VoiceInputVC::initWithDelegate(delegate);
    dialog->view();
    const auto& v = dialog->views();
    struct Shown {
        const char* name;
        kit::View* view;
    };
    // Every view that a status may show or hide, under the name used in the table below. A view
    // whose name is not in a status's row is expected to be hidden there.
    const std::vector<Shown> all = {
        {"preparing", v.viewPreparing.get()},   {"speaker", v.imageViewSpeaker.get()},
        {"example", v.labelExample.get()},      {"wide cancel", v.buttonRecognizeCancel.get()},
        {"narrow cancel", v.buttonSpeakCancel.get()}, {"done", v.buttonSpeakDone.get()},
        {"again", v.buttonSpeakAgain.get()},    {"waves", v.viewWaves.get()},
        {"error", v.imageViewError.get()},      {"recognizing", v.imageViewRecognzing.get()},
        {"error text", v.labelErrorDescription.get()}, {"words", v.viewRecogizing.get()},
    };
    // The row number is the status. Row 1, for example, expects five views to be visible and the
    // other seven hidden.
    const std::vector<std::vector<std::string>> table = {
        {"preparing", "wide cancel"},
        {"waves", "speaker", "example", "done", "narrow cancel"},
        {"words", "recognizing", "wide cancel"},
        {"error", "error text", "again", "narrow cancel"},
    };
    for (int s = 0; s < 4; ++s) {
        // Power 100 makes the rings visible before each change, so the alpha check below proves
        // that the change itself cleared them.
        v.viewWaves->setRealTimePower(100);
        dialog->setVoiceInputStatus(s, "没有说话");
        EXPECT_EQ(dialog->eVoiceInputStatus(), s);
        for (auto& shown : all) {
            const bool expected = std::find(table[size_t(s)].begin(), table[size_t(s)].end(), shown.name) != table[size_t(s)].end();
            EXPECT_EQ(!shown.view->isHidden(), expected) << "status " << s << ": " << shown.name;
        }
        // The waves start transparent; the words fly only while recognizing.
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(v.viewWaves->imageViewWave(i)->alpha(), 0) << s;
        // Two animations for each word in status 2 and none in the others. Status 3 comes after 2,
        // so this also checks that leaving the status removes them.
        for (auto& w : v.viewRecogizing->words()) EXPECT_EQ(w->layer().animationKeys().size(), s == 2 ? 2u : 0u) << s;
    }
    EXPECT_EQ(errorText(), "没有说话");
    EXPECT_EQ(v.labelExample->text(), "例如：林晓月");
}

TEST_F(VoiceDialogTest, EngineEventsShowTheirStatusAndText) {
    struct Case {
        // Events 0 and 1 lead to statuses 1 and 2, and their text is not compared. 260 to 266 have
        // texts of their own, while 7 and 1000 get the general text with the number in brackets.
        // 260 shows that same text without a number.
        int event, status;
        const char* text;
    } cases[] = {
        {0, 1, ""},   {1, 2, ""},   {260, 3, "未知的错误"},  {261, 3, "声音太大"},     {262, 3, "声音太小"},
        {263, 3, "没有说话"}, {264, 3, "未发现匹配项"}, {265, 3, "网络超时"}, {266, 3, "未知的网络错误"},
        {7, 3, "未知的错误(7)"}, {1000, 3, "未知的错误(1000)"},
    };
    dialog = VoiceInputVC::initWithDelegate(delegate);
    dialog->view();
    for (auto& c : cases) {
        // Back to status 0 before each event. Several error cases follow one another, and without
        // this a status 3 left by the last one would pass for the new one.
        dialog->setVoiceInputStatus(0, "");
        dialog->onRecordEvent(c.event);
        EXPECT_EQ(status(), 0) << "handled on the main loop, not at once";
        kit::RunLoop::main().runPending();
        EXPECT_EQ(status(), c.status) << c.event;
        if (c.status == 3) {
            EXPECT_EQ(errorText(), c.text) << c.event;
        }
    }
    // Speech beginning or ending changes nothing and does not let "再试一次" act again.
    dialog->setVoiceInputStatus(3, "没有说话");
    tap(*dialog->views().buttonSpeakDone);  // makes "再试一次" wait
    dialog->onRecordEvent(2);
    dialog->onRecordEvent(3);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(status(), 3);
    tap(*dialog->views().buttonSpeakAgain);
    EXPECT_EQ(status(), 3) << "not accepted yet";
    // An error event, unlike 2 and 3 above, ends the wait, so the next tap on "再试一次" is accepted.
    dialog->onRecordEvent(263);
    kit::RunLoop::main().runPending();
    // The tap starts an engine at once, so the microphone must have its sound beforehand.
    kit::AudioInput::shared().useMemory(frames({{'q', 400}}));
    tap(*dialog->views().buttonSpeakAgain);
    EXPECT_EQ(status(), 0);
    EXPECT_TRUE(running());
}

TEST_F(VoiceDialogTest, ThePhraseEndsWithItsTextHandedOverAndDoneTwiceAsksOnce) {
    VoiceSwitches s;
    // The empty text comes first, so the hand-over of "月光" alone also shows that empty texts from
    // the server are dropped.
    s.texts = {"", "月光"};
    s.endDelayMs = 200;
    voice().setSwitches(s);
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    open();
    EXPECT_EQ(status(), 0);
    ASSERT_TRUE(playUntil([&] { return status() == 1; }));
    ASSERT_TRUE(playUntil([&] { return counter->speaking.load(); }));
    // Ten more buffers are half a second of sound after speech was noticed, so the tap on done
    // comes while there is something to recognize.
    const int heard = counter->buffers;
    ASSERT_TRUE(playUntil([&] { return counter->buffers >= heard + 10; }));
    auto engine = dialog->audioEngine();
    tap(*dialog->views().buttonSpeakDone);
    advance(0.1);
    // Only 0.1 s later on the manual clock, which is still within the rest after the first tap, so
    // the request count must stay at 1.
    tap(*dialog->views().buttonSpeakDone);
    tap(*dialog->views().buttonSpeakAgain);  // not during the rest either
    EXPECT_EQ(engine->recognizeRequests(), 1);
    ASSERT_TRUE(playUntil([&] { return status() == 2; })) << status() << " " << errorText() << " " << running();
    // Asked again after the status has changed, so a second request that was merely put off would
    // show up too.
    EXPECT_EQ(engine->recognizeRequests(), 1);
    ASSERT_TRUE(playUntil([&] { return !delegate->done.empty(); })) << status() << " " << errorText() << " " << running();
    EXPECT_EQ(delegate->done, (std::vector<std::vector<std::string>>{{"月光"}}));
    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(delegate->canceled, 0);
}

TEST_F(VoiceDialogTest, EmptyTextsAreDroppedAndOnlyEmptyOnesAreNoMatch) {
    dialog = VoiceInputVC::initWithDelegate(delegate);
    dialog->view();
    dialog->onResult(nullptr, true);
    auto none = results({"", ""});
    // A null list and a list of empty texts are both queued before the loop runs. Neither may
    // reach the delegate.
    dialog->onResult(&none, true);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(status(), 3);
    EXPECT_EQ(errorText(), "未发现匹配项");
    EXPECT_TRUE(delegate->done.empty());
    auto some = results({"", "晴天", "", "雨天"});
    // The final flag is false here and the texts are still handed over, in their order and without
    // the empty ones.
    dialog->onResult(&some, false);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(delegate->done, (std::vector<std::vector<std::string>>{{"晴天", "雨天"}}));
}

TEST_F(VoiceDialogTest, LoudnessFillsTheRingsInTurn) {
    dialog = VoiceInputVC::initWithDelegate(delegate);
    dialog->view();
    auto& waves = *dialog->views().viewWaves;
    struct Case {
        int power;
        double a1, a2, a3;
    } cases[] = {{5, 0, 0, 0}, {30, 1, 0, 0}, {100, 1, 1, 0.5}, {40, 1, 0.5, 0}};
    // The order matters. Falling from 100 to 40 takes ring 2 from 1 to 0.5 and ring 3 from 0.5 to
    // 0, so a quieter power must lower the rings too. The last case, 40, is also the power
    // repeated below.
    for (auto& c : cases) {
        dialog->onWaveData({}, c.power);
        kit::RunLoop::main().runPending();
        EXPECT_NEAR(waves.imageViewWave(1)->alpha(), c.a1, 1e-9) << c.power;
        EXPECT_NEAR(waves.imageViewWave(2)->alpha(), c.a2, 1e-9) << c.power;
        EXPECT_NEAR(waves.imageViewWave(3)->alpha(), c.a3, 1e-9) << c.power;
    }
    // The same power again is dropped before it reaches the screen.
    waves.reset();
    // After reset() ring 1 is transparent. If 40 were drawn again its alpha would go back to 1, as
    // in the last case, so 0 shows that the repeat was dropped.
    dialog->onWaveData({}, 40);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(waves.imageViewWave(1)->alpha(), 0);
}

TEST_F(VoiceDialogTest, AStartThatFailsTellsTheDelegateAndShowsUnknownError) {
    // No microphone: no memory, no file and no device.
    open();
    // The delegate hears of the failure before the main loop runs, while the status follows only
    // when it does.
    EXPECT_EQ(delegate->errors, std::vector<std::string>{"无法启动语音输入"});
    EXPECT_FALSE(dialog->audioEngine());
    EXPECT_EQ(status(), 0) << "the error follows the preparing status on the main loop";
    kit::RunLoop::main().runPending();
    EXPECT_EQ(status(), 3);
    EXPECT_EQ(errorText(), "未知的错误");
    // "再试一次" makes a new engine.
    kit::AudioInput::shared().useMemory(frames({{'q', 400}}));
    tap(*dialog->views().buttonSpeakAgain);
    ASSERT_TRUE(dialog->audioEngine());
    EXPECT_TRUE(running());
}

TEST_F(VoiceDialogTest, ACancelDuringSpeechStopsTheEngineAndLogsIt) {
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    open();
    ASSERT_TRUE(playUntil([&] { return status() == 1 && counter->buffers >= 10; }));
    tap(*dialog->views().buttonSpeakCancel);
    // The tap does all of this at once: the delegate is told and the engine is gone without a turn
    // of the main loop.
    EXPECT_EQ(delegate->canceled, 1);
    EXPECT_FALSE(dialog->audioEngine());
    // The interaction ended with the engine: its line is the log's last.
    const std::string log = kit::Files::readFile(AudioStat::logFilePath()).value_or("");
    // If the log holds a single line, rfind gives npos, and npos + 1 wraps to 0, so the whole log
    // is parsed. Exceptions are off: bad text gives a value that is no object, and the assertion
    // then prints the log.
    const auto line = nlohmann::json::parse(log.substr(log.rfind('\n') + 1), nullptr, false);
    ASSERT_TRUE(line.is_object()) << log;
    const auto task = line["tasklist"].back();
    // The defaults, 0 here and 1 below, differ from the expected values, so a missing field fails
    // the test.
    EXPECT_EQ(task.value("finishstatus", 0), 769) << log;
    EXPECT_EQ(task.value("recognizeduration", 1), 0);
}

TEST_F(VoiceDialogTest, NoStartReplyShowsANetworkTimeOutAndLogsNoSession) {
    VoiceSwitches s;
    s.startReplyBytes = 23;
    voice().setSwitches(s);
    kit::AudioInput::shared().useMemory(audio("phrase_in_noise"));
    open();
    // The start reply never completes: the socket's receive time-out (the dialog's 20 s, in
    // real time) ends the wait.
    ASSERT_TRUE(playUntil([&] { return status() == 3; }));
    EXPECT_EQ(errorText(), "网络超时");
    // The default is 0, so -1 must really have been recorded.
    EXPECT_EQ(AudioStat::getInstance().recentSession().value("sessionid", 0), -1);
}

// Music playing when the dialog opens is paused, and plays again after a result or a cancel;
// after an error it stays paused.
TEST_F(VoiceDialogTest, MusicResumesAfterAResultOrACancelButNotAfterAnError) {
    enum class End { Result, Cancel, Error };
    for (End end : {End::Result, End::Cancel, End::Error}) {
        SCOPED_TRACE(int(end));
        MusicBed music;
        music.up();
        auto song = music.addDownload("7", "cbr");
        music.saveDownloads();
        music.engine->play(song);
        // The music must be heard before the dialog opens, or there would be nothing to pause and
        // resume.
        ASSERT_TRUE(music.playUntil([&] { return music.samplesPlayed() > 4000; }));
        VoiceSwitches s;
        s.texts = {"月光"};
        voice().setSwitches(s);
        // 400 quiet frames of 128 samples are 51200 samples, or 6.4 s at 8000 Hz. That is less
        // than the 8 s after which the front end gives up on noise, so the error comes from the
        // tap on done.
        kit::AudioInput::shared().useMemory(end == End::Error ? frames({{'q', 400}}) : audio("phrase_in_noise"));
        // The front end's state outlives a dialog, and MFE_Init refuses to run twice, so each pass
        // begins from the uninitialised state.
        MFE_ResetForTesting();
        // A new counter starts from zero. With the old one, the wait for 6 buffers below would be
        // met by those of the pass before.
        counter = std::make_shared<BufferCounter>();
        open();
        EXPECT_TRUE(dialog->playingFlag());
        EXPECT_FALSE(music.engine->isPlaying());
        ASSERT_TRUE(playUntil([&] { return status() == 1 && counter->buffers >= 6; }));
        if (end == End::Result) {
            ASSERT_TRUE(playUntil([&] { return !delegate->done.empty(); }));
        } else if (end == End::Cancel) {
            tap(*dialog->views().buttonSpeakCancel);
        } else {
            ASSERT_TRUE(playUntil([&] { return dialog->audioEngine()->netState() == 2; }));
            tap(*dialog->views().buttonSpeakDone);
            ASSERT_TRUE(playUntil([&] { return status() == 3; }));
            EXPECT_EQ(errorText(), "没有说话");
        }
        const size_t before = music.samplesPlayed();
        // The condition is never true, so the music gets its full time to play on. After an error
        // not one sample may be added.
        music.playUntil([] { return false; }, 0.1, 5);
        if (end == End::Error) EXPECT_EQ(music.samplesPlayed(), before);
        else EXPECT_GT(music.samplesPlayed(), before + 4000);
        // The dialog and the engine go before the microphone, and the music's home goes last. The
        // new delegate starts with empty lists, so nothing from this pass counts in the next.
        dialog.reset();
        delegate = std::make_shared<DialogDelegate>();
        AudioEngine::resetForTesting();
        kit::RunLoop::main().runFor(0.05);
        kit::AudioInput::shared().resetForTesting();
        AudioStat::getInstance().resetForTesting();  // its log lives in the music's home
        music.down();
    }
}

// The four statuses as a person sees them.
TEST_F(VoiceDialogTest, StatusGoldens) {
    dialog = VoiceInputVC::initWithDelegate(delegate);
    dialog->view();
    for (int s = 0; s < 4; ++s) {
        dialog->setVoiceInputStatus(s, s == 3 ? "没有说话" : "");
        // Set after the status, because a change of status makes the rings transparent and the
        // picture would then show none.
        if (s == 1) dialog->views().viewWaves->setRealTimePower(45);
        dialog->view()->layoutIfNeeded();
        EXPECT_TRUE(testsupport::matchesGolden(kit::render::view(*dialog->view()), "voice_status_" + std::to_string(s), 0));
    }
}

// The older dialog: every picture at once, no titles, and a result handed on as it came.
TEST(AudioSearchControllerTest, ShowsEveryPictureUntitledAndHandsResultsOnAsTheyCame) {
    struct Taker : AudioSearchDelegate {
        bool processAudioSearchResult(const std::vector<AudioResultPtr>& r) override {
            for (auto& x : r) texts.push_back(x->resString());
            return true;
        }
        std::vector<std::string> texts;
    };
    auto dialog = AudioSearchController::create();
    dialog->view();
    const auto& v = dialog->views();
    // These views belong to different statuses in the newer dialog, which does not show them
    // together.
    for (kit::View* shown : {(kit::View*)v.viewPreparing.get(), (kit::View*)v.viewWaves.get(), (kit::View*)v.viewRecogizing.get(),
                             (kit::View*)v.buttonSpeakAgain.get(), (kit::View*)v.imageViewError.get(), (kit::View*)v.labelExample.get()})
        EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(v.buttonSpeakDone->titleForState(kit::control_state::Normal), "");
    // Checked first, because two missing images would compare equal below and the test would pass
    // without a picture.
    ASSERT_TRUE(kit::Image::named("voice_input_try_again.png"));
    EXPECT_EQ(v.buttonSpeakAgain->backgroundImageForState(kit::control_state::Normal), kit::Image::named("voice_input_try_again.png"));
    EXPECT_EQ(v.labelExample->text(), "例如：林晓月");

    // Without a taker nothing happens; with one, the texts arrive unchanged, empty ones too.
    auto all = results({"", "晴天"});
    dialog->onResult(&all, true);
    // Runs the first delivery to its end while there is no delegate. Left queued, it could reach
    // the taker set next, and the texts would arrive twice.
    kit::RunLoop::main().runPending();
    auto taker = std::make_shared<Taker>();
    dialog->setDelegate(taker);
    dialog->onResult(&all, true);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(taker->texts, (std::vector<std::string>{"", "晴天"}));

    // The panel passes its buttons on.
    struct PanelListener : AudioSearchViewDelegate {
        void leftBtnPressedInAudioSearchView(AudioSearchView*) override { heard += "L"; }
        void rightBtnPressedInAudioSearchView(AudioSearchView*) override { heard += "R"; }
        std::string heard;
    };
    auto panel = AudioSearchView::create({0, 0, 350, 274});
    auto listener = std::make_shared<PanelListener>();
    panel->setDelegate(listener);
    panel->leftBtn()->sendActionsForControlEvents(kit::control_event::TouchUpInside);
    panel->rightBtn()->sendActionsForControlEvents(kit::control_event::TouchUpInside);
    // One letter for each press, in the order of the presses, shows that neither button calls the
    // other's method or calls its own twice.
    EXPECT_EQ(listener->heard, "LR");
    EXPECT_EQ(panel->leftBtn()->titleForState(kit::control_state::Normal), "注销");
}

}  // namespace
