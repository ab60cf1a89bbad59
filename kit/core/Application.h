#pragma once
// What the application object of the device gave the system's core: background tasks.
// Tests can refuse grants and run the expiration handlers.
#include <functional>
#include <map>
#include <mutex>

namespace kit {

using BackgroundTaskId = unsigned long;
inline constexpr BackgroundTaskId kInvalidBackgroundTask = 0;

class Application {
public:
    static Application& shared();

    // Answers kInvalidBackgroundTask when refused.
    BackgroundTaskId beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskId id);

    // For tests.
    void setGrantsBackgroundTasks(bool grant);
    size_t activeBackgroundTaskCount();
    void expireBackgroundTasks();
    void resetForTesting();

private:
    std::mutex mutex_;
    std::map<BackgroundTaskId, std::function<void()>> tasks_;
    BackgroundTaskId next_ = 1;
    bool grant_ = true;
};

}  // namespace kit
