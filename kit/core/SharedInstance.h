#pragma once
// The shared instance of a class: made on first use under a lock, replaceable by a test reset.
// A class with a private constructor names kit::SharedInstance<Self> a friend.
#include <memory>
#include <mutex>

namespace kit {

template <class T>
class SharedInstance {
public:
    static std::shared_ptr<T> get() {
        std::lock_guard lock(mutex());
        auto& s = slot();
        if (!s) s = std::shared_ptr<T>(new T());
        return s;
    }
    // Drops the shared instance; the next get() makes a new one. Holders keep theirs alive.
    static void reset() {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(mutex());
            old.swap(slot());
        }
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<T>& slot() {
        static auto* s = new std::shared_ptr<T>();
        return *s;
    }
};

}  // namespace kit
