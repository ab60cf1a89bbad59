/*
 * Builds singer and radio replies for the fake protocol server and drives the two category pages
 * in tests. The row builders make numbered data, the reply builders turn rows into framed XML
 * headed by sin, ein and sum, and the test class feeds that to open posts. Helpers that answer,
 * post or wait settle the driver before returning, so a test can check the page straight away. The
 * local service, the image cache and the session manager are shared state, so set-up, tear-down
 * and usePictureService reset what they touch.
 */
#include "online/CategoryFixture.h"

#include "Utils/Parser/Base64.h"
#include "kit/core/RunLoop.h"
#include "player/ImageCacheManager.h"
#include "support/ReplyFrameBuilder.h"
#include "support/ServiceFixture.h"

using namespace kit;
using testsupport::FakeProtocolServer;

namespace online_test {

namespace {
// Leaves root and body open; the caller appends the items and the closing tags.
std::string head(int sin, int ein, int sum) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><meta><sin>" + std::to_string(sin) + "</sin><ein>" +
           std::to_string(ein) + "</ein><sum>" + std::to_string(sum) + "</sum></meta><body>";
}
}  // namespace

std::vector<SingerRow> singerRows(int first, int count) {
    std::vector<SingerRow> out;
    // Numbers run from first, so singerRows(30, 2) gives gl 3030 and 3031, the even one Chinese
    // and the odd one Western. A count of zero gives an empty list.
    for (int i = first; i < first + count; ++i) {
        const std::string n = std::to_string(i);
        out.push_back({"30" + n, "歌手" + n, i % 2 ? "欧美歌手" : "华语歌手", "pic/c/s" + n + "_"});
    }
    return out;
}

std::string singerReply(const std::vector<SingerRow>& rows, int sin, int sum) {
    // The last index is inclusive: 30 rows from sin 30 end at 59, and no rows give an end one
    // below sin.
    std::string xml = head(sin, sin + int(rows.size()) - 1, sum);
    for (const SingerRow& r : rows)
        xml += "<item><type>3</type><cid>102</cid><gt>3</gt><gl>" + r.gl + "</gl><info1>" + base64EncodeString(r.name) +
               "</info1><info2>" + base64EncodeString(r.info2) + "</info2><icon>" + r.icon + "</icon></item>";
    return testframe::frame(xml + "</body></root>");
}

std::vector<ChannelRow> channelRows(int count) {
    std::vector<ChannelRow> out;
    for (int i = 0; i < count; ++i)
        out.push_back({"ch" + std::to_string(i), std::to_string(88 + i) + ".5", "http://pics/r" + std::to_string(i) + ".png"});
    return out;
}

std::string channelReply(const std::vector<ChannelRow>& rows) {
    std::string xml = head(0, int(rows.size()) - 1, int(rows.size()));
    for (const ChannelRow& r : rows)
        xml += "<item><type>7</type><cid>124</cid><gt>7</gt><gl>" + r.gl + "</gl><info1>" +
               base64EncodeString(r.frequency) + "</info1><icon>" + r.icon + "</icon></item>";
    return testframe::frame(xml + "</body></root>");
}

void CategoryTest::SetUp() {
    OnlineTest::SetUp();
    ImageCacheManager::resetForTesting();
}

void CategoryTest::TearDown() {
    OnlineTest::TearDown();
    auto& svc = lirvo::test::testService();
    svc.releaseStalls();
    svc.clearFaults();
    ImageCacheManager::resetForTesting();
}

void CategoryTest::showSingers(int o) {
    showTab(o);
    ASSERT_TRUE(driver.tapText("热门歌手"));
    driver.settle();
}

void CategoryTest::showRadio(int o) {
    showTab(o);
    ASSERT_TRUE(driver.tapText("音乐电台"));
    driver.settle();
}

std::vector<std::shared_ptr<FakeProtocolServer::Post>> CategoryTest::postsWith(const std::string& text) const {
    std::vector<std::shared_ptr<FakeProtocolServer::Post>> found;
    // Answered posts are passed over, so a request drops out of the result once it has its reply.
    for (const auto& p : server.posts())
        if (p->open() && p->body.find(text) != std::string::npos) found.push_back(p);
    return found;
}

std::shared_ptr<FakeProtocolServer::Post> CategoryTest::lastPostWith(const std::string& text) const {
    auto posts = postsWith(text);
    return posts.empty() ? nullptr : posts.back();
}

void CategoryTest::answerSingers(const std::shared_ptr<FakeProtocolServer::Post>& post, int sum) {
    ASSERT_TRUE(post);
    const int sin = field(post->body, "sin"), ein = field(post->body, "ein");
    // The list may end before the range asked for: with sin 30, ein 59 and sum 40, last is 39 and
    // ten rows go out. A start past the sum gives a negative count, which becomes zero rows.
    const int last = std::min(ein, sum - 1);
    ASSERT_TRUE(post->reply(singerReply(singerRows(sin, std::max(0, last - sin + 1)), sin, sum)));
    driver.settle();
}

void CategoryTest::postAnswer(const std::string& notification, int32_t code, const std::shared_ptr<void>& requester,
                              CCmdBase* holder, int32_t cmdId) {
    auto env = std::make_shared<MsgResponseData>(cmdId, code, requester, holder);
    NotificationCenter::defaultCenter().post(Notification{notification, env, nullptr, {}});
    driver.settle();
}

void CategoryTest::pullDown(TableView* table) {
    // Starting at the top makes the 200-point drag pull past the edge instead of scrolling back
    // through rows.
    table->setContentOffset({0, 0});
    driver.drag(table->convertPointTo({300, 100}, nullptr), table->convertPointTo({300, 300}, nullptr));
    driver.settle();
}

void CategoryTest::pullUp(TableView* table) { pullPastEnd(table); }

std::vector<std::shared_ptr<KvFolderCell>> CategoryTest::singerRowsShown() const {
    std::vector<std::shared_ptr<KvFolderCell>> rows;
    for (const auto& cell : singers().contentTable()->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell)) rows.push_back(row);
    return rows;
}

std::vector<std::shared_ptr<KvRadioCell>> CategoryTest::radioRowsShown() const {
    std::vector<std::shared_ptr<KvRadioCell>> rows;
    for (const auto& cell : radio().contentTable()->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KvRadioCell>(cell)) rows.push_back(row);
    return rows;
}

void CategoryTest::usePictureService() {
    auto& svc = lirvo::test::testService();
    svc.clearFaults();
    svc.releaseStalls();
    svc.clearLog();
    // Dropping the old session makes the check below ask for a new one, whose reply can name the
    // local service's port.
    CSessionMgr::resetForTesting();
    auto caller = std::make_shared<SessionCaller>(&sessionLog, "pictures");
    CSessionMgr::SharedInstance().CheckSession(caller);
    ASSERT_TRUE(server.last());
    ASSERT_TRUE(server.last()->reply(FakeProtocolServer::sessionReply("S-2", "u-1001", "127.0.0.1:" + std::to_string(svc.port()))));
    driver.settle();
}

bool CategoryTest::waitFor(const std::function<bool()>& done, double realSeconds) {
    // The result is taken before settling, so a time-out is still reported as false.
    const bool ok = RunLoop::main().runUntil(done, realSeconds);
    driver.settle();
    return ok;
}

}  // namespace online_test
