/*
 * Runs the work on its own thread, posts the result and then the spent work to the main loop, and
 * last raises the finished flag that join and isFinished read.
 */
#include "kit/core/BuildThread.h"

#include <chrono>
#include <exception>

#include "kit/core/Log.h"

namespace kit {

std::shared_ptr<BuildThread> BuildThread::start(std::function<void()> work, std::function<void()> done) {
    return startErased([work = std::move(work), done = std::move(done)]() mutable {
        work();
        // Skipped when the work throws: the failure is logged and `done` never runs, yet the build
        // still counts as finished.
        RunLoop::main().post(std::move(done));
    });
}

std::shared_ptr<BuildThread> BuildThread::startErased(std::function<void()> body) {
    auto build = std::shared_ptr<BuildThread>(new BuildThread());
    // The thread holds the shared state, not the BuildThread, so the build may be destroyed first.
    build->thread_ = std::thread([shared = build->shared_, body = std::move(body)]() mutable {
        try {
            body();
        } catch (const std::exception& e) {
            log::warn("build thread: %s", e.what());
        } catch (...) {
            log::warn("build thread: unknown failure");
        }
        // What the work held (its owners among them) is let go on the main loop, where views live.
        RunLoop::main().post([held = std::move(body)] {});
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->finished.notify_all();
    });
    return build;
}

BuildThread::~BuildThread() {
    if (!thread_.joinable()) return;
    // Destroying a joinable std::thread would terminate the process; an unfinished one is detached
    // rather than waited for.
    if (isFinished()) thread_.join();
    else thread_.detach();
}

bool BuildThread::join(double realTimeout) {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->finished.wait_for(lock, std::chrono::duration<double>(realTimeout), [this] { return shared_->done; }))
        return false;
    lock.unlock();
    // A thread joining itself would fail, hence the id test.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    return true;
}

bool BuildThread::isFinished() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->done;
}

}  // namespace kit
