#pragma once
// Named stopwatches. Times are seconds since the reference date (2001-01-01), read from
// kit::Clock. Any thread: the registry's lock guards the names and their stopwatches, and no
// other lock is taken while holding it.
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The stopwatch of the session requests of the protocol objects.
inline constexpr const char* kGetSessionHourGlass = "GetSessionHourGlass";

class SingleHourglass {
public:
    static std::shared_ptr<SingleHourglass> hourglass();
    // Starts the running interval unless one runs.
    void startHourglass();
    // The accumulated time with the running interval; both reset to 0.
    double stopHourglass();
    // Adds the running interval to the accumulated time and answers it.
    double pauseHourglass();
    double time() const { return time_; }
    double lastTime() const { return lastTime_; }

private:
    double time_ = 0;
    double lastTime_ = 0;
};

class Hourglass {
public:
    static Hourglass& sharedHourglass();
    static void resetForTesting();
    static double getCurrentTime();

    // A new name gets a started stopwatch; a known one keeps running from its first start.
    void startByName(const std::string& name);
    // 0 for a name without a stopwatch; the name is removed.
    double stopByName(const std::string& name);
    // 0 for a name without a stopwatch.
    double pauseByName(const std::string& name);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SingleHourglass>> hourglasses_;
};
