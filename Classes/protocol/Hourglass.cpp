/*
 * Measures named spans of time in seconds, summed over several starts and pauses. The named calls
 * look up a SingleHourglass under one mutex, which also covers the work on it, since the glass has
 * no lock itself.
 */
#include "protocol/Hourglass.h"

#include "kit/core/Clock.h"
#include "kit/core/SharedInstance.h"

namespace {
// Seconds from 1970 to the reference date 2001-01-01.
constexpr double kReferenceDateOffset = 978307200.0;
// Below this a start time counts as "not running".
constexpr double kNotRunning = 0.000001;
}  // namespace

std::shared_ptr<SingleHourglass> SingleHourglass::hourglass() { return std::make_shared<SingleHourglass>(); }

void SingleHourglass::startHourglass() {
    // A second start while running keeps the first start time, so no elapsed time is lost.
    if (lastTime_ < kNotRunning) lastTime_ = Hourglass::getCurrentTime();
}

double SingleHourglass::pauseHourglass() {
    if (lastTime_ >= kNotRunning) time_ += Hourglass::getCurrentTime() - lastTime_;
    lastTime_ = 0;
    return time_;
}

// Adds a span still running to the paused sum: started at 100, paused at 103, started at 110 and
// stopped at 115 gives 3 + 5 = 8.
double SingleHourglass::stopHourglass() {
    double total = time_;
    if (lastTime_ >= kNotRunning) total += Hourglass::getCurrentTime() - lastTime_;
    time_ = 0;
    lastTime_ = 0;
    return total;
}

Hourglass& Hourglass::sharedHourglass() { return *kit::SharedInstance<Hourglass>::get(); }

void Hourglass::resetForTesting() { kit::SharedInstance<Hourglass>::reset(); }

double Hourglass::getCurrentTime() { return static_cast<double>(kit::Clock::wallNow()) / 1000.0 - kReferenceDateOffset; }

void Hourglass::startByName(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto& glass = hourglasses_[name];
    if (!glass) glass = SingleHourglass::hourglass();
    glass->startHourglass();
}

double Hourglass::stopByName(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = hourglasses_.find(name);
    if (it == hourglasses_.end()) return 0;
    double total = it->second->stopHourglass();
    // The entry goes too, so a second stop returns 0.
    hourglasses_.erase(it);
    return total;
}

double Hourglass::pauseByName(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = hourglasses_.find(name);
    return it == hourglasses_.end() ? 0 : it->second->pauseHourglass();
}
