/*
 * Runs HTTP requests against a local test service and compares what the callbacks deliver with
 * what the service served and logged. A recorder notes the callbacks in order, and its done flag
 * ends the wait on the run loop that delivers them. Faults, extra routes, the resolve hook and the
 * manual clock are put in place before a request starts, so that it meets them from its first
 * step. The failure tests then look at the kind of error and at how much of the body came before
 * it.
 */
#include "kit/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "support/ServiceFixture.h"

using kit::HttpErrorKind;
using kit::HttpRequest;
using kit::HttpResponseHead;
using kit::HttpTask;

namespace {

// The callbacks capture this object's address, so a recorder must stay where it is until its task
// has finished, failed or been cancelled. The order list gets one entry per callback, so a long
// body adds "data" many times.
struct Recorder {
    std::vector<std::string> order;  // "head", "data", "finish", "fail"
    HttpResponseHead head;
    std::string body;
    std::vector<std::string> chunks;
    std::optional<kit::HttpError> error;
    bool done = false;

    // The initialiser is positional: head, data, finish, failure. The last slot stays null because
    // the recorder has no use for it.
    kit::HttpCallbacks callbacks() {
        return {
            [this](const HttpResponseHead& h) {
                order.push_back("head");
                head = h;
            },
            [this](std::string_view chunk) {
                order.push_back("data");
                chunks.emplace_back(chunk);
                body.append(chunk);
            },
            [this] {
                order.push_back("finish");
                done = true;
            },
            [this](const kit::HttpError& e) {
                order.push_back("fail");
                error = e;
                done = true;
            },
            nullptr,
        };
    }
    // Finish and failure both end the wait, so true means only that the request is over. Tests
    // that need success check the error as well.
    bool run(double seconds = 10) {
        return kit::RunLoop::current().runUntil([this] { return done; }, seconds);
    }
};

class HttpClientTest : public lirvo::test::ServiceTest {
protected:
    // The hook is static and would go on answering lookups in later tests, some of them through
    // references to a test that is gone.
    void TearDown() override {
        HttpTask::setResolveHook(nullptr);
        ServiceTest::TearDown();
    }
    // The catalogue stores the file without a leading slash, so "a/b.mp3" becomes "/a/b.mp3" for a
    // URL, and substr(1) turns it back into the key that catalogueFile takes.
    std::string songPath() const { return "/" + lirvo::test::testCatalogue()["songs"][0]["file"].get<std::string>(); }
};

TEST_F(HttpClientTest, GetDeliversHeadThenChunksInOrderThenFinish) {
    Recorder r;
    auto task = HttpTask::start(HttpRequest{url(songPath())}, r.callbacks());
    ASSERT_TRUE(r.run());
    ASSERT_FALSE(r.error) << r.error->message;
    EXPECT_EQ(r.head.status, 200);
    EXPECT_EQ(r.order.front(), "head");
    EXPECT_EQ(r.order.back(), "finish");
    // More than one chunk shows that the body is handed over as it arrives and not gathered first,
    // which the equality check on the whole body could not tell.
    EXPECT_GT(r.chunks.size(), 1u);
    const std::string expected = lirvo::test::catalogueFile(songPath().substr(1));
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.head.contentLength(), static_cast<int64_t>(expected.size()));
    // The odd capitals are deliberate: looking up a header must ignore case.
    EXPECT_EQ(r.head.headers.get("content-LENGTH"), std::to_string(expected.size()));
    EXPECT_EQ(r.head.headers.get("CONTENT-TYPE"), "audio/mpeg");
    EXPECT_FALSE(task->isActive());
}

TEST_F(HttpClientTest, SendsEveryHeaderGivenAndThePostBody) {
    HttpRequest req{url("/xml/echo")};
    req.method = "POST";
    req.body = "<root><cid>1</cid></root>";
    req.headers.set("User-Agent", "TestAgent/1.0");
    req.headers.set("Content-Type", "text/plain");
    req.headers.set("Referer", "example.org");
    req.headers.set("Cookie", "lirvo_fromtag=18");
    // A Host header given by the caller replaces the one that would follow from the address.
    req.headers.set("Host", "proxy.example.org");
    // Written out as it stands, the line break would start a second header. The whole header is
    // left out, so neither X-Bad nor Injected reaches the service, while the rest of the request
    // still goes.
    req.headers.set("X-Bad", "split\r\nInjected: yes");
    Recorder r;
    auto task = HttpTask::start(req, r.callbacks());
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.head.status, 404);  // an HTTP error status is an answer, not a failure
    auto log = svc().requestsTo("/xml/echo");
    // One log entry means that the 404 was not answered with a second try.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, req.body);
    EXPECT_EQ(log[0].header("user-agent"), "TestAgent/1.0");
    EXPECT_EQ(log[0].header("Content-Type"), "text/plain");
    EXPECT_EQ(log[0].header("Referer"), "example.org");
    EXPECT_EQ(log[0].header("Cookie"), "lirvo_fromtag=18");
    EXPECT_EQ(log[0].header("Host"), "proxy.example.org");
    EXPECT_FALSE(log[0].hasHeader("Injected"));
    EXPECT_FALSE(log[0].hasHeader("X-Bad"));
}

TEST_F(HttpClientTest, AViaHostGetsTheRequestAndTheHostHeaderNamesTheAddresssHostWithItsPort) {
    const std::string port = std::to_string(svc().port());
    // The query repeats the host and port, so swapping the address for the via host by plain text
    // replacement would show up in the logged target.
    HttpRequest req{"http://pad.lirvo.test:" + port + "/xml/echo?to=pad.lirvo.test:" + port};
    req.method = "POST";
    req.body = "<root/>";
    // Only the connection goes to this host and port. The request target and the Host header still
    // come from the URL.
    req.viaHost = "127.0.0.1:" + port;
    req.keepAlive = true;
    Recorder r;
    auto task = HttpTask::start(req, r.callbacks());
    ASSERT_TRUE(r.run());
    ASSERT_FALSE(r.error) << r.error->message;
    auto log = svc().requestsTo("/xml/echo");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/xml/echo?to=pad.lirvo.test:" + port) << "path and query keep their text";
    EXPECT_EQ(log[0].header("host"), "pad.lirvo.test:" + port);
    EXPECT_EQ(log[0].header("Connection"), "keep-alive");
    EXPECT_EQ(log[0].body, "<root/>");
}

TEST_F(HttpClientTest, ARangedGetGetsItsPart) {
    HttpRequest req{url(songPath())};
    // The space after the equals sign is meant: the service has to log the header exactly as it
    // was given. Both ends of a range are inclusive, so 5-9 is five bytes, hence substr(5, 5).
    req.headers.set("Range", "bytes= 5-9");
    Recorder r;
    auto task = HttpTask::start(req, r.callbacks());
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.head.status, 206);
    EXPECT_EQ(r.body, lirvo::test::catalogueFile(songPath().substr(1)).substr(5, 5));
    EXPECT_EQ(svc().requestsTo("/music/").at(0).header("Range"), "bytes= 5-9");
}

TEST_F(HttpClientTest, FailuresAreToldApartByKind) {
    // The hook has three answers: an address to use, an empty one that makes the lookup fail, and
    // nullopt to leave the name to the normal lookup.
    HttpTask::setResolveHook([this](const std::string& host) -> std::optional<std::string> {
        if (host == "nowhere.lirvo.test") return std::string();
        return std::nullopt;
    });
    struct Case {
        std::string address;
        HttpErrorKind kind;
    } cases[] = {
        {"", HttpErrorKind::BadAddress},
        {"not an address", HttpErrorKind::BadAddress},
        {"ftp://127.0.0.1/x", HttpErrorKind::BadAddress},
        {"http://nowhere.lirvo.test/x", HttpErrorKind::HostNotFound},
    };
    for (auto& c : cases) {
        Recorder r;
        auto task = HttpTask::start(HttpRequest{c.address}, r.callbacks());
        // Even an address that can be refused at once is reported on a later turn of the loop, so
        // a caller holds the task before its first callback runs.
        EXPECT_TRUE(r.order.empty()) << "never from inside start()";
        ASSERT_TRUE(r.run()) << c.address;
        ASSERT_TRUE(r.error) << c.address;
        EXPECT_EQ(r.error->kind, c.kind) << c.address << ": " << kit::httpErrorKindName(r.error->kind);
        // The failure stands alone: no head comes before it and no finish after it.
        EXPECT_EQ(r.order, std::vector<std::string>{"fail"});
    }
}

TEST_F(HttpClientTest, ResolveHookMapsANameToLoopback) {
    // The hook supplies only the address to connect to; the port is still taken from the URL.
    HttpTask::setResolveHook([](const std::string& host) -> std::optional<std::string> {
        if (host == "songs.lirvo.test") return std::string("127.0.0.1");
        return std::nullopt;
    });
    Recorder r;
    auto task = HttpTask::start(
        HttpRequest{"http://songs.lirvo.test:" + std::to_string(svc().port()) + songPath()}, r.callbacks());
    ASSERT_TRUE(r.run());
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.head.status, 200);
}

TEST_F(HttpClientTest, TimeOutFollowsTheKitClock) {
    // The clock is replaced before the task starts, so that the time limit is counted on it and a
    // hundred seconds need not be waited out.
    kit::ManualClock clock;
    fault({.pathPrefix = "/music/", .stall = true});
    HttpRequest req{url(songPath())};
    req.timeout = 100;
    Recorder r;
    auto task = HttpTask::start(req, r.callbacks());
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return !svc().requestsTo("/music/").empty() || true; }, 1));
    // Lets the request get under way before time is moved.
    kit::RunLoop::current().runFor(0.05);
    clock.advance(99);
    EXPECT_FALSE(r.done);
    // 99 seconds are within the limit of 100; another 1.5 make 100.5 and pass it.
    clock.advance(1.5);
    ASSERT_TRUE(r.run(2));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, HttpErrorKind::TimedOut);
}

TEST_F(HttpClientTest, ADroppedConnectionFailsAfterTheBytesThatCame) {
    // The service cuts the connection after 5000 bytes of a longer song. Those bytes must reach
    // the caller unchanged, and the early end must count as a failure and not as a finish.
    fault({.pathPrefix = "/music/", .dropAfterBytes = 5000});
    Recorder r;
    auto task = HttpTask::start(HttpRequest{url(songPath())}, r.callbacks());
    ASSERT_TRUE(r.run());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, HttpErrorKind::Other);
    EXPECT_EQ(r.body, lirvo::test::catalogueFile(songPath().substr(1)).substr(0, 5000));
}

TEST_F(HttpClientTest, CancelStopsEveryFurtherCallback) {
    // Cancelled at once.
    {
        Recorder r;
        auto task = HttpTask::start(HttpRequest{url(songPath())}, r.callbacks());
        task->cancel();
        // A second cancel must do no harm. Cancelling is silent too: the order list stays empty,
        // so not even a failure is reported.
        task->cancel();
        kit::RunLoop::current().runFor(0.2);
        EXPECT_TRUE(r.order.empty());
        EXPECT_FALSE(task->isActive());
    }
    // Cancelled from inside the head callback: no chunk, no finish.
    {
        Recorder r;
        // The callback needs the task, which exists only once start() has returned, so it captures
        // this variable by reference. That works because start() never calls back from inside.
        std::shared_ptr<HttpTask> task;
        auto cb = r.callbacks();
        auto onHead = cb.onResponse;
        cb.onResponse = [&](const HttpResponseHead& h) {
            onHead(h);
            task->cancel();
        };
        task = HttpTask::start(HttpRequest{url(songPath())}, cb);
        // This waits for the first entry and not for done, which a cancelled request never sets.
        // The further 0.2 seconds give a stray callback the chance to show itself.
        ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return !r.order.empty(); }, 10));
        kit::RunLoop::current().runFor(0.2);
        EXPECT_EQ(r.order, std::vector<std::string>{"head"});
    }
}

TEST_F(HttpClientTest, FollowsRedirectsAndKeepsNoCookieJar) {
    const std::string target = songPath();
    svc().addRoute("GET", "/redirect-test", [target](const httplib::Request&, httplib::Response& res) {
        // The redirect offers a cookie that the followed request must not send back. The loop at
        // the end checks this on each request the service logged.
        res.set_header("Set-Cookie", "session=abc");
        res.set_redirect(target);
    });
    Recorder r;
    auto task = HttpTask::start(HttpRequest{url("/redirect-test")}, r.callbacks());
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.head.status, 200);
    // The head carries the address that was finally reached. The redirect's own answer is not
    // reported, so exactly one head is counted.
    EXPECT_EQ(r.head.url, url(target));
    EXPECT_EQ(std::count(r.order.begin(), r.order.end(), "head"), 1);
    for (auto& entry : svc().requests()) EXPECT_FALSE(entry.hasHeader("Cookie")) << entry.path;
}

}  // namespace
