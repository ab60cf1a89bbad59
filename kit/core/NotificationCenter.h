#pragma once
// Synchronous notifications: observers are called on the posting thread in registration
// order. An observation is an RAII token; an observer removed during a post is not called
// after. postOnMain hands a notification, with the values it carries, to the main loop.
#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    std::any object;
    // Identity of the sender, used by observers that watch one sender only.
    const void* sender = nullptr;
    UserInfo userInfo;

    template <class T>
    std::shared_ptr<T> objectAs() const {
        if (auto p = std::any_cast<std::shared_ptr<T>>(&object)) return *p;
        return nullptr;
    }
    // The object as text: a std::string or a C string; "" otherwise.
    std::string objectString() const;
    bool hasObject() const { return object.has_value(); }

    template <class T>
    const T* info(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter;

class Observation {
public:
    Observation() = default;
    ~Observation() { remove(); }
    Observation(Observation&& o) noexcept : center_(o.center_), id_(o.id_) { o.id_ = 0; }
    Observation& operator=(Observation&& o) noexcept {
        if (this != &o) {
            remove();
            center_ = o.center_;
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    void remove();
    bool active() const { return id_ != 0; }

private:
    friend class NotificationCenter;
    Observation(NotificationCenter* c, uint64_t id) : center_(c), id_(id) {}
    NotificationCenter* center_ = nullptr;
    uint64_t id_ = 0;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // name "" observes every name; sender nullptr observes every sender.
    [[nodiscard]] Observation addObserver(const std::string& name, const void* sender, Handler handler);
    [[nodiscard]] Observation addObserver(const std::string& name, Handler handler) {
        return addObserver(name, nullptr, std::move(handler));
    }

    void post(const Notification& n);
    void post(const std::string& name, std::any object = {}, UserInfo userInfo = {});
    template <class T>
    void post(const std::string& name, const std::shared_ptr<T>& object, UserInfo userInfo = {}) {
        post(Notification{name, object, object.get(), std::move(userInfo)});
    }
    // Posts on the main thread: at once when called there, else on a later turn of the main loop.
    void postOnMain(Notification n);
    template <class T>
    void postOnMain(const std::string& name, const std::shared_ptr<T>& object, UserInfo userInfo = {}) {
        postOnMain(Notification{name, object, object.get(), std::move(userInfo)});
    }

    size_t observerCount(const std::string& name);

private:
    friend class Observation;
    void removeObserver(uint64_t id);

    struct Registration {
        uint64_t id;
        std::string name;
        const void* sender;
        Handler handler;
        std::atomic<bool> active{true};
    };
    std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    uint64_t nextId_ = 1;
};

}  // namespace kit
