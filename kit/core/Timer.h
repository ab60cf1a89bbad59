#pragma once
// One-shot and repeating timers on a run loop. A scheduled timer holds its target until it
// fires (one-shot) or is invalidated; invalidate() is idempotent and safe inside the callback.
//
// Threads: a timer fires on the loop it was scheduled on; invalidate(), isValid(), fireTime()
// and setFireTime() may be called from any thread. Each timer's mutex guards its validity, fire
// time, callback and target; the callback runs, and the target is released, outside it. The
// delayed-call table has a lock of its own, never held while a timer is invalidated.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kit {

class RunLoop;

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Makes a timer on the calling thread's run loop, first firing after `interval` seconds.
    static std::shared_ptr<Timer> schedule(double interval, bool repeats, Callback callback,
                                           std::shared_ptr<void> target = nullptr);
    // The same on a given loop.
    static std::shared_ptr<Timer> scheduleOn(RunLoop& loop, double interval, bool repeats, Callback callback,
                                             std::shared_ptr<void> target = nullptr);
    // A timer calling a member of its target, which it keeps alive while scheduled.
    template <class T>
    static std::shared_ptr<Timer> schedule(double interval, bool repeats, const std::shared_ptr<T>& target,
                                           void (T::*method)(Timer&)) {
        T* raw = target.get();
        return schedule(interval, repeats, [raw, method](Timer& t) { (raw->*method)(t); }, target);
    }

    Timer(double interval, bool repeats, Callback callback, std::shared_ptr<void> target);
    ~Timer();

    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireTime() const;
    void setFireTime(double clockTime);
    // Fires now, out of schedule (a one-shot timer is then invalidated).
    void fire();

private:
    friend class RunLoop;
    // Called by the loop when due; answers whether the timer stays scheduled.
    bool fireFromLoop(double now);

    mutable std::recursive_mutex mutex_;
    double interval_;
    bool repeats_;
    bool valid_ = true;
    double fireTime_ = 0;
    Callback callback_;
    std::shared_ptr<void> target_;
    std::weak_ptr<RunLoop> loop_;
};

// Delayed calls with cancel-by-owner, as a performer's delayed messages were: the owner is kept
// alive until the call runs or is cancelled.
void performAfter(const std::shared_ptr<void>& owner, double delay, std::function<void()> call);
// The same, named by a selector so that it can be cancelled alone.
void performAfter(const std::shared_ptr<void>& owner, const std::string& selector, double delay,
                  std::function<void()> call);
// Cancels every pending delayed call of the owner.
void cancelPerforms(const void* owner);
// Cancels the owner's pending delayed calls of that selector; the others stay.
void cancelPerforms(const void* owner, const std::string& selector);

}  // namespace kit
