#pragma once
// Voice tests against the local service's voice server: its switches reset and its log emptied
// before each test; what the client delivers is collected on the main run loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "PeltoAudio/Audio/FakeHttpHelper.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "service/VoiceServer.h"
#include "support/ServiceFixture.h"

namespace voicetest {

struct Delivery {
    int type, code;
    std::vector<uint8_t> data;
    bool hasData;
};

// Records the transport's deliveries (main thread).
class DeliverySink : public AudioResponseHandler {
public:
    void onResponse(int type, int errorCode, const std::vector<uint8_t>* data) override {
        got.push_back({type, errorCode, data ? *data : std::vector<uint8_t>{}, data != nullptr});
    }
    std::vector<Delivery> got;
    std::vector<Delivery> replies() const {  // everything but bytes arrived
        std::vector<Delivery> r;
        for (auto& d : got)
            if (d.type != 1 || d.code != 0) r.push_back(d);
        return r;
    }
};

class VoiceServiceTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    lirvo::service::VoiceServer& voice() { return *voice_; }
    int voicePort() { return svc().voicePort(); }
    // Turns the main loop until `done` (bounded).
    static bool pumpUntil(const std::function<bool()>& done, double seconds = 30);
    // A manual clock installed for the test and never freed: the engine's threads may still read
    // the clock while a test ends.
    static kit::ManualClock& keptClock();
    // A fresh microphone, sound session, voice log, engine and speech front end, on the dummy
    // sound driver.
    static void resetVoiceEngine();
    bool waitForServer(const std::function<bool(const std::vector<lirvo::service::VoiceConnection>&)>& done);

private:
    std::shared_ptr<lirvo::service::VoiceServer> voice_;
};

}  // namespace voicetest
