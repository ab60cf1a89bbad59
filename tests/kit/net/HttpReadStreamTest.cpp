/*
 * Reads HTTP bodies through a pull stream: the stream announces an event, and the client then
 * calls read for the bytes. The tests set a client, open the stream and turn the run loop until an
 * end or error event arrives. They cover the size of a read, the bound on buffered data, the limit
 * on silence, and closing from inside an event. The silence tests move a manual clock, while the
 * data itself comes from the local service.
 */
#include "kit/net/HttpReadStream.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "support/ServiceFixture.h"

using kit::HttpReadStream;

namespace {

class HttpReadStreamTest : public lirvo::test::ServiceTest {
protected:
    std::string songPath(int i = 0) const {
        return "/" + lirvo::test::testCatalogue()["songs"][i]["file"].get<std::string>();
    }
    static kit::RunLoop& loop() { return kit::RunLoop::current(); }
};

// A client that reads everything it is told about.
struct Reader {
    std::string body;
    std::vector<HttpReadStream::Event> events;
    size_t largestRead = 0;
    // Stays at -1 until the first bytes arrive, and then keeps the status known at that moment, to
    // show that the head is available before the body.
    int statusAtFirstBytes = -1;
    bool ended = false;

    void attach(const std::shared_ptr<HttpReadStream>& s) {
        // The callback is stored in the stream, so capturing the shared pointer would make the
        // stream keep itself alive. The raw pointer is valid because the callback runs only while
        // the stream exists.
        HttpReadStream* raw = s.get();
        s->setClient([this, raw](HttpReadStream::Event e) {
            events.push_back(e);
            if (e == HttpReadStream::Event::HasBytesAvailable) {
                if (statusAtFirstBytes < 0 && raw->responseHead()) statusAtFirstBytes = raw->responseHead()->status;
                // The buffer is four times the expected slice, so the 2048 seen in largestRead is
                // the stream's own cap and not the caller's.
                uint8_t buf[8192];
                long n = raw->read(buf, sizeof buf);
                if (n > 0) body.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
                // A negative result is raised to 0 before the cast, as -1 would otherwise turn
                // into a huge size.
                largestRead = std::max(largestRead, static_cast<size_t>(std::max(n, 0L)));
            } else {
                // An error ends the reader just as the end of the data does; the tests tell them
                // apart by the last event.
                ended = true;
            }
        });
    }
};

TEST_F(HttpReadStreamTest, ReadsTheWholeSongInSlicesOfAtMost2048Bytes) {
    kit::HttpRequest req(url(songPath()));
    req.headers.set("Cookie", "lirvo_fromtag=18");
    auto stream = HttpReadStream::create(req);
    Reader r;
    r.attach(stream);
    ASSERT_TRUE(stream->open());
    ASSERT_TRUE(loop().runUntil([&] { return r.ended; }, 10));
    EXPECT_EQ(r.events.back(), HttpReadStream::Event::EndEncountered);
    EXPECT_EQ(r.body, lirvo::test::catalogueFile(songPath().substr(1)));
    // Equality proves two things: no read gave more than 2048 bytes, and at least one was full.
    EXPECT_EQ(r.largestRead, 2048u);
    EXPECT_EQ(r.statusAtFirstBytes, 200);
    EXPECT_EQ(stream->responseHead()->headers.get("content-length"), std::to_string(r.body.size()));
    EXPECT_TRUE(stream->atEnd());
}

TEST_F(HttpReadStreamTest, ADroppedConnectionIsAnErrorAfterTheBytesThatCame) {
    fault({.pathPrefix = "/music/", .dropAfterBytes = 10000});
    auto stream = HttpReadStream::create(kit::HttpRequest(url(songPath())));
    Reader r;
    r.attach(stream);
    stream->open();
    ASSERT_TRUE(loop().runUntil([&] { return r.ended; }, 10));
    EXPECT_EQ(r.events.back(), HttpReadStream::Event::ErrorOccurred);
    EXPECT_EQ(r.body.size(), 10000u);
    uint8_t b[4];
    // Once the stream has failed, read answers -1 and not the 0 that would look like having no
    // bytes.
    EXPECT_EQ(stream->read(b, 4), -1);
}

TEST_F(HttpReadStreamTest, BufferingIsBoundedWhileTheClientDoesNotRead) {
    auto stream = HttpReadStream::create(kit::HttpRequest(url(songPath())));
    stream->setBufferLimit(8192);
    int told = 0;
    // This client counts events and never reads, so nothing leaves the buffer until the test
    // drains it below.
    stream->setClient([&](HttpReadStream::Event) { ++told; });
    stream->open();
    ASSERT_TRUE(loop().runUntil([&] { return told > 0; }, 10));
    // After the first event the loop runs on, so that the stream can take in as much as it is
    // willing to hold.
    loop().runFor(0.2);
    // At most one socket read past the limit.
    EXPECT_LE(stream->buffered(), 8192u + 16384u);
    const size_t total = lirvo::test::catalogueFile(songPath().substr(1)).size();
    // The song has to be larger than what is held, or the bound would prove nothing.
    EXPECT_LT(stream->buffered(), total);
    // Reading drains it and the rest follows.
    std::string body;
    uint8_t buf[2048];
    // The condition does the reading. On each turn it empties the buffer, which makes room for
    // more, and checks the bound of 8192 + 16384 = 24576 bytes again. A read of 0 only ends the
    // inner loop; atEnd decides whether the body is complete.
    ASSERT_TRUE(loop().runUntil(
        [&] {
            long n;
            while ((n = stream->read(buf, sizeof buf)) > 0) body.append(reinterpret_cast<char*>(buf), n);
            EXPECT_LE(stream->buffered(), 8192u + 16384u);
            return stream->atEnd();
        },
        10));
    EXPECT_EQ(body.size(), total);
}

TEST_F(HttpReadStreamTest, SilenceForTwentySecondsIsAnError) {
    kit::ManualClock clock;
    fault({.pathPrefix = "/music/", .stallAfterBytes = 3000});
    auto stream = HttpReadStream::create(kit::HttpRequest(url(songPath())));
    Reader r;
    r.attach(stream);
    stream->open();
    // All 3000 bytes must be in before the clock moves, so that the silence is counted from the
    // last of them. 19 seconds are then still allowed, and 20.5 are too many.
    ASSERT_TRUE(loop().runUntil([&] { return r.body.size() == 3000; }, 10));
    clock.advance(19);
    loop().runPending();
    EXPECT_FALSE(r.ended);
    clock.advance(1.5);
    ASSERT_TRUE(loop().runUntil([&] { return r.ended; }, 2));
    EXPECT_EQ(r.events.back(), HttpReadStream::Event::ErrorOccurred);
    EXPECT_EQ(stream->error()->kind, kit::HttpErrorKind::TimedOut);
}

TEST_F(HttpReadStreamTest, ASlowButMovingServerNeverTimesOut) {
    kit::ManualClock clock;
    // A server that sends one slice each time the test lets it.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        // Slices the server may still send. This count and the closing flag are shared by the test
        // and the server's thread, and are touched only with the mutex held.
        int permits = 0;
        bool closing = false;
    };
    // Shared ownership, because the route stays with the service and its handler may still use the
    // gate after the test body has returned.
    auto gate = std::make_shared<Gate>();
    svc().addRoute("GET", "/slow", [gate](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("audio/mpeg", [gate](size_t, httplib::DataSink& sink) {
            std::unique_lock lock(gate->m);
            // The wait has its own end, so a test that stops early does not hold the server's
            // thread for ever. Running out of time leaves no permit, and the response is closed as
            // if the gate had been.
            gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->permits > 0 || gate->closing; });
            if (gate->closing || gate->permits == 0) {
                sink.done();
                return true;
            }
            --gate->permits;
            std::string slice(100, 's');
            // The library calls the provider again until done() is called, so each call sends one
            // slice for one permit.
            return sink.write(slice.data(), slice.size());
        });
    });
    auto permit = [&] {
        std::lock_guard lock(gate->m);
        ++gate->permits;
        gate->cv.notify_all();
    };
    auto stream = HttpReadStream::create(kit::HttpRequest(url("/slow")));
    Reader r;
    r.attach(stream);
    stream->open();
    // Each round waits for its slice before 15 seconds pass. Four rounds add up to 60 seconds, far
    // beyond the limit of 20, so the stream survives only if new bytes restart the count.
    for (int i = 1; i <= 4; ++i) {
        permit();
        ASSERT_TRUE(loop().runUntil([&] { return r.body.size() == 100u * i; }, 10));
        clock.advance(15);
        loop().runPending();
        EXPECT_FALSE(r.ended) << "after slice " << i;
    }
    {
        // The block gives the lock back before the loop runs; the provider needs it to wake and
        // see that the gate is closing.
        std::lock_guard lock(gate->m);
        gate->closing = true;
        gate->cv.notify_all();
    }
    ASSERT_TRUE(loop().runUntil([&] { return r.ended; }, 10));
    EXPECT_EQ(r.events.back(), HttpReadStream::Event::EndEncountered);
}

TEST_F(HttpReadStreamTest, CloseEndsEveryEvent) {
    auto stream = HttpReadStream::create(kit::HttpRequest(url(songPath())));
    int told = 0;
    stream->setClient([&](HttpReadStream::Event) {
        ++told;
        // Closing from inside the first event must hold back those that would follow, the end
        // event included, although the song is not read.
        stream->close();
    });
    stream->open();
    ASSERT_TRUE(loop().runUntil([&] { return told > 0; }, 10));
    loop().runFor(0.2);
    EXPECT_EQ(told, 1);
}

}  // namespace
