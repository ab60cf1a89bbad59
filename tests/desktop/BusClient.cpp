/*
 * Makes synchronous-looking D-Bus calls without blocking the thread that has to answer them.
 * `call` puts the blocking round trip on a helper thread and runs `turn_` on the caller's until
 * the reply is there; the other request methods go through it. Signals take another path: a GLib
 * loop on the client's own thread appends them to `signals_` under `mutex_`. `flush` joins the two
 * paths by making a round trip to the player and then waiting for a marker on the signal context,
 * so the signal list can be read or cleared at a known point.
 */
#include "desktop/BusClient.h"

#include <chrono>
#include <future>

namespace testsupport {

VariantPtr holdVariant(GVariant* v) {
    if (!v) return nullptr;
    // A variant fresh from `g_variant_new` is floating and is sunk here; one that already carries
    // a full reference is adopted without adding another. Either way the caller gives its
    // reference up and must not unref it.
    if (g_variant_is_floating(v)) g_variant_ref_sink(v);
    return VariantPtr(v, [](GVariant* p) { g_variant_unref(p); });
}

namespace {

// Runs on the client's thread. `data` is the heap pair made in the constructor, which points at
// the client's mutex and signal list.
void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                         gpointer data) {
    auto* sink = static_cast<std::pair<std::mutex*, std::vector<ChangeSignal>*>*>(data);
    const char* iface = nullptr;
    GVariant* changed = nullptr;
    // `&s` borrows the string from `params`, `@a{sv}` returns a new reference that `holdVariant`
    // takes over, and the null skips the list of invalidated names.
    g_variant_get(params, "(&s@a{sv}@as)", &iface, &changed, nullptr);
    std::lock_guard lock(*sink->first);
    sink->second->push_back({iface, holdVariant(changed)});
}

}  // namespace

BusClient::BusClient(std::function<void()> turn) : turn_(std::move(turn)) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // The second step runs only when the first gave an address, so `error` is still null when it
    // is passed on.
    if (address)
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    g_clear_error(&error);
    // Without a connection there is no context, loop or thread: `call` answers "no connection",
    // `flush` returns at once and the destructor has nothing to undo.
    if (!connection_) return;
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, false);
    // Signals are handed to the context that was the thread's default when subscribing.
    g_main_context_push_thread_default(context_);
    // The subscription owns this pair and frees it through the destroy callback below, so it may
    // outlive the unsubscribe call for a while.
    auto* sink = new std::pair<std::mutex*, std::vector<ChangeSignal>*>(&mutex_, &signals_);
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/mpris/MediaPlayer2",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onPropertiesChanged, sink,
        [](gpointer p) { delete static_cast<std::pair<std::mutex*, std::vector<ChangeSignal>*>*>(p); });
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
    // The subscription is in place at the bus before anything the test does next.
    call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
}

BusClient::~BusClient() {
    if (!connection_) return;
    // Unsubscribing comes first so no new signals are taken on, then the loop ends and its thread
    // is joined; only after that may the connection, loop and context be released.
    g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    // The quit is queued on the loop's own context instead of being called from here, so it takes
    // effect even if the thread has not yet entered `g_main_loop_run`, which would discard an
    // earlier quit.
    g_main_context_invoke(
        context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_);
    thread_.join();
    // With the thread gone nobody else runs this context. What is still queued, such as the
    // callback that frees the signal pair, is run here without blocking.
    while (g_main_context_iteration(context_, false)) {
    }
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

BusReply BusClient::call(const std::string& bus, const std::string& path, const std::string& iface,
                         const std::string& method, GVariant* args) {
    BusReply reply;
    if (!connection_) {
        reply.errorName = "no connection";
        return reply;
    }
    // Sinking gives this method its own reference, so the call on the helper thread does not
    // consume `args`; it is released once the reply is in.
    if (args) g_variant_ref_sink(args);
    auto pending = std::async(std::launch::async, [&] {
        GError* error = nullptr;
        GVariant* v = g_dbus_connection_call_sync(connection_, bus.c_str(), path.c_str(), iface.c_str(), method.c_str(),
                                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, 15000, nullptr, &error);
        BusReply r;
        if (v) {
            r.value = holdVariant(v);
        } else {
            // Null when the error did not come from the other side, for instance a closed
            // connection. `errorName` then holds GLib's message text instead of a D-Bus name.
            gchar* remote = g_dbus_error_get_remote_error(error);
            r.errorName = remote ? remote : (error ? error->message : "failed");
            g_free(remote);
            g_clear_error(&error);
        }
        return r;
    });
    // Bounded by the call's own time-out of 15 s.
    while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (turn_) turn_();
        else pending.wait_for(std::chrono::milliseconds(5));
    }
    reply = pending.get();
    if (args) g_variant_unref(args);
    return reply;
}

BusReply BusClient::player(const std::string& bus, const std::string& method, GVariant* args) {
    return call(bus, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", method, args);
}

BusReply BusClient::get(const std::string& bus, const std::string& iface, const std::string& property) {
    return call(bus, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", iface.c_str(), property.c_str()));
}

VariantPtr BusClient::property(const std::string& bus, const std::string& iface, const std::string& property) {
    BusReply r = get(bus, iface, property);
    if (!r.ok()) return nullptr;
    GVariant* inner = nullptr;
    // The reply to `Get` is a tuple around a variant. Unpacking yields a new reference to the
    // inner value, which the returned pointer owns.
    g_variant_get(r.value.get(), "(v)", &inner);
    return holdVariant(inner);
}

void BusClient::flush(const std::string& bus) {
    if (!connection_) return;
    // The player answers on its main thread after what that thread sent before, and the bus
    // keeps one sender's messages in order: once the answer is here those signals are on the
    // client's context, and a marker queued now runs after them.
    get(bus, "org.mpris.MediaPlayer2", "Identity");
    uint64_t target;
    {
        std::lock_guard lock(mutex_);
        // Read before the marker is queued: with 3 flushes done the target is 4, and the marker
        // below raises the count to exactly that.
        target = flushesDone_ + 1;
    }
    g_main_context_invoke(
        context_,
        [](gpointer self) {
            auto* c = static_cast<BusClient*>(self);
            std::lock_guard lock(c->mutex_);
            ++c->flushesDone_;
            c->flushed_.notify_all();
            return G_SOURCE_REMOVE;
        },
        this);
    std::unique_lock lock(mutex_);
    // The predicate covers a marker that ran before the wait began. After 10 s the method returns
    // without reporting that the marker is missing.
    flushed_.wait_for(lock, std::chrono::seconds(10), [&] { return flushesDone_ >= target; });
}

// `bus` selects the player to flush through; the list is not filtered by sender. The caller gets a
// copy and can inspect it without the lock.
std::vector<ChangeSignal> BusClient::signalsFrom(const std::string& bus) {
    flush(bus);
    std::lock_guard lock(mutex_);
    return signals_;
}

void BusClient::clearSignals(const std::string& bus) {
    flush(bus);
    std::lock_guard lock(mutex_);
    signals_.clear();
}

// Scans the whole list on each round, so a signal received before the call also counts. `match`
// runs with `mutex_` held and must not call back into the client's signal methods. The deadline is
// tested after a scan, so even zero seconds gives one look.
bool BusClient::waitForSignal(const std::function<bool(const ChangeSignal&)>& match, double realSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (true) {
        {
            std::lock_guard lock(mutex_);
            for (const auto& s : signals_)
                if (match(s)) return true;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        if (turn_) turn_();
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string stringOf(const VariantPtr& v) {
    if (!v || !g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING)) return {};
    return g_variant_get_string(v.get(), nullptr);
}

// A null or non-dictionary argument gives null, which lets lookups be nested without checks in
// between. The value comes back already unwrapped from its `v`.
VariantPtr lookup(const VariantPtr& dict, const std::string& key) {
    if (!dict || !g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sv}"))) return nullptr;
    return holdVariant(g_variant_lookup_value(dict.get(), key.c_str(), nullptr));
}

std::vector<std::string> stringsOf(const VariantPtr& v) {
    std::vector<std::string> out;
    if (!v || !g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING_ARRAY)) return out;
    gsize n = 0;
    const gchar** items = g_variant_get_strv(v.get(), &n);
    for (gsize i = 0; i < n; ++i) out.emplace_back(items[i]);
    // Only the array was allocated; the strings belong to the variant, so they are copied out
    // first and not freed.
    g_free(items);
    return out;
}

}  // namespace testsupport
