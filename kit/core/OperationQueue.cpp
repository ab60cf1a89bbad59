/*
 * Runs queued operations on worker threads that are started as work arrives and live until the
 * queue is destroyed. An added operation moves from pending_ to running_ under mutex_, runs with
 * the mutex released, and leaves a weak reference behind in finishedRecently_. cv_ wakes workers
 * when there may be work, and idle_ wakes waiters when both lists are empty. Cancelling sets a
 * flag and wakes the operation's run loop; main() has to return by itself.
 */
#include "kit/core/OperationQueue.h"

#include <algorithm>
#include <chrono>

#include "kit/core/RunLoop.h"

namespace kit {

// The flag is set before loop_ is read, while runLoopUntil() stores loop_ before it reads the
// flag, so whichever comes second sees the other and a cancel is not slept through.
void Operation::cancel() {
    cancelled_ = true;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(loopMutex_);
        loop = loop_.lock();
    }
    if (loop) loop->wake();
}

void Operation::runLoopUntil(const std::function<bool()>& done) {
    auto loop = RunLoop::currentShared();
    {
        std::lock_guard lock(loopMutex_);
        loop_ = loop;
    }
    while (!isCancelled() && !done()) loop->runUntil([&] { return isCancelled() || done(); }, 1.0);
    std::lock_guard lock(loopMutex_);
    loop_.reset();
}

OperationQueue::OperationQueue(int maxConcurrent) : maxConcurrent_(maxConcurrent < 1 ? 1 : maxConcurrent) {}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    {
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
    }
    cv_.notify_all();
    // Joined without the mutex, since each worker needs it to leave running_ and to see
    // shuttingDown_.
    for (auto& t : workers_)
        if (t.joinable()) t.join();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> op) {
    if (!op) return;
    {
        std::lock_guard lock(mutex_);
        if (shuttingDown_) return;
        pending_.push_back(std::move(op));
        int busy = static_cast<int>(workers_.size()) - idleWorkers_;
        if (idleWorkers_ == 0 && static_cast<int>(workers_.size()) < maxConcurrent_ && busy < maxConcurrent_)
            workers_.emplace_back([this] { workerLoop(); });
    }
    cv_.notify_one();
}

void OperationQueue::addOperation(std::function<void()> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        // A worker sleeps while running_ is at the limit, even with work pending; this is how a
        // lowered limit takes effect without ending threads. With a limit of 2 and two running, a
        // third operation waits until one leaves running_.
        cv_.wait(lock, [this] {
            return shuttingDown_ || (!pending_.empty() && static_cast<int>(running_.size()) < maxConcurrent_);
        });
        --idleWorkers_;
        if (pending_.empty() && shuttingDown_) return;
        if (pending_.empty()) continue;
        auto op = std::move(pending_.front());
        pending_.pop_front();
        running_.push_back(op);
        lock.unlock();
        // An operation cancelled before this point skips main() but is still marked finished.
        if (!op->isCancelled()) {
            op->executing_ = true;
            op->main();
            op->executing_ = false;
        }
        op->finished_ = true;
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), op));
        // A finished operation may still have a result on its way to another thread; a later
        // cancelAllOperations reaches it too, so that result is dropped.
        std::erase_if(finishedRecently_, [](const std::weak_ptr<Operation>& w) { return w.expired(); });
        finishedRecently_.push_back(op);
        op.reset();
        if (pending_.empty() && running_.empty()) idle_.notify_all();
        // One finished operation frees a slot, which a worker held back by the limit may now use.
        cv_.notify_all();
    }
}

void OperationQueue::cancelAllOperations() {
    // Takes the unstarted operations out so that they are released after the mutex; their
    // destructors could otherwise call back into the queue and deadlock.
    std::deque<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto& op : running_) op->cancel();
        for (auto& weak : finishedRecently_)
            if (auto op = weak.lock()) op->cancel();
        finishedRecently_.clear();
        for (auto& op : pending_) {
            op->cancel();
            op->finished_ = true;
        }
        dropped.swap(pending_);
        if (running_.empty()) idle_.notify_all();
    }
}

size_t OperationQueue::operationCount() {
    std::lock_guard lock(mutex_);
    return pending_.size() + running_.size();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Operation>> all(running_.begin(), running_.end());
    all.insert(all.end(), pending_.begin(), pending_.end());
    return all;
}

bool OperationQueue::waitUntilAllOperationsAreFinished(double realTimeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(realTimeout),
                          [this] { return pending_.empty() && running_.empty(); });
}

void OperationQueue::setMaxConcurrentOperationCount(int n) {
    {
        std::lock_guard lock(mutex_);
        maxConcurrent_ = n < 1 ? 1 : n;
    }
    cv_.notify_all();
}

int OperationQueue::maxConcurrentOperationCount() {
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

}  // namespace kit
