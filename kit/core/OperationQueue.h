#pragma once
// Operation queues: operations run on worker threads, at most maxConcurrent at once, in the
// order they were added. Each worker thread may own a run loop (RunLoop::current()); an
// operation that waits for requests or timers turns it with runLoopUntil().
//
// Threads: any thread adds, cancels and counts; main() runs on a worker. The queue's mutex
// guards its lists; an operation's loop mutex guards the loop it turns (held only to read
// or set it). No operation runs while the queue's mutex is held. Destroying a queue cancels all and
// waits only for the running operations' own ends (an operation must end soon after cancel).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

class RunLoop;

class Operation {
public:
    virtual ~Operation() = default;
    virtual void main() = 0;
    // Marks the operation cancelled and wakes the loop it is turning, so that it ends at once.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }
    bool isExecuting() const { return executing_; }

protected:
    // Turns the calling thread's run loop until `done` answers true or the operation is
    // cancelled.
    void runLoopUntil(const std::function<bool()>& done);

private:
    friend class OperationQueue;
    std::mutex loopMutex_;
    std::weak_ptr<RunLoop> loop_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> executing_{false};
};

class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
    void main() override {
        if (block_) block_();
    }

private:
    std::function<void()> block_;
};

class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrent = 1);
    // Cancels what has not started and waits for running operations to end.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::shared_ptr<Operation> op);
    void addOperation(std::function<void()> block);
    // Marks every operation cancelled and drops those that have not started.
    void cancelAllOperations();
    // Operations waiting or running.
    size_t operationCount();
    std::vector<std::shared_ptr<Operation>> operations();
    // Bounded in real time; answers whether everything finished.
    bool waitUntilAllOperationsAreFinished(double realTimeout = 30.0);
    void setMaxConcurrentOperationCount(int n);
    int maxConcurrentOperationCount();

private:
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::shared_ptr<Operation>> pending_;
    std::vector<std::shared_ptr<Operation>> running_;
    // Finished operations something still holds (a result on its way); expired ones are pruned.
    std::vector<std::weak_ptr<Operation>> finishedRecently_;
    std::vector<std::thread> workers_;
    int maxConcurrent_;
    int idleWorkers_ = 0;
    bool shuttingDown_ = false;
};

}  // namespace kit
