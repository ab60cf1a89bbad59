/*
 * Keeps a list of registrations and calls the matching handlers for each posted notification.
 * Adding an observer returns a token holding the registration's id, and removing or destroying
 * that token takes the registration out again. The mutex guards the list but is released before
 * handlers run, so a handler may post, add or remove observers.
 */
#include "kit/core/NotificationCenter.h"

#include <algorithm>

#include "kit/core/RunLoop.h"

namespace kit {

std::string Notification::objectString() const {
    if (auto s = std::any_cast<std::string>(&object)) return *s;
    if (auto c = std::any_cast<const char*>(&object)) return *c ? *c : "";
    return "";
}

void Observation::remove() {
    if (id_ && center_) center_->removeObserver(id_);
    // Zero marks a spent token, which makes a second remove() harmless; real ids start at 1.
    id_ = 0;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter();
    return *center;
}

Observation NotificationCenter::addObserver(const std::string& name, const void* sender, Handler handler) {
    auto reg = std::make_shared<Registration>();
    reg->name = name;
    reg->sender = sender;
    reg->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    reg->id = nextId_++;
    registrations_.push_back(reg);
    return Observation(this, reg->id);
}

void NotificationCenter::removeObserver(uint64_t id) {
    // Declared before the lock so that it is destroyed after the unlock: freeing the handler may
    // destroy captured tokens, which come back into removeObserver().
    std::shared_ptr<Registration> gone;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [id](auto& r) { return r->id == id; });
    if (it != registrations_.end()) {
        (*it)->active = false;
        gone = std::move(*it);
        registrations_.erase(it);
    }
}

void NotificationCenter::post(const Notification& n) {
    // A snapshot that keeps its registrations alive. Observers added by a handler miss this post,
    // while removed ones are skipped through their active flag.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& r : registrations_)
            if ((r->name.empty() || r->name == n.name) && (!r->sender || r->sender == n.sender)) targets.push_back(r);
    }
    for (auto& r : targets)
        if (r->active) r->handler(n);
}

void NotificationCenter::post(const std::string& name, std::any object, UserInfo userInfo) {
    // The sender is null here, so observers bound to a particular sender don't match.
    post(Notification{name, std::move(object), nullptr, std::move(userInfo)});
}

void NotificationCenter::postOnMain(Notification n) {
    if (RunLoop::isMainThread()) {
        post(n);
        return;
    }
    RunLoop::main().post([this, n = std::move(n)] { post(n); });
}

size_t NotificationCenter::observerCount(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Compares names exactly, so observers of every name (registered under "") aren't counted for
    // a specific one.
    return std::count_if(registrations_.begin(), registrations_.end(), [&](auto& r) { return r->name == name; });
}

}  // namespace kit
