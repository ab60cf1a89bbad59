#pragma once
// The per-application key-value store of property-list values. Thread-safe. Changes are kept
// in memory and written atomically (temporary file and rename) on synchronize() and by a
// timer on the main run loop a few seconds after the first unsaved change. A file that is
// missing, damaged or cannot be read is handled as StoreFile says.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/store/StoreFile.h"
#include "kit/store/Value.h"

namespace kit {

class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    // Seconds between the first unsaved change and the automatic write.
    static constexpr double kAutosaveDelay = 5.0;

    // The store of the sandbox's home (Library/Preferences); follows Sandbox::setHome.
    static UserDefaults& standard();
    static std::shared_ptr<UserDefaults> standardShared();
    // Drops the shared store without writing, so the next standard() reads the file again
    // as a new process would. For tests.
    static void resetStandardForTesting();

    static std::shared_ptr<UserDefaults> open(const std::string& path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& path() const { return path_; }

    // Null when the key holds nothing (registered defaults answer for missing keys).
    Value objectForKey(const std::string& key) const;
    // True when the key holds a value of its own.
    bool hasKey(const std::string& key) const;

    // Zero values when absent or of another kind.
    int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<Array> arrayForKey(const std::string& key) const;
    std::optional<Dictionary> dictionaryForKey(const std::string& key) const;

    // A Null value removes the key. Objects of registered classes are not property-list
    // values and are refused.
    void setObject(const std::string& key, Value value);
    void setInteger(const std::string& key, int64_t v) { setObject(key, Value(v)); }
    void setBool(const std::string& key, bool v) { setObject(key, Value(v)); }
    void setDouble(const std::string& key, double v) { setObject(key, Value(v)); }
    void setString(const std::string& key, std::string v) { setObject(key, Value(std::move(v))); }
    void removeObjectForKey(const std::string& key) { setObject(key, Value()); }

    // Values answered for keys that hold nothing; never written to disk.
    void registerDefaults(const Dictionary& defaults);

    // Writes unsaved changes; true when the file holds what memory holds.
    bool synchronize();

    // Number of changes made through the setters. For tests.
    uint64_t changeCount() const { return changeCount_; }

private:
    explicit UserDefaults(std::string path);
    void load();
    void scheduleAutosave();

    mutable std::mutex mutex_;
    std::string path_;
    StoreFile file_;  // guarded by mutex_
    Dictionary values_;
    Dictionary registered_;
    bool dirty_ = false;
    bool autosavePending_ = false;
    std::atomic<uint64_t> changeCount_{0};
};

}  // namespace kit
