/*
 * Checks that AudioSession holds its announcements until the main run loop turns and then delivers
 * them in the order they were raised, across both kinds of listener.
 */
#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"
#include "kit/media/AudioSession.h"

using kit::AudioSession;

TEST(AudioSession, AnnouncementsReachListenersOnTheMainLoop) {
    auto& s = AudioSession::shared();
    s.resetForTesting();
    // Runs off anything earlier tests left waiting, before there are listeners to hear it.
    kit::RunLoop::main().runPending();
    std::vector<std::string> seen;
    auto a = s.addInterruptionListener([&](uint32_t state) { seen.push_back("int" + std::to_string(state)); });
    auto b = s.addRouteChangeListener([&](const std::map<std::string, std::any>& change) {
        auto it = change.find(AudioSession::kRouteChangeReasonKey);
        ASSERT_NE(it, change.end());
        seen.push_back("route" + std::to_string(std::any_cast<int32_t>(it->second)));
    });
    EXPECT_TRUE(s.setActive(true));
    s.beginInterruption();
    EXPECT_FALSE(s.isActive());
    EXPECT_FALSE(s.setActive(true));  // not while the call goes on
    s.routeChange(AudioSession::kRouteChangeReasonOldDeviceUnavailable);
    s.endInterruption();
    EXPECT_TRUE(seen.empty());  // nothing before the main loop turns
    kit::RunLoop::main().runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"int1", "route2", "int0"}));
    EXPECT_TRUE(s.setActive(true));
    s.setCategory("Playback");
    EXPECT_EQ(s.category(), "Playback");
    // Taken off before the next change, so that change must not add to the three events already
    // seen.
    b.remove();
    s.routeChange(1);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(seen.size(), 3u);
}
