/*
 * Keeps a callback, a target and a fire time, and lets a run loop or a direct fire() call the
 * callback while the timer is valid. The loop holds the timer strongly and the timer points back
 * weakly; invalidate() is final and takes the timer out of its loop. Delayed calls are one-shot
 * timers with a table from owner to weak timer references, used to find them for cancelling.
 * Neither lock is held while a callback runs or a timer calls its loop.
 */
#include "kit/core/Timer.h"

#include <algorithm>
#include <map>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"

namespace kit {

Timer::Timer(double interval, bool repeats, Callback callback, std::shared_ptr<void> target)
    : interval_(interval < 0 ? 0 : interval),
      repeats_(repeats),
      callback_(std::move(callback)),
      target_(std::move(target)) {
    fireTime_ = Clock::now() + interval_;
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::schedule(double interval, bool repeats, Callback callback, std::shared_ptr<void> target) {
    return scheduleOn(RunLoop::current(), interval, repeats, std::move(callback), std::move(target));
}

std::shared_ptr<Timer> Timer::scheduleOn(RunLoop& loop, double interval, bool repeats, Callback callback,
                                         std::shared_ptr<void> target) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback), std::move(target));
    loop.addTimer(timer);
    return timer;
}

void Timer::invalidate() {
    Callback cb;
    std::shared_ptr<void> target;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        // Dropped outside the lock: releasing the target may run its destructor, which may
        // invalidate this very timer again.
        cb = std::move(callback_);
        callback_ = nullptr;
        target = std::move(target_);
        loop = loop_.lock();
    }
    // This may release the last reference to the timer, so no member is used after it.
    if (loop) loop->removeTimer(this);
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

double Timer::fireTime() const {
    std::lock_guard lock(mutex_);
    return fireTime_;
}

void Timer::setFireTime(double clockTime) {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        fireTime_ = clockTime;
        loop = loop_.lock();
    }
    // The loop may be asleep on a timeout worked out from the old fire time.
    if (loop) loop->wake();
}

// Leaves the fire time alone, so a repeating timer keeps its schedule after an extra call.
void Timer::fire() {
    auto self = shared_from_this();
    Callback cb;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        cb = callback_;
    }
    if (cb) cb(*this);
    if (!repeats_) invalidate();
}

bool Timer::fireFromLoop(double now) {
    auto self = shared_from_this();
    Callback cb;
    std::shared_ptr<void> keepTarget;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return false;
        // Copies are used because the callback may invalidate this timer, which empties both
        // members; keepTarget holds the target until the call has returned.
        cb = callback_;
        keepTarget = target_;
        // The fire time moves on before the callback runs, so a setFireTime() made inside the
        // callback is not overwritten.
        if (repeats_) {
            // A step of 0 would leave the timer due again at the same clock time on every turn.
            double step = interval_ > 0 ? interval_ : 0.0001;
            fireTime_ += step;
            // With interval 1, fire time 10 and now 13.5, 11 is already past, so the next is 14.5.
            // At now 10.2 it is 11, so small delays do not add up.
            if (fireTime_ <= now) fireTime_ = now + step;  // missed fires are skipped, as the platform did
        }
    }
    if (cb) cb(*this);
    if (!repeats_) {
        invalidate();
        return false;
    }
    return isValid();
}

namespace {
struct PendingPerform {
    std::string selector;
    std::weak_ptr<Timer> timer;
};
std::mutex& performMutex() {
    static std::mutex m;
    return m;
}
std::multimap<const void*, PendingPerform>& performs() {
    static auto* p = new std::multimap<const void*, PendingPerform>();
    return *p;
}
void forgetPerform(const void* owner, const Timer* timer) {
    std::lock_guard lock(performMutex());
    auto range = performs().equal_range(owner);
    for (auto it = range.first; it != range.second;) {
        // Entries whose timer is gone are erased along the way.
        auto t = it->second.timer.lock();
        if (!t || t.get() == timer)
            it = performs().erase(it);
        else
            ++it;
    }
}
// Takes the matching pending calls out of the table (every one when no selector is given);
// they are invalidated outside the lock.
std::vector<std::shared_ptr<Timer>> takePerforms(const void* owner, const std::string* selector) {
    std::vector<std::shared_ptr<Timer>> timers;
    std::lock_guard lock(performMutex());
    auto range = performs().equal_range(owner);
    for (auto it = range.first; it != range.second;) {
        if (selector && it->second.selector != *selector) {
            ++it;
            continue;
        }
        if (auto t = it->second.timer.lock()) timers.push_back(t);
        it = performs().erase(it);
    }
    return timers;
}
}  // namespace

void performAfter(const std::shared_ptr<void>& owner, double delay, std::function<void()> call) {
    performAfter(owner, std::string(), delay, std::move(call));
}

void performAfter(const std::shared_ptr<void>& owner, const std::string& selector, double delay,
                  std::function<void()> call) {
    const void* key = owner.get();
    auto timer = Timer::schedule(
        delay, false,
        [key, call = std::move(call)](Timer& t) {
            // Forgotten before the call, so a cancel made inside it reaches the owner's other
            // pending calls but not the one running.
            forgetPerform(key, &t);
            call();
        },
        owner);
    std::lock_guard lock(performMutex());
    // The timer is on this thread's loop, so it cannot fire before the entry is stored.
    performs().emplace(key, PendingPerform{selector, timer});
}

void cancelPerforms(const void* owner) {
    for (auto& t : takePerforms(owner, nullptr)) t->invalidate();
}

void cancelPerforms(const void* owner, const std::string& selector) {
    for (auto& t : takePerforms(owner, &selector)) t->invalidate();
}

}  // namespace kit
