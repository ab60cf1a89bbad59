#pragma once
// Every wait in the system reads this clock. Production uses the system clocks;
// tests install a ManualClock and advance it, so time-outs are tested without sleeping.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kit {

class ManualClock;

class Clock {
public:
    // Monotonic seconds.
    static double now();
    // Milliseconds since 1970 (wall time, for stamps).
    static int64_t wallNow();
    static bool isManual();
    static ManualClock* manual();

private:
    friend class ManualClock;
    static std::atomic<ManualClock*> manual_;
};

// A clock that moves only when told. Installing one (constructing it) makes the whole
// process read it; destroying it returns to the system clocks.
class ManualClock {
public:
    explicit ManualClock(double start = 1000.0, int64_t wallStartMs = 1767225600000LL /* 2026-01-01 */);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double now() const;
    int64_t wallNow() const;

    // Moves time forward. Timers of the calling thread's run loop that fall due on the way
    // fire at their own times, in order; every other run loop is woken to run its own.
    void advance(double seconds);
    // Sets the wall clock without moving the monotonic one.
    void setWallNow(int64_t ms);

private:
    void setNow(double t);
    mutable std::mutex mutex_;
    double now_;
    double start_;
    int64_t wallStart_;
};

}  // namespace kit
