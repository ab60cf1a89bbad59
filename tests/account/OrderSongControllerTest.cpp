// The dedication entry against posted answers: what each answer to the dedications-left request
// does, and that only a waiting start acts on one.
#include <gtest/gtest.h>

#include "account/DedicationFixture.h"

namespace {

// The entry with the buddy list's presentation written down instead.
class RecordingEntry : public OrderSongController {
public:
    // Counts calls in place of presenting anything, so a test can tell when and how often the
    // buddy list would have opened.
    void handleDemadRequest() override { ++opened; }
    int opened = 0;
};

LvMediaInfoPtr song() {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId("9");
    s->setSongName("歌");
    return s;
}

}  // namespace

class OrderSongControllerTest : public DedicationTest {
protected:
    // The user is logged in before the entry joins the manager. The entry is registered as a
    // listener, and that is how posted answers reach it. The manager does not keep listeners
    // alive, so the fixture's own pointer has to.
    void SetUp() override {
        DedicationTest::SetUp();
        user = logIn("10001", false);
        manager().registerService(entry);
    }
    void start() { entry->showDemandNCWithUIViewController(presenter, song()); }
    // The answer to the dedications-left request.
    static OrderSongInfoPtr left(int32_t state, int32_t count, const char* serverText = "本月的点歌次数已用完。") {
        // Type 8 marks a dedications-left answer. The default server text differs from the entry's
        // own sentence, so a test can tell which of the two was shown.
        auto info = orderAnswer(8, state);
        info->setAvaliableCount(count);
        info->setNoAvaliableTip(std::string(serverText));
        return info;
    }

    UserPtr user;
    std::shared_ptr<RecordingEntry> entry = std::make_shared<RecordingEntry>();
    std::shared_ptr<kit::ViewController> presenter = std::make_shared<kit::ViewController>();
};

TEST_F(OrderSongControllerTest, EachStateOfTheAnswerTellsTheUserWhy) {
    // Several states share one text: 2 with 6, 3 with 4, and 7 with 9 and 11. Each is posted with
    // a count of 4, so the refusal comes from the state and not from having none left.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "请先登录，再给好友点歌吧。"},         {2, "点歌服务器忙，休息一下，等会再点吧。"},
        {6, "点歌服务器忙，休息一下，等会再点吧。"}, {3, "很抱歉，没找到您要点播的歌曲。"},
        {4, "很抱歉，没找到您要点播的歌曲。"},     {5, "很抱歉，TA还不是您的好友，不能给TA点歌。"},
        {7, "网络连接异常，请检查网络后重试。"},     {9, "网络连接异常，请检查网络后重试。"},
        {11, "网络连接异常，请检查网络后重试。"},
    };
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(state);
        start();
        ASSERT_TRUE(entry->isLaunch());
        // The answer ends the start inside the post, before any toast has settled, so a new start
        // is possible at once.
        postOrderAnswer(87, left(state, 4));
        EXPECT_FALSE(entry->isLaunch());
        driver.settle();
        EXPECT_NE(driver.findText(text), nullptr);
        // Four seconds take the toast off the screen, so the next case cannot find this one's
        // text. They also outlast the tenth-of-a-second opening delay, so a count of 0 means no
        // opening was scheduled.
        driver.advance(4);
        EXPECT_EQ(entry->opened, 0);
    }
    start();
    postOrderAnswer(87, left(12, 4));
    EXPECT_FALSE(entry->isLaunch()) << "a state above 11 ends the start silently";
    EXPECT_TRUE(root->subviews().empty());
}

TEST_F(OrderSongControllerTest, NothingLeftShowsTheFixedTextNeverTheServers) {
    // Starts from 5 so that the 0 checked below must have come from the answer.
    user->setOrderLeftCount(5);
    start();
    postOrderAnswer(87, left(0, 0));
    driver.settle();
    EXPECT_NE(driver.findText("很抱歉，您本月的点歌次数已用完。"), nullptr);
    // The server's sentence is the tail of the fixed one, so this holds because findText matches
    // whole texts and not parts of them.
    EXPECT_EQ(driver.findText("本月的点歌次数已用完。"), nullptr);
    EXPECT_EQ(user->orderLeftCount(), 0);
    // The server's text is still stored on the entry, although the toast does not use it.
    EXPECT_EQ(entry->messageStr(), "本月的点歌次数已用完。");
    driver.advance(4);
    EXPECT_EQ(entry->opened, 0);
}

TEST_F(OrderSongControllerTest, SomeLeftStoresTheCountAndOpensTheBuddyListATenthLater) {
    start();
    ASSERT_EQ(ordersSent(87).size(), 1u);
    EXPECT_FALSE(ordersSent(87)[0]->orderInfo()->requestSarnicFlag());
    EXPECT_EQ(entry->attachedController(), presenter);
    EXPECT_EQ(entry->mediaObject()->musicId(), "9");
    postOrderAnswer(87, left(0, 3, ""));
    EXPECT_EQ(user->orderLeftCount(), 3);
    // The two steps bracket the delay: nothing at 0.09 seconds, one opening at 0.10.
    driver.advance(0.09);
    EXPECT_EQ(entry->opened, 0);
    driver.advance(0.01);
    EXPECT_EQ(entry->opened, 1);
    EXPECT_TRUE(root->subviews().empty()) << "no toast";
}

TEST_F(OrderSongControllerTest, OnlyTheAnswerToAWaitingStartCounts) {
    start();
    start();
    EXPECT_EQ(ordersSent(87).size(), 1u) << "a second start while one waits does nothing";
    // A missing controller or song must not disturb the start that is already waiting; it is still
    // waiting at the check below.
    entry->showDemandNCWithUIViewController(nullptr, song());
    entry->showDemandNCWithUIViewController(presenter, nullptr);
    postOrderAnswer(82, orderAnswer(3));
    postOrderAnswer(86, orderAnswer(7));
    EXPECT_TRUE(entry->isLaunch()) << "answers of other kinds are ignored";
    postOrderAnswer(87, left(0, 3));
    driver.advance(0.1);
    EXPECT_EQ(entry->opened, 1);
    // The buddy list's own request for the dedications left opens nothing more.
    postOrderAnswer(87, left(0, 3));
    // A full second is ten times the opening delay, so a second opening would have shown by now.
    driver.advance(1);
    EXPECT_EQ(entry->opened, 1);
    // Without a controller or a song nothing starts.
    OrderSongController::resetForTesting();
    // The shared instance is a different object from the fixture's entry and has no start waiting,
    // so the missing argument alone stops these calls. The request count stays at the one from the
    // first start.
    auto& shared = OrderSongController::sharedInstance();
    shared.showDemandNCWithUIViewController(nullptr, song());
    shared.showDemandNCWithUIViewController(presenter, nullptr);
    EXPECT_FALSE(shared.isLaunch());
    EXPECT_EQ(ordersSent(87).size(), 1u);
}
