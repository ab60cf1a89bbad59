// The record file and its upload, against the local service.
#include <gtest/gtest.h>

#include "LvUtils/FileManager.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/store/Files.h"
#include "protocol/LvFacade.h"
#include "protocol/Mini_TTURLRequestQueue.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"
#include "service/StatUpload.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

using lirvo::service::statRecordLines;

namespace {
// A play-error record whose line is exactly `length` bytes.
std::shared_ptr<PlayErrorStatisticItem> recordOfLength(size_t length, char fill = 'x') {
    // An empty record measures the fixed part, 11 bytes for this class, and the music id fills the
    // rest: length 30 gives 19 fill characters. A length below 11 would wrap the unsigned
    // subtraction. The fill must not be a separator or line end, since those are stripped from
    // values.
    auto item = std::make_shared<PlayErrorStatisticItem>();
    const size_t bare = item->packageItem().size();
    item->setMusicid(std::string(length - bare, fill));
    return item;
}
}  // namespace

class StatisticUploadTest : public lirvo::test::ServiceTest {
protected:
    // The singletons outlive a test, so their state is reset before each one. Status 1 is the
    // value that permits uploads here; tests set 2 to forbid them.
    void SetUp() override {
        ServiceTest::SetUp();
        FileManager::resetSharedForTesting();
        StatisticManager::resetForTesting();
        ReachabilityManager::resetForTesting();
        ReachabilityManager::sharedInstance().setNetworkStatus(1);
        // The statistics host follows the protocol server's address.
        ProtocolSettings::setRootAddress("http://127.0.0.1:" + std::to_string(svc().port()) + "/");
    }
    // Stalled replies are let go first so that their requests can end. Callbacks still queued on
    // the main loop then run before the base fixture is torn down.
    void TearDown() override {
        svc().releaseStalls();
        StatisticManager::resetForTesting();
        ReachabilityManager::resetForTesting();
        ProtocolSettings::resetForTesting();
        kit::RunLoop::main().runPending();
        ServiceTest::TearDown();
    }
    StatisticManager& stats() { return StatisticManager::shareStatisticManager(); }
    // A missing file also reads as "", so an empty result does not tell whether the file exists.
    std::string fileText() { return kit::Files::readFile(stats().statisticFilePath()).value_or(""); }
    // This replaces the whole file, bypassing the manager's append and its threshold check. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void fillFile(const std::string& bytes) {
        kit::Files::createDirectories(FileManager::sharedFileManager()->getConfigFileDir());
        ASSERT_TRUE(kit::Files::writeAtomically(stats().statisticFilePath(), bytes));
    }
    // Turns the main run loop until the manager stops posting, for at most 10 seconds. It says
    // only that the upload ended, not that it succeeded.
    bool waitForUploadEnd() {
        return kit::RunLoop::main().runUntil([this] { return !stats().posting(); }, 10.0);
    }
    // Refused uploads are in this list too, so its size counts the requests that reached the
    // service.
    std::vector<lirvo::service::LoggedRequest> uploads() { return svc().requestsTo(lirvo::service::kStatUploadPath); }

    // As a member, the temporary home exists before SetUp runs and lasts until after TearDown.
    testsupport::TempHome home;
};

TEST_F(StatisticUploadTest, AnAppendPastTheThresholdUploadsAtOnce) {
    const std::string old(20400, 'a');
    // One that leaves the file at exactly 20,480 bytes waits.
    fillFile(old);
    // 20400 + 80 is exactly the threshold of 20480, and only a larger file starts an upload.
    stats().addPlayErrorStatisticItem(recordOfLength(80));
    EXPECT_EQ(stats().statisticFileSize(), StatisticManager::kUploadThreshold);
    EXPECT_FALSE(stats().posting());
    EXPECT_EQ(stats().uploadCount(), 0);

    // Writing the old bytes again takes the file back from 20480 to 20400, so the next record of
    // 81 bytes ends one byte past the threshold.
    fillFile(old);
    stats().addPlayErrorStatisticItem(recordOfLength(81));
    EXPECT_TRUE(stats().posting()) << "20,481 bytes start an upload";
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(stats().statisticFileSize(), 0u) << "the uploaded records are gone";
    auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].status, 200);
    EXPECT_EQ(sent[0].header("Content-Type"), "text/plain");
    auto lines = statRecordLines(sent[0].body);
    ASSERT_TRUE(lines);
    // The 20400 filler bytes hold no line end, so they and the appended record come back as a
    // single line, with its CR LF counted.
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front().size(), 20481u);
}

TEST_F(StatisticUploadTest, TheFileTakesRecordsUpToOneMebibyte) {
    ReachabilityManager::sharedInstance().setNetworkStatus(2);  // no upload off Wi-Fi
    // The size is checked before the append, not after: a file at exactly the limit takes the
    // whole record and ends 20 bytes above it. The next record finds the file past the limit and
    // is dropped.
    fillFile(std::string(StatisticManager::kFileLimit, 'a'));
    stats().addPlayErrorStatisticItem(recordOfLength(20));
    EXPECT_EQ(stats().statisticFileSize(), StatisticManager::kFileLimit + 20) << "1 MiB still takes one more";
    stats().addPlayErrorStatisticItem(recordOfLength(20));
    EXPECT_EQ(stats().statisticFileSize(), StatisticManager::kFileLimit + 20) << "past 1 MiB records are dropped";
    stats().postStatisticItem();
    EXPECT_EQ(stats().uploadCount(), 0);
    EXPECT_TRUE(uploads().empty());
}

TEST_F(StatisticUploadTest, LinesAddedDuringASuccessfulUploadStay) {
    // The fill letters, 'o' for old and 'n' for new, show later which record was sent and which
    // stayed.
    stats().addPlayErrorStatisticItem(recordOfLength(30, 'o'));
    // The delay must be set before posting. It keeps the upload open long enough for the second
    // record to be added meanwhile.
    fault({.pathPrefix = lirvo::service::kStatUploadPath, .delayMs = 300});
    stats().postStatisticItem();
    ASSERT_TRUE(stats().posting());
    stats().addPlayErrorStatisticItem(recordOfLength(30, 'n'));
    stats().postStatisticItem();  // a second upload while one is in flight is not sent
    EXPECT_EQ(stats().uploadCount(), 1);
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(fileText(), recordOfLength(30, 'n')->packageItem()) << "only what was sent is dropped";
    auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statRecordLines(sent[0].body), std::vector<std::string>{recordOfLength(30, 'o')->packageItem()});
}

TEST_F(StatisticUploadTest, LinesAddedDuringAFailedUploadFollowTheOldOnes) {
    stats().addPlayErrorStatisticItem(recordOfLength(30, 'o'));
    // The reply is held for 200 ms and then refused, so the second record is appended before the
    // manager learns of the failure.
    fault({.pathPrefix = lirvo::service::kStatUploadPath, .delayMs = 200, .status = 500});
    stats().postStatisticItem();
    ASSERT_TRUE(stats().posting());
    stats().addPlayErrorStatisticItem(recordOfLength(30, 'n'));
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(fileText(), recordOfLength(30, 'o')->packageItem() + recordOfLength(30, 'n')->packageItem());

    // The next upload carries both.
    svc().clearFaults();
    stats().postStatisticItem();
    ASSERT_TRUE(waitForUploadEnd());
    EXPECT_EQ(fileText(), "");
    ASSERT_EQ(uploads().size(), 2u);
    // Both records travel in one frame, as two lines, because the failed upload removed nothing.
    EXPECT_EQ(statRecordLines(uploads()[1].body)->size(), 2u);
}

// Each of the two calls meets a different obstacle: the first has Wi-Fi but an empty file, the
// second has a record but no Wi-Fi.
TEST_F(StatisticUploadTest, NothingIsSentOffWifiOrForAnEmptyFile) {
    stats().postStatisticItem();
    ReachabilityManager::sharedInstance().setNetworkStatus(2);
    stats().addPlayErrorStatisticItem(recordOfLength(30));
    stats().postStatisticItem();
    EXPECT_EQ(stats().uploadCount(), 0);
    // This counter takes in every call, even one that sends nothing, while uploadCount rises only
    // for uploads that start.
    EXPECT_EQ(stats().postRequestCount(), 2);
    EXPECT_EQ(stats().pendingLines().size(), 1u);
}

TEST_F(StatisticUploadTest, AnUploadOutlivingItsTimeOutIsGivenUpAndKeepsEveryRecord) {
    kit::ManualClock clock;
    stats().addPlayErrorStatisticItem(recordOfLength(30, 'o'));
    fault({.pathPrefix = lirvo::service::kStatUploadPath, .stall = true});
    stats().postStatisticItem();
    // The request has to reach the service before the clock moves, so that the timeout strikes an
    // exchange that is really in flight.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([this] { return !uploads().empty(); }, 10.0));
    stats().addPlayErrorStatisticItem(recordOfLength(30, 'n'));
    // The steps of 9.9 and 0.2 seconds lie on either side of the ten-second timeout.
    clock.advance(9.9);
    EXPECT_TRUE(stats().posting());
    clock.advance(0.2);
    EXPECT_FALSE(stats().posting());
    EXPECT_EQ(fileText(), recordOfLength(30, 'o')->packageItem() + recordOfLength(30, 'n')->packageItem());
    // Once released, the old request can finish. The short run gives a late completion the chance
    // to touch the file, which must still hold both records.
    svc().releaseStalls();
    kit::RunLoop::main().runFor(0.2);
    EXPECT_EQ(stats().pendingLines().size(), 2u) << "the given-up request drops nothing when it ends";
}

// The host is cut out of the root address: scheme and path go, an explicit port stays. A host that
// was set directly wins over the root address until the reset.
TEST(StatisticsHost, FollowsTheProtocolServerUntilSet) {
    ProtocolSettings::resetForTesting();
    StatisticManager::resetForTesting();
    ProtocolSettings::setRootAddress("http://127.0.0.1:4321/");
    EXPECT_EQ(StatisticManager::statisticsHost(), "127.0.0.1:4321");
    ProtocolSettings::setRootAddress("https://example.test/base/");
    EXPECT_EQ(StatisticManager::statisticsHost(), "example.test");
    StatisticManager::setStatisticsHost("127.0.0.1:9");
    EXPECT_EQ(StatisticManager::statisticsHost(), "127.0.0.1:9");
    StatisticManager::resetForTesting();
    ProtocolSettings::resetForTesting();
}
