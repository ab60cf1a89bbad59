#pragma once
// Work that builds something on a thread of its own and hands what it built to the main run
// loop: a page of tiles made from a copy of a library taken on the main thread, for example.
// The work must read only what it was given (the copy) and its own new data; the result is
// handed over whole, and only the main thread reads it from then on.
//
// Threads: start() and join() are called on any thread (the main thread in practice); the work
// runs on the build's own thread; `done` runs on the main run loop, posted when the work ended.
// The shared state's mutex guards only the finished flag, and is never held while the work or
// `done` runs. What the work holds is let go on the main loop too, so an owner it keeps alive
// never ends on the build's thread. A build that is let go before it ends keeps running on its
// own (its thread owns what it needs) and still posts its result.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/core/RunLoop.h"

namespace kit {

class BuildThread {
public:
    // Runs `work` on a new thread, then posts `done` with its result to the main loop.
    template <class Result>
    static std::shared_ptr<BuildThread> start(std::function<Result()> work, std::function<void(Result)> done) {
        return startErased([work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(work());
            RunLoop::main().post([done = std::move(done), result] { done(std::move(*result)); });
        });
    }
    // The same for work that builds in place: `done` runs on the main loop after it.
    static std::shared_ptr<BuildThread> start(std::function<void()> work, std::function<void()> done);

    ~BuildThread();
    BuildThread(const BuildThread&) = delete;
    BuildThread& operator=(const BuildThread&) = delete;

    // Waits at most `realTimeout` seconds of real time for the work to end (its result is posted
    // by then); answers whether it ended.
    bool join(double realTimeout = 30.0);
    bool isFinished() const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    BuildThread() = default;
    // Runs `body` (the work and the post of its result) on the build's thread.
    static std::shared_ptr<BuildThread> startErased(std::function<void()> body);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

}  // namespace kit
