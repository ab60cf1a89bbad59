/*
 * Keeps settings in memory over a StoreFile and writes them back some time after a change, on
 * synchronize, on destruction or at normal exit. Lookups try the values that were set, then the
 * registered defaults, which are never written. The standard store is reopened whenever the
 * sandbox generation changes, carrying the registered defaults over. Two locks are in play: the
 * shared one is taken before a store's own mutex_, never while holding it.
 */
#include "kit/store/UserDefaults.h"

#include <cstdlib>
#include <vector>

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"

namespace kit {

namespace {
constexpr char kDefaultsMagic[4] = {'l', 'v', 'U', 'D'};
constexpr const char* kFileName = "lirvopad.defaults";
// Settings, never bulk data: anything larger is not this store's file.
constexpr uint64_t kDefaultsLimit = 16 * 1024 * 1024;

// Everything here is guarded by `mutex`, which stays held while the current store is flushed or
// replaced.
struct Shared {
    std::mutex mutex;
    std::shared_ptr<UserDefaults> current;
    uint64_t generation = 0;
    Dictionary registered;
    // Stores replaced by a new home stay alive: callers may still hold a reference.
    std::vector<std::shared_ptr<UserDefaults>> retired;
};
Shared& shared() {
    // Never freed, because flushAtExit still needs it during exit.
    static auto* s = new Shared();
    return *s;
}

// A normal exit keeps what was set since the last write.
void flushAtExit() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    if (s.current) s.current->synchronize();
}
}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardShared() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    // Read before the path is asked for: if the home moves in between, the older number is stored
    // and the next call simply reopens.
    uint64_t gen = Sandbox::generation();
    if (!s.current || s.generation != gen) {
        // A function-local static registers the handler once, however many times the store is
        // replaced.
        static const bool flushRegistered = std::atexit(flushAtExit) == 0;
        (void)flushRegistered;
        if (s.current) {
            // The old store is written to its own path before the new one opens.
            s.current->synchronize();
            s.retired.push_back(s.current);
        }
        s.current = open(Sandbox::preferencesPath() + "/" + kFileName);
        // Set without the store's lock, since no other thread has seen the new store yet.
        s.current->registered_ = s.registered;  // registration belongs to the process
        s.generation = gen;
    }
    return s.current;
}

UserDefaults& UserDefaults::standard() { return *standardShared(); }

void UserDefaults::resetStandardForTesting() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    if (s.current) {
        {
            std::lock_guard l(s.current->mutex_);
            // With the flag down, neither synchronize nor the destructor writes what was pending.
            s.current->dirty_ = false;  // a crash, as far as the file knows
        }
        s.retired.push_back(s.current);
    }
    s.current.reset();
    s.registered.clear();
}

std::shared_ptr<UserDefaults> UserDefaults::open(const std::string& path) {
    // A shared_ptr owner is required for autosave: without one weak_from_this is expired and
    // scheduleAutosave does nothing.
    std::shared_ptr<UserDefaults> d(new UserDefaults(path));
    d->load();
    return d;
}

UserDefaults::UserDefaults(std::string path)
    : path_(path), file_(std::move(path), kDefaultsMagic, kDefaultsLimit, "user defaults") {}

UserDefaults::~UserDefaults() {
    if (dirty_) synchronize();
}

void UserDefaults::load() {
    std::lock_guard lock(mutex_);
    // When nothing could be read, values_ stays empty and lookups fall through to the registered
    // defaults.
    if (auto stored = file_.open()) values_ = std::move(*stored);
}

Value UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return Value();
}

bool UserDefaults::hasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // Looks only at values that were set; a key with just a registered default answers false.
    return values_.count(key) != 0;
}

// A missing key and a value that gives no integer both read as 0; hasKey can tell whether
// something was set.
int64_t UserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).integer().value_or(0); }
bool UserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).boolean().value_or(false); }
double UserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).number().value_or(0.0); }

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (auto s = v.string()) return *s;
    return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (auto d = v.data()) return *d;
    return std::nullopt;
}

std::optional<Array> UserDefaults::arrayForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (auto a = v.array()) return *a;
    return std::nullopt;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (auto d = v.dictionary()) return *d;
    return std::nullopt;
}

void UserDefaults::setObject(const std::string& key, Value value) {
    // Refused before anything is touched: the old value stays, and no save is scheduled.
    if (value.type() == Value::Type::Object) {
        log::error("user defaults: an archived object is not a property-list value (key %s)", key.c_str());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (value.isNull())
            values_.erase(key);
        else
            values_[key] = std::move(value);
        // Raised even when the same value is set again or the erased key was absent.
        dirty_ = true;
    }
    ++changeCount_;
    // Takes mutex_ itself, so it has to come after the block above releases it.
    scheduleAutosave();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    {
        // Released before the shared lock is taken. standardShared locks in the order shared, then
        // store, and holding both here the other way round could deadlock.
        std::lock_guard lock(mutex_);
        for (const auto& [k, v] : defaults) registered_[k] = v;
    }
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    // Only the current standard store passes its defaults on to successors; a store opened on
    // another path keeps them to itself.
    if (s.current.get() == this)
        for (const auto& [k, v] : defaults) s.registered[k] = v;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // An unchanged store costs no file access and counts as saved.
    if (!dirty_) return true;
    auto slash = path_.find_last_of('/');
    // "/a/b.defaults" needs "/a"; a file directly under the root or without a slash needs no
    // folder. A failure here shows up in the save that follows.
    if (slash != std::string::npos && slash > 0) Files::createDirectories(path_.substr(0, slash));
    // Readable by the owner only. The lock is held throughout, so setters wait, and save may merge
    // the file's values into values_.
    switch (file_.save(values_, 0600)) {
        case StoreFile::Saved::Written:
            dirty_ = false;
            return true;
        case StoreFile::Saved::KeptInMemory:
            return false;  // still unsaved: the next write tries again
        case StoreFile::Saved::Failed:
            break;
    }
    log::warn("user defaults: could not write %s", path_.c_str());
    return false;
}

void UserDefaults::scheduleAutosave() {
    // The timer holds only a weak reference, so a pending autosave does not keep the store alive.
    std::weak_ptr<UserDefaults> weak = weak_from_this();
    if (weak.expired()) return;
    {
        std::lock_guard lock(mutex_);
        // One pending timer covers every change made before it fires: three quick setObject calls
        // lead to one write.
        if (autosavePending_) return;
        autosavePending_ = true;
    }
    runOnMainOrNow([weak] {
        Timer::schedule(kAutosaveDelay, false, [weak](Timer&) {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard lock(self->mutex_);
                // Lowered before the write, so a change that arrives during it can schedule the
                // next autosave. The block also frees mutex_, which synchronize locks again.
                self->autosavePending_ = false;
            }
            self->synchronize();
        });
    });
}

}  // namespace kit
