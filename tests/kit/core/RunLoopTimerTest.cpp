/*
 * Exercises run loops, timers and delayed calls, mostly under a ManualClock that moves only when a
 * test advances it. Timers belong to the loop of the thread that schedules them, so advancing the
 * clock fires those of the test thread at once, while another thread has to be running its own
 * loop. The clock is made first in each timer test, so that times are counted from it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"

using namespace kit;

TEST(RunLoop, PostedTasksRunInOrderFromAnyThread) {
    std::vector<int> seen;
    RunLoop::main().post([&] { seen.push_back(1); });
    std::thread t([&] {
        for (int i = 2; i <= 4; ++i) runOnMain([&, i] { seen.push_back(i); });
    });
    // Joining first fixes the order: 2, 3 and 4 are all queued before 5 is posted.
    t.join();
    RunLoop::main().post([&] { seen.push_back(5); });
    RunLoop::main().runPending();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(RunLoop, OtherThreadOwnsItsLoopAndWaitsForPosts) {
    std::shared_ptr<RunLoop> loop;
    std::atomic<bool> ready{false}, ran{false};
    std::thread t([&] {
        // The loop is taken on its own thread, and stored before ready is set, so the test thread
        // reads a finished pointer.
        loop = RunLoop::currentShared();
        ready = true;
        loop->runUntil([&] { return ran.load(); }, 5.0);
    });
    while (!ready) std::this_thread::yield();
    EXPECT_FALSE(loop->isCurrent());
    // Runs on the other thread and makes its runUntil condition true, which ends the loop well
    // before the five seconds.
    loop->post([&] { ran = true; });
    t.join();
    EXPECT_TRUE(ran);
}

TEST(Timer, ManualClockFiresOneShotAndRepeatingAtTheirTimes) {
    ManualClock clock;
    int once = 0, beats = 0;
    auto t1 = Timer::schedule(2.0, false, [&](Timer&) { ++once; });
    auto t2 = Timer::schedule(0.5, true, [&](Timer&) { ++beats; });
    // Beats fall at 0.5, 1.0 and 1.5, which makes three; the one-shot at 2.0 is not yet due.
    clock.advance(1.99);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(beats, 3);
    // At exactly 2.0 the one-shot fires along with the fourth beat, so a timer is due when its
    // time is reached, not passed.
    clock.advance(0.01);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(t1->isValid());
    // From 2.0 to 6.0 there are eight more beats, 4 + 8 = 12: one long advance fires each missed
    // beat.
    clock.advance(4.0);
    EXPECT_EQ(beats, 12);
    EXPECT_EQ(once, 1);
    t2->invalidate();
    t2->invalidate();  // idempotent
    clock.advance(10);
    EXPECT_EQ(beats, 12);
}

TEST(Timer, InvalidateInsideCallbackAndTargetLifetime) {
    ManualClock clock;
    struct Target {
        int fired = 0;
        void tick(Timer& t) {
            // Invalidates from inside its own callback. Five beats fall within the advance below,
            // but firing ends with the second.
            if (++fired == 2) t.invalidate();
        }
    };
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weak = target;
    auto timer = Timer::schedule(1.0, true, target, &Target::tick);
    Target* raw = target.get();
    target.reset();
    ASSERT_FALSE(weak.expired()) << "a scheduled timer keeps its target alive";
    clock.advance(5.0);
    EXPECT_EQ(raw->fired, 2);  // still alive: held until invalidated
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(weak.expired()) << "invalidating releases the target";
}

TEST(Timer, DelayedCallsCancelByOwner) {
    ManualClock clock;
    auto owner = std::make_shared<int>(7);
    int a = 0, b = 0;
    performAfter(owner, 1.0, [&] { ++a; });
    performAfter(owner, 2.0, [&] { ++b; });
    clock.advance(1.0);
    EXPECT_EQ(a, 1);
    // The first call has run and the second is due at 2.0; passing the owner alone drops whatever
    // is still waiting for it.
    cancelPerforms(owner.get());
    clock.advance(5.0);
    EXPECT_EQ(b, 0);
    // Neither the call that ran nor the cancelled one still holds the owner.
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(Timer, DelayedCallsCancelByOwnerAndSelector) {
    ManualClock clock;
    auto owner = std::make_shared<int>(7);
    auto other = std::make_shared<int>(8);
    int chosen = 0, kept = 0, plain = 0, others = 0;
    performAfter(owner, "select", 1.0, [&] { ++chosen; });
    performAfter(owner, "select", 1.5, [&] { ++chosen; });
    performAfter(owner, "hide", 1.0, [&] { ++kept; });
    performAfter(owner, 1.0, [&] { ++plain; });
    performAfter(other, "select", 1.0, [&] { ++others; });
    // Both the owner and the name must match: the two "select" calls of owner go, while "hide",
    // the unnamed call and other's "select" still run.
    cancelPerforms(owner.get(), "select");
    clock.advance(2.0);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(Timer, ManualClockWakesOtherThreadsTimers) {
    ManualClock clock;
    std::atomic<int> fired{0};
    std::atomic<bool> armed{false};
    std::thread t([&] {
        auto timer = Timer::schedule(15.0, false, [&](Timer&) { ++fired; });
        // Set after scheduling, so the test thread advances the clock only once the 15 seconds are
        // being counted from zero.
        armed = true;
        RunLoop::current().runUntil([&] { return fired.load() > 0; }, 5.0);
    });
    while (!armed) std::this_thread::yield();
    clock.advance(14.0);
    EXPECT_EQ(fired.load(), 0);
    clock.advance(1.0);
    t.join();
    EXPECT_EQ(fired.load(), 1);
}

TEST(Clock, WallClockFollowsManualClock) {
    // Starts at 0 seconds with the wall clock at 1000 milliseconds, so advancing 2.5 seconds gives
    // 3500.
    ManualClock clock(0, 1000);
    EXPECT_EQ(Clock::wallNow(), 1000);
    clock.advance(2.5);
    EXPECT_EQ(Clock::wallNow(), 3500);
    EXPECT_DOUBLE_EQ(Clock::now(), 2.5);
}
