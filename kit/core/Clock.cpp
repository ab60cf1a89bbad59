#include "kit/core/Clock.h"

#include <chrono>

#include "kit/core/RunLoop.h"

namespace kit {

std::atomic<ManualClock*> Clock::manual_{nullptr};

double Clock::now() {
    if (ManualClock* m = manual_.load(std::memory_order_acquire)) return m->now();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t Clock::wallNow() {
    if (ManualClock* m = manual_.load(std::memory_order_acquire)) return m->wallNow();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Clock::isManual() { return manual_.load(std::memory_order_acquire) != nullptr; }
ManualClock* Clock::manual() { return manual_.load(std::memory_order_acquire); }

ManualClock::ManualClock(double start, int64_t wallStartMs) : now_(start), start_(start), wallStart_(wallStartMs) {
    Clock::manual_.store(this, std::memory_order_release);
}

ManualClock::~ManualClock() {
    ManualClock* self = this;
    Clock::manual_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    RunLoop::wakeAll();
}

double ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

int64_t ManualClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + static_cast<int64_t>((now_ - start_) * 1000.0 + 0.5);
}

void ManualClock::setWallNow(int64_t ms) {
    std::lock_guard lock(mutex_);
    wallStart_ = ms - static_cast<int64_t>((now_ - start_) * 1000.0 + 0.5);
}

void ManualClock::setNow(double t) {
    {
        std::lock_guard lock(mutex_);
        if (t > now_) now_ = t;
    }
    RunLoop::wakeAll();
}

void ManualClock::advance(double seconds) {
    const double target = now() + (seconds > 0 ? seconds : 0);
    RunLoop& loop = RunLoop::current();
    // Step through the timers that fall due on the way so that each fires at its own time
    // (a 0.5 s repeating timer fires 12 times over 6 s). Bounded in count so a timer that
    // keeps falling due at the same instant cannot hold us here.
    int stuck = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
        double next = loop.nextTimerTime();
        if (next > target) break;
        if (next > now()) setNow(next);
        loop.runPending();
        if (loop.nextTimerTime() <= now() && ++stuck > 1000) break;
    }
    setNow(target);
    loop.runPending();
}

}  // namespace kit
