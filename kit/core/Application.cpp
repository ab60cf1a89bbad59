#include "kit/core/Application.h"

#include <vector>

namespace kit {

Application& Application::shared() {
    static auto* app = new Application();
    return *app;
}

BackgroundTaskId Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    std::lock_guard lock(mutex_);
    if (!grant_) return kInvalidBackgroundTask;
    BackgroundTaskId id = next_++;
    tasks_[id] = std::move(expirationHandler);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskId id) {
    std::function<void()> gone;
    std::lock_guard lock(mutex_);
    auto it = tasks_.find(id);
    if (it != tasks_.end()) {
        gone = std::move(it->second);
        tasks_.erase(it);
    }
}

void Application::setGrantsBackgroundTasks(bool grant) {
    std::lock_guard lock(mutex_);
    grant_ = grant;
}

size_t Application::activeBackgroundTaskCount() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void Application::expireBackgroundTasks() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, h] : tasks_) handlers.push_back(h);
    }
    for (auto& h : handlers)
        if (h) h();
}

void Application::resetForTesting() {
    std::map<BackgroundTaskId, std::function<void()>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(tasks_);
    grant_ = true;
}

}  // namespace kit
