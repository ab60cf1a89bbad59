/*
 * Publishes the app on the session bus as an MPRIS player, so that the desktop's media controls
 * can show the song and drive playback. A bus thread runs the D-Bus connection: onMethodCall
 * classifies a call, refuses it there or hands it through onMain to answer on the main thread,
 * where the hooks are read. Changes travel the other way: stateChanged queues one emitChanges,
 * which signals what differs from the values last noted. start creates a Session, and stop
 * cancels, quits and joins its thread. Tasks sent to the main thread hold the Session weakly, so a
 * late one is dropped.
 */
#include "kit/media/DesktopMedia.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <thread>
#include <utility>

#include "kit/core/Application.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"

namespace kit {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kTrackPrefix = "/org/lirvopad/track/";
constexpr const char* kIdentity = "Lirvo Pad";
constexpr const char* kDesktopEntry = "lirvopad";
constexpr const char* kLinkScheme = "lirvohd";
// A song's link is a few hundred bytes; the command line's hand-over takes no more either.
constexpr size_t kMaxLinkBytes = 64 * 1024;

constexpr const char* kNotSupported = "org.freedesktop.DBus.Error.NotSupported";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kFailed = "org.freedesktop.DBus.Error.Failed";

// Every property is read-only here, so GDBus itself refuses a Set; Seek and SetPosition are
// declared because the interface has them, and answer "not supported" (the player does not seek
// on a remote's request).
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// The remote-control subtypes the platform gives the desktop's buttons.
struct Control {
    const char* method;
    int subtype;
};
// classify looks a Player method up here by its exact name. "Next", for example, becomes subtype
// 104, which answer passes to sendRemoteControlEvent.
constexpr Control kControls[] = {{"Play", 100},     {"Pause", 101}, {"Stop", 102},
                                 {"PlayPause", 103}, {"Next", 104}, {"Previous", 105}};

// What a call asks for, worked out on the bus thread from the call alone.
struct Call {
    // Refused is the default, so a path through classify that sets no kind ends in a D-Bus error,
    // under kNotSupported unless errorName was changed.
    enum Kind { RemoteControl, Raise, OpenLink, Get, GetAll, Refused } kind = Refused;
    int subtype = 0;
    std::string text;      // the link, or the interface of Get and GetAll
    std::string property;  // Get
    const char* errorName = kNotSupported;
    std::string errorText;
};

bool hasScheme(const std::string& link, const char* scheme) {
    const size_t n = std::strlen(scheme);
    // The length test comes first so that link[n] is a real character. With the 7-letter scheme,
    // "LIRVOHD:x" passes because case is ignored, while "lirvohdx:" fails because its character at
    // index 7 is 'x'.
    return link.size() > n && link[n] == ':' && g_ascii_strncasecmp(link.c_str(), scheme, n) == 0;
}

// A link of the player's own scheme, whole: no control character can ride along to whoever
// opens it (D-Bus has already checked that it is UTF-8 without NUL).
bool acceptableLink(const std::string& link) {
    if (link.size() > kMaxLinkBytes || !hasScheme(link, kLinkScheme)) return false;
    // The bytes are read as unsigned so that those of multi-byte UTF-8 characters, 0x80 and up,
    // pass. As signed chars they would be negative and count as below 0x20.
    for (unsigned char c : link)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Works from its arguments and constants alone and touches no Session, so it needs no lock on the
// bus thread. The "&s" formats only borrow text from params; the Call keeps std::string copies
// because it travels to the main thread after onMethodCall has returned.
Call classify(const char* iface, const char* method, GVariant* params) {
    Call call;
    const std::string i = iface, m = method;
    if (i == kPropertiesInterface) {
        if (m == "Get") {
            const char* of = nullptr;
            const char* name = nullptr;
            g_variant_get(params, "(&s&s)", &of, &name);
            call.kind = Call::Get;
            call.text = of;
            call.property = name;
        } else if (m == "GetAll") {
            const char* of = nullptr;
            g_variant_get(params, "(&s)", &of);
            call.kind = Call::GetAll;
            call.text = of;
        } else {
            call.errorText = "the player's properties cannot be set";
        }
        return call;
    }
    if (i == kRootInterface) {
        // Quit is the only other method declared on this interface, so the else branch is its
        // refusal.
        if (m == "Raise") call.kind = Call::Raise;
        else call.errorText = "the player is not quit from the desktop";
        return call;
    }
    for (const auto& c : kControls)
        if (m == c.method) {
            call.kind = Call::RemoteControl;
            call.subtype = c.subtype;
            return call;
        }
    if (m == "OpenUri") {
        const char* link = nullptr;
        g_variant_get(params, "(&s)", &link);
        if (acceptableLink(link)) {
            call.kind = Call::OpenLink;
            call.text = link;
        } else {
            call.errorName = kInvalidArgs;
            call.errorText = "only a lirvohd: link can be opened";
        }
        return call;
    }
    // Of the methods declared in kIntrospection, only Seek and SetPosition get this far; GDBus
    // turns away undeclared ones before they reach the handler.
    call.errorText = "the player does not seek on request";
    return call;
}

// A call waiting for its answer on the main thread. One that is never answered (the player
// stopped meanwhile) still gets an error, so no caller waits for its time-out.
struct PendingReply {
    // Null once answered. The GDBus return functions take over the invocation, so it must be
    // answered exactly once and not touched afterwards; value and error both clear the pointer
    // with std::exchange for that reason.
    GDBusMethodInvocation* invocation;
    explicit PendingReply(GDBusMethodInvocation* i) : invocation(i) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    // Runs when the last copy of the queued task goes, whether it ran or was dropped. Only a call
    // still unanswered gets the error here.
    ~PendingReply() {
        if (invocation) error(kFailed, "the player is closing");
    }
    // A null value answers a method that returns nothing, which GDBus sends as an empty tuple.
    void value(GVariant* v) { g_dbus_method_invocation_return_value(std::exchange(invocation, nullptr), v); }
    void error(const char* name, const std::string& text) {
        g_dbus_method_invocation_return_dbus_error(std::exchange(invocation, nullptr), name, text.c_str());
    }
};

using ConnectionRef = std::shared_ptr<GDBusConnection>;
// Takes a reference of its own and gives it back in the deleter, so the main thread's hold on the
// connection is independent of the one runBus releases.
ConnectionRef holdConnection(GDBusConnection* c) {
    return ConnectionRef(static_cast<GDBusConnection*>(g_object_ref(c)), [](GDBusConnection* p) { g_object_unref(p); });
}

// Text handed to GVariant must be UTF-8; a song's names from a file's tags may not be.
GVariant* textValue(const std::string& text) {
    // As the length is passed, a zero byte inside the text also fails this check. What passes can
    // therefore go through c_str() without being cut short.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return g_variant_new_string(text.c_str());
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    GVariant* v = g_variant_new_string(valid);
    g_free(valid);
    return v;
}

// One object path per song, the same every time the song plays: a digest of what the info says.
std::string trackPath(const NowPlayingInfo& info) {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
        // The separator after each field keeps neighbouring fields apart: without it, title "ab"
        // with artist "c" would give the same digest as title "a" with artist "bc".
        h = (h ^ 0x1F) * 1099511628211ULL;
    };
    mix(info.title);
    mix(info.artist);
    mix(info.albumTitle);
    // The duration goes in as whole milliseconds, so 215.4 seconds is mixed as "215400", and
    // differences below a millisecond mostly leave the path as it was.
    mix(std::to_string(std::llround(info.playbackDuration * 1000)));
    // Sixteen hex digits and the closing NUL. The zero padding keeps the length fixed, and hex
    // digits are allowed in a D-Bus object path.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string(kTrackPrefix) + hex;
}

// Builds the song's dictionary afresh at each call and returns it floating, so the caller has to
// sink it or hand it to another GVariant. With no song playing, it holds nothing but the NoTrack
// id.
GVariant* metadataValue(const DesktopMedia::Hooks& hooks) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    const auto info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info) {
        g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(kNoTrack));
        return g_variant_builder_end(&b);
    }
    g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(trackPath(*info).c_str()));
    g_variant_builder_add(&b, "{sv}", "xesam:title", textValue(info->title));
    GVariant* artist = textValue(info->artist);
    // MPRIS defines the artist as a list of strings, so the single name goes out as an array of
    // one. The array takes over the floating string.
    g_variant_builder_add(&b, "{sv}", "xesam:artist", g_variant_new_array(G_VARIANT_TYPE_STRING, &artist, 1));
    g_variant_builder_add(&b, "{sv}", "xesam:album", textValue(info->albumTitle));
    // MPRIS counts in microseconds: 215.4 seconds becomes 215400000. A duration of zero or less
    // leaves the entry out rather than announcing a length of 0.
    if (info->playbackDuration > 0)
        g_variant_builder_add(&b, "{sv}", "mpris:length",
                              g_variant_new_int64(std::llround(info->playbackDuration * 1e6)));
    if (hooks.coverFile) {
        const auto file = hooks.coverFile(*info);
        // The cover is announced only if the hook gave an absolute path to an existing regular
        // file, because g_filename_to_uri needs an absolute path. Otherwise the song goes out
        // without artwork.
        if (file && g_path_is_absolute(file->c_str()) && g_file_test(file->c_str(), G_FILE_TEST_IS_REGULAR)) {
            if (gchar* uri = g_filename_to_uri(file->c_str(), nullptr, nullptr)) {
                g_variant_builder_add(&b, "{sv}", "mpris:artUrl", g_variant_new_string(uri));
                g_free(uri);
            }
        }
    }
    return g_variant_builder_end(&b);
}

const char* statusText(const DesktopMedia::Hooks& hooks) {
    switch (hooks.status ? hooks.status() : DesktopMedia::Status::Stopped) {
        case DesktopMedia::Status::Playing: return "Playing";
        case DesktopMedia::Status::Paused: return "Paused";
        default: return "Stopped";
    }
}

// A property's value (floating), or nullptr for a name the interface does not have.
GVariant* propertyValue(const DesktopMedia::Hooks& hooks, const std::string& iface, const std::string& name) {
    if (iface == kRootInterface) {
        if (name == "CanQuit" || name == "HasTrackList") return g_variant_new_boolean(false);
        // Follows the hook: with no raise function set, the desktop is told that the window cannot
        // be raised.
        if (name == "CanRaise") return g_variant_new_boolean(bool(hooks.raise));
        if (name == "Identity") return g_variant_new_string(kIdentity);
        if (name == "DesktopEntry") return g_variant_new_string(kDesktopEntry);
        if (name == "SupportedUriSchemes") {
            const gchar* schemes[] = {kLinkScheme, nullptr};
            return g_variant_new_strv(schemes, -1);
        }
        if (name == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
        return nullptr;
    }
    if (iface != kPlayerInterface) return nullptr;
    if (name == "PlaybackStatus") return g_variant_new_string(statusText(hooks));
    if (name == "Metadata") return metadataValue(hooks);
    if (name == "Position") {
        const double seconds = hooks.position ? hooks.position() : 0;
        // Seconds become microseconds, so 12.5 gives 12500000. A missing hook, a negative position
        // or a NaN all come out as 0, since none of them is greater than 0.
        return g_variant_new_int64(seconds > 0 ? std::llround(seconds * 1e6) : 0);
    }
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate") return g_variant_new_double(1.0);
    if (name == "CanSeek") return g_variant_new_boolean(false);
    if (name == "CanGoNext" || name == "CanGoPrevious" || name == "CanPlay" || name == "CanPause" ||
        name == "CanControl")
        return g_variant_new_boolean(true);
    return nullptr;
}

}  // namespace

// The state of one run from start to stop. The bus thread's lambda holds a reference until runBus
// returns, and stop joins the thread before it lets go of its own. The destructor thus meets a
// joined thread, without which std::thread would end the process.
struct DesktopMedia::Session {
    // Made on the main thread before the bus thread starts; read by both, changed by neither.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, false);
    GCancellable* cancel = g_cancellable_new();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // Set by start once the shared_ptr exists, for tasks and bus callbacks to copy. It is weak
    // because a strong reference to itself would keep the Session alive for good.
    std::weak_ptr<Session> self;
    std::thread thread;

    // The main thread's.
    Hooks hooks;
    bool stopped = false;
    BusState state = BusState::Connecting;
    std::string name;
    ConnectionRef connection;
    // True while an emitChanges is queued; scheduleEmit then queues no second one.
    bool emitPending = false;
    // An owned reference, released by emitChanges on replacement and by the destructor. It is null
    // until the first emitChanges with a connection.
    GVariant* lastMetadata = nullptr;
    std::string lastStatus;

    // The bus thread's.
    guint registrations[2] = {0, 0};

    ~Session() {
        if (lastMetadata) g_variant_unref(lastMetadata);
        g_dbus_node_info_unref(node);
        g_object_unref(cancel);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

namespace {

using Session = DesktopMedia::Session;

// Hands the bus thread's news to the main thread, for the session that is still running.
void onMain(const std::weak_ptr<Session>& weak, std::function<void(Session&)> task) {
    runOnMain([weak, task = std::move(task)] {
        // The task runs only if the Session still exists and was not stopped. Otherwise its
        // captures are simply destroyed, which for a method call makes PendingReply send its
        // error.
        auto s = weak.lock();
        if (s && !s->stopped) task(*s);
    });
}

// ---- the main thread's side ----

void answer(Session& s, const Call& call, PendingReply& reply) {
    switch (call.kind) {
        case Call::RemoteControl:
            Application::shared().sendRemoteControlEvent(call.subtype);
            reply.value(nullptr);
            break;
        case Call::Raise:
            if (s.hooks.raise) s.hooks.raise();
            reply.value(nullptr);
            break;
        case Call::OpenLink:
            if (Application::shared().deliverURL(call.text)) reply.value(nullptr);
            else reply.error(kFailed, "the player did not take the link");
            break;
        case Call::Get: {
            // The value is floating and "(v)" takes it over, so nothing is left to release here.
            GVariant* v = propertyValue(s.hooks, call.text, call.property);
            if (v) reply.value(g_variant_new("(v)", v));
            else reply.error(kInvalidArgs, "no such property");
            break;
        }
        case Call::GetAll: {
            // The property names come from the parsed introspection, so a property needs both an
            // entry there and a branch in propertyValue to show up. An interface not found in it
            // yields an empty dictionary, not an error.
            GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(s.node, call.text.c_str());
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
            for (GDBusPropertyInfo** p = info ? info->properties : nullptr; p && *p; ++p)
                if (GVariant* v = propertyValue(s.hooks, call.text, (*p)->name))
                    g_variant_builder_add(&b, "{sv}", (*p)->name, v);
            reply.value(g_variant_new("(a{sv})", &b));
            break;
        }
        case Call::Refused: reply.error(call.errorName, call.errorText); break;
    }
}

// Sends what changed since the last call; `announce` false only notes the values.
void emitChanges(Session& s, bool announce = true) {
    // Cleared before the values are read, so a change reported from here on can queue another
    // round.
    s.emitPending = false;
    if (!s.connection) return;
    // Sinking makes this a full reference, which lastMetadata takes over below. The builder takes
    // its own reference when the same value is added to the signal.
    GVariant* metadata = g_variant_ref_sink(metadataValue(s.hooks));
    const std::string status = statusText(s.hooks);
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    bool any = false;
    // Compared by content, as metadataValue makes a new object each time. Stopping and starting
    // the same song again therefore sends no Metadata if nothing in it differs.
    if (!s.lastMetadata || !g_variant_equal(s.lastMetadata, metadata)) {
        g_variant_builder_add(&changed, "{sv}", "Metadata", metadata);
        any = true;
    }
    if (status != s.lastStatus) {
        g_variant_builder_add(&changed, "{sv}", "PlaybackStatus", g_variant_new_string(status.c_str()));
        any = true;
    }
    if (s.lastMetadata) g_variant_unref(s.lastMetadata);
    s.lastMetadata = metadata;
    s.lastStatus = status;
    if (!any || !announce) {
        // An unused builder still owns memory and has to be cleared. On the sending path
        // g_variant_new consumes it instead.
        g_variant_builder_clear(&changed);
        return;
    }
    GError* error = nullptr;
    // A null destination broadcasts the signal. The last null in the tuple stands for an empty
    // list of invalidated properties, since the new values travel in the signal itself.
    if (!g_dbus_connection_emit_signal(s.connection.get(), nullptr, kObjectPath, kPropertiesInterface,
                                       "PropertiesChanged",
                                       g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr), &error)) {
        log::info("DesktopMedia: a change was not sent: %s", error->message);
        g_error_free(error);
    }
}

// ---- the bus thread's side ----

struct BusLink {
    std::weak_ptr<Session> session;
};

void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* iface, const gchar* method,
                  GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    Call call = classify(iface, method, params);
    if (call.kind == Call::Refused) {
        g_dbus_method_invocation_return_dbus_error(invocation, call.errorName, call.errorText.c_str());
        return;
    }
    // Shared because std::function needs a copyable callable and PendingReply cannot be copied.
    // All copies of the task lead to the one invocation, so it gets one reply.
    auto reply = std::make_shared<PendingReply>(invocation);
    onMain(static_cast<BusLink*>(data)->session,
           [call = std::move(call), reply](Session& s) { answer(s, call, *reply); });
}

// With no property getter or setter given, GDBus sends Get and GetAll to onMethodCall as calls on
// the Properties interface. That way they too are answered on the main thread, where the hooks
// live.
const GDBusInterfaceVTable kVTable = {onMethodCall, nullptr, nullptr, {nullptr}};

// Asks the bus for the name without queueing behind another owner. Answers whether it is ours.
bool requestName(Session& s, GDBusConnection* connection, const std::string& name) {
    constexpr guint32 kDoNotQueue = 4, kPrimaryOwner = 1, kAlreadyOwner = 4;
    GError* error = nullptr;
    // Blocks the bus thread until the bus replies, the default time-out passes or stop cancels it.
    // Failure of any kind counts as not having the name.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, s.cancel,
        &error);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == kPrimaryOwner || answer == kAlreadyOwner;
}

// The player's name, or beside another player holding it the desktop's instance suffix.
void ownName(Session& s, GDBusConnection* connection) {
    std::string name = DesktopMedia::kBusName;
    if (!requestName(s, connection, name)) {
        // A process with id 4321 asks for the plain name first and then for the same name ending
        // in ".instance4321". If that fails as well, the empty name tells the task below that
        // nothing was published.
        name += ".instance" + std::to_string(getpid());
        if (!requestName(s, connection, name)) name.clear();
    }
    onMain(s.self, [name](Session& s) {
        if (name.empty()) {
            s.state = DesktopMedia::BusState::Absent;
            log::warn("DesktopMedia: no name on the session bus; the desktop's media controls are off");
            return;
        }
        s.name = name;
        s.state = DesktopMedia::BusState::Published;
        log::info("DesktopMedia: published as %s", name.c_str());
    });
}

// The bus went away under the player (it never gives the name up by itself).
void onClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
    onMain(static_cast<BusLink*>(data)->session, [](Session& s) {
        // Before the name is published, or once the session is Absent, there is no name to
        // withdraw and nothing to report.
        if (s.state != DesktopMedia::BusState::Published) return;
        s.name.clear();
        s.state = DesktopMedia::BusState::Absent;
        log::warn("DesktopMedia: the session bus went away; the desktop's media controls are off");
    });
}

}  // namespace

namespace {

// The bus thread's whole life: connect, register the objects, take the name, serve calls until the
// loop quits, then undo it all. The blocking steps before the loop take s->cancel, so stop does
// not have to wait them out.
void runBus(const std::shared_ptr<Session>& s) {
    // GDBus delivers calls and the "closed" signal in the context that is the thread's default
    // when the connection is made and the objects are registered. This push must therefore come
    // before both.
    g_main_context_push_thread_default(s->context);
    GError* error = nullptr;
    GDBusConnection* connection = nullptr;
    // A connection of our own, not the process's shared one: it never ends the process when the
    // bus goes away, and it closes when the player stops.
    if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, s->cancel, &error)) {
        connection = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, s->cancel, &error);
        g_free(address);
    }
    if (!connection) {
        // A cancelled connect means that stop is under way, so it is not reported as a missing
        // bus.
        const bool stopping = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        std::string why = error ? error->message : "no address";
        g_clear_error(&error);
        if (!stopping)
            onMain(s->self, [why = std::move(why)](Session& s) {
                s.state = DesktopMedia::BusState::Absent;
                log::warn("DesktopMedia: no session bus (%s); the desktop's media controls are off", why.c_str());
            });
        g_main_context_pop_thread_default(s->context);
        return;
    }
    // The two interfaces are registered before ownName asks for the name, so a client that sees
    // the name appear finds the object already there. The indexes follow the order in
    // kIntrospection: 0 is the root interface, 1 the player.
    for (int i = 0; i < 2; ++i) {
        s->registrations[i] = g_dbus_connection_register_object(
            connection, kObjectPath, s->node->interfaces[i], &kVTable, new BusLink{s->self},
            [](gpointer p) { delete static_cast<BusLink*>(p); }, &error);
        if (!s->registrations[i]) {
            log::warn("DesktopMedia: %s", error->message);
            g_clear_error(&error);
        }
    }
    // The task carries its own reference to the connection, so the object outlives this thread's
    // one if the task is still queued when the thread ends.
    onMain(s->self, [held = holdConnection(connection)](Session& s) {
        s.connection = held;
        // What the desktop reads first is the state now; changes from here on are signalled.
        emitChanges(s, false);
    });
    auto* closedLink = new BusLink{s->self};
    const gulong closed = g_signal_connect(connection, "closed", G_CALLBACK(onClosed), closedLink);
    ownName(*s, connection);

    // A quit posted while the steps above were still running waits as a source in the context, so
    // the loop picks it up and returns soon after it starts.
    g_main_loop_run(s->loop);

    // Disconnected before the close below, so the player's own closing is not taken for a lost
    // bus, and closedLink is not deleted while the handler can still use it.
    g_signal_handler_disconnect(connection, closed);
    delete closedLink;
    // A failed registration left its id at 0, and there is nothing to undo for it.
    for (guint id : s->registrations)
        if (id) g_dbus_connection_unregister_object(connection, id);
    // Closing gives the name back.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    // Gives up only this thread's reference; Session::connection keeps its own until stop resets
    // it after the join.
    g_object_unref(connection);
    // Let what GDBus left for this context (the links' release among it) run before it goes.
    while (g_main_context_iteration(s->context, false)) {
    }
    g_main_context_pop_thread_default(s->context);
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

// ---- DesktopMedia ----

DesktopMedia& DesktopMedia::shared() {
    static auto* media = new DesktopMedia();
    return *media;
}

void DesktopMedia::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    // A running session works from its own copy of the hooks, so new ones have to be stored there
    // as well. hooks_ keeps them for the next start.
    if (session_) session_->hooks = hooks_;
}

void DesktopMedia::start() {
    // A second start changes nothing. That also holds after the bus was lost, because the Session
    // stays in place: a new attempt needs stop first.
    if (session_) return;
    auto s = std::make_shared<Session>();
    s->self = s;
    s->hooks = hooks_;
    session_ = s;
    infoListener_ = NowPlayingInfoCenter::defaultCenter().addListener([] { DesktopMedia::shared().stateChanged(); });
    // The thread starts last, when self and the hooks are set, because runBus reads self without a
    // lock.
    s->thread = std::thread([s] { runBus(s); });
}

void DesktopMedia::stop() {
    // The id is zeroed as it is handed over, so a repeated stop does not remove the listener
    // twice.
    if (infoListener_) NowPlayingInfoCenter::defaultCenter().removeListener(std::exchange(infoListener_, 0));
    // Moving the pointer out empties session_ first, so busState answers Off and scheduleEmit
    // finds nothing from here on.
    auto s = std::move(session_);
    if (!s) return;
    s->stopped = true;
    // Cancelling ends a blocking connect or name request, and the quit below ends the loop. Both
    // are needed, because the thread may be at either stage.
    g_cancellable_cancel(s->cancel);
    // Runs quitLoop on the bus thread as a source of its context. A direct g_main_loop_quit would
    // be lost if the loop had not started yet, since g_main_loop_run marks it as running again. If
    // the thread has already returned for want of a bus, the source goes unused with the context.
    g_main_context_invoke(s->context, quitLoop, s->loop);
    if (s->thread.joinable()) s->thread.join();
    s->connection.reset();
}

void DesktopMedia::stateChanged() {
    // Moves the work to the main thread, since scheduleEmit reads session_ and emitPending without
    // a lock.
    runOnMainOrNow([] { DesktopMedia::shared().scheduleEmit(); });
}

void DesktopMedia::scheduleEmit() {
    auto s = session_;
    // Without a connection there is nobody to tell, and the task that brings the connection notes
    // the values of that moment itself.
    if (!s || !s->connection || s->emitPending) return;
    s->emitPending = true;
    std::weak_ptr<Session> weak = s;
    // Queued rather than sent at once, so several changes in a row, such as a new title followed
    // by a new status, leave in one signal.
    onMain(weak, [](Session& s) { emitChanges(s); });
}

DesktopMedia::BusState DesktopMedia::busState() const { return session_ ? session_->state : BusState::Off; }

std::string DesktopMedia::busName() const { return session_ ? session_->name : std::string(); }

void DesktopMedia::resetForTesting() {
    // stop joins the bus thread before the hooks are cleared, so the next start begins with a new
    // Session and no hooks.
    stop();
    hooks_ = {};
}

}  // namespace kit
