// The video engine on the movie player's scripted backend.
#include <gtest/gtest.h>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/media/MoviePlayer.h"
#include "kit/ui/MovieView.h"
#include "player/LvVideoEngine.h"

namespace {

// Gives each test a fresh engine whose players run on scripted backends. The tests drive a backend
// directly and then turn the main loop to let its notices arrive.
class LvVideoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::MoviePlayer::setBackendFactoryForTesting([this] {
            auto b = std::make_unique<kit::ScriptedMovieBackend>();
            // The unique_ptr goes to the caller, so this raw pointer is only an observer and is
            // valid no longer than the backend itself.
            backends.push_back(b.get());
            return b;
        });
        LvVideoEngine::resetForTesting();
        ends = kit::NotificationCenter::defaultCenter().addObserver(kMVEndNotification,
                                                                     [this](const kit::Notification&) { ++endCount; });
    }
    void TearDown() override {
        // The engine is reset first, then the factory is removed, because its lambda captures this
        // fixture and must not be called once the test object is gone.
        LvVideoEngine::resetForTesting();
        kit::MoviePlayer::setBackendFactoryForTesting(nullptr);
    }
    // The player's notices come on a later turn of the main loop; nothing here waits for time.
    void turn() { kit::RunLoop::main().runPending(); }

    kit::ManualClock clock;
    kit::ViewPtr host = kit::View::make(kit::Rect{0, 0, 1024, 748});
    std::vector<kit::ScriptedMovieBackend*> backends;
    // Belongs to a callback that captures the fixture and counts in endCount, so it is kept as a
    // member beside that counter.
    kit::Observation ends;
    int endCount = 0;
};

TEST_F(LvVideoEngineTest, PauseAndStopWithoutAMovieDoNothing) {
    auto engine = LvVideoEngine::shareVideoEngine();
    engine->pause();
    engine->stop();
    EXPECT_FALSE(engine->mp());
    // An empty list shows that neither call created a player behind the scenes.
    EXPECT_TRUE(backends.empty());
    EXPECT_EQ(endCount, 0);
}

TEST_F(LvVideoEngineTest, ASecondPlayReplacesTheFirst) {
    auto engine = LvVideoEngine::shareVideoEngine();
    engine->play("http://127.0.0.1:9/mv/a.mp4", host);
    // This extra reference keeps the first player alive, so its state can still be read after the
    // engine has moved on.
    auto first = engine->mp();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scalingMode(), kit::MovieScalingMode::AspectFit);
    EXPECT_EQ(first->movieSourceType(), kit::MovieSourceType::Streaming);
    EXPECT_EQ(first->view()->frame(), (kit::Rect{0, 0, 1024, 748}));
    engine->play("http://127.0.0.1:9/mv/b.mp4", host);
    ASSERT_EQ(backends.size(), 2u);
    EXPECT_NE(engine->mp(), first);
    EXPECT_EQ(first->playbackState(), kit::kMoviePlaybackStateStopped);
    // The old view must have left the host; otherwise two would be stacked here.
    ASSERT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(host->subviews()[0], engine->mp()->view());
    EXPECT_EQ(backends[1]->address, "http://127.0.0.1:9/mv/b.mp4");
    engine->pause();
    EXPECT_EQ(engine->mp()->playbackState(), kit::kMoviePlaybackStatePaused);
    EXPECT_EQ(endCount, 0);
}

TEST_F(LvVideoEngineTest, TheEndPostsOnceAndTakesTheViewAway) {
    auto engine = LvVideoEngine::shareVideoEngine();
    engine->play("http://127.0.0.1:9/mv/a.mp4", host);
    ASSERT_EQ(backends.size(), 1u);
    backends[0]->finish(kit::kMovieFinishReasonPlaybackEnded);
    // The second finish comes before the loop turns, while the player still exists. Both notices
    // are then due in the same turn, and only one end may be posted.
    backends[0]->finish(kit::kMovieFinishReasonPlaybackEnded);
    turn();
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(engine->mp());
    EXPECT_TRUE(host->subviews().empty());
}

}  // namespace
