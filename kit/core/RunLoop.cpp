/*
 * Turns a thread's loop one runOnce() at a time: the posted tasks, then the due timers, then a
 * poll() that sleeps until a watched descriptor, a wake or the next timer. The run methods differ
 * in how they repeat that turn and when they stop. Other threads change a loop's lists under
 * mutex_ and write to its eventfd to end the sleep. Callbacks run with mutex_ released, so they
 * can post, schedule or remove entries themselves. A weak registry lets wakeAll() find the loops,
 * and one slot keeps the main loop alive.
 */
#include "kit/core/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "kit/core/Clock.h"
#include "kit/core/Timer.h"

namespace kit {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::weak_ptr<RunLoop>>& registry() {
    static auto* r = new std::vector<std::weak_ptr<RunLoop>>();
    return *r;
}

std::mutex& mainMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<RunLoop>& mainLoopSlot() {
    static auto* slot = new std::shared_ptr<RunLoop>();
    return *slot;
}
std::atomic<bool> gMainBound{false};
std::thread::id gMainThread;

thread_local std::shared_ptr<RunLoop> tCurrent;

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void registerLoop(const std::shared_ptr<RunLoop>& loop) {
    std::lock_guard lock(registryMutex());
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(), [](auto& w) { return w.expired(); }), r.end());
    r.push_back(loop);
}

}  // namespace

RunLoop::RunLoop() : owner_(std::this_thread::get_id()) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

RunLoop::~RunLoop() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

void RunLoop::bindMainThread() {
    std::lock_guard lock(mainMutex());
    if (gMainBound.load()) return;
    gMainThread = std::this_thread::get_id();
    // A loop this thread already made is reused, so tasks and timers put on it earlier still run
    // on the main loop.
    std::shared_ptr<RunLoop> loop = tCurrent;
    if (!loop) {
        loop = std::make_shared<RunLoop>();
        registerLoop(loop);
        tCurrent = loop;
    }
    mainLoopSlot() = loop;
    // Stored last: readers check gMainBound without the mutex and then read gMainThread, which
    // must be set by then.
    gMainBound.store(true);
}

RunLoop& RunLoop::main() { return *mainShared(); }

std::shared_ptr<RunLoop> RunLoop::mainShared() {
    if (!gMainBound.load()) bindMainThread();
    std::lock_guard lock(mainMutex());
    return mainLoopSlot();
}

bool RunLoop::isMainThread() {
    if (!gMainBound.load()) bindMainThread();
    return std::this_thread::get_id() == gMainThread;
}

RunLoop& RunLoop::current() { return *currentShared(); }

std::shared_ptr<RunLoop> RunLoop::currentShared() {
    if (!tCurrent) {
        if (gMainBound.load() && std::this_thread::get_id() == gMainThread) {
            tCurrent = mainShared();
        } else {
            tCurrent = std::make_shared<RunLoop>();
            registerLoop(tCurrent);
        }
    }
    return tCurrent;
}

void RunLoop::wakeAll() {
    std::vector<std::shared_ptr<RunLoop>> loops;
    {
        std::lock_guard lock(registryMutex());
        for (auto& w : registry())
            if (auto l = w.lock()) loops.push_back(std::move(l));
    }
    for (auto& l : loops) l->wake();
}

void RunLoop::wake() {
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        // The counter stays readable until drained, so a wake sent before poll() still ends it at
        // once. A write can fail when the counter is full, and then the descriptor is readable
        // anyway.
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake();
}

bool RunLoop::runPostedTasks() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole batch leaves tasks posted by these tasks for the next turn, so a task
        // that posts itself again cannot keep timers and descriptors from their turn.
        batch.swap(tasks_);
    }
    for (auto& t : batch) t();
    return !batch.empty();
}

bool RunLoop::fireDueTimers() {
    const double now = Clock::now();
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard lock(mutex_);
        // Timer locks are taken here inside mutex_, so a Timer must release its own lock before it
        // calls into the loop.
        for (auto& t : timers_)
            if (t->isValid() && t->fireTime() <= now) due.push_back(t);
    }
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a->fireTime() < b->fireTime(); });
    for (auto& t : due) {
        if (!t->isValid()) continue;
        if (!t->fireFromLoop(now)) removeTimer(t.get());
    }
    {
        std::lock_guard lock(mutex_);
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->isValid(); }),
                      timers_.end());
    }
    return !due.empty();
}

bool RunLoop::runOnce(double maxWaitReal) {
    bool ran = runPostedTasks();
    ran = fireDueTimers() || ran;

    double wait = ran ? 0.0 : std::max(0.0, maxWaitReal);
    {
        std::lock_guard lock(mutex_);
        if (!tasks_.empty()) wait = 0.0;
    }
    // A manual clock does not advance with real time, so the distance to the next timer says
    // nothing about how long to sleep.
    if (wait > 0 && !Clock::isManual()) {
        double next = nextTimerTime();
        if (next != std::numeric_limits<double>::infinity()) wait = std::min(wait, std::max(0.0, next - Clock::now()));
    }

    std::vector<pollfd> fds;
    std::vector<int> ids;
    {
        std::lock_guard lock(mutex_);
        fds.push_back({wakeFd_, POLLIN, 0});
        ids.push_back(0);
        for (auto& [id, w] : watches_) {
            fds.push_back({w.fd, w.events, 0});
            ids.push_back(id);
        }
    }
    // Rounded up: with 0.4 ms left, truncation would give a timeout of 0 and the loop would spin
    // until the timer is due.
    int timeoutMs = static_cast<int>(std::ceil(wait * 1000.0));
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n > 0) {
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            // One read resets the counter, however many wakes were written. It does not set ran; a
            // task posted during the sleep is run by the next turn.
            [[maybe_unused]] ssize_t r = read(wakeFd_, &v, sizeof v);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            std::shared_ptr<std::function<void(short)>> cb;
            {
                std::lock_guard lock(mutex_);
                // Looked up again by id because an earlier callback may have removed the watch;
                // ids count upward, so a new watch on the same descriptor is not mistaken for it.
                // The copied pointer keeps the callback alive if it removes its own watch.
                auto it = watches_.find(ids[i]);
                if (it != watches_.end()) cb = it->second.callback;
            }
            if (cb) {
                (*cb)(fds[i].revents);
                ran = true;
            }
        }
    }
    return ran;
}

int RunLoop::runPending() {
    int count = 0;
    // The cap ends the call even if a task keeps reposting itself. The result counts turns that
    // ran something, so three tasks already waiting together add 1.
    for (int i = 0; i < 100000; ++i) {
        if (!runOnce(0.0)) break;
        ++count;
    }
    return count;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeout) {
    const double deadline = realNow() + realTimeout;
    while (!done()) {
        double left = deadline - realNow();
        if (left <= 0) return done();
        // Slices of at most 0.05 s recheck a condition that changes without waking this loop.
        runOnce(std::min(left, 0.05));
    }
    return true;
}

void RunLoop::runFor(double realSeconds) {
    const double deadline = realNow() + realSeconds;
    for (;;) {
        double left = deadline - realNow();
        if (left <= 0) break;
        runOnce(left);
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                // Clearing the request here lets one stop() end a single run(), the innermost when
                // runs are nested.
                stopRequested_ = false;
                return;
            }
        }
        runOnce(1.0);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    {
        std::lock_guard lock(mutex_);
        timers_.push_back(timer);
    }
    timer->loop_ = weak_from_this();
    // A loop already asleep computed its timeout without this timer and has to compute it again.
    wake();
}

void RunLoop::removeTimer(const Timer* timer) {
    std::shared_ptr<Timer> keep;  // released outside the lock: its target may do anything
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(timers_.begin(), timers_.end(), [timer](auto& t) { return t.get() == timer; });
        if (it != timers_.end()) {
            keep = std::move(*it);
            timers_.erase(it);
        }
    }
}

double RunLoop::nextTimerTime() {
    std::lock_guard lock(mutex_);
    double next = std::numeric_limits<double>::infinity();
    for (auto& t : timers_)
        if (t->isValid()) next = std::min(next, t->fireTime());
    return next;
}

size_t RunLoop::timerCount() {
    std::lock_guard lock(mutex_);
    return std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return t->isValid(); });
}

int RunLoop::addWatch(int fd, short events, std::function<void(short)> callback) {
    int id;
    {
        std::lock_guard lock(mutex_);
        id = nextWatchId_++;
        watches_[id] = Watch{fd, events, std::make_shared<std::function<void(short)>>(std::move(callback))};
    }
    wake();
    return id;
}

void RunLoop::removeWatch(int id) {
    std::lock_guard lock(mutex_);
    watches_.erase(id);
}

void runOnMain(RunLoop::Task task) { RunLoop::main().post(std::move(task)); }

// On the main thread the task overtakes tasks posted earlier. If no main thread is bound yet,
// isMainThread() binds the caller, and the task runs at once.
void runOnMainOrNow(RunLoop::Task task) {
    if (RunLoop::isMainThread())
        task();
    else
        RunLoop::main().post(std::move(task));
}

}  // namespace kit
