// The kit's MPRIS player on a private session bus (the test runs under dbus-run-session): what a
// desktop reads, what its buttons become, what is refused, the coalesced change signals, the
// instance name beside another player, and the player without a bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "desktop/BusClient.h"
#include "kit/core/Application.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/media/DesktopMedia.h"
#include "kit/media/NowPlaying.h"
#include "kit/ui/Responder.h"
#include "support/TempHome.h"

using kit::DesktopMedia;
using namespace testsupport;

namespace {

// The root interface, for the player's identity, `Raise` and `Quit`.
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
// The playback interface, for transport commands, status, position and metadata.
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// Stands where the root stack stands: the first responder, taking remote-control events.
struct Catcher : kit::Responder {
    std::vector<int> got;
    bool offMain = false;
    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceivedWithEvent(const kit::RemoteControlEvent& e) override {
        // Sticky: one event delivered off the main thread leaves the flag set, whatever follows.
        offMain |= !kit::RunLoop::isMainThread();
        got.push_back(e.subtype);
    }
};

// Hears links as the application delegate does.
struct LinkDelegate : kit::ApplicationDelegate {
    std::vector<std::string> links;
    // The answer `openURL` gives; a test clears it to play an application that refuses a link.
    bool take = true;
    bool openURL(kit::Application*, const std::optional<std::string>& url, const std::optional<std::string>&,
                 const std::any&) override {
        // Recorded before answering, so refused links are listed too, and a missing URL shows up
        // as "(none)" instead of vanishing.
        links.push_back(url.value_or("(none)"));
        return take;
    }
};

// One short turn of the main loop, ended by its 5 ms limit because the condition is never true.
// The client runs it while a call waits, which is what lets the player on this thread answer.
void turn() { kit::RunLoop::main().runUntil([] { return false; }, 0.005); }

// Returns false when the time runs out before `done` holds.
bool turnUntil(const std::function<bool()>& done, double realSeconds = 20) {
    return kit::RunLoop::main().runUntil(done, realSeconds);
}

// Only the title varies between songs, so a changed track or signal in these tests can be traced
// to the title alone.
kit::NowPlayingInfo song(const std::string& title) { return {title, "周杰伦", "叶惠美", 269.5}; }

}  // namespace

class DesktopMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared().resetForTesting();
        media().resetForTesting();
        kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
        catcher = std::make_shared<Catcher>();
        // Events go to the first responder, and only while the application is receiving them; both
        // conditions are set up here, and one test takes the second away again.
        ASSERT_TRUE(catcher->becomeFirstResponder());
        kit::Application::shared().beginReceivingRemoteControlEvents();
        DesktopMedia::Hooks hooks;
        // The hooks read the fixture's fields at the time of the call, so assigning a field is
        // enough to change the next answer.
        hooks.status = [this] { return status; };
        hooks.position = [this] { return position; };
        hooks.coverFile = [this](const kit::NowPlayingInfo& info) -> std::optional<std::string> {
            // Remembers which song the player wanted a cover for, so a test can check that it
            // asked about the current one.
            coverAskedFor = info.title;
            return cover;
        };
        hooks.raise = [this] { ++raised; };
        media().setHooks(hooks);
    }
    void TearDown() override {
        // The client's thread and connection end before the player is reset, and the loop then
        // runs what the reset left queued, while the catcher still exists.
        client.reset();
        media().resetForTesting();
        kit::RunLoop::main().runPending();
        catcher->resignFirstResponder();
        kit::Application::shared().resetForTesting();
        kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    }
    static DesktopMedia& media() { return DesktopMedia::shared(); }
    // Starts the player and waits until its name is on the bus; the client connects after.
    void publish() {
        media().start();
        // Waits for any outcome, so a missing bus fails at the next assertion with its hint
        // instead of using up the whole time limit.
        ASSERT_TRUE(turnUntil([] { return media().busState() != DesktopMedia::BusState::Connecting; }));
        ASSERT_EQ(media().busState(), DesktopMedia::BusState::Published) << "is the test running under dbus-run-session?";
        bus = media().busName();
        // An existing client is kept: the test that occupies the bus name connects first, and
        // replacing its client would give the name up.
        if (!client) client = std::make_unique<BusClient>(turn);
        ASSERT_TRUE(client->connected());
    }
    VariantPtr prop(const char* iface, const char* name) { return client->property(bus, iface, name); }
    VariantPtr metadata() { return prop(kPlayer, "Metadata"); }

    std::shared_ptr<Catcher> catcher;
    DesktopMedia::Status status = DesktopMedia::Status::Stopped;
    // In seconds; the bus carries microseconds.
    double position = 0;
    std::optional<std::string> cover;
    std::string coverAskedFor;
    int raised = 0;
    std::string bus;
    std::unique_ptr<BusClient> client;
};

// Reads the fixed properties one by one through the client, then removes the hooks to show that
// `CanRaise` depends on them.
TEST_F(DesktopMediaTest, TheRootObjectAndThePlayersCapabilitiesAreWhatTheDesktopReads) {
    publish();
    // The plain name is expected because no one else holds it on the private bus.
    EXPECT_EQ(bus, DesktopMedia::kBusName);
    EXPECT_EQ(stringOf(prop(kRoot, "Identity")), "Lirvo Pad");
    EXPECT_EQ(stringOf(prop(kRoot, "DesktopEntry")), "lirvopad");
    EXPECT_EQ(stringsOf(prop(kRoot, "SupportedUriSchemes")), std::vector<std::string>{"lirvohd"});
    struct Flag {
        const char* iface;
        const char* name;
        bool value;
    };
    // Each row names the interface as well, since a property is looked up per interface. `CanSeek`
    // is false, in line with the refusal of `Seek` tested further down.
    for (const Flag& f : {Flag{kRoot, "CanQuit", false}, Flag{kRoot, "CanRaise", true}, Flag{kRoot, "HasTrackList", false},
                          Flag{kPlayer, "CanGoNext", true}, Flag{kPlayer, "CanGoPrevious", true},
                          Flag{kPlayer, "CanPlay", true}, Flag{kPlayer, "CanPause", true},
                          Flag{kPlayer, "CanControl", true}, Flag{kPlayer, "CanSeek", false}}) {
        auto v = prop(f.iface, f.name);
        // Stops at a property that could not be read, because the next line would otherwise use a
        // null variant.
        ASSERT_TRUE(v) << f.name;
        EXPECT_EQ(bool(g_variant_get_boolean(v.get())), f.value) << f.name;
    }
    // Without a window to raise the player says so.
    media().setHooks({});
    EXPECT_FALSE(g_variant_get_boolean(prop(kRoot, "CanRaise").get()));
}

// `stateChanged()` is deliberately not called between the reads: the new values can only appear if
// the player asks the hooks for each one.
TEST_F(DesktopMediaTest, PlaybackStatusAndPositionAreReadFromTheAppWhenAskedFor) {
    publish();
    const std::pair<DesktopMedia::Status, const char*> cases[] = {{DesktopMedia::Status::Stopped, "Stopped"},
                                                                  {DesktopMedia::Status::Playing, "Playing"},
                                                                  {DesktopMedia::Status::Paused, "Paused"}};
    for (const auto& [s, text] : cases) {
        status = s;
        EXPECT_EQ(stringOf(prop(kPlayer, "PlaybackStatus")), text);
    }
    position = 12.5;
    // Seconds become microseconds: 12.5 s reads as 12'500'000.
    EXPECT_EQ(g_variant_get_int64(prop(kPlayer, "Position").get()), 12'500'000);
    position = 61.25;
    EXPECT_EQ(g_variant_get_int64(prop(kPlayer, "Position").get()), 61'250'000);
}

TEST_F(DesktopMediaTest, MetadataIsTheNowPlayingInfoWithAStableTrackAndTheKeptCover) {
    publish();
    // Nothing playing: only the "no track" track.
    auto none = metadata();
    // The dictionary has a single entry, so title, artist and the rest are absent and not merely
    // empty.
    EXPECT_EQ(g_variant_n_children(none.get()), 1u);
    EXPECT_STREQ(g_variant_get_string(lookup(none, "mpris:trackid").get(), nullptr),
                 "/org/mpris/MediaPlayer2/TrackList/NoTrack");

    TempHome home;
    // The space and the Chinese characters are there on purpose: both have to be escaped in a file
    // URI.
    const std::string coverPath = home.path() + "/晴天 cover.jpg";
    // The temporary stream closes at the end of the statement, so the file exists before the
    // metadata is read.
    std::ofstream(coverPath) << "jpeg";
    cover = coverPath;
    kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(song("晴天"));
    auto m = metadata();
    EXPECT_EQ(stringOf(lookup(m, "xesam:title")), "晴天");
    EXPECT_EQ(stringsOf(lookup(m, "xesam:artist")), std::vector<std::string>{"周杰伦"});
    EXPECT_EQ(stringOf(lookup(m, "xesam:album")), "叶惠美");
    // The 269.5 s of `song()` in microseconds.
    EXPECT_EQ(g_variant_get_int64(lookup(m, "mpris:length").get()), 269'500'000);
    EXPECT_EQ(coverAskedFor, "晴天");
    // GLib builds the expected address from the same path; the string is newly allocated and freed
    // below.
    gchar* uri = g_filename_to_uri(coverPath.c_str(), nullptr, nullptr);
    EXPECT_EQ(stringOf(lookup(m, "mpris:artUrl")), uri);
    EXPECT_EQ(stringOf(lookup(m, "mpris:artUrl")).find(' '), std::string::npos) << "an address, escaped";
    g_free(uri);
    // Copied into a string because the variant it is read from is a temporary that ends with the
    // statement.
    const std::string track = g_variant_get_string(lookup(m, "mpris:trackid").get(), nullptr);
    // `rfind` from position 0 can only match at the very start, so this tests for the prefix.
    EXPECT_EQ(track.rfind("/org/lirvopad/track/", 0), 0u) << track;

    // The same song is the same track; another song another.
    kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(song("七里香"));
    // `track` is a `std::string`, so the comparison is by content and not by pointer.
    EXPECT_NE(g_variant_get_string(lookup(metadata(), "mpris:trackid").get(), nullptr), track);
    kit::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(song("晴天"));
    // Going from one song to another and back must give the first id again; a counter raised on
    // every change would fail here.
    EXPECT_EQ(g_variant_get_string(lookup(metadata(), "mpris:trackid").get(), nullptr), track);

    // A cover that is not (or no longer) a file is not offered.
    for (const std::optional<std::string>& gone :
         {std::optional<std::string>(home.path() + "/missing.jpg"), std::optional<std::string>(home.path()),
          std::optional<std::string>("relative.jpg"), std::optional<std::string>()}) {
        cover = gone;
        EXPECT_FALSE(lookup(metadata(), "mpris:artUrl")) << gone.value_or("(none)");
    }
}

// Sends each button over the bus and checks which event arrives at the first responder, in what
// order and on which thread.
TEST_F(DesktopMediaTest, TheDesktopsButtonsAreTheMediaKeysRemoteControlEventsOnTheMainThread) {
    publish();
    for (const char* method : {"Play", "Pause", "Stop", "PlayPause", "Next", "Previous"})
        EXPECT_TRUE(client->player(bus, method).ok()) << method;
    // In the order called: Play gives 100, Pause 101, Stop 102, PlayPause 103, Next 104 and
    // Previous 105.
    EXPECT_EQ(catcher->got, (std::vector<int>{100, 101, 102, 103, 104, 105}));
    EXPECT_FALSE(catcher->offMain);
    // `Raise` belongs to the root interface and goes to the hook, not to the responder.
    EXPECT_TRUE(client->call(bus, "/org/mpris/MediaPlayer2", kRoot, "Raise").ok());
    EXPECT_EQ(raised, 1);
    // Not receiving remote-control events (before the root stack appears): nothing reaches anyone.
    kit::Application::shared().endReceivingRemoteControlEvents();
    // The desktop's call still succeeds; it is the event that goes nowhere, so the count below
    // stays at the six from the loop.
    EXPECT_TRUE(client->player(bus, "Next").ok());
    EXPECT_EQ(catcher->got.size(), 6u);
}

// Runs a table of calls that must each fail with a particular error name, then checks that neither
// the responder nor the application heard of them.
TEST_F(DesktopMediaTest, WhatThePlayerDoesNotDoAndMalformedCallsGetADBusErrorAndReachNothing) {
    // The delegate is there to notice a link that gets through; with nobody listening, the empty
    // list at the end would prove little.
    auto delegate = std::make_shared<LinkDelegate>();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().launch();
    publish();
    struct Case {
        const char* iface;
        const char* method;
        // A function instead of a value, since the variant is floating and `call` uses it up: each
        // row builds its own when its turn comes. The null cases are cast so that the lambda's
        // return type fits this pointer.
        GVariant* (*args)();
        const char* error;
    };
    // Three kinds of refusal: known methods the player does not offer, known methods with wrong
    // arguments, and a method it does not know. The `OpenUri` rows cover missing and mistyped
    // arguments, a foreign scheme, a scheme that merely begins like the right one, a line break
    // inside the link, and a link of 70,010 characters.
    const Case cases[] = {
        {kPlayer, "Seek", [] { return g_variant_new("(x)", gint64(5'000'000)); }, "org.freedesktop.DBus.Error.NotSupported"},
        {kPlayer, "SetPosition", [] { return g_variant_new("(ox)", "/org/lirvopad/track/1", gint64(0)); },
         "org.freedesktop.DBus.Error.NotSupported"},
        {kRoot, "Quit", [] { return (GVariant*)nullptr; }, "org.freedesktop.DBus.Error.NotSupported"},
        {kPlayer, "Next", [] { return g_variant_new("(s)", "now"); }, "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "OpenUri", [] { return (GVariant*)nullptr; }, "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "OpenUri", [] { return g_variant_new("(i)", 7); }, "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "OpenUri", [] { return g_variant_new("(s)", "file:///etc/passwd"); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "OpenUri", [] { return g_variant_new("(s)", "lirvohdx://play"); }, "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "OpenUri", [] { return g_variant_new("(s)", "lirvohd://play\n--home /"); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "OpenUri", [] { return g_variant_new("(s)", ("lirvohd://" + std::string(70'000, 'a')).c_str()); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {kPlayer, "Shuffle", [] { return (GVariant*)nullptr; }, "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const Case& c : cases) {
        const auto reply = client->call(bus, "/org/mpris/MediaPlayer2", c.iface, c.method, c.args());
        // A call that succeeded leaves the name empty, so it fails this comparison as well.
        EXPECT_EQ(reply.errorName, c.error) << c.method;
    }
    // Writing goes through the standard `Set` with interface, name and a wrapped value;
    // `PlaybackStatus` can be read but not written.
    const auto readOnly = client->call(bus, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Set",
                                       g_variant_new("(ssv)", kPlayer, "PlaybackStatus", g_variant_new_string("Playing")));
    EXPECT_EQ(readOnly.errorName, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(client->get(bus, kPlayer, "Volume").errorName, "org.freedesktop.DBus.Error.InvalidArgs");
    // The table includes a `Next` with a surplus argument, so an empty list shows that it was
    // refused before becoming an event.
    EXPECT_TRUE(catcher->got.empty());
    EXPECT_TRUE(delegate->links.empty());
}

// Checks both answers an application can give: a link it takes makes the call succeed, one it
// refuses turns into an error for the desktop.
TEST_F(DesktopMediaTest, OpenUriHandsALirvoLinkToTheApplicationAsTheCommandLineDoes) {
    auto delegate = std::make_shared<LinkDelegate>();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().launch();
    publish();
    // The scheme is accepted in mixed case, and the link is handed on exactly as written.
    EXPECT_TRUE(client->player(bus, "OpenUri", g_variant_new("(s)", "LirvoHD://play?id=1000002")).ok());
    delegate->take = false;
    EXPECT_EQ(client->player(bus, "OpenUri", g_variant_new("(s)", "lirvohd://unknown")).errorName,
              "org.freedesktop.DBus.Error.Failed");
    // Both links are listed, so the `Failed` above came from the delegate's answer and not from an
    // earlier check of the link.
    EXPECT_EQ(delegate->links, (std::vector<std::string>{"LirvoHD://play?id=1000002", "lirvohd://unknown"}));
}

// Counts signals over a growing list that is never cleared: one after the burst, still one after a
// repeat, two after a change of state alone.
TEST_F(DesktopMediaTest, ChangesAreSignalledOncePerTurnAndOnlyWhenSomethingChanged) {
    publish();
    auto& center = kit::NowPlayingInfoCenter::defaultCenter();
    // A burst within one turn of the main loop: one signal with the last values.
    center.setNowPlayingInfo(song("晴天"));
    center.setNowPlayingInfo(song("七里香"));
    status = DesktopMedia::Status::Playing;
    media().stateChanged();
    media().stateChanged();
    // The main loop has not turned since `publish`, so the whole burst is still pending. It is
    // sent during this round trip, and the flush makes sure it has arrived.
    auto got = client->signalsFrom(bus);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].interface, kPlayer);
    EXPECT_EQ(stringOf(lookup(lookup(got[0].changed, "Metadata"), "xesam:title")), "七里香");
    EXPECT_EQ(stringOf(lookup(got[0].changed, "PlaybackStatus")), "Playing");

    // The same again: nothing to tell.
    center.setNowPlayingInfo(song("七里香"));
    media().stateChanged();
    // Still the one signal from before: equal values are not sent again, even though both notices
    // were given.
    EXPECT_EQ(client->signalsFrom(bus).size(), 1u);

    // Only the state: only the state is told; from another thread as well.
    status = DesktopMedia::Status::Paused;
    // Joined at once, so the notice has certainly been given before the flush begins.
    std::thread([] { DesktopMedia::shared().stateChanged(); }).join();
    got = client->signalsFrom(bus);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(stringOf(lookup(got[1].changed, "PlaybackStatus")), "Paused");
    // The song did not change, so the signal must not repeat its metadata.
    EXPECT_FALSE(lookup(got[1].changed, "Metadata"));
}

// The client takes the plain name before the player starts, so the player has to fall back to a
// name of its own.
TEST_F(DesktopMediaTest, AnotherPlayerHoldingTheNameGivesThisOneTheInstanceSuffix) {
    client = std::make_unique<BusClient>(turn);
    auto taken = client->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                              g_variant_new("(su)", DesktopMedia::kBusName, 4u));
    ASSERT_TRUE(taken.ok()) << taken.errorName;
    publish();
    // The process id makes the name unique; for process 4711 it would end in `.instance4711`.
    EXPECT_EQ(bus, std::string(DesktopMedia::kBusName) + ".instance" + std::to_string(getpid()));
    // The fallback name has to work as well as be reported, so a button is sent to it and must
    // arrive as event 104.
    EXPECT_TRUE(client->player(bus, "Next").ok());
    EXPECT_EQ(catcher->got, std::vector<int>{104});
}

// Asks the bus itself who holds the name, instead of relying on what the player reports, first
// after an ordinary stop and then after one that interrupts the start.
TEST_F(DesktopMediaTest, StoppingLeavesTheBusAtOnceEvenWhileConnecting) {
    publish();
    auto owner = [&] {
        auto r = client->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                              g_variant_new("(s)", DesktopMedia::kBusName));
        // Stays false when the question fails, so a failed call counts as no owner; the
        // EXPECT_TRUE before the stop shows that the question does get through.
        gboolean has = false;
        if (r.ok()) g_variant_get(r.value.get(), "(b)", &has);
        return bool(has);
    };
    EXPECT_TRUE(owner());
    media().stop();
    // Checked before the main loop turns again: the state has to change within `stop()` itself.
    EXPECT_EQ(media().busState(), DesktopMedia::BusState::Off);
    EXPECT_FALSE(owner());
    EXPECT_FALSE(client->player(bus, "Next").ok());
    // Started and stopped in one breath: nothing hangs, nothing stays on the bus.
    media().start();
    media().stop();
    EXPECT_FALSE(owner());
    EXPECT_TRUE(catcher->got.empty());
}

// Without a session bus: no address at all, or one where no bus listens.
class NoBusTest : public DesktopMediaTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoBusTest, NothingIsPublishedAndOneLineSaysSo) {
    TempHome runtime;
    // Copied into strings, because changing the environment may invalidate the pointers `getenv`
    // returned.
    const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    const std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string savedDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Compared as a string, since the parameter is a plain character pointer.
    if (std::string(GetParam()) == "unset") {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // With no address set, GLib would still look for a socket named `bus` in the runtime
        // directory or start a bus by way of the display. An empty directory and no `DISPLAY`
        // close both ways.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        unsetenv("DISPLAY");
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime.path() + "/no-bus").c_str(), 1);
    }
    std::vector<std::string> lines;
    // Starts at a level no shown line has, so the check for `Warn` passes only if the sink ran.
    kit::log::Level shownAt = kit::log::Level::Off;
    kit::log::setSink([&](kit::log::Level level, const std::string& line) {
        if (line.find("DesktopMedia") == std::string::npos) return;
        lines.push_back(line);
        shownAt = level;
    });
    media().start();
    // Only stored here: an ASSERT at this point could return before the sink and the environment
    // are put back, and later tests need the real address.
    const bool settled = turnUntil([] { return media().busState() != DesktopMedia::BusState::Connecting; });
    // Lets work still queued run while the sink is listening, so a second line would be counted
    // too.
    kit::RunLoop::main().runPending();
    kit::log::setSink({});
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    // Set again only if it had a value, so a run without a display does not go on with an empty
    // `DISPLAY`.
    if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
    ASSERT_TRUE(settled);
    EXPECT_EQ(media().busState(), DesktopMedia::BusState::Absent);
    // No name was obtained, so none may be reported.
    EXPECT_EQ(media().busName(), "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no session bus"), std::string::npos) << lines[0];
    EXPECT_EQ(shownAt, kit::log::Level::Warn) << "shown without asking for more of the log";
    // The app's own remote control goes on as before.
    EXPECT_TRUE(kit::Application::shared().sendRemoteControlEvent(103));
    // 103 is the PlayPause event; it reaches the responder directly, without any bus involved.
    EXPECT_EQ(catcher->got, std::vector<int>{103});
}

// "unset" takes the branch that removes the address; the other value falls to the `else` and gets
// an address where nothing listens.
INSTANTIATE_TEST_SUITE_P(Absent, NoBusTest, ::testing::Values("unset", "unreachable"));
