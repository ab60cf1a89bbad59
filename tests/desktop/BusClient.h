#pragma once
// A second connection to the session bus, as a desktop's media widget holds one: calls are made
// from a helper thread while the test's thread (the player's main thread) keeps turning, and the
// player's PropertiesChanged signals are gathered on a thread of the client's own.
//
// Threads: the test's thread calls every member; a call's round trip runs on a helper thread it
// waits for; the client's thread runs its GLib context, where signals and flush markers land.
// `mutex_` guards the gathered signals and the count of flushes done; no call is made under it.
#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

using VariantPtr = std::shared_ptr<GVariant>;
// Owns the reference it is given (sinking a floating one).
VariantPtr holdVariant(GVariant* v);

struct BusReply {
    VariantPtr value;       // the reply's arguments, when it succeeded
    std::string errorName;  // the D-Bus error's name, when it failed
    bool ok() const { return value != nullptr; }
};

// One PropertiesChanged as received: the interface and the changed values.
struct ChangeSignal {
    std::string interface;
    VariantPtr changed;  // a{sv}
};

class BusClient {
public:
    // `turn` runs on the calling thread while a call waits (the player's main loop, and its audio
    // when the test plays some).
    explicit BusClient(std::function<void()> turn);
    ~BusClient();
    bool connected() const { return connection_ != nullptr; }

    BusReply call(const std::string& bus, const std::string& path, const std::string& iface, const std::string& method,
                  GVariant* args = nullptr);
    // The MPRIS player's methods and properties on `bus`.
    BusReply player(const std::string& bus, const std::string& method, GVariant* args = nullptr);
    BusReply get(const std::string& bus, const std::string& iface, const std::string& property);
    // The property's value (unwrapped), nullptr when the read failed.
    VariantPtr property(const std::string& bus, const std::string& iface, const std::string& property);

    // Every signal received so far, after a round trip through the player on `bus`: whatever it
    // sent before answering is in by then.
    std::vector<ChangeSignal> signalsFrom(const std::string& bus);
    // Turns until a received signal satisfies `match`, at most `realSeconds`.
    bool waitForSignal(const std::function<bool(const ChangeSignal&)>& match, double realSeconds = 20);
    void clearSignals(const std::string& bus);

private:
    void flush(const std::string& bus);

    std::function<void()> turn_;
    GDBusConnection* connection_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    guint subscription_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable flushed_;
    std::vector<ChangeSignal> signals_;
    uint64_t flushesDone_ = 0;
};

// Helpers over a{sv} dictionaries and plain values.
std::string stringOf(const VariantPtr& v);
VariantPtr lookup(const VariantPtr& dict, const std::string& key);
std::vector<std::string> stringsOf(const VariantPtr& v);

}  // namespace testsupport
