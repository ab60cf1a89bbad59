#pragma once
// A run loop per thread: posted tasks (FIFO), timers read from kit::Clock, and file
// descriptor callbacks. The main thread runs RunLoop::main(); any other thread may own one.
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

class Timer;

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    using Task = std::function<void()>;

    // The main thread's loop. The first thread to ask for it (or to call bindMainThread)
    // becomes the main thread.
    static RunLoop& main();
    static std::shared_ptr<RunLoop> mainShared();
    static void bindMainThread();
    static bool isMainThread();
    // The calling thread's loop, made on first use.
    static RunLoop& current();
    static std::shared_ptr<RunLoop> currentShared();
    // Wakes every loop of the process (used when the manual clock moves).
    static void wakeAll();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Thread-safe; tasks run in the order they were posted.
    void post(Task task);

    // Runs whatever is runnable now (posted tasks, due timers, ready descriptors) without
    // waiting, until nothing more is runnable. Returns the number of items run.
    int runPending();
    // Runs until `done` answers true or `realTimeout` real seconds pass; answers done().
    bool runUntil(const std::function<bool()>& done, double realTimeout = 10.0);
    // Runs for the given number of real seconds.
    void runFor(double realSeconds);
    // One turn: runs what is runnable now; when nothing was, sleeps up to `maxWaitReal` real
    // seconds (less until the next timer) for a post, a timer or a watched descriptor and runs
    // what woke it. Answers whether anything ran. For callers that own the wait (a window).
    bool runOnceWaiting(double maxWaitReal) { return runOnce(maxWaitReal); }
    // Runs until stop() is called.
    void run();
    void stop();
    void wake();

    // Timers: the loop holds a scheduled timer until it is invalidated or has fired.
    void addTimer(const std::shared_ptr<Timer>& timer);
    void removeTimer(const Timer* timer);
    // Clock time of the earliest valid timer, +infinity when none.
    double nextTimerTime();
    size_t timerCount();

    // Descriptor callbacks (poll events). Answers an id for removeWatch.
    int addWatch(int fd, short events, std::function<void(short revents)> callback);
    void removeWatch(int id);

    bool isCurrent() const { return owner_ == std::this_thread::get_id(); }

private:
    bool runOnce(double maxWaitReal);
    bool fireDueTimers();
    bool runPostedTasks();

    struct Watch {
        int fd;
        short events;
        std::shared_ptr<std::function<void(short)>> callback;
    };

    std::mutex mutex_;
    std::deque<Task> tasks_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::map<int, Watch> watches_;
    int nextWatchId_ = 1;
    int wakeFd_ = -1;
    bool stopRequested_ = false;
    std::thread::id owner_;
};

// Runs the task on the main loop (FIFO with every other post).
void runOnMain(RunLoop::Task task);
// Runs the task at once when called on the main thread, else posts it.
void runOnMainOrNow(RunLoop::Task task);

}  // namespace kit
