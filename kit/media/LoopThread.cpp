/*
 * Starts a thread, hands its run loop back to the starter through a promise, and keeps the loop
 * turning until a shared flag is set. start() returns only once setup has run, so post() then has
 * a loop to go to. stop() sets the flag, wakes the loop and joins the thread, or detaches it after
 * the timeout.
 */
#include "kit/media/LoopThread.h"

#include <pthread.h>

#include <chrono>

#include "kit/core/Log.h"

namespace kit {

LoopThread::LoopThread(const char* name) : name_(name) {}

LoopThread::~LoopThread() { stop(); }

void LoopThread::start(std::function<void()> setup) {
    if (thread_.joinable()) return;
    std::promise<std::shared_ptr<RunLoop>> ready;
    auto readyFuture = ready.get_future();
    std::promise<void> ended;
    ended_ = ended.get_future();
    // A fresh flag for each start, shared with the thread, so that a thread let go by stop() can
    // still read it after this object is gone.
    stopRequested_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([name = name_, setup = std::move(setup), ready = std::move(ready),
                           ended = std::move(ended), stopFlag = stopRequested_]() mutable {
        pthread_setname_np(pthread_self(), name);
        auto loop = RunLoop::currentShared();
        if (setup) setup();
        ready.set_value(loop);
        // Asleep until a post, a timer or a descriptor: stop() wakes the loop after setting the flag.
        while (!stopFlag->load()) loop->runOnceWaiting(3600.0);
        ended.set_value();
    });
    id_ = thread_.get_id();
    loop_ = readyFuture.get();
}

void LoopThread::post(RunLoop::Task task) {
    if (loop_) loop_->post(std::move(task));
}

bool LoopThread::stop(double realTimeout) {
    if (!thread_.joinable()) return true;
    stopRequested_->store(true);
    loop_->wake();
    if (isCurrent()) {
        thread_.detach();
        return true;
    }
    if (ended_.wait_for(std::chrono::duration<double>(realTimeout)) != std::future_status::ready) {
        kit::log::warn("thread %s did not end in time; letting it go", name_);
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

}  // namespace kit
