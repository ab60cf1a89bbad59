/*
 * Keeps the app's audio category and its active and interrupted flags behind one mutex, and turns
 * interruptions and route changes into notifications. Listener registration wraps a plain callback
 * in a notification observer. An announcement updates the flags under the lock, lets go of it, and
 * then posts through runOnMain, so a listener can call back into the session without deadlock.
 */
#include "kit/media/AudioSession.h"

#include "kit/core/RunLoop.h"

namespace kit {

namespace {
constexpr const char* kInterruptionName = "kit.AudioSessionInterruption";
constexpr const char* kRouteChangeName = "kit.AudioSessionRouteChange";
}  // namespace

AudioSession& AudioSession::shared() {
    // Never deleted, so the raw this captured by the queued posts stays valid for the shared
    // session until the process ends.
    static auto* session = new AudioSession();
    return *session;
}

std::string AudioSession::category() {
    std::lock_guard g(mutex_);
    return category_;
}

void AudioSession::setCategory(std::string category) {
    std::lock_guard g(mutex_);
    category_ = std::move(category);
}

bool AudioSession::isActive() {
    std::lock_guard g(mutex_);
    return active_;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard g(mutex_);
    // Only activation is refused during an interruption; deactivation still goes through and
    // answers true.
    if (active && interrupted_) return false;
    active_ = active;
    return true;
}

bool AudioSession::allowsRecording() {
    std::lock_guard g(mutex_);
    return active_ && (category_ == kCategoryPlayAndRecord || category_ == kCategoryRecord);
}

Observation AudioSession::addInterruptionListener(InterruptionListener listener) {
    return NotificationCenter::defaultCenter().addObserver(
        kInterruptionName, this, [listener = std::move(listener)](const Notification& n) {
            if (const uint32_t* state = n.info<uint32_t>("state")) listener(*state);
        });
}

Observation AudioSession::addRouteChangeListener(RouteChangeListener listener) {
    return NotificationCenter::defaultCenter().addObserver(
        kRouteChangeName, this, [listener = std::move(listener)](const Notification& n) { listener(n.userInfo); });
}

void AudioSession::beginInterruption() {
    {
        std::lock_guard g(mutex_);
        // A flag, not a count: after two begins, one endInterruption clears it.
        interrupted_ = true;
        active_ = false;
    }
    runOnMain([this] {
        NotificationCenter::defaultCenter().post(
            Notification{kInterruptionName, {}, this, {{"state", uint32_t(kBeginInterruption)}}});
    });
}

void AudioSession::endInterruption() {
    {
        std::lock_guard g(mutex_);
        // The session stays inactive here, since beginInterruption cleared active_. The app has to
        // call setActive(true) again, which now succeeds.
        interrupted_ = false;
    }
    runOnMain([this] {
        NotificationCenter::defaultCenter().post(
            Notification{kInterruptionName, {}, this, {{"state", uint32_t(kEndInterruption)}}});
    });
}

void AudioSession::routeChange(int32_t reason) {
    runOnMain([this, reason] {
        NotificationCenter::defaultCenter().post(Notification{kRouteChangeName, {}, this, {{kRouteChangeReasonKey, reason}}});
    });
}

void AudioSession::resetForTesting() {
    std::lock_guard g(mutex_);
    category_.clear();
    active_ = false;
    interrupted_ = false;
}

}  // namespace kit
