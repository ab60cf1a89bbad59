/*
 * Brackets each voice test with a known server state: set-up takes the voice server from the
 * running service and clears it, and tear-down drains the main loop before the base class
 * finishes. Between the two, tests wait on the main loop or on the server's log. The engine reset
 * works on process-wide objects, so it needs no fixture instance.
 */
#include "voice/VoiceServerFixture.h"

#include <cstdlib>

#include "PeltoAudio/Audio/AudioEngine.h"
#include "PeltoAudio/Audio/AudioStat.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioSession.h"

namespace voicetest {

void VoiceServiceTest::SetUp() {
    ServiceTest::SetUp();
    voice_ = lirvo::service::VoiceServer::of(svc());
    ASSERT_TRUE(voice_);
    voice_->setSwitches({});
    voice_->clearLog();
}

void VoiceServiceTest::TearDown() {
    // Deliveries still queued belong to this test only.
    kit::RunLoop::main().runPending();
    // gtest still calls TearDown after the ASSERT in SetUp fails, so voice_ can be null here.
    if (voice_) voice_->setSwitches({});
    ServiceTest::TearDown();
}

bool VoiceServiceTest::pumpUntil(const std::function<bool()>& done, double seconds) {
    return kit::RunLoop::main().runUntil(done, seconds);
}

void VoiceServiceTest::resetVoiceEngine() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    kit::AudioInput::shared().resetForTesting();
    kit::AudioSession::shared().resetForTesting();
    AudioStat::getInstance().resetForTesting();
    AudioEngine::resetForTesting();
    MFE_ResetForTesting();
}

kit::ManualClock& VoiceServiceTest::keptClock() {
    // Holding clocks by unique_ptr keeps earlier references valid when the vector grows.
    static auto* kept = new std::vector<std::unique_ptr<kit::ManualClock>>();
    kept->push_back(std::make_unique<kit::ManualClock>());
    return *kept->back();
}

bool VoiceServiceTest::waitForServer(
    const std::function<bool(const std::vector<lirvo::service::VoiceConnection>&)>& done) {
    return voice_->waitFor(done);
}

}  // namespace voicetest
