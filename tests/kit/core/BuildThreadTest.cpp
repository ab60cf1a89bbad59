/*
 * Runs work on a background build and checks that its result, and whatever the work captured, come
 * back through the main loop. The test thread drives RunLoop::main() by hand, so a completion
 * waits until the test runs pending tasks or runs the loop until a condition holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/core/BuildThread.h"
#include "kit/core/RunLoop.h"

using namespace kit;

TEST(BuildThread, BuildsOffTheMainThreadAndHandsTheResultToTheMainLoop) {
    const auto main = std::this_thread::get_id();
    std::thread::id builtOn;
    std::vector<int> copy{1, 2, 3};
    int got = 0;
    bool doneOnMain = false;
    auto build = BuildThread::start<int>(
        [&builtOn, copy] {
            builtOn = std::this_thread::get_id();
            return copy[0] + copy[1] + copy[2];
        },
        [&](int sum) {
            got = sum;
            doneOnMain = RunLoop::isMainThread();
        });
    ASSERT_TRUE(build->join(30));
    EXPECT_TRUE(build->isFinished());
    EXPECT_NE(builtOn, main);
    EXPECT_EQ(got, 0) << "not before the main loop runs";
    RunLoop::main().runPending();
    EXPECT_EQ(got, 6);
    EXPECT_TRUE(doneOnMain);
}

TEST(BuildThread, WhatTheWorkHoldsIsLetGoOnTheMainLoopAndALetGoBuildStillEnds) {
    std::atomic<bool> release{false};
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> weak = owner;
    bool done = false;
    {
        auto build = BuildThread::start([owner, &release] {
            while (!release) std::this_thread::yield();
        }, [&] { done = true; });
        // The closure now holds the only strong reference, so weak expires exactly when the build
        // lets its work go.
        owner.reset();
        EXPECT_FALSE(build->join(0.01)) << "still working";
    }
    release = true;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 30));
    // The completion may run before the work is released, so the loop keeps turning until weak
    // expires.
    RunLoop::main().runUntil([&] { return weak.expired(); }, 30);
    EXPECT_TRUE(weak.expired());
}
