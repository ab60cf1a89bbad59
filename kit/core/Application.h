#pragma once
// The application object of the device: the life cycle handed to the application delegate,
// remote-control events for the first responder, the application frame, ending text editing,
// and background tasks (tests can refuse grants and run the expiration handlers).
//
// Threads: background tasks may be begun and ended on any thread; `mutex_` guards only the task
// table and no handler runs while it is held. Everything else (life cycle, remote control,
// editing) belongs to the main thread.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/ui/Geometry.h"

namespace kit {

using BackgroundTaskId = unsigned long;
inline constexpr BackgroundTaskId kInvalidBackgroundTask = 0;

class Application;

// What the application tells its delegate. Optional calls have empty defaults.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching() { return true; }
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
    virtual void applicationDidReceiveMemoryWarning() {}
    // A link of a scheme the app answers to, from another program (nullopt: a link that was not
    // an address at all). Answers whether the app took it.
    virtual bool openURL(Application* /*application*/, const std::optional<std::string>& /*url*/,
                         const std::optional<std::string>& /*sourceApplication*/, const std::any& /*annotation*/) {
        return false;
    }
};

class Application {
public:
    enum class State { NotRunning, Active, Inactive, Background };

    static Application& shared();

    // Answers kInvalidBackgroundTask when refused.
    BackgroundTaskId beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskId id);

    // The life cycle. The delegate is held for the process, as the platform held its own.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    State state() const { return state_; }
    // Launch: did-finish-launching, then become active.
    void launch();
    // Active -> inactive (will resign active). Nothing when not active.
    void resignActive();
    // To the background (resigning first when active).
    void enterBackground();
    // Back from the background: will enter foreground, then become active.
    void enterForeground();
    // Inactive -> active (a dismissed interruption). Nothing when active or in the background.
    void becomeActive();
    void receiveMemoryWarning();
    void terminate();
    // Hands a link from outside to the delegate; false without a delegate or before launch.
    bool openURL(const std::optional<std::string>& url, const std::optional<std::string>& sourceApplication = std::nullopt);

    // Remote-control events go to the first responder (and up its chain) while receiving.
    void beginReceivingRemoteControlEvents() { receivingRemote_ = true; }
    void endReceivingRemoteControlEvents() { receivingRemote_ = false; }
    bool isReceivingRemoteControlEvents() const { return receivingRemote_; }
    // Answers whether the event was handed to a responder.
    bool sendRemoteControlEvent(int subtype);

    // The interface less the status bar, in window (portrait) coordinates.
    Rect applicationFrame() const;
    // Ends text editing: the first responder resigns (the keyboard goes).
    void endEditing();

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

    std::shared_ptr<ApplicationDelegate> delegate_;
    State state_ = State::NotRunning;
    bool receivingRemote_ = false;
};

}  // namespace kit
