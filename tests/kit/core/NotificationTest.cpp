/*
 * Posts to the shared default center and records what each observer receives, in order. The
 * returned tokens keep the observations alive, so the tests hold them in locals; posts from
 * another thread wait for the main loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"

using namespace kit;

TEST(NotificationCenter, OrderSenderFilterAndUserInfo) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<std::string> calls;
    auto sender = std::make_shared<int>(1), other = std::make_shared<int>(2);
    auto o1 = nc.addObserver("N", [&](const Notification& n) { calls.push_back("all:" + std::to_string(*n.objectAs<int>())); });
    auto o2 = nc.addObserver("N", sender.get(), [&](const Notification& n) {
        calls.push_back("one:" + std::to_string(*n.info<int>("k")));
    });
    nc.post("N", sender, {{"k", 5}});
    // o2 watches sender only, so this post reaches o1 alone and two posts make three calls.
    nc.post("N", other, {{"k", 6}});
    EXPECT_EQ(calls, (std::vector<std::string>{"all:1", "one:5", "all:2"}));
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled) {
    auto& nc = NotificationCenter::defaultCenter();
    int second = 0;
    // Declared before o1 because o1's block captures it by reference; it is filled in before the
    // post.
    Observation o2;
    auto o1 = nc.addObserver("R", [&](const Notification&) { o2.remove(); });
    o2 = nc.addObserver("R", [&](const Notification&) { ++second; });
    nc.post("R");
    EXPECT_EQ(second, 0);
    {
        auto scoped = nc.addObserver("S", [&](const Notification&) { ++second; });
    }
    nc.post("S");
    EXPECT_EQ(second, 0) << "a destroyed token stops observation";
}

TEST(NotificationCenter, PostOnMainCarriesItsValues) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<int> states;
    auto o = nc.addObserver("State", [&](const Notification& n) {
        EXPECT_TRUE(RunLoop::isMainThread());
        states.push_back(*n.info<int>("state"));
    });
    std::thread t([&] {
        nc.postOnMain(Notification{"State", {}, nullptr, {{"state", 8}}});
        nc.postOnMain(Notification{"State", {}, nullptr, {{"state", 0}}});
    });
    t.join();
    // The thread has ended, yet nothing is delivered: both posts wait in the main loop until
    // runPending, which keeps 8 before 0.
    EXPECT_TRUE(states.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(states, (std::vector<int>{8, 0}));
}
