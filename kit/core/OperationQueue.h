#pragma once
// Operation queues: operations run on worker threads, at most maxConcurrent at once, in the
// order they were added. Each worker thread may own a run loop (RunLoop::current()).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

class Operation {
public:
    virtual ~Operation() = default;
    virtual void main() = 0;
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }
    bool isExecuting() const { return executing_; }

private:
    friend class OperationQueue;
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
    std::vector<std::thread> workers_;
    int maxConcurrent_;
    int idleWorkers_ = 0;
    bool shuttingDown_ = false;
};

}  // namespace kit
