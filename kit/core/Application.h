#pragma once
// The application object of the device: the life cycle handed to the application delegate,
// remote-control events for the first responder, the application frame, ending text editing,
// and background tasks (tests can refuse grants and run the expiration handlers), links from
// other programs handed to the delegate, and opening an address outside the application.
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
    // Hands a link another program sent to the delegate (its openURL); false without a delegate
    // or before launch. Not to be confused with openURL below, which opens an address outside.
    bool deliverURL(const std::optional<std::string>& url, const std::optional<std::string>& sourceApplication = std::nullopt);

    // Remote-control events go where RemoteControl.h says (and up that responder's chain)
    // while receiving, whoever sends them.
    void beginReceivingRemoteControlEvents() { receivingRemote_ = true; }
    void endReceivingRemoteControlEvents() { receivingRemote_ = false; }
    bool isReceivingRemoteControlEvents() const { return receivingRemote_; }
    // Answers whether the event was handed to a responder.
    bool sendRemoteControlEvent(int subtype);

    // The interface less the status bar, in window (portrait) coordinates.
    Rect applicationFrame() const;
    // Ends text editing: the first responder resigns (the keyboard goes).
    void endEditing();

    // Hands a web address (http or https) to the desktop's opener when the application shows
    // on a real display, else writes it to the log. Answers false, opening nothing, for any
    // other address (another scheme, blanks or control characters in it).
    bool openURL(const std::string& address);
    // Set by the window front end once a window shows on a real display.
    void setHasDisplay(bool has) { hasDisplay_ = has; }
    bool hasDisplay() const { return hasDisplay_; }
    // Replaces the desktop's opener (tests watch the addresses); empty restores it.
    using URLOpener = std::function<void(const std::string&)>;
    void setURLOpenerForTesting(URLOpener opener) { opener_ = std::move(opener); }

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
    bool hasDisplay_ = false;
    URLOpener opener_;
};

}  // namespace kit
