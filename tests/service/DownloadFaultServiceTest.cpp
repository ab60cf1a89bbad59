// The fault switches that ranged downloads are tested with: a fault that starts at the Nth
// matching request, error pages, parts without their range, parts from another offset.
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ServiceFixture.h"

namespace {

// A test posts a fault as JSON and then sends the requests that meet it. Most faults carry a
// count, so they end by themselves and the next post starts from normal answers.
class DownloadFaultServiceTest : public lirvo::test::ServiceTest {
protected:
    // Each call makes a new client, so no request depends on a connection that an earlier fault
    // may have spoilt.
    httplib::Client client() {
        httplib::Client c("127.0.0.1", svc().port());
        c.set_read_timeout(10);
        return c;
    }
    // The leading slash makes this a request path. It has to be cut off again before the name goes
    // to catalogueFile.
    std::string song() const { return "/" + lirvo::test::testCatalogue()["songs"][2]["file"].get<std::string>(); }
    // Switches a fault through the control endpoint, as a test process outside would.
    void post(const std::string& json) {
        // A failed ASSERT leaves only post, not the test that called it.
        auto r = client().Post("/__control/fault", json, "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
    }
    // Gives -1 when no response came at all, so a lost connection shows up as a wrong status and
    // no null result is read.
    int statusOf(const httplib::Headers& headers = {}) {
        auto r = client().Get(song().c_str(), headers);
        return r ? r->status : -1;
    }
};

TEST_F(DownloadFaultServiceTest, AFaultCanStartAtTheNthMatchingRequest) {
    // Requests 1 and 2 pass, 3 and 4 meet the fault, and 5 passes again because the count of 2 is
    // used up.
    post(R"({"path":"/music/","status":500,"start_at":3,"count":2})");
    const httplib::Headers range{{"Range", "bytes= 0-24"}};
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) statuses.push_back(statusOf(range));
    EXPECT_EQ(statuses, (std::vector<int>{206, 206, 500, 500, 206}));
    // Other paths neither count nor are touched.
    post(R"({"path":"/music/","status":401,"start_at":2})");
    // If the lyric request counted, the first song request after it would be the second match and
    // already get 401.
    EXPECT_EQ(client().Get("/lrc/1000001.lrc")->status, 200);
    EXPECT_EQ(statusOf(), 200);
    EXPECT_EQ(statusOf(), 401);
}

TEST_F(DownloadFaultServiceTest, StatusFaultsCanAnswerWithAnErrorPage) {
    for (int status : {401, 500}) {
        post(R"({"path":"/music/","html":true,"count":1,"status":)" + std::to_string(status) + "}");
        auto r = client().Get(song().c_str(), {{"Range", "bytes= 0-24"}});
        ASSERT_TRUE(r) << status;
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/html");
        EXPECT_EQ(r->body.rfind("<!DOCTYPE html>", 0), 0u) << r->body;
        EXPECT_NE(r->body.find(std::to_string(status)), std::string::npos);
        // The request did ask for a range, but an error page must not look like a part of the
        // song.
        EXPECT_FALSE(r->has_header("Content-Range"));
    }
}

TEST_F(DownloadFaultServiceTest, APartCanLoseItsRangeOrComeFromAnotherOffset) {
    const std::string file = lirvo::test::catalogueFile(song().substr(1));
    const std::string total = "/" + std::to_string(file.size());
    // The shift moves the part and keeps its length: 25-99 is 75 bytes, so a shift of 100 gives
    // 125-199 and one of -25 gives 0-74. In the last case the start moves from size - 60 to size -
    // 10, which leaves ten bytes.
    struct Case {
        std::string fault, range;
        std::string body, contentRange;
    } cases[] = {
        {R"({"path":"/music/","no_content_range":true,"count":1})", "bytes= 25-99", file.substr(25, 75), ""},
        {R"({"path":"/music/","range_shift":100,"count":1})", "bytes= 25-99", file.substr(125, 75),
         "bytes 125-199" + total},
        {R"({"path":"/music/","range_shift":-25,"count":1})", "bytes= 25-99", file.substr(0, 75), "bytes 0-74" + total},
        // Past the end the part shrinks to what the file holds.
        {R"({"path":"/music/","range_shift":50,"count":1})", "bytes= " + std::to_string(file.size() - 60) + "-",
         file.substr(file.size() - 10),
         "bytes " + std::to_string(file.size() - 10) + "-" + std::to_string(file.size() - 1) + total},
    };
    for (auto& c : cases) {
        post(c.fault);
        auto r = client().Get(song().c_str(), {{"Range", c.range}});
        ASSERT_TRUE(r) << c.fault;
        EXPECT_EQ(r->status, 206) << c.fault;
        // Comparing inside EXPECT_TRUE keeps a failure from printing the audio bytes.
        EXPECT_TRUE(r->body == c.body) << c.fault;
        // A header that is absent reads as an empty string, which is what the first case expects.
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange) << c.fault;
    }
    // A whole-file answer is left alone by the part switches.
    post(R"({"path":"/music/","range_shift":100,"no_content_range":true,"count":1})");
    auto r = client().Get(song().c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->body == file);
}

TEST(ServiceCatalogueLongSong, HoldsASongOfMoreThanTwoMebibytes) {
    const auto& songs = lirvo::test::testCatalogue()["longSongs"];
    ASSERT_EQ(songs.size(), 1u);
    const std::string mp3 = lirvo::test::catalogueFile(songs[0]["file"]);
    EXPECT_GT(mp3.size(), 2u * 1024 * 1024);
    EXPECT_EQ(songs[0]["size"].get<size_t>(), mp3.size());
    // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three of
    // the second, which the mask 0xE0 picks out. A file starting with a tag would fail here.
    EXPECT_TRUE(static_cast<uint8_t>(mp3[0]) == 0xFF && (static_cast<uint8_t>(mp3[1]) & 0xE0) == 0xE0);
}

}  // namespace
