/*
 * Puts the online tab on a screen over reset singletons and gives tests the replies and gestures
 * to drive it. SetUp opens the session first; a test then calls showTab or showCharts, and
 * openChart for a dialog. The requests wait in the fake server, where chartPosts picks out the
 * charts' own, and answerPage replies with songs made by rows and packed by listReply. Data
 * arrives only when a test answers, so loading states can be looked at in between.
 */
#include "online/OnlineFixture.h"

#include "Utils/Parser/Base64.h"
#include "kit/ui/Window.h"
#include "support/ReplyFrameBuilder.h"

using namespace kit;
using testsupport::FakeProtocolServer;

namespace online_test {

// The number is appended to "10" for the id, so rows(5, 2) gives ids 105 and 106. Numbering by
// list index lets a test tell from a name which page a row came from.
std::vector<Row> rows(int first, int count) {
    std::vector<Row> out;
    for (int i = first; i < first + count; ++i) {
        const std::string n = std::to_string(i);
        out.push_back({"10" + n, "歌曲" + n, "歌手" + n, "专辑" + n});
    }
    return out;
}

// Both sin and ein are counted in the page. Names, singers and albums travel in Base64, and the hq
// fields are written only for rows that have them.
std::string listReply(const std::vector<Row>& rows, int sin, int ein, int sum, const std::string& dir) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><meta><sin>" + std::to_string(sin) +
                      "</sin><ein>" + std::to_string(ein) + "</ein><sum>" + std::to_string(sum) + "</sum>" +
                      (dir.empty() ? "" : "<dir>" + dir + "</dir>") + "</meta><body>";
    for (const Row& r : rows) {
        xml += "<item><type>9</type><act>" + std::string(r.copyright ? "1" : "0") + "</act><gl>" + r.id + "</gl><info1>" +
               base64EncodeString(r.name) + "</info1><info2>" + base64EncodeString(r.singer) + "</info2><info3>" +
               base64EncodeString(r.album) + "</info3><dur>120</dur><href3>http://127.0.0.1:9/music/" + r.id +
               ".mp3</href3>";
        if (r.hq) xml += "<hq5>1</hq5><href5>http://127.0.0.1:9/music/" + r.id + "_hq.mp3</href5>";
        xml += "</item>";
    }
    return testframe::frame(xml + "</body></root>");
}

int field(const std::string& body, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const size_t at = body.find(open);
    if (at == std::string::npos) return -1;
    // Reading stops at the closing tag's bracket. A tag that is present but empty gives 0, not -1.
    return std::atoi(body.c_str() + at + open.size());
}

void OnlineTest::SetUp() {
    ProtocolUiTest::SetUp();
    AppIndexer::resetSharedForTesting();
    // The engine is reset before the facade is set, so that the facade lands on the engine the
    // test will use.
    LvPlayEngine::resetForTesting();
    LvPlayEngine::sharePlayEngine()->setAudioPlayerForTesting(facade);
    LirvoPadAppDelegate::setShareInstance(app);
    openSession();
}

void OnlineTest::TearDown() {
    // The controllers and their host view go before the singletons are reset, and the base fixture
    // goes last.
    tab.reset();
    stack.reset();
    host.reset();
    LvPlayEngine::resetForTesting();
    LirvoPadAppDelegate::resetForTesting();
    AppIndexer::resetSharedForTesting();
    ProtocolUiTest::TearDown();
}

void OnlineTest::openSession() {
    auto caller = std::make_shared<SessionCaller>(&sessionLog, "setup");
    CSessionMgr::SharedInstance().CheckSession(caller);
    ASSERT_TRUE(server.last());
    ASSERT_TRUE(server.last()->reply(FakeProtocolServer::sessionReply("S-1")));
    driver.settle();
}

void OnlineTest::showTab(int o) {
    makeScreen(o);
    tab = NetMusicViewController::create();
    stack = CustomUINavigationController::create(tab);
    tab->setFatherDelegate(stack);
    // Where the main screen shows a section: under its 38-point top strip.
    host = View::make(Rect{0, 38, 1024, 882});
    host->setBackgroundColor(Color::clear());
    root->addSubview(host);
    host->addSubview(stack->view());
    // The stack sits in a plain view with no parent controller, so its appearance calls are made
    // by hand.
    stack->viewWillAppear(false);
    stack->viewDidAppear(false);
    driver.settle();
}

void OnlineTest::showCharts(int o) {
    showTab(o);
    ASSERT_TRUE(driver.tapText("热门榜单"));
    driver.advance(1);
}

void OnlineTest::turn(int o) {
    driver.turn(o);
    stack->willRotateToInterfaceOrientation(o, 0);
    driver.settle();
}

std::shared_ptr<NetSongListViewController> OnlineTest::openChart(int index) {
    charts().handleFolderOpened(tile(index));
    // Waits slightly longer than the push, so the dialog has come to rest when it is returned.
    driver.advance(NavigationController::kPushDuration + 0.1);
    return charts().mediaDetailVC();
}

std::vector<std::shared_ptr<FakeProtocolServer::Post>> OnlineTest::chartPosts() const {
    std::vector<std::shared_ptr<FakeProtocolServer::Post>> found;
    for (const auto& p : server.posts())
        // The home page's recommended songs (gt 14) share the charts' category.
        if (p->open() && p->body.find("<cid>102</cid>") != std::string::npos &&
            p->body.find("<gt>14</gt>") == std::string::npos)
            found.push_back(p);
    return found;
}

std::shared_ptr<FakeProtocolServer::Post> OnlineTest::lastChartPost() const {
    auto posts = chartPosts();
    return posts.empty() ? nullptr : posts.back();
}

void OnlineTest::answerPage(const std::shared_ptr<FakeProtocolServer::Post>& post, int sum) {
    ASSERT_TRUE(post);
    const int sin = field(post->body, "sin"), ein = field(post->body, "ein");
    // Cuts the page at the end of the list. With sum 25, a request for 20 to 29 gets last = 24 and
    // 5 rows; one starting at 30 gives 24 - 30 + 1 = -5, which becomes 0 rows.
    const int last = std::min(ein, sum - 1);
    ASSERT_TRUE(post->reply(listReply(rows(sin, std::max(0, last - sin + 1)), sin, last, sum)));
    driver.settle();
}

void OnlineTest::pullPastEnd(const std::shared_ptr<NetSongListViewController>& dialog) {
    pullPastEnd(dialog->contentTable());
}

void OnlineTest::pullPastEnd(TableView* table) {
    // Starts at the very end, then drags the finger up by 200 points. The points are counted from
    // the current offset so that they fall in the visible part of the table.
    table->setContentOffset(table->maximumContentOffset());
    const double y = table->contentOffset().y;
    driver.drag(table->convertPointTo({300, y + 300}, nullptr), table->convertPointTo({300, y + 100}, nullptr));
    driver.settle();
}

bool OnlineTest::toastShows(const std::string& text) const { return driver.findText(text) != nullptr; }

}  // namespace online_test
