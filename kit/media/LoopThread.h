#pragma once
// A thread that owns a run loop, for work whose callbacks must arrive on one thread of its
// own. Stopping waits a bounded real time for the thread to finish and lets it go after that.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "kit/core/RunLoop.h"

namespace kit {

class LoopThread {
public:
    explicit LoopThread(const char* name);
    ~LoopThread();
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    void post(RunLoop::Task task);
    // Runs `setup` on the thread before its loop starts (to schedule timers there).
    void start(std::function<void()> setup = {});
    // Stops the loop. From the thread itself it returns at once and the thread ends after the
    // task in progress; from elsewhere it waits up to `realTimeout` seconds for the end.
    // Answers whether the thread has ended (or will end right after the caller's task).
    bool stop(double realTimeout = 5.0);
    bool isCurrent() const { return std::this_thread::get_id() == id_; }

private:
    std::shared_ptr<RunLoop> loop_;
    std::thread thread_;
    std::thread::id id_;
    std::future<void> ended_;
    std::shared_ptr<std::atomic<bool>> stopRequested_;
    const char* name_;
};

}  // namespace kit
