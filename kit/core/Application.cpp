/*
 * Moves the application between its four states and tells the delegate of each step. A transition
 * first tests the current state, so a call that does not fit it does nothing; going to the
 * background passes through Inactive, and so does coming back. Beside this it keeps a locked table
 * of background tasks, passes links and remote-control events inward, and sends web addresses out
 * to a replaceable opener, the desktop or the log.
 */
#include "kit/core/Application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "kit/core/Log.h"
#include "kit/ui/RemoteControl.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Window.h"

extern "C" char** environ;

namespace kit {

Application& Application::shared() {
    static auto* app = new Application();
    return *app;
}

BackgroundTaskId Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    std::lock_guard lock(mutex_);
    // A refused task's handler is dropped and never run. Granted ids count up from 1, so none
    // equals the invalid id 0 in practice.
    if (!grant_) return kInvalidBackgroundTask;
    BackgroundTaskId id = next_++;
    tasks_[id] = std::move(expirationHandler);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskId id) {
    // Declared before the lock, so it is destroyed after the unlock: destroying a handler may run
    // destructors of what it captured, and one that ends a task would deadlock on this
    // non-recursive mutex.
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
        // Handlers are copied and run unlocked, so they can call endBackgroundTask. Expiring
        // removes nothing from the table: a task counts as active until it is ended.
        for (auto& [id, h] : tasks_) handlers.push_back(h);
    }
    for (auto& h : handlers)
        if (h) h();
}

void Application::resetForTesting() {
    std::map<BackgroundTaskId, std::function<void()>> gone;
    {
        std::lock_guard lock(mutex_);
        // The old handlers are destroyed when the function returns, outside the lock. next_ is not
        // reset, so an id kept from before cannot end a newer task.
        gone.swap(tasks_);
        grant_ = true;
    }
    delegate_.reset();
    state_ = State::NotRunning;
    receivingRemote_ = false;
    hasDisplay_ = false;
    opener_ = {};
}

namespace {
// Only a web address goes out, and whole: no blank or control character can split it or
// smuggle anything into the opener's argument.
bool isWebAddress(const std::string& address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as signed chars they would be negative
    // and count as blanks.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

// The desktop's opener as its own process, given the address as its one argument (no shell);
// a thread of its own reaps it.
void openOnDesktop(const std::string& address) {
    std::string arg = address;
    char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number, not -1, hence the test against zero.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        log::warn("Application: the desktop's opener could not be started");
        return;
    }
    // Without waitpid the ended opener would stay a zombie. The thread is detached so that the
    // caller does not wait for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}
}  // namespace

// True means the address was accepted, not that anything showed it: a failed start of the opener
// is only logged. A set opener_ comes before the display.
bool Application::openURL(const std::string& address) {
    if (!isWebAddress(address)) {
        log::warn("Application: not a web address, nothing opened");
        return false;
    }
    if (opener_) opener_(address);
    else if (hasDisplay_) openOnDesktop(address);
    else log::info("Application: open outside: %s", address.c_str());
    return true;
}

void Application::launch() {
    if (state_ != State::NotRunning) return;
    // Set before the delegate is told, so links delivered during didFinishLaunching already get
    // through, and becomeActive below finds the state it requires. The delegate's answer is not
    // used.
    state_ = State::Inactive;
    if (auto d = delegate_) d->didFinishLaunching();
    becomeActive();
}

bool Application::deliverURL(const std::optional<std::string>& url, const std::optional<std::string>& sourceApplication) {
    // The local copy keeps the delegate alive through the call even if it is replaced meanwhile.
    auto d = delegate_;
    if (!d || state_ == State::NotRunning) return false;
    return d->openURL(this, url, sourceApplication, std::any());
}

void Application::resignActive() {
    if (state_ != State::Active) return;
    state_ = State::Inactive;
    if (auto d = delegate_) d->applicationWillResignActive();
}

void Application::enterBackground() {
    if (state_ == State::Background || state_ == State::NotRunning) return;
    // Does nothing when already Inactive; from Active the delegate hears of resigning first, then
    // of the background.
    resignActive();
    state_ = State::Background;
    if (auto d = delegate_) d->applicationDidEnterBackground();
}

void Application::enterForeground() {
    if (state_ != State::Background) return;
    state_ = State::Inactive;
    if (auto d = delegate_) d->applicationWillEnterForeground();
    becomeActive();
}

void Application::becomeActive() {
    if (state_ != State::Inactive) return;
    state_ = State::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive();
}

void Application::receiveMemoryWarning() {
    if (auto d = delegate_) d->applicationDidReceiveMemoryWarning();
}

void Application::terminate() {
    if (state_ == State::NotRunning) return;
    // Here the delegate is told first, so during the call state() still gives the state the
    // application was in.
    if (auto d = delegate_) d->applicationWillTerminate();
    state_ = State::NotRunning;
}

// Whoever sends the event (media keys, the desktop's media controls, a tour), it goes where
// remote-control events belong (see RemoteControl.h), not merely to the first responder.
bool Application::sendRemoteControlEvent(int subtype) {
    if (!receivingRemote_) return false;
    auto receiver = remoteControlReceiver();
    if (!receiver) return false;
    receiver->remoteControlReceivedWithEvent(RemoteControlEvent{RemoteControlEvent::kTypeRemoteControl, subtype});
    return true;
}

// The window keeps portrait coordinates, so turning the device moves the bar to another window
// edge. A bar at the top or left shifts the origin; one at the bottom or right only shortens the
// frame.
Rect Application::applicationFrame() const {
    switch (Display::shared().statusBarOrientation()) {
        case orientation::PortraitUpsideDown: return {0, 0, kScreenWidth, kScreenHeight - kStatusBarHeight};
        case orientation::LandscapeRight: return {0, 0, kScreenWidth - kStatusBarHeight, kScreenHeight};
        case orientation::LandscapeLeft: return {kStatusBarHeight, 0, kScreenWidth - kStatusBarHeight, kScreenHeight};
        default: return {0, kStatusBarHeight, kScreenWidth, kScreenHeight - kStatusBarHeight};
    }
}

void Application::endEditing() {
    if (auto first = Responder::firstResponder()) first->resignFirstResponder();
}

}  // namespace kit
