// The voice interaction log file and the voice request queue.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "PeltoAudio/Audio/AudioStat.h"
#include "PeltoAudio/Audio/DataProvider.h"
#include "kit/core/RunLoop.h"
#include "kit/store/Files.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

using nlohmann::json;

namespace {

// Follows voice statistics from recorded calls to what is stored and sent. An interaction is
// opened with a user and a time, its tasks and sessions are nested inside it, and after the stop
// the tests read it back as one JSON record from the log file. The later tests cover the queue
// that carries requests to the service, the upload of that log and the history list kept in its
// own file. AudioStat and DataProvider are shared objects, so the fixtures reset them before and
// after each test.
class AudioStatTest : public ::testing::Test {
protected:
    void SetUp() override { AudioStat::getInstance().resetForTesting(); }
    void TearDown() override { AudioStat::getInstance().resetForTesting(); }
    // The marker text keeps a log that could not be read apart from an empty one, and shows up in
    // failure messages.
    std::string logText() { return kit::Files::readFile(AudioStat::logFilePath()).value_or("<none>"); }
    void interaction(const std::string& imei = "testimei") {
        UserInfo info;
        info.imei = imei;
        AudioStat::getInstance().audioInteractionStartWithUserInfo(info, "20261218070000");
    }
    // Built before SetUp and destroyed after TearDown, so both resets run while the temporary home
    // exists.
    testsupport::TempHome home;
};

TEST_F(AudioStatTest, AnInteractionWithoutInputWritesItsSixKeys) {
    interaction();
    AudioStat::getInstance().audioInteractionStop();
    const std::string text = logText();
    // The newline comes before a record, not after it, so the parse starts at character 1.
    ASSERT_EQ(text.rfind("\n{", 0), 0u) << text;
    const json j = json::parse(text.substr(1));
    // Comparing the whole object also catches an extra key: with no task started there is no
    // tasklist at all.
    EXPECT_EQ(j, (json{{"kivo", 0}, {"imei", "testimei"}, {"devicetype", "testdevicetype_ios"}, {"appid", "testappid"},
                       {"ismodified", -1}, {"actiontime", "20261218070000"}}));
}

TEST_F(AudioStatTest, TasksAndSessionsFollowEachOtherLinePerInteraction) {
    auto& stat = AudioStat::getInstance();
    interaction();
    stat.audioTaskStartWithType(0);
    stat.audioSessionStart();
    // 5 << 32 is 21474836480; an id cut to 32 bits anywhere on the way to the log would read back
    // as 0.
    stat.audioSessionStopWithSessionId(int64_t{5} << 32);
    stat.audioSessionStart();
    // The second session is still open here. It stays in the list with sessionid -1 instead of
    // being dropped.
    stat.audioTaskStopWithRecordDuration(1200, 300, 768);
    stat.audioInteractionStop();
    interaction("设备");  // outside ASCII: written as escapes
    stat.audioInteractionStop();
    const std::string text = logText();
    // Position 0 holds the first record's own newline, so the search for the second starts at 1.
    const size_t second = text.find('\n', 1);
    ASSERT_NE(second, std::string::npos);
    const json first = json::parse(text.substr(1, second - 1));
    EXPECT_EQ(first["tasklist"], json::parse(R"([{"tasktype":0,"recordduration":1200,"recognizeduration":300,
        "finishstatus":768,"sessionlist":[{"sessionid":21474836480,"resultidx":-1},{"sessionid":-1,"resultidx":-1}]}])"));
    EXPECT_NE(text.find("\\u8bbe\\u5907"), std::string::npos) << text;
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast. One such byte in the log would get it set aside as damaged at a later write.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }));
    EXPECT_EQ(json::parse(text.substr(second + 1))["imei"], "设备");
}

TEST_F(AudioStatTest, ALogThatCannotBeReadKeepsItsLines) {
    const std::string path = AudioStat::logFilePath();
    ASSERT_TRUE(kit::Files::writeAtomically(path, "\n{\"kivo\":1}"));
    // Root can read a file whatever its mode, so the unreadable case can only be set up for other
    // users.
    if (::geteuid() != 0) {
        ::chmod(path.c_str(), 0);
        interaction();
        // The stop has to meet the file while its mode is 0. The new interaction is then given up
        // rather than written over lines that could not be read.
        AudioStat::getInstance().audioInteractionStop();
        ::chmod(path.c_str(), 0644);
        EXPECT_EQ(logText(), "\n{\"kivo\":1}");
    }
    // Not ASCII: kept aside as damaged, and the log starts afresh.
    ASSERT_TRUE(kit::Files::writeAtomically(path, "\n{\"kivo\":1}\n\xff\xfe"));
    interaction();
    AudioStat::getInstance().audioInteractionStop();
    EXPECT_EQ(kit::Files::readFile(path + kit::Files::kDamagedSuffix).value_or(""), "\n{\"kivo\":1}\n\xff\xfe");
    // The old line began with kivo and the new record begins with actiontime, so this prefix shows
    // that nothing old was carried over.
    EXPECT_EQ(logText().rfind("\n{\"actiontime\"", 0), 0u) << logText();
}

TEST_F(AudioStatTest, FeedbackMarksTheLastInteraction) {
    auto& stat = AudioStat::getInstance();
    interaction();
    stat.audioInteractionStop();
    interaction();
    stat.audioTaskStartWithType(0);
    stat.audioSessionStart();
    stat.audioSessionStart();
    stat.audioInteractionStop();
    // Each pair is a session's position and its result index. Only positions 0 and 1 exist, so {1,
    // 3} sets the second session while 2 and -1 are ignored.
    stat.feedBack(FeedBack{true, {{1, 3}, {2, 9}, {-1, 4}}});
    const std::string text = logText();
    const json last = json::parse(text.substr(text.rfind('\n') + 1));
    EXPECT_EQ(last["ismodified"], 1);
    EXPECT_EQ(last["tasklist"][0]["sessionlist"][0]["resultidx"], -1);
    EXPECT_EQ(last["tasklist"][0]["sessionlist"][1]["resultidx"], 3);
    // Still two newlines for two interactions: feedback rewrites the last record and does not
    // append a third.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

class DataProviderTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        DataProvider::resetForTesting();
    }
    void TearDown() override {
        DataProvider::resetForTesting();
        ServiceTest::TearDown();
    }
    testsupport::TempHome home;
};

TEST_F(DataProviderTest, IdsCountFromOneAndARecycledRequestKeepsItsId) {
    auto& provider = DataProvider::sharedDataProvider();
    int done = 0;
    std::vector<int> failures;
    // Success counts as done too, so an unexpected one ends the wait and then fails the comparison
    // of failures instead of running into the time limit.
    auto ok = [&](const std::string&) { ++done; };
    auto fail = [&](const DataError& e) {
        EXPECT_EQ(e.domain, kPeltoClientErrorDomain);
        failures.push_back(e.code);
        ++done;
    };
    lirvo::service::Fault f;
    f.pathPrefix = "/voice-upload-refused";
    f.status = 503;
    fault(f);
    EXPECT_EQ(provider.requestUrl(url("/voice-upload-refused"), ok, fail), 1);
    // The loop has not run yet, so the first request is not back for reuse and a new id is
    // counted.
    EXPECT_EQ(provider.requestUrl(url("/voice-upload-refused"), ok, fail), 2);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done == 2; }, 30));
    EXPECT_EQ(failures, (std::vector<int>{503, 503}));
    // Both went back for reuse: the next request takes the last one with its id.
    EXPECT_EQ(provider.recycledCount(), 2u);
    const long reused = provider.requestUrl(url("/voice-upload-refused"), ok, fail);
    // Either id will do, as the order in which the two requests finished is not fixed.
    EXPECT_TRUE(reused == 1 || reused == 2);
    // The callbacks hold done and failures by reference, so the test waits for the last request
    // before these go out of scope.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done == 3; }, 30));
}

TEST_F(DataProviderTest, TheLogUploadSendsItsHeaderAndText) {
    AudioStat::getInstance().resetForTesting();
    ASSERT_TRUE(kit::Files::writeAtomically(AudioStat::logFilePath(), "\n{\"kivo\":0}"));
    struct Listener : AudioStatListener {
        // -1 means no result yet; the wait below ends on any other status.
        int status = -1;
        void onResult(int s) override { status = s; }
    };
    auto listener = std::make_shared<Listener>();
    AudioStat::getInstance().log2server(url("/voice-log-upload"), listener);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return listener->status != -1; }, 30));
    const auto posts = svc().requestsTo("/voice-log-upload");
    ASSERT_EQ(posts.size(), 1u);
    const std::string& body = posts[0].body;
    // 26 bytes of header, then the 11 bytes of the log text. The first byte and Content-Length
    // both give the sum, 37, not the length of the text alone.
    ASSERT_EQ(body.size(), 26u + 11u);
    EXPECT_EQ(body[0], char(37));
    EXPECT_EQ(body.substr(4, 8), "voicelog");
    EXPECT_EQ(body.substr(26), "\n{\"kivo\":0}");
    EXPECT_EQ(posts[0].header("Content-Length"), "37");
}

TEST(HistoryList, NewestFirstAtMostAHundred) {
    testsupport::TempHome home;
    HistoryList list(home.documents() + "/history.list");
    EXPECT_FALSE(list.addItem(""));
    for (int i = 0; i < 120; ++i) EXPECT_TRUE(list.addItem("word" + std::to_string(i)));
    EXPECT_EQ(list.items().size(), 100u);
    EXPECT_EQ(list.items().front(), "word119");
    // After 120 additions word20 to word119 remain, so word50 is already listed and adding it
    // again brings it to the front.
    EXPECT_TRUE(list.addItem("word50"));
    EXPECT_EQ(list.items().size(), 100u);
    EXPECT_EQ(list.items().front(), "word50");
    std::vector<std::string> some{"x"};
    // Takes at most 3 items that start with the given text, newest first, and replaces what the
    // vector held. word50 is at the front but does not match.
    list.getList(&some, "word11", 3);
    EXPECT_EQ(some, (std::vector<std::string>{"word119", "word118", "word117"}));
    // The second list reads the same path, so the items must be written out before it is built.
    list.commit();
    HistoryList again(home.documents() + "/history.list");
    EXPECT_EQ(again.items(), list.items());
}

}  // namespace
