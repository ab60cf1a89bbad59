#pragma once
// A fixture for the players: a throw-away sandbox, finished downloads made from the generated
// test songs, the play engine with a delegate that counts events, and the audio output as a
// capture that plays only when the test pumps it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioOutput.h"
#include "LvModel/LvMediaInfo.h"
#include "player/LvPlayEngine.h"
#include "player/DownloadTask.h"
#include "player/PlayerDelegate.h"
#include "support/TempHome.h"

namespace testsupport {

// Forwards every event to the engine and remembers it.
class CountingDelegate : public PlayerDelegate {
public:
    struct Event {
        const LvBasicAudioPlayer* sender;
        int32_t event;
        std::string text;
        // Holds the sender's control block, so two players never read as one even after the
        // first is freed and its address reused.
        std::weak_ptr<const LvBasicAudioPlayer> player;
    };
    std::weak_ptr<LvPlayEngine> engine;
    std::vector<Event> events;

    void notifyEvent(int32_t event, const std::any& info) override;
    void notifyEventFrom(const LvBasicAudioPlayer* sender, int32_t event, const std::any& info) override;
    int count(int32_t event) const;
};

class AudioPlayerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A downloaded song (music type 1) whose finished download holds the generated file
    // `name` ("cbr", "vbr", "mono22", "plain", "junk"). Call saveDownloads() after the last one.
    LvMediaInfoPtr addDownload(const std::string& id, const std::string& name, int32_t quality = 0);
    void saveDownloads();
    std::string mediaPathOf(const std::string& id, int32_t quality = 0);

    // Pumps output in steps of `step` seconds and turns the main loop until `done`, bounded.
    bool playUntil(const std::function<bool()>& done, double step = 0.1, int maxSteps = 600);

    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<CountingDelegate> delegate;
    std::shared_ptr<kit::AudioCapture> capture;
    // States each player announced, in the order observers saw them, one entry per player in the
    // order they first spoke. Keyed by the player itself (not its address, which a later player
    // may reuse once the first is freed).
    struct Announced {
        std::weak_ptr<const LvBasicAudioPlayer> player;
        std::vector<int32_t> states;
    };
    std::vector<Announced> announced;
    std::vector<int32_t> statesOf(const std::shared_ptr<const LvBasicAudioPlayer>& player) const;
    // How many distinct players sent events to the delegate.
    size_t distinctEventSenders() const;
    std::vector<kit::Observation> observations;

private:
    std::unique_ptr<kit::ManualClock> clock_;
    std::unique_ptr<TempHome> home_;
    std::vector<std::shared_ptr<DownloadTask>> tasks_;
};

}  // namespace testsupport
