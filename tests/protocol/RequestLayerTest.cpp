/*
 * Drives the request queue against a local HTTP service and checks what a delegate hears, what
 * goes over the wire and how many loads run at once. A test usually builds a request with get(),
 * sends it and turns the run loop until its Recorder has noted an ending, since replies are
 * delivered from that loop and not inside send(). Service faults, a resolver hook and a manual
 * clock stand in for stalls, failed lookups and long waits. The main queue is shared by the whole
 * process, so the fixture resets it before and after a test.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "protocol/Mini_TTURLRequest.h"
#include "protocol/Mini_TTURLRequestQueue.h"
#include "support/ServiceFixture.h"

namespace {

// Flattens the delegate callbacks into a list that a test can compare as a whole. Finish, fail and
// cancel all raise ended, so a wait need not know which outcome is coming, and ended == 1 proves
// that a request was closed exactly once.
struct Recorder : Mini_TTURLRequestDelegate {
    std::vector<std::string> events;
    std::vector<std::string> chunks;
    std::optional<kit::Error> error;
    int ended = 0;

    void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>&) override { events.push_back("start"); }
    void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>&, const std::string& d) override {
        // Consecutive pieces count as one "data" event, because how a body is split depends on the
        // transport: three pieces after the start give {"start", "data"}. A piece arriving after
        // some other event would add a second entry, so wrong ordering still shows.
        if (events.empty() || events.back() != "data") events.push_back("data");
        chunks.push_back(d);
    }
    void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>&) override {
        events.push_back("finish");
        ++ended;
    }
    void request(const std::shared_ptr<Mini_TTURLRequest>&, const kit::Error& e) override {
        events.push_back("fail");
        error = e;
        ++ended;
    }
    void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>&) override {
        events.push_back("cancel");
        ++ended;
    }
    // Joins the pieces in arrival order, so comparing the result with the source file reveals
    // lost, repeated or swapped ones.
    std::string body() const {
        std::string b;
        for (auto& c : chunks) b += c;
        return b;
    }
};

class RequestLayerTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Mini_TTURLRequestQueue::resetForTesting();
    }
    void TearDown() override {
        // Teardown mirrors SetUp: the queue is reset first and the base fixture goes last.
        Mini_TTURLRequestQueue::resetForTesting();
        // A test's hook captures its locals by reference, so it must not stay installed once that
        // test has returned.
        kit::HttpTask::setResolveHook(nullptr);
        ServiceTest::TearDown();
    }
    // Turns this thread's run loop until all the recorders have an ending or the time is up. An
    // empty list is satisfied at once. Callers assert the result because the lines after it read
    // events.back() or error, which need an ending to have happened.
    static bool runUntilEnded(const std::vector<std::shared_ptr<Recorder>>& recs, double seconds = 10) {
        return kit::RunLoop::current().runUntil(
            [&] { return std::all_of(recs.begin(), recs.end(), [](auto& r) { return r->ended > 0; }); }, seconds);
    }
    // Builds the request without sending it. A plain data response is attached unless the test
    // passes its own, which it does when it wants to inspect the response afterwards.
    std::shared_ptr<Mini_TTURLRequest> get(const std::string& path, const std::shared_ptr<Recorder>& rec,
                                           std::shared_ptr<Mini_TTURLResponse> response = nullptr) {
        auto r = Mini_TTURLRequest::requestWithURL(url(path), rec);
        r->setResponse(response ? response : std::make_shared<Mini_TTURLDataResponse>());
        return r;
    }
    // Gives the path with a leading slash, as a URL needs it; substr(1) turns it back into a
    // catalogue file name. The index must lie inside the song list, and the queue limit test goes
    // up to 18, so the catalogue needs at least 19 songs.
    static std::string song(int i = 0) {
        return "/" + lirvo::test::testCatalogue()["songs"][i]["file"].get<std::string>();
    }
};

TEST_F(RequestLayerTest, PostCarriesBodyTypeAndTheFixedUserAgent) {
    auto rec = std::make_shared<Recorder>();
    auto r = Mini_TTURLRequest::requestWithURL(url("/xml/any"), rec);
    r->setHttpMethod("POST");
    r->setContentType("text/plain");
    r->setHttpBody("<root><v>171</v></root>");
    r->setResponse(std::make_shared<Mini_TTURLDataResponse>());
    // False is not an error here: the request is in flight, as the next line confirms, and its
    // ending comes later from the run loop.
    EXPECT_FALSE(r->send());
    EXPECT_TRUE(r->isLoading());
    ASSERT_TRUE(runUntilEnded({rec}));
    auto log = svc().requestsTo("/xml/any");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "<root><v>171</v></root>");
    EXPECT_EQ(log[0].header("Content-Type"), "text/plain");
    EXPECT_EQ(log[0].header("User-Agent"), Mini_TTURLRequestQueue::kDefaultUserAgent);
    // A plain data response adds no range; that header comes with the range response used further
    // down.
    EXPECT_FALSE(log[0].hasHeader("Range"));
}

TEST_F(RequestLayerTest, ChunksArriveInOrderBeforeTheFinishAndDataHoldsThemAll) {
    auto rec = std::make_shared<Recorder>();
    auto response = std::make_shared<Mini_TTURLDataResponse>();
    auto r = get(song(), rec, response);
    r->send();
    ASSERT_TRUE(runUntilEnded({rec}));
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "data", "finish"}));
    // With a single piece the comparison of order below would prove nothing, so the first song has
    // to be large enough to arrive in several.
    EXPECT_GT(rec->chunks.size(), 1u);
    const std::string file = lirvo::test::catalogueFile(song().substr(1));
    EXPECT_EQ(rec->body(), file);
    // The response gathers the body by itself, independently of the pieces handed to the delegate,
    // so both copies are compared with the file.
    EXPECT_EQ(response->data(), file);
    EXPECT_FALSE(r->isLoading());
    EXPECT_GT(r->timestamp(), 0);
    // The activity count must return to zero, since a start without its matching stop would leave
    // the indicator showing.
    EXPECT_EQ(Mini_TTNetworkRequestCount(), 0);
    EXPECT_FALSE(kit::networkActivityIndicatorVisible());
}

TEST_F(RequestLayerTest, RangedRequestsSendTheRangeTextCookieAndReferer) {
    // An end of -1 leaves the range open, so {1048576, -1} becomes "bytes= 1048576-". Both ends
    // are inclusive, hence {0, 24} asks for 25 bytes. The space after the equals sign is part of
    // the expected text.
    struct Case {
        int32_t start, end;
        const char* header;
    } cases[] = {{1048576, -1, "bytes= 1048576-"}, {1048576, 2097151, "bytes= 1048576-2097151"}, {0, 24, "bytes= 0-24"}};
    for (auto& c : cases) {
        // Each round must see its own request alone; with the earlier entries kept, the second
        // round would count two and stop at the size check.
        svc().clearLog();
        auto rec = std::make_shared<Recorder>();
        auto range = std::make_shared<Mini_TTURLRangeDataResponse>();
        range->setNRequestRangeStart(c.start);
        range->setNRequestRangeEnd(c.end);
        // Cookie and referer are set on the response object, not on the request, and travel with
        // the range from there.
        range->setNCookieHeader("lirvo_fromtag=18");
        range->setNHostHeader("127.0.0.1/music");
        auto r = get(song(), rec, range);
        r->send();
        ASSERT_TRUE(runUntilEnded({rec}));
        auto log = svc().requestsTo("/music/");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].header("Range"), c.header);
        EXPECT_EQ(log[0].header("cookie"), "lirvo_fromtag=18");
        EXPECT_EQ(log[0].header("referer"), "127.0.0.1/music");
    }
}

TEST_F(RequestLayerTest, AProbeLearnsTheTotalSizeFromContentRange) {
    auto rec = std::make_shared<Recorder>();
    auto range = std::make_shared<Mini_TTURLRangeDataResponse>();
    // The start stays at its default of 0, so this asks for bytes 0 to 24.
    range->setNRequestRangeEnd(24);
    auto r = get(song(), rec, range);
    r->send();
    ASSERT_TRUE(runUntilEnded({rec}));
    ASSERT_EQ(rec->events.back(), "finish");
    const std::string file = lirvo::test::catalogueFile(song().substr(1));
    // The content length describes the part that was sent, 25 bytes, while the size of the whole
    // file is taken from the number after the slash in Content-Range.
    EXPECT_EQ(range->nContentLen(), 25);
    EXPECT_EQ(range->nRangeStart(), 0);
    EXPECT_EQ(range->nRangeTotalSize(), static_cast<int32_t>(file.size()));
    EXPECT_EQ(range->data(), file.substr(0, 25));
}

TEST(RangeResponse, ReadsContentRange) {
    struct Case {
        const char* value;
        int32_t start, total;
    } cases[] = {
        {"bytes 0-24/3456789", 0, 3456789},
        {"bytes 1048576-2097151/3456789", 1048576, 3456789},
        {"bytes */3456789", -7, -7},  // no "-": left as it was
        {"garbage", -7, -7},
        {"bytes 5-9", -7, -7},  // no "/"
    };
    for (auto& c : cases) {
        Mini_TTURLRangeDataResponse r;
        // Prefilled with a number that none of the headers contains, so a field left alone can be
        // told from one that was written. The first case parses a start of 0, which a zero prefill
        // could not distinguish from no parsing at all.
        r.setNRangeStart(-7);
        r.setNRangeTotalSize(-7);
        r.readContentRange(c.value);
        EXPECT_EQ(r.nRangeStart(), c.start) << c.value;
        EXPECT_EQ(r.nRangeTotalSize(), c.total) << c.value;
    }
    // An unused response starts with zero positions but a requested end of -1, because an end of 0
    // would mean the first byte alone.
    Mini_TTURLRangeDataResponse fresh;
    EXPECT_EQ(fresh.nRangeStart(), 0);
    EXPECT_EQ(fresh.nRangeTotalSize(), 0);
    EXPECT_EQ(fresh.nRequestRangeEnd(), -1);
}

TEST_F(RequestLayerTest, AnHttpErrorFailsWithItsStatusAndNeverReachesTheResponse) {
    for (int status : {404, 500}) {
        // The fault is set up again for each status with a count of one, so the 404 round leaves
        // nothing behind that could answer the 500 round.
        fault({.pathPrefix = "/music/", .status = status, .count = 1});
        auto rec = std::make_shared<Recorder>();
        auto response = std::make_shared<Mini_TTURLDataResponse>();
        auto r = get(song(), rec, response);
        r->send();
        ASSERT_TRUE(runUntilEnded({rec}));
        ASSERT_TRUE(rec->error);
        EXPECT_EQ(rec->error->domain, kit::kURLErrorDomain);
        // The HTTP status itself becomes the error code, in the same domain that transport errors
        // use.
        EXPECT_EQ(rec->error->code, status);
        // The delegate gets an error and the response stays empty, so an error page can't be
        // mistaken for song data.
        EXPECT_TRUE(response->data().empty());
        EXPECT_FALSE(r->isLoading());
    }
}

TEST_F(RequestLayerTest, HostNotFoundIsRetriedThreeTimes) {
    // Three retries after the first attempt make four lookups. Three failures are therefore still
    // recovered by the fourth lookup, while a fourth failure is final.
    struct Case {
        int failures;
        const char* outcome;
    } cases[] = {{4, "fail"}, {3, "finish"}, {0, "finish"}};
    for (auto& c : cases) {
        int lookups = 0;
        // An empty string reports the host as not found. With failures at 3, lookups 1 to 3 return
        // it and lookup 4 returns the loopback address. Other hosts get no answer from the hook.
        kit::HttpTask::setResolveHook([&](const std::string& host) -> std::optional<std::string> {
            if (host != "flaky.lirvo.test") return std::nullopt;
            return ++lookups <= c.failures ? std::string() : std::string("127.0.0.1");
        });
        auto rec = std::make_shared<Recorder>();
        auto r = Mini_TTURLRequest::requestWithURL(
            "http://flaky.lirvo.test:" + std::to_string(svc().port()) + song(), rec);
        r->setResponse(std::make_shared<Mini_TTURLDataResponse>());
        r->send();
        ASSERT_TRUE(runUntilEnded({rec}));
        EXPECT_EQ(rec->events.back(), c.outcome) << c.failures;
        // Failed attempts in between stay hidden from the delegate; it hears a single "fail", and
        // that only once the retries are used up.
        EXPECT_EQ(std::count(rec->events.begin(), rec->events.end(), "fail"), c.failures == 4 ? 1 : 0);
        // Gives 1 lookup for no failures, 4 for three and 4 for four, so neither a success nor the
        // final failure is followed by another try.
        EXPECT_EQ(lookups, std::min(c.failures + 1, 4));
        if (rec->error) {
            EXPECT_EQ(rec->error->code, kit::kURLErrorCannotFindHost);
        }
    }
}

TEST_F(RequestLayerTest, NoAnswerTimesOutAfterOneHundredSeconds) {
    kit::ManualClock clock;
    fault({.pathPrefix = "/music/", .stall = true});
    auto rec = std::make_shared<Recorder>();
    auto r = get(song(), rec);
    r->send();
    // Gives the request time to reach the service, so that the timeout strikes a connection
    // waiting for its reply. The result is not checked.
    kit::RunLoop::current().runUntil([&] { return !svc().requestsTo("/music/").empty(); }, 0.3);
    // The two steps bracket the limit: nothing may have ended at 99.5 seconds, and at 100.5 the
    // timeout is due. The manual clock spares the test the real wait.
    clock.advance(99.5);
    EXPECT_EQ(rec->ended, 0);
    clock.advance(1);
    ASSERT_TRUE(runUntilEnded({rec}, 2));
    ASSERT_TRUE(rec->error);
    EXPECT_EQ(rec->error->code, kit::kURLErrorTimedOut);
}

TEST_F(RequestLayerTest, TheTwentyFirstRequestWaitsAndStartsWhenOneFinishes) {
    auto queue = Mini_TTURLRequestQueue::mainQueue();
    fault({.pathPrefix = "/music/", .stall = true});
    std::vector<std::shared_ptr<Recorder>> recs;
    std::vector<std::shared_ptr<Mini_TTURLRequest>> requests;
    auto fastRec = std::make_shared<Recorder>();
    auto fast = get("/lrc/1000001.lrc", fastRec);
    requests.push_back(fast);
    // The last of the twenty asks for a lyrics path, which the fault on /music/ does not touch, so
    // it can finish as soon as it gets a slot.
    for (int i = 0; i < 20; ++i) {
        recs.push_back(std::make_shared<Recorder>());
        requests.push_back(get(i < 19 ? song(i) : "/lrc/1000002.lrc", recs.back()));
    }
    // The quick one first, then 19 that stall, then the 21st.
    for (auto& r : requests) r->send();
    // The quick request and 19 stalled ones fill the 20 slots. The last one waits, yet reports
    // itself as loading, so callers can't tell waiting from running by isLoading().
    EXPECT_EQ(queue->totalLoading(), 20);
    EXPECT_EQ(queue->waitingCount(), 1u);
    EXPECT_TRUE(requests.back()->isLoading());
    ASSERT_TRUE(runUntilEnded({fastRec}));
    // Started in the same turn that finished the quick one.
    EXPECT_EQ(queue->waitingCount(), 0u);
    // The freed slot is taken again: 19 stalled loads plus the one that had waited.
    EXPECT_EQ(queue->totalLoading(), 20);
    ASSERT_TRUE(runUntilEnded({recs.back()}));
    EXPECT_EQ(recs.back()->events.back(), "finish");
    EXPECT_EQ(svc().requestsTo("/lrc/").size(), 2u);
    // Leaves out the last recorder, which has finished, and checks that the 19 stalled loads were
    // not disturbed.
    for (size_t i = 0; i + 1 < recs.size(); ++i) EXPECT_EQ(recs[i]->ended, 0);
}

TEST_F(RequestLayerTest, OneConnectionPerRequestObject) {
    auto a = std::make_shared<Recorder>(), b = std::make_shared<Recorder>();
    auto r1 = get(song(), a), r2 = get(song(), b);
    // Both requests have the same address, yet their keys differ, which keeps them from being
    // merged into one load.
    EXPECT_NE(r1->cacheKey(), r2->cacheKey());
    EXPECT_EQ(r1->cacheKey().size(), 32u);
    r1->send();
    r2->send();
    r1->send();  // already loading: joins its own loader
    ASSERT_TRUE(runUntilEnded({a, b}));
    // Turns the loop a little longer so that a surplus third connection would have time to reach
    // the service log before the count.
    kit::RunLoop::current().runFor(0.05);
    EXPECT_EQ(svc().requestsTo("/music/").size(), 2u);
    EXPECT_EQ(a->ended, 1);
    // The repeated send() announces a start again but shares the single ending, so starts and
    // endings don't have to match in number.
    EXPECT_EQ(std::count(a->events.begin(), a->events.end(), "start"), 2);
}

TEST_F(RequestLayerTest, NoAddressFailsAtOnce) {
    auto rec = std::make_shared<Recorder>();
    auto r = Mini_TTURLRequest::requestWithURL("", rec);
    // No run loop turn follows: start and fail must both arrive inside this call.
    r->send();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "fail"}));
    EXPECT_EQ(rec->error->code, kit::kURLErrorBadURL);
    EXPECT_FALSE(r->isLoading());
}

TEST_F(RequestLayerTest, CancelTellsOnlyTheCancel) {
    fault({.pathPrefix = "/music/", .stall = true});
    auto rec = std::make_shared<Recorder>();
    auto r = get(song(), rec);
    r->send();
    // Waits until the service holds the request, so the cancel meets an open connection and not
    // one still being set up.
    kit::RunLoop::current().runUntil([&] { return !svc().requestsTo("/music/").empty(); }, 2);
    r->cancel();
    EXPECT_FALSE(r->isLoading());
    // Lets the held reply go and turns the loop, giving a late finish or fail the chance to show
    // up after the cancel.
    svc().releaseStalls();
    kit::RunLoop::current().runFor(0.1);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "cancel"}));
    auto queue = Mini_TTURLRequestQueue::mainQueue();
    // The cancel must also free the slot and drop the loader, or cancelled loads would use up the
    // limit of 20.
    EXPECT_EQ(queue->totalLoading(), 0);
    EXPECT_EQ(queue->loaderCount(), 0u);
}

// A download's callback may wait on a lock that another thread holds while that thread sends or
// cancels a request; the queue must not be locked around its callbacks, or the two deadlock.
TEST_F(RequestLayerTest, CallbacksRunWithoutTheQueueLockedSoAnotherThreadCanUseIt) {
    // Blocks inside the start and finish callbacks until a second thread has been through the
    // queue, and notes whether it got there within five seconds.
    struct Waiter : Recorder {
        // Never sent, so cancelling it uses the queue without disturbing the song being loaded.
        std::shared_ptr<Mini_TTURLRequest> unsent;
        std::vector<bool> gotThrough;
        void wait() {
            // The future's destructor joins its thread. If the queue stayed locked during the
            // callback, the wait would time out and wait() would then hang in that destructor, so
            // this test can fail by never returning.
            auto other = std::async(std::launch::async, [r = unsent] { Mini_TTURLRequestQueue::mainQueue()->cancelRequest(r); });
            gotThrough.push_back(other.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
        }
        void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& r) override {
            wait();
            Recorder::requestDidStartLoad(r);
        }
        void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& r) override {
            wait();
            Recorder::requestDidFinishLoad(r);
        }
    };
    auto rec = std::make_shared<Waiter>();
    rec->unsent = get("/xml/any", rec);
    get(song(), rec)->send();
    ASSERT_TRUE(runUntilEnded({rec}));
    // The unsent request shares this recorder, so the list also shows that cancelling it produces
    // no "cancel" event.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "data", "finish"}));
    EXPECT_EQ(rec->gotThrough, (std::vector<bool>{true, true}));
}

TEST_F(RequestLayerTest, PicturesDecodeAndOtherBytesGiveNoPicture) {
    auto picRec = std::make_shared<Recorder>(), lrcRec = std::make_shared<Recorder>();
    auto pic = std::make_shared<Mini_TTURLImageResponse>(), lrc = std::make_shared<Mini_TTURLImageResponse>();
    get("/" + lirvo::test::testCatalogue()["albums"][0]["cover"].get<std::string>(), picRec, pic)->send();
    get("/lrc/1000001.lrc", lrcRec, lrc)->send();
    ASSERT_TRUE(runUntilEnded({picRec, lrcRec}));
    ASSERT_TRUE(pic->image());
    EXPECT_EQ(pic->image()->width, 200);
    // Bytes that are no picture leave the image empty, but the load still counts as finished.
    // Callers have to test the image and can't rely on the outcome.
    EXPECT_FALSE(lrc->image());
    EXPECT_EQ(lrcRec->events.back(), "finish");
}

// The size cap: a reply announcing more than 100 MiB, or bringing more than the cap, fails
// (so that every caller hears one outcome); exactly 100 MiB announced is accepted.
TEST_F(RequestLayerTest, RepliesOverTheSizeCapFail) {
    svc().addRoute("GET", "/big/", [](const httplib::Request& req, httplib::Response& res) {
        // Skips the five characters of "/big/"; the rest of the path is the length to announce.
        size_t announced = std::stoul(req.path.substr(5));
        res.set_content_provider(announced, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write("0123456789", 10);
                                     return false;  // then the connection drops
                                 });
    });
    // 100 MiB is 104857600 bytes, so the first reply announces one byte too many and the second
    // exactly the limit.
    for (uint64_t announced : {104857601ull, 104857600ull}) {
        auto rec = std::make_shared<Recorder>();
        get("/big/" + std::to_string(announced), rec)->send();
        ASSERT_TRUE(runUntilEnded({rec}));
        ASSERT_EQ(rec->events.back(), "fail");
        EXPECT_EQ(rec->ended, 1);
        if (announced > 104857600ull) {
            EXPECT_EQ(rec->error->code, kit::kURLErrorDataLengthExceedsMaximum);
            // Refused on the announced length alone, before a single byte is passed on.
            EXPECT_TRUE(rec->chunks.empty());
        } else {
            // This reply is accepted and then fails through the dropped connection, so the error
            // code is what separates the two cases.
            EXPECT_NE(rec->error->code, kit::kURLErrorDataLengthExceedsMaximum);
        }
    }
    // Counted as it arrives: a reply without a length that brings more than the cap.
    svc().addRoute("GET", "/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            // The offset counts the bytes already written, so five blocks of 1000 are sent before
            // the body is closed.
            if (offset >= 5000) {
                sink.done();
                return true;
            }
            std::string block(1000, 'x');
            return sink.write(block.data(), block.size());
        });
    });
    auto queue = Mini_TTURLRequestQueue::mainQueue();
    // A small cap makes the 5000 byte reply exceed it without moving 100 MiB.
    queue->setMaxContentLength(3000);
    auto rec = std::make_shared<Recorder>();
    get("/chunked", rec)->send();
    ASSERT_TRUE(runUntilEnded({rec}));
    // Blocks still under way must not cause a second ending, which the count below would show.
    kit::RunLoop::current().runFor(0.05);
    EXPECT_EQ(rec->events.back(), "fail");
    EXPECT_EQ(rec->ended, 1);
    EXPECT_EQ(rec->error->code, kit::kURLErrorDataLengthExceedsMaximum);
    EXPECT_LE(rec->body().size(), 3000u);
    EXPECT_EQ(queue->totalLoading(), 0);
}

TEST_F(RequestLayerTest, APostWithoutBodySendsTheClosingLineOfTheMultipartForm) {
    auto r = Mini_TTURLRequest::request();
    r->setHttpMethod("POST");
    EXPECT_EQ(r->contentType(), std::string("multipart/form-data; boundary=") + Mini_TTURLRequest::kMultipartBoundary);
    // Without parameters the body is just the boundary between two pairs of dashes, which closes
    // the form.
    EXPECT_EQ(r->httpBody(), std::string("--") + Mini_TTURLRequest::kMultipartBoundary + "--\r\n");
    // The body is put together when asked for, so a parameter added after the first call appears
    // in the next one.
    r->parameters()["name"] = std::string("value");
    EXPECT_EQ(r->httpBody(), std::string("--") + Mini_TTURLRequest::kMultipartBoundary +
                                 "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nvalue\r\n--" +
                                 Mini_TTURLRequest::kMultipartBoundary + "--\r\n");
    auto get = Mini_TTURLRequest::request();
    // A request left on its default method has neither a body nor a content type.
    EXPECT_FALSE(get->httpBody());
    EXPECT_FALSE(get->contentType());
}

}  // namespace
