// Links of the "LirvoHD" scheme from other programs: which links are taken, what song a payload
// makes, what playing and downloading it do; and how a link reaches the running player from
// the command line or from a later run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "LvSetup/SetupHelper.h"
#include "LvUtils/BCD.h"
#include "account/KivoGlobalLoginNC.h"
#include "app/Links.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/store/Files.h"
#include "player/MusicDownloadManager.h"
#include "protocol/LvFacade.h"
#include "shell/ShellFixture.h"
#include "support/InstantPlayer.h"

namespace {

// Everything after "data=" is the song's JSON text in hex digits. The two prefixes differ only in
// the action.
const std::string kPlay = "LirvoHD://from=webPlayer&action=play&data=";
const std::string kDownload = "LirvoHD://from=webPlayer&action=download&data=";

// A payload that is accepted as it stands. Tests change one field at a time, so a refusal can be
// put down to that field. song_ID and song_Type are numbers and the rest are strings.
nlohmann::json songJson() {
    return {{"song_ID", 1000003},          {"song_Type", 0},           {"song_Name", "晚风"},
            {"song_Singer", "林夕"},       {"song_Album", "夜曲"},     {"song_WapDownLoadURL", ""},
            {"song_WapLiveURL", ""},       {"song_WifiURL", "http://127.0.0.1:9/s/1000003.mp3"}};
}
// dump() writes the Chinese names as UTF-8, so the hex digits stand for those bytes rather than
// for escapes.
std::string hexOf(const nlohmann::json& j) { return BCD::hexStringFromData(j.dump()); }
// A nullptr value becomes a JSON null under the key, which is a different case from without(),
// where the key is gone.
nlohmann::json with(const char* key, nlohmann::json value) {
    auto j = songJson();
    j[key] = std::move(value);
    return j;
}
nlohmann::json without(const char* key) {
    auto j = songJson();
    j.erase(key);
    return j;
}

// Records the links it is handed, the songs given to the download entry and the web pages it
// would open; with `gate` the download entry runs for real.
class LinkApp : public LirvoPadAppDelegate {
public:
    bool gate = false;
    std::vector<std::optional<std::string>> links;
    std::vector<LvMediaInfoPtr> downloads, queued;
    std::vector<std::string> pages;

    bool openURL(kit::Application* application, const std::optional<std::string>& url,
                 const std::optional<std::string>& source, const std::any& annotation) override {
        // Recorded before the real method decides, so refused links are counted as well; the
        // hand-over test relies on this to see that a refused link did arrive.
        links.push_back(url);
        return LirvoPadAppDelegate::openURL(application, url, source, annotation);
    }
    bool downloadSong(const LvMediaInfoPtr& song) override {
        downloads.push_back(song);
        // With the gate closed the song stops here and the answer is true, which keeps the payload
        // tests clear of login and download rules.
        return gate ? LirvoPadAppDelegate::downloadSong(song) : true;
    }
    // Never passes the song on, so even with the real gate no download begins. `queued` holds the
    // songs that got past it.
    bool doDownloadSong(const LvMediaInfoPtr& song, int32_t, const std::optional<std::string>&, int32_t) override {
        queued.push_back(song);
        return true;
    }
    void showWebPage(const std::string& address) override { pages.push_back(address); }
};

}  // namespace

class LinksTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        linkApp = std::make_shared<LinkApp>();
        launch(linkApp);
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<testsupport::InstantFacade>();
        engine->setAudioPlayerForTesting(facade);
        kit::log::setSink([this](kit::log::Level, const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first, before the engine stops and the rest
        // is taken down. The base class, set up first, is torn down last.
        kit::log::setSink({});
        engine->stop();
        linkApp.reset();
        LvFacade::cancelAll();
        ShellTest::TearDown();
    }
    bool open(const std::optional<std::string>& url) {
        // The answer is taken before the loop turns, while the caller's checks see the state after
        // the link's work has settled.
        const bool taken = app->openURL(&kit::Application::shared(), url, std::string("com.example.web"), {});
        driver.settle();
        return taken;
    }
    // Keeps only the parse-error lines, so unrelated logging cannot upset the counts.
    std::vector<std::string> linkLog() const {
        std::vector<std::string> out;
        for (const auto& l : logLines)
            if (l.find("解析Talvi消息错误") != std::string::npos) out.push_back(l);
        return out;
    }

    std::shared_ptr<LinkApp> linkApp;
    std::shared_ptr<LvPlayEngine> engine;
    // Its `started` list holds the ids of the songs it was told to play, in order.
    std::shared_ptr<testsupport::InstantFacade> facade;
    std::vector<std::string> logLines;
};

TEST_F(LinksTest, OnlyTheSchemesTwoCommandsAreTakenAndOnlyAWholeWellTypedSongIsCarriedOut) {
    // Has an even number of digits, so the "7" added in one case leaves half a byte at the end,
    // which must be dropped without losing the song.
    const std::string good = hexOf(songJson());
    // `taken` depends on the scheme and command alone, `song` on the payload too. A link with a
    // good prefix and a bad payload is therefore taken yet brings no song. The scheme must match
    // in case, as "lirvohd" is refused, while the song's own address may begin with "HTTPS".
    struct Case {
        const char* what;
        std::optional<std::string> url;
        bool taken;
        bool song;  // a song reaches the download entry
    } cases[] = {
        {"nil", std::nullopt, false, false},
        {"lower-case scheme", "lirvohd://from=webPlayer&action=download&data=" + good, false, false},
        {"neither prefix", "LirvoHD://from=webPlayer&action=stop&data=" + good, false, false},
        {"another scheme around the prefix", "http://x/" + kDownload + good, false, false},
        {"blanks and a line end after the payload", kDownload + good + "  \r\n", true, true},
        {"an odd last digit", kDownload + good + "7", true, true},
        {"lower-case digits", kDownload + BCD::hexStringFromData("{}") + "zz", true, false},
        {"bytes that are not UTF-8", kDownload + "FFFE41", true, false},
        {"text that is not JSON", kDownload + BCD::hexStringFromData("not json\n{"), true, false},
        {"no song_WapLiveURL", kDownload + hexOf(without("song_WapLiveURL")), true, false},
        {"JSON null", kDownload + hexOf(with("song_Type", nullptr)), true, false},
        {"JSON of another shape", kDownload + hexOf(nlohmann::json::array({songJson()})), true, false},
        {"a song_ID in quotes", kDownload + hexOf(with("song_ID", "1000003")), true, false},
        {"a song_ID with a fraction", kDownload + hexOf(with("song_ID", 12.5)), true, false},
        {"a name that is a number", kDownload + hexOf(with("song_Name", 7)), true, false},
        {"a file address", kDownload + hexOf(with("song_WifiURL", "file:///etc/passwd")), true, false},
        {"an ftp address", kDownload + hexOf(with("song_WifiURL", "ftp://127.0.0.1/a.mp3")), true, false},
        {"a path alone", kDownload + hexOf(with("song_WifiURL", "/etc/passwd")), true, false},
        {"an https address", kDownload + hexOf(with("song_WifiURL", "HTTPS://127.0.0.1/a.mp3")), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one delegate, so what an earlier one recorded must go before the count.
        linkApp->downloads.clear();
        EXPECT_EQ(open(c.url), c.taken);
        EXPECT_EQ(linkApp->downloads.size(), c.song ? 1u : 0u);
        // Only valid text that fails to parse as JSON is logged; wrong types, missing keys and
        // bytes outside UTF-8 are dropped without a line. The label is wrapped in a string because
        // comparing two char pointers would compare addresses.
        EXPECT_EQ(linkLog().size(), std::string(c.what) == "text that is not JSON" ? 1u : 0u);
        logLines.clear();
        EXPECT_TRUE(linkApp->pages.empty());
        EXPECT_EQ(rootStack()->presentedViewController(), nullptr) << "nothing is shown";
    }
}

// The six are id, type, name, singer, album and song_WifiURL. song_WapLiveURL must be present for
// the song to be accepted, yet it is not one of them.
TEST_F(LinksTest, ThePayloadMakesAnOnlineSongOfTheSixFieldsAlone) {
    auto j = songJson();
    // The id arrives as a number and is kept as plain digits: 123456 becomes "123456".
    j["song_ID"] = 123456;
    EXPECT_TRUE(open(kDownload + hexOf(j)));
    ASSERT_EQ(linkApp->downloads.size(), 1u);
    const auto& song = *linkApp->downloads[0];
    EXPECT_EQ(song.musicId(), "123456");
    EXPECT_EQ(song.musicType(), 0);
    EXPECT_EQ(song.songName(), "晚风");
    EXPECT_EQ(song.singerName(), "林夕");
    EXPECT_EQ(song.albumName(), "夜曲");
    EXPECT_EQ(song.url(), "http://127.0.0.1:9/s/1000003.mp3");
    // From here on come fields that no key fills; the first three read as empty text, while dirID
    // has no value at all.
    EXPECT_EQ(song.hqUrl1(), "");
    EXPECT_EQ(song.lrcUrl(), "");
    EXPECT_EQ(song.qrcUrl(), "");
    EXPECT_EQ(song.dirID(), std::nullopt);
}

TEST_F(LinksTest, TextThatIsNotJsonIsLoggedOnOneLineWithTheDelegate) {
    // The line break in the payload must come out as the visible text \x0D\x0A. Left raw, it would
    // let a link write a second log line of its own.
    EXPECT_TRUE(open(kPlay + BCD::hexStringFromData("oops\r\nforged line")));
    ASSERT_EQ(linkLog().size(), 1u);
    const std::string line = linkLog()[0];
    // rfind with position 0 looks only at the start of the line, so a result of 0 means the line
    // begins with this text.
    EXPECT_EQ(line.rfind("<LirvoPadAppDelegate: 0x", 0), 0u) << line;
    EXPECT_NE(line.find("> -- 解析Talvi消息错误：oops\\x0D\\x0Aforged line"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(facade->started.empty());
}

TEST_F(LinksTest, APlayLinkReplacesTheListWithTheOneSongListSingleAndPlaysIt) {
    // Two songs are listed and the second is playing first, so the replacement shows in the type
    // (6 to 4), the size (2 to 1) and the current song.
    std::vector<LvMediaInfoPtr> chart;
    for (const char* id : {"1000001", "1000002"}) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId(std::string(id));
        s->setUrl(std::string("http://127.0.0.1:9/s/") + id + ".mp3");
        chart.push_back(s);
    }
    engine->setPlayList(chart, 6, std::string("排行榜"), std::string("3021"));
    engine->playIndex(1);
    ASSERT_TRUE(engine->isPlaying());

    EXPECT_TRUE(open(kPlay + hexOf(songJson()) + "\n"));
    EXPECT_EQ(engine->playListType(), 4);
    EXPECT_EQ(engine->getListTitle(), "single");
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 1u);
    EXPECT_EQ(engine->getPlayItem()->musicId(), "1000003");
    EXPECT_EQ(engine->getPlayItem()->url(), "http://127.0.0.1:9/s/1000003.mp3");
    EXPECT_TRUE(engine->isPlaying());
    // Index 1 was the chart's second song, so its id comes first and the link's song follows;
    // nothing else was started in between.
    EXPECT_EQ(facade->started, (std::vector<std::string>{"1000002", "1000003"}));
    EXPECT_TRUE(linkApp->downloads.empty());

    // A bad payload leaves what plays alone.
    EXPECT_TRUE(open(kPlay + hexOf(with("song_WifiURL", "file:///etc/passwd"))));
    EXPECT_EQ(facade->started.size(), 2u);
    EXPECT_EQ(engine->getPlayItem()->musicId(), "1000003");
}

TEST_F(LinksTest, ADownloadLinkMeetsTheGate) {
    enum Outcome { Queue, Login, Page };
    // Who gets what: when everyone may download, even a logged-out user is queued. Otherwise a
    // logged-out user gets the login panel, level 0 the web page and level 1 the queue.
    struct Case {
        bool everyone;
        std::optional<int> level;  // nullopt: logged out
        Outcome outcome;
    } cases[] = {{true, std::nullopt, Queue}, {false, std::nullopt, Login}, {false, 0, Page}, {false, 1, Queue}};
    linkApp->gate = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        SetupHelper::setCanEveryoneDownload(c.everyone);
        UserPtr user;
        if (c.level) {
            user = std::make_shared<User>();
            user->setKivoNum("10001");
            user->setVipflag(*c.level);
        }
        // Set on every pass, with null for the logged-out cases, so no user is carried over from
        // the case before.
        UserManager::shareUserManager().setLoginUserForTesting(user);
        linkApp->queued.clear();
        linkApp->pages.clear();

        EXPECT_TRUE(open(kDownload + hexOf(songJson())));
        driver.advance(1);
        // Asserted because the queued song is read by index just below.
        ASSERT_EQ(linkApp->queued.size(), c.outcome == Queue ? 1u : 0u);
        if (c.outcome == Queue) {
            EXPECT_EQ(linkApp->queued[0]->musicId(), "1000003");
        }
        // The cast gives null both when nothing is presented and when some other controller is, so
        // either counts as no login panel.
        const bool loginPanel =
            std::dynamic_pointer_cast<KivoGlobalLoginNC>(rootStack()->presentedViewController()) != nullptr;
        EXPECT_EQ(loginPanel, c.outcome == Login);
        // Left open, the panel would still be presented in the next pass, which expects the web
        // page and no panel.
        if (loginPanel) rootStack()->dismissViewControllerAnimated(false);
        EXPECT_EQ(linkApp->pages, c.outcome == Page ? std::vector<std::string>{LirvoPadAppDelegate::vipDownloadPageAddress()}
                                                    : std::vector<std::string>{});
    }
    EXPECT_TRUE(facade->started.empty()) << "a download link plays nothing";
}

// Both samples carry the song 1000001. The gate stays closed here, so the download sample ends in
// the recorded list.
TEST_F(LinksTest, TheSampleEntriesFeedOneLinkOfEachCommand) {
    app->testOpenUrlPlay();
    app->testOpenUrlDownload();
    driver.settle();
    ASSERT_EQ(linkApp->links.size(), 2u);
    EXPECT_EQ(linkApp->links[0]->rfind(kPlay, 0), 0u);
    EXPECT_EQ(linkApp->links[1]->rfind(kDownload, 0), 0u);
    EXPECT_EQ(facade->started, std::vector<std::string>{"1000001"});
    ASSERT_EQ(linkApp->downloads.size(), 1u);
    EXPECT_EQ(linkApp->downloads[0]->musicId(), "1000001");
}

// The program's side: the command line and the hand-over between runs, on the test's data root.
class LinkHandOverTest : public LinksTest {
protected:
    // Runs the hand-over as a later run would, on its own thread, while the main loop turns.
    lirvo::app::HandOver handOver(const std::string& link) {
        // Set by the other thread and polled by this one, hence atomic. `result` is written before
        // it and read after the join, so it needs no lock.
        std::atomic<bool> done{false};
        lirvo::app::HandOver result = lirvo::app::HandOver::Failed;
        std::thread later([&] {
            result = lirvo::app::handOverLink(home.path(), link);
            done = true;
        });
        // Joining straight away would stop the main loop, which the listener in this same process
        // needs to open the link and answer. The wait ends after 10 seconds at the latest.
        kit::RunLoop::main().runUntil([&] { return done.load(); }, 10.0);
        later.join();
        driver.settle();
        return result;
    }
};

TEST_F(LinkHandOverTest, ALinkOnTheCommandLineOpensAfterLaunch) {
    const std::string link = kPlay + hexOf(songJson());
    const auto parsed = lirvo::app::parseOptions({"--home", home.path(), link});
    ASSERT_FALSE(parsed.error);
    EXPECT_EQ(parsed.options.link, link);
    // The link is only scheduled here. The list is still empty when the call returns and holds the
    // link once the loop has turned.
    auto listener = lirvo::app::startLinks(parsed.options, home.path());
    EXPECT_TRUE(linkApp->links.empty()) << "on the next turn of the loop";
    driver.settle();
    ASSERT_EQ(linkApp->links.size(), 1u);
    EXPECT_EQ(linkApp->links[0], link);
    EXPECT_EQ(facade->started, std::vector<std::string>{"1000003"});

    // A bare argument counts as the link, so a second one is an error, and so is an empty one.
    EXPECT_TRUE(lirvo::app::parseOptions({link, link}).error) << "one link at a time";
    EXPECT_TRUE(lirvo::app::parseOptions({""}).error);
}

TEST_F(LinkHandOverTest, ALaterRunHandsItsLinkToTheRunningPlayerOverAPrivateSocket) {
    using lirvo::app::HandOver;
    EXPECT_EQ(handOver(kPlay + hexOf(songJson())), HandOver::NoInstance) << "nobody listens yet";
    {
        // A socket left behind by a player that ended without removing it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = lirvo::app::linkSocketPath(home.path());
        // Strictly smaller leaves room for the closing zero byte, which the copy below includes
        // with size() + 1.
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // bind() creates the socket file and close() does not remove it. As nothing ever listened
        // on it, the file is there but a connection finds nobody.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    EXPECT_EQ(handOver(kPlay + hexOf(songJson())), HandOver::NoInstance) << "a socket left behind";

    // Has to succeed despite the file left over from the block above, so a stale socket does not
    // keep a new player from listening.
    auto listener = lirvo::app::startLinks(lirvo::app::Options{}, home.path());
    ASSERT_TRUE(listener);
    struct stat st {};
    // lstat() does not follow links, so a symbolic link at this path would fail the socket check
    // instead of passing for its target.
    ASSERT_EQ(::lstat(lirvo::app::linkSocketPath(home.path()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask leaves the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_FALSE(lirvo::app::startLinks(lirvo::app::Options{}, home.path())) << "one listener per data root";

    const std::string link = kPlay + hexOf(songJson());
    EXPECT_EQ(handOver(link), HandOver::Taken);
    ASSERT_EQ(linkApp->links.size(), 1u);
    EXPECT_EQ(linkApp->links[0], link);
    EXPECT_EQ(facade->started, std::vector<std::string>{"1000003"});

    // The wrong case in the scheme makes the player refuse it, but only after delivery, so the
    // list grows to two. NotTaken thus differs from Failed, where nothing arrives.
    EXPECT_EQ(handOver("lirvohd://nothing"), HandOver::NotTaken);
    EXPECT_EQ(linkApp->links.size(), 2u);
    // One byte over the limit is the smallest length that must fail.
    EXPECT_EQ(handOver(std::string(lirvo::app::kMaxLinkBytes + 1, 'A')), HandOver::Failed);
    EXPECT_EQ(linkApp->links.size(), 2u) << "a link past the limit is not sent";

    // Letting go of the listener removes the socket file, so the next hand-over finds no player,
    // and the path is free to be listened on again.
    listener.reset();
    EXPECT_FALSE(kit::Files::exists(lirvo::app::linkSocketPath(home.path())));
    EXPECT_EQ(handOver(link), HandOver::NoInstance);
    listener = lirvo::app::startLinks(lirvo::app::Options{}, home.path());
    EXPECT_TRUE(listener) << "a later player listens again";
}
