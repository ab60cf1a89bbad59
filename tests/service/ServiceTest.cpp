/*
 * Tests the service from its range arithmetic up to the finished program. parseRange turns a Range
 * header into a start and an optional end, and answerRange fits that to a file length; both are
 * tried directly and then through HTTP requests to the fixture's service, whose request log is
 * checked as well. Further tests look into the catalogue files themselves, and the last ones run
 * the executable as a child process and judge its output, its listening socket and its exit
 * status.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "kit/core/ImageData.h"
#include "service/Range.h"
#include "support/ServiceFixture.h"

using lirvo::service::answerRange;
using lirvo::service::parseRange;

namespace {

TEST(ServiceRange, ReadsTheTwoFormsWithOrWithoutABlank) {
    // For a header marked invalid only the refusal is checked, so its numbers are unused. Refused
    // are an end without a start, a reversed range, several ranges, another unit and a start that
    // is no number.
    struct Case {
        const char* header;
        bool valid;
        int64_t first;
        std::optional<int64_t> last;
    } cases[] = {
        {"bytes=0-24", true, 0, 24},       {"bytes= 0-24", true, 0, 24},   {"bytes=100-", true, 100, std::nullopt},
        {"bytes= 100-", true, 100, std::nullopt}, {"bytes=-5", false, 0, {}}, {"bytes=5-3", false, 0, {}},
        {"bytes=0-1,5-6", false, 0, {}},   {"items=0-5", false, 0, {}},    {"bytes=x-", false, 0, {}},
    };
    for (auto& c : cases) {
        auto r = parseRange(c.header);
        // Has to be an ASSERT: after a mismatch the lines below could read an empty optional.
        ASSERT_EQ(r.has_value(), c.valid) << c.header;
        if (!r) continue;
        EXPECT_EQ(r->first, c.first) << c.header;
        EXPECT_EQ(r->last, c.last) << c.header;
    }
}

TEST(ServiceRange, ClampsTheEndAndRefusesOnlyAStartPastTheLength) {
    // For 1000 bytes the last position is 999. "bytes=990-5000" is therefore cut to 990-999, which
    // is 999 - 990 + 1 = 10 bytes. A start at 999 still gives one byte, while a start at 1000 gets
    // 416 and only the total.
    struct Case {
        const char* header;
        int status;
        int64_t offset, length;
        const char* contentRange;
    } cases[] = {
        {"bytes=0-24", 206, 0, 25, "bytes 0-24/1000"},
        {"bytes=990-5000", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=990-1000", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes= 10-", 206, 10, 990, "bytes 10-999/1000"},
        {"bytes=999-", 206, 999, 1, "bytes 999-999/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=1000-2000", 416, 0, 0, "bytes */1000"},
    };
    for (auto& c : cases) {
        auto a = answerRange(parseRange(c.header), 1000);
        EXPECT_EQ(a.status, c.status) << c.header;
        EXPECT_EQ(a.contentRange, c.contentRange) << c.header;
        // The offset and length in the 416 rows are not compared.
        if (c.status == 206) {
            EXPECT_EQ(a.offset, c.offset) << c.header;
            EXPECT_EQ(a.length, c.length) << c.header;
        }
    }
    // Without a range the whole file is the answer, with status 200.
    auto whole = answerRange(std::nullopt, 1000);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.length, 1000);
}

class ServiceHttpTest : public lirvo::test::ServiceTest {
protected:
    httplib::Client client() {
        httplib::Client c("127.0.0.1", svc().port());
        c.set_read_timeout(10);
        return c;
    }
    // The name as the catalogue has it, without a leading slash. It fits catalogueFile directly,
    // and requests put the slash before it.
    std::string song() const { return lirvo::test::testCatalogue()["songs"][3]["file"].get<std::string>(); }
};

TEST_F(ServiceHttpTest, SongsAnswerRangesOverTheWire) {
    const std::string file = lirvo::test::catalogueFile(song());
    const auto size = static_cast<int64_t>(file.size());
    // An empty range means that no Range header is sent, and an empty contentRange that none may
    // come back. The fourth case ends at size, one past the last byte, and must be cut to size -
    // 1.
    struct Case {
        std::string range;
        int status;
        std::string body, contentRange;
    } cases[] = {
        {"", 200, file, ""},
        {"bytes= 0-24", 206, file.substr(0, 25), "bytes 0-24/" + std::to_string(size)},
        {"bytes=100-", 206, file.substr(100), "bytes 100-" + std::to_string(size - 1) + "/" + std::to_string(size)},
        {"bytes=" + std::to_string(size - 10) + "-" + std::to_string(size), 206, file.substr(size - 10),
         "bytes " + std::to_string(size - 10) + "-" + std::to_string(size - 1) + "/" + std::to_string(size)},
        {"bytes=" + std::to_string(size) + "-", 416, "", "bytes */" + std::to_string(size)},
    };
    for (auto& c : cases) {
        auto cl = client();
        httplib::Headers h{{"Cookie", "lirvo_fromtag=18"}, {"Referer", "127.0.0.1"}};
        if (!c.range.empty()) h.emplace("Range", c.range);
        auto res = cl.Get(("/" + song()).c_str(), h);
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        EXPECT_EQ(res->body, c.body) << c.range;
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
    }
    auto log = svc().requestsTo("/music/");
    ASSERT_EQ(log.size(), std::size(cases));
    // The log holds the requests in the order of the cases, so entry 1 is the one for 0 to 24. The
    // blank after the equals sign must be kept as it was sent.
    EXPECT_EQ(log[1].header("Range"), "bytes= 0-24");
    // Sent as "Cookie" and looked up in lower case, so the lookup must ignore case.
    EXPECT_EQ(log[1].header("cookie"), "lirvo_fromtag=18");
    EXPECT_EQ(log[1].header("referer"), "127.0.0.1");
}

TEST_F(ServiceHttpTest, FaultsSwitchedThroughTheControlEndpoint) {
    auto cl = client();
    // An ASSERT inside the lambda ends only the lambda, and the test carries on.
    auto post = [&](const std::string& json) {
        auto r = cl.Post("/__control/fault", json, "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
    };
    post(R"({"path":"/music/","status":503,"count":1})");
    auto r = cl.Get(("/" + song()).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    r = cl.Get(("/" + song()).c_str());  // the count is spent
    EXPECT_EQ(r->status, 200);

    // The range is ignored on purpose, so a client asking for 25 bytes gets status 200 and the
    // whole file.
    post(R"({"path":"/music/","ignore_range":true,"count":1})");
    r = cl.Get(("/" + song()).c_str(), {{"Range", "bytes=0-24"}});
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.size(), lirvo::test::catalogueFile(song()).size());

    post(R"({"path":"/music/","drop_after":1000,"count":1})");
    r = client().Get(("/" + song()).c_str());
    // A connection cut after 1000 bytes may give no response or a short body. Either will do, as
    // long as the file does not arrive complete.
    EXPECT_FALSE(r && r->body.size() == lirvo::test::catalogueFile(song()).size());

    // A delay only holds the answer back; the request still succeeds.
    post(R"({"path":"/lrc/","delay_ms":30,"count":1})");
    r = client().Get("/lrc/1000001.lrc");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);

    EXPECT_EQ(cl.Post("/__control/fault", "not json", "application/json")->status, 400);
    auto log = cl.Get("/__control/log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->body.find("/lrc/1000001.lrc"), std::string::npos);
    EXPECT_EQ(log->body.find("__control"), std::string::npos) << "control requests are not logged";
    EXPECT_EQ(cl.Post("/__control/reset", "", "text/plain")->status, 200);
}

TEST_F(ServiceHttpTest, AStalledRequestIsLoggedAndLetGo) {
    fault({.pathPrefix = "/music/", .stall = true});
    // The request blocks until the stall is released, so it needs a thread of its own.
    std::thread t([&] {
        auto c = client();
        c.Get(("/" + song()).c_str());
    });
    // Waits about two seconds at most for the request to show up in the log, well within the
    // client's read timeout of ten seconds.
    for (int i = 0; i < 2000 && svc().requestsTo("/music/").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Must not be an ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole process.
    EXPECT_EQ(svc().requestsTo("/music/").size(), 1u);
    // Has to come before join, which would otherwise wait until the client's read timeout ends the
    // request.
    svc().releaseStalls();
    t.join();
}

TEST_F(ServiceHttpTest, PathsThatClimbOutAreNotServed) {
    auto cl = client();
    // Covers a climb written plainly, one with the dots percent-encoded, a bare directory and an
    // unknown name.
    for (const char* path : {"/music/../catalogue.json", "/pic/%2e%2e/catalogue.json", "/music/", "/nothing"}) {
        auto r = cl.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST(ServiceCatalogue, HoldsRealSongsCoversAndTimedLyrics) {
    const auto& c = lirvo::test::testCatalogue();
    ASSERT_TRUE(c.is_object());
    ASSERT_GE(c["songs"].size(), 60u);
    int hq = 0, chinese = 0, latin = 0, noCopyright = 0;
    for (auto& s : c["songs"]) {
        int seconds = s["seconds"];
        EXPECT_GE(seconds, 10);
        EXPECT_LE(seconds, 40);
        std::string mp3 = lirvo::test::catalogueFile(s["file"]);
        ASSERT_GT(mp3.size(), 1000u);
        // The eleven set bits at the start of an MPEG audio frame, so the file must begin with
        // sound and not with a tag.
        EXPECT_TRUE(static_cast<uint8_t>(mp3[0]) == 0xFF && (static_cast<uint8_t>(mp3[1]) & 0xE0) == 0xE0)
            << s["file"];
        if (s.contains("hqFile")) ++hq;
        // In UTF-8 a first byte of 0x80 or more belongs to a character outside ASCII, which is how
        // names are sorted into chinese and latin. The cast below matters because a signed char
        // would never reach 0x80.
        std::string name = s["name"];
        (static_cast<unsigned char>(name[0]) >= 0x80 ? chinese : latin)++;
        if (!s["copyright"].get<bool>()) ++noCopyright;
        std::string lrc = lirvo::test::catalogueFile(s["lyric"]);
        int lines = 0;
        // Looks for a bracket at the start of a line. A tag on the very first line is not counted,
        // as no line break precedes it.
        for (size_t at = lrc.find("\n["); at != std::string::npos; at = lrc.find("\n[", at + 1)) {
            int mm = 0, ss = 0, cs = 0;
            // Skips the line break and reads minutes, seconds and hundredths. Tags that do not
            // hold three numbers are passed over.
            if (std::sscanf(lrc.c_str() + at + 1, "[%2d:%2d.%2d]", &mm, &ss, &cs) != 3) continue;
            // A tag of [00:12.50] gives 0 * 60 + 12 + 0.50 = 12.5 seconds, which must lie before
            // the end of the song.
            EXPECT_LT(mm * 60 + ss + cs / 100.0, seconds);
            ++lines;
        }
        EXPECT_GE(lines, 2);
    }
    EXPECT_GT(hq, 0);
    EXPECT_GT(chinese, 0);
    EXPECT_GT(latin, 0);
    EXPECT_GT(noCopyright, 0);
    auto cover = kit::ImageData::decode(lirvo::test::catalogueFile(c["albums"][0]["cover"]));
    ASSERT_TRUE(cover);
    for (const char* key : {"singers", "albums", "charts", "radioChannels", "musicVideos", "adverts", "accounts"})
        EXPECT_FALSE(c[key].empty()) << key;
}

TEST(ServiceExecutable, PrintsItsPortListensOnLoopbackAndLeavesWhenIdle) {
    // Idle long enough for a slow (sanitized) client to connect before the service leaves.
    const std::string exe = std::string(LIRVO_BINARY_DIR) + "/lirvo-service --port 0 --idle-exit 5";
    FILE* p = popen(exe.c_str(), "r");
    ASSERT_TRUE(p);
    char line[256] = {};
    // Waits for the service to announce itself. With --port 0 the port is chosen at start, so this
    // line is the only way to learn it.
    ASSERT_TRUE(fgets(line, sizeof line, p));
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "lirvo-service listening on 127.0.0.1:%d", &port), 1) << line;
    httplib::Client c("127.0.0.1", port);
    auto r = c.Get("/__control/ping");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "pong\n");
    // Nothing listens beyond loopback: the port is bound to 127.0.0.1 only.
    FILE* tcp = std::fopen("/proc/net/tcp", "r");
    ASSERT_TRUE(tcp);
    char row[512];
    char want[32];
    // The table lists ports as four upper-case hex digits after a colon, so port 8080 would be
    // looked for as ":1F90".
    std::snprintf(want, sizeof want, ":%04X", port);
    bool found = false;
    while (std::fgets(row, sizeof row, tcp)) {
        std::string s(row);
        auto pos = s.find(want);
        if (pos == std::string::npos || s.find(" 0A ") == std::string::npos) continue;  // 0A: listening
        EXPECT_EQ(s.substr(pos - 8, 8), "0100007F") << s;
        found = true;
    }
    std::fclose(tcp);
    // Without this the test would also pass when no listening row matched the port.
    EXPECT_TRUE(found);
    int status = pclose(p);  // returns once the service has left on its own
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST(ServiceExecutable, RefusesArgumentsItCannotUse) {
    const std::string exe = std::string(LIRVO_BINARY_DIR) + "/lirvo-service";
    // Covers ports that are no number, have trailing letters or lie out of range, data paths that
    // are missing or no directory, a bad idle time and an unknown option.
    for (const char* args : {"--port abc", "--port 80x", "--port 70000", "--port -1", "--data /nonexistent/lirvo",
                             "--data /dev/null", "--idle-exit soon", "--bogus"}) {
        // std::system returns a wait status, so the exit code has to be taken out with the macros
        // below.
        const int status = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << args;
        // The exact code matters: a shell that cannot find the program exits with 127, which must
        // not pass for a refusal.
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
}
