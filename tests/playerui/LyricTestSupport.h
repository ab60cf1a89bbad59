#pragma once
// What the lyric view tests share: timed lines, an engine player whose state and position the
// test sets, and the screen that puts them together.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/Clock.h"
#include "player/CLyricParser.h"
#include "player/LvAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "player/LyricEntry.h"
#include "support/UiTestSupport.h"

namespace testsupport {

// Lines at the given times, with index 7 (the views never keep it) and the given texts or
// "第i句".
inline std::vector<LyricEntry> linesAt(std::vector<int32_t> times, std::vector<std::string> texts = {}) {
    std::vector<LyricEntry> v;
    for (size_t i = 0; i < times.size(); ++i)
        v.push_back(LyricEntry{times[i], 7, i < texts.size() ? texts[i] : "第" + std::to_string(i) + "句"});
    return v;
}

// The engine's player, with the state and position the test sets; after playOn() the position
// moves on with the clock, as a playing song's does.
class PositionPlayer : public LvAudioPlayer {
public:
    int32_t state = 2;
    double position = 0;
    void initPlayerWithSong(const LvMediaInfoPtr&) override {}
    void play() override {}
    void stop() override {}
    int32_t playbackState() override { return state; }
    double progressTime() override { return position + (playingSince_ < 0 ? 0 : kit::Clock::now() - playingSince_); }
    void playOn() { playingSince_ = kit::Clock::now(); }

private:
    double playingSince_ = -1;
};

// A screen with the engine on a player the test moves, and a fresh shared lyric parser.
class LyricViewFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        LvPlayEngine::resetForTesting();
        CLyricParser::ResetSharedForTesting();
        player = std::make_shared<PositionPlayer>();
        LvPlayEngine::sharePlayEngine()->setAudioPlayerForTesting(player);
    }
    // Subclasses stop their view's tick first.
    void TearDown() override {
        UiTest::TearDown();
        LvPlayEngine::resetForTesting();
        CLyricParser::ResetSharedForTesting();
    }
    std::shared_ptr<PositionPlayer> player;
};

}  // namespace testsupport
