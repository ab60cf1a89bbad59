// The radio dial: the label wrap, rolls by tap and drag on the manual clock, the songs requests
// it sends (read from the facade's requests in flight, the service holding every answer back)
// and what it does with the answers.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CNormalListItem.h"
#include "kit/core/RunLoop.h"
#include "player/LvAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "playerui/CycleViewController.h"
#include "protocol/CActionNormalList.h"
#include "protocol/ProtocolFixture.h"
#include "support/InstantPlayer.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Starts every song at once on a player that obeys at once; counts the songs started.
class CountingFacade : public LvAudioPlayer {
public:
    // Tests compare this before and after a step, since a row of a table may begin with starts
    // already counted.
    int started = 0;
    void initPlayerWithSong(const LvMediaInfoPtr&) override {
        // The previous player is let go before the next is made, so one song at a time has a
        // player.
        releasePlayer();
        ++started;
        auto p = std::make_shared<testsupport::InstantPlayer>();
        // The delegate is attached before the player is handed over, so nothing the player reports
        // from then on is lost.
        p->setPlayerDelegate(playerDelegate());
        setPlayer(p);
    }
};

using Channels = std::shared_ptr<std::vector<LvMediaInfoPtr>>;

// All fields follow from the index: channel 1 is "89.5" with IGT 21, IGL "gl1" and ICid 301. The
// "MHZ" seen in titles and labels is not part of the channel's name.
Channels makeChannels(int n) {
    auto v = std::make_shared<std::vector<LvMediaInfoPtr>>();
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<LvMediaInfo>();
        c->setSongName(std::to_string(88 + i) + ".5");
        c->setIGT(20 + i);
        c->setIGL("gl" + std::to_string(i));
        c->setICid(300 + i);
        v->push_back(c);
    }
    return v;
}

// Plain copies of a request's fields, so a test can go on comparing them whatever becomes of the
// request itself.
struct SentRequest {
    int32_t start, end, gt, cid;
    std::string gl;
};

}  // namespace

class CycleViewControllerTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The service must be stalling before the first dial exists, or a request could be
        // answered for real.
        freshProtocol();
        LvPlayEngine::resetForTesting();
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<CountingFacade>();
        engine->setAudioPlayerForTesting(facade);
    }
    void TearDown() override {
        // Requests are cancelled before the stalls are released, so none is waiting for its answer
        // when the service lets go.
        LvFacade::cancelAll();
        lirvo::test::testService().releaseStalls();
        lirvo::test::testService().clearFaults();
        // The dial may be absent if a test failed early. It stops listening before it is released
        // and before the engine is reset, so it hears nothing of the teardown.
        if (dial) dial->unregisterNotification();
        dial.reset();
        UiTest::TearDown();
        LvPlayEngine::resetForTesting();
        resetProtocolSingletons();
    }

    // Every request stays in flight: the tests read what was sent and answer by hand.
    void freshProtocol() {
        LvFacade::cancelAll();
        resetProtocolSingletons();
        lirvo::test::testService().releaseStalls();
        lirvo::test::testService().clearFaults();
        // The prefix "/" covers every path. Old faults were cleared just above, so repeated calls
        // leave one fault and do not pile them up.
        lirvo::test::testService().addFault({.pathPrefix = "/", .stall = true});
        ProtocolSettings::setRootAddress(lirvo::test::testService().baseUrl() + "/");
    }
    // Three channels by default, the second playing ("89.5MHZ").
    void makeDial(int orientation = orientation::LandscapeRight, int count = 3,
                  std::optional<std::string> playing = std::string("89.5MHZ")) {
        if (dial) {  // a table's next row starts afresh
            // The old dial would otherwise still hear the notifications a test posts for the new
            // one. The engine is not reset here, so its list, type and title carry over from one
            // row of a table to the next.
            dial->unregisterNotification();
            freshProtocol();
            // Five seconds on the manual clock outlast a roll of 0.3 seconds and the half-second
            // wait for a request, so no timer of the last row reaches into this one.
            driver.advance(5);
            Display::shared().resetForTesting();
        }
        makeScreen(orientation);
        AppData::getInstance().setFMRadioArray(makeChannels(count));
        dial = std::make_shared<CycleViewController>();
        // The channels and the playing title are given before the view is asked for, so the labels
        // can be built around the right channel.
        dial->setDataArray(AppData::getInstance().FMRadioArray(), playing, 0);
        root->addSubview(dial->view());
        // Called by hand because the view is put straight into the root view, with no container
        // controller to announce it.
        dial->viewWillAppear(false);
        driver.settle();
    }
    // A point of the dial's view in window coordinates.
    Point at(double x, double y = 20) const { return dial->view()->convertPointTo({x, y}, nullptr); }
    // The centre of a label, as it lies now, in window coordinates.
    Point labelCentre(int i) const {
        // Converted from the strip and not from the dial's view, because it is the strip that
        // moves: the result follows a roll or a drag.
        auto* strip = dial->cycleView();
        return strip->convertPointTo(dial->labels()[i]->frame().center(), nullptr);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (auto& l : dial->labels()) t.push_back(l->text());
        return t;
    }
    std::vector<SentRequest> sent() const {
        std::vector<SentRequest> out;
        // Requests of other kinds, and lists without a current command, are skipped. The order of
        // the facade is kept, so the newest request is the last.
        for (auto& a : LvFacade::SharedInstance().messages())
            if (auto list = std::dynamic_pointer_cast<CActionNormalList>(a); list && list->currentCmd()) {
                auto* c = list->currentCmd();
                out.push_back({c->start(), c->end(), c->gt(), c->cid(), c->gl().value_or("")});
            }
        return out;
    }
    // Posts an answer of message 78 for a requester, with `songs` rows (or the code alone).
    void answer(const std::weak_ptr<void>& requester, int32_t code, int songs, const std::string& dir = "dir-1") {
        // The answer is posted before this local holder goes out of scope. With no songs it stays
        // empty, which is how the failing codes are sent.
        CCmdNormalList holder;
        for (int i = 0; i < songs; ++i) {
            auto row = std::make_unique<CNormalListItem>();
            row->setSongId(("s" + std::to_string(i)).c_str());
            row->setSongName(("歌" + std::to_string(i)).c_str());
            row->setUrl("http://127.0.0.1:9/x.mp3");
            holder.items().push_back(std::move(row));
        }
        holder.setDir(dir.c_str());
        // The requester says whom the answer is for. It is held weakly, so an answer does not keep
        // an abandoned requester alive.
        auto env = std::make_shared<MsgResponseData>(1, code, requester, &holder);
        NotificationCenter::defaultCenter().post(kChannelSongNotification, env);
    }
    // The dial chooses the channel of its active label (as the end of a roll would).
    void chooseActive() { dial->selectCompleted(); }

    testsupport::TempHome home;
    std::shared_ptr<CycleViewController> dial;
    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<CountingFacade> facade;
};

TEST_F(CycleViewControllerTest, LabelsWrapAroundTheChannelsWithThePlayingOneUnderTheCursor) {
    makeDial();
    ASSERT_EQ(dial->labels().size(), 15u);
    std::vector<int32_t> expected;
    // Label 7 lies under the cursor and shows channel 1, and the others count from there. A C++
    // remainder keeps the sign, hence the added 3: label 1 gives -5 % 3 = -2, then 1; label 0
    // gives -6 % 3 = 0.
    for (int i = 0; i < 15; ++i) expected.push_back(((1 + i - 7) % 3 + 3) % 3);
    EXPECT_EQ(dial->dataIndexes(), expected);
    EXPECT_EQ(expected[0], 0);
    EXPECT_EQ(dial->labels()[7]->text(), "89.5MHZ");
    EXPECT_EQ(dial->activeLabelIndex(), 7);
    EXPECT_EQ(dial->activeIndexOfDataArray(), 1);
    EXPECT_EQ(dial->labels()[7]->font().pointSize(), 24);
    EXPECT_EQ(dial->labels()[6]->font().pointSize(), 16);
    EXPECT_DOUBLE_EQ(dial->labels()[7]->textColor().a, 1.0);
    EXPECT_DOUBLE_EQ(dial->labels()[6]->textColor().a, 0.6);
    // The playing channel counts as having its first page already, so the next page asked for
    // without a new choice is the second.
    EXPECT_EQ(dial->requestPage(), 1);

    // Indexes may be off by several rounds on either side: -7 leaves -1 and becomes 2, and 301 is
    // a hundred rounds and 1.
    struct Case {
        int32_t in, out;
    } cases[] = {{-1, 2}, {-3, 0}, {-7, 2}, {3, 0}, {10, 1}, {2, 2}, {301, 1}};
    for (auto c : cases) EXPECT_EQ(dial->makeIndexValidinDataArray(c.in), c.out) << c.in;

    // Without channels there is no count to divide by, so the index comes back as it was.
    auto none = std::make_shared<CycleViewController>();
    EXPECT_EQ(none->makeIndexValidinDataArray(-5), -5);
    EXPECT_EQ(none->makeIndexValidinDataArray(42), 42);
}

TEST_F(CycleViewControllerTest, AnUnknownOrMissingTitleKeepsTheFirstChannel) {
    // "89.5" names a channel but lacks the "MHZ" the comparison needs, and "77.7MHZ" has the right
    // form but no channel; both fall back like a missing title.
    for (std::optional<std::string> title : {std::optional<std::string>(), std::optional<std::string>("89.5"),
                                             std::optional<std::string>("77.7MHZ")}) {
        makeDial(orientation::LandscapeRight, 3, title);
        EXPECT_EQ(dial->activeIndexOfDataArray(), 0) << title.value_or("nil");
        EXPECT_EQ(dial->labels()[7]->text(), "88.5MHZ");
    }
}

TEST_F(CycleViewControllerTest, ATapTwoRightRollsThenAsksForTheFirstPage) {
    makeDial();
    // Kept to show that the indexes turn when the roll ends and not when it starts.
    auto before = dial->dataIndexes();
    auto tapped = dial->labels()[9];
    auto first = dial->labels()[0], second = dial->labels()[1];
    // Labels are 120 points apart, so two to the right means 240 points: the strip goes from -480
    // to -720. At rest the centre of label 7 is at 900 - 480 = 420, the middle of the 840-point
    // dial.
    driver.tapAt(labelCentre(9));
    EXPECT_DOUBLE_EQ(dial->cycleView()->frame().origin.x, -720) << "240 points left";
    EXPECT_TRUE(dial->isScrolling());
    driver.advance(0.29);
    EXPECT_EQ(dial->dataIndexes(), before) << "still rolling";
    // The two steps add up to 0.31 seconds, just past the roll's 0.3. The strip then jumps back to
    // -480 while the labels change places, so the picture stays as it was and the strip has room
    // for the next roll.
    driver.advance(0.02);
    EXPECT_FALSE(dial->isScrolling());
    EXPECT_DOUBLE_EQ(dial->cycleView()->frame().origin.x, -480);
    EXPECT_EQ(dial->labels()[7], tapped);
    EXPECT_EQ(dial->labels()[13], first) << "two labels moved from the left end to the right";
    EXPECT_EQ(dial->labels()[14], second);
    // The indexes lose two at the front and gain the next two channels at the back. The last was
    // 2, so 3 and 4 wrap to 0 and 1.
    std::vector<int32_t> rotated(before.begin() + 2, before.end());
    rotated.push_back(dial->makeIndexValidinDataArray(before.back() + 1));
    rotated.push_back(dial->makeIndexValidinDataArray(before.back() + 2));
    EXPECT_EQ(dial->dataIndexes(), rotated);
    for (int i = 0; i < 15; ++i) EXPECT_DOUBLE_EQ(dial->labels()[i]->frame().origin.x, 120.0 * i);
    EXPECT_EQ(dial->labels()[7]->font().pointSize(), 24);
    EXPECT_TRUE(sent().empty());

    // The clock now stands at 0.79 seconds; the request is due half a second after the roll's end,
    // at about 0.8, and the next step of 0.03 crosses that point.
    driver.advance(0.48);
    EXPECT_TRUE(sent().empty()) << "half a second after the roll";
    std::vector<std::any> changed;
    auto obs = NotificationCenter::defaultCenter().addObserver(
        kRadioChannelChangedNotification, [&](const Notification& n) { changed.push_back(n.object); });
    driver.advance(0.03);
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start, 0);
    // Both ends are included, so 0 to 49 is a page of 50 songs.
    EXPECT_EQ(requests[0].end, 49);
    EXPECT_EQ(requests[0].gt, 20);
    EXPECT_EQ(requests[0].gl, "gl0");
    EXPECT_EQ(requests[0].cid, 300);
    EXPECT_EQ(engine->playListType(), 9);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("88.5MHZ"));
    // The old songs are gone as soon as the request is sent, before there is an answer; title and
    // type already belong to the new channel.
    EXPECT_TRUE(engine->getPlayMusicInfoList().empty());
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(changed[0]), "88.5MHZ");
}

TEST_F(CycleViewControllerTest, ATapOnTheActiveLabelChoosesAtOnce) {
    makeDial();
    // No roll is needed, so the request is there without the clock moving at all.
    driver.tapAt(labelCentre(7));
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].gl, "gl1");
    EXPECT_EQ(requests[0].start, 0);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("89.5MHZ"));
}

TEST_F(CycleViewControllerTest, ADragSettlesOnTheLabelUnderTheCursor) {
    struct Case {
        double dx;
        const char* gl;  // nullptr: nothing asked
    } cases[] = {{30, nullptr}, {-130, "gl2"}, {250, "gl2"}, {-250, "gl0"}};
    for (auto c : cases) {
        makeDial();
        driver.drag(at(420), at(420 + c.dx), 10);
        // Time for the strip to settle on a label; the half-second wait for the request starts
        // after that.
        driver.advance(0.31);
        EXPECT_DOUBLE_EQ(dial->cycleView()->frame().origin.x, -480) << c.dx;
        driver.advance(0.5);
        auto requests = sent();
        if (!c.gl) {
            EXPECT_TRUE(requests.empty()) << c.dx;
            // The type is still -1 because this row comes first. A row that asks sets it to 9, and
            // makeDial() would not set it back.
            EXPECT_EQ(engine->playListType(), -1);
        } else {
            ASSERT_EQ(requests.size(), 1u) << c.dx;
            EXPECT_EQ(requests[0].gl, c.gl) << c.dx;
        }
    }
}

TEST_F(CycleViewControllerTest, ATouchOutsideTheActiveLabelDragsNothing) {
    makeDial();
    // The path crosses the active label, but it begins on label 9, and the start decides whether a
    // touch may drag.
    driver.drag(labelCentre(9), labelCentre(5), 10);
    EXPECT_DOUBLE_EQ(dial->cycleView()->frame().origin.x, -480);
    driver.advance(2);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(dial->labels()[7]->text(), "89.5MHZ");
}

TEST_F(CycleViewControllerTest, ANewTouchOnTheActiveLabelWithinHalfASecondCancelsTheRequest) {
    makeDial();
    driver.tapAt(labelCentre(9));
    // The roll is over by now, but the request is still pending, so the touch that follows has
    // something to cancel.
    driver.advance(0.35);
    driver.touchDown(at(420));
    driver.advance(1.0);
    EXPECT_TRUE(sent().empty());
    // A move of 20 points stays within half a label. The release finds the label that was there
    // before, and the cancelled request is not taken up again.
    driver.touchMove(at(440));
    driver.touchUp(at(440));
    driver.advance(1.0);
    EXPECT_TRUE(sent().empty()) << "released with the same label under the cursor";
}

TEST_F(CycleViewControllerTest, ATouchDuringARollOnlyRestoresTheColours) {
    makeDial();
    auto before = dial->dataIndexes();
    driver.tapAt(labelCentre(9));
    driver.advance(0.1);
    driver.touchDown(labelCentre(7));  // the active label, where the roll has taken it
    EXPECT_DOUBLE_EQ(dial->labels()[3]->textColor().a, 1.0) << "all highlighted while touched";
    // The clock is past the roll's end and the finger is still down, yet the labels have not
    // turned and the colours are back: the touch has cut the roll off from its usual ending, and
    // the request that would follow it with it.
    driver.advance(0.3);
    EXPECT_EQ(dial->dataIndexes(), before);
    for (int i = 0; i < 15; ++i) EXPECT_DOUBLE_EQ(dial->labels()[i]->textColor().a, i == 7 ? 1.0 : 0.6) << i;
    driver.advance(1.0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(CycleViewControllerTest, AnswersByResultCode) {
    struct Case {
        int32_t code;
        int songs;
        const char* toast;  // nullptr: the songs are taken
    } cases[] = {
        {72, 0, "连接超时，请稍候重试。"},
        {73, 0, "网络连接异常，请检查网络后重试。"},
        {74, 0, "网络连接异常，请检查网络后重试。"},
        {78, 0, "载入歌曲列表失败，请重新载入。"},
        {75, 0, "载入歌曲列表失败，请重新载入。"},
        {78, 3, nullptr},
    };
    for (auto c : cases) {
        // The row that succeeds stands last, so the rows before it cannot find its songs in the
        // engine, which all of them share.
        makeDial();
        chooseActive();
        answer(dial->currentRequester(), c.code, c.songs);
        driver.settle();
        if (c.toast) {
            EXPECT_FALSE(driver.findAllText(c.toast).empty()) << c.code;
            EXPECT_TRUE(engine->getPlayMusicInfoList().empty()) << c.code;
            // Choosing sets the page back to 0 and a failure leaves it there, so a later attempt
            // begins with the first page again.
            EXPECT_EQ(dial->requestPage(), 0) << c.code;
        } else {
            EXPECT_EQ(engine->getPlayMusicInfoList().size(), 3u);
            EXPECT_EQ(engine->playListType(), 9);
            EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("89.5MHZ"));
            EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("dir-1"));
            EXPECT_EQ(engine->playMode(), 2);
            EXPECT_TRUE(engine->isPlaying());
            EXPECT_EQ(dial->requestPage(), 1);
        }
    }
}

TEST_F(CycleViewControllerTest, ALaterPageAppendsAndStartsOnlyWhenNeitherPlayingNorPaused) {
    enum State { Playing, Paused, Stopped };
    for (State s : {Playing, Paused, Stopped}) {
        makeDial();
        // A first page is chosen and answered to the end, so the engine has songs of its own
        // before the second page is asked for.
        chooseActive();
        answer(dial->currentRequester(), 78, 2);
        ASSERT_TRUE(engine->isPlaying());
        if (s == Paused) engine->pause();
        if (s == Stopped) engine->stop();
        // Counted after the pause or stop, so the start of the first page's song is left out of
        // the difference.
        int startedBefore = facade->started;
        NotificationCenter::defaultCenter().post(kPlayListPlayEnd);
        auto requests = sent();
        ASSERT_FALSE(requests.empty());
        // The answers are posted by hand, so earlier requests may still be in flight; the one just
        // sent is the last. Page 1 begins at 50.
        EXPECT_EQ(requests.back().start, 50);
        EXPECT_EQ(requests.back().end, 99);
        answer(dial->currentRequester(), 78, 3);
        // Two songs of the first page and three of the second: the answer was appended and not put
        // in place of the list.
        EXPECT_EQ(engine->getPlayMusicInfoList().size(), 5u) << s;
        EXPECT_EQ(dial->requestPage(), 2);
        EXPECT_EQ(facade->started - startedBefore, s == Stopped ? 1 : 0) << s;
        if (s == Paused) {
            EXPECT_EQ(engine->getPlaybackState(), 9);
        }
    }
}

TEST_F(CycleViewControllerTest, ThePlayingChannelsFirstRunOutAsksForItsSecondPage) {
    makeDial();
    // No channel has been chosen on this dial: the end of the list alone makes it go on with the
    // channel it was opened for.
    NotificationCenter::defaultCenter().post(kPlayListPlayEnd);
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start, 50);
    EXPECT_EQ(requests[0].end, 99);
    EXPECT_EQ(requests[0].gl, "gl1");
}

TEST_F(CycleViewControllerTest, AnAnswerWhileTheEngineHoldsAnotherListIsDropped) {
    makeDial();
    chooseActive();
    // Another list takes the engine between the request and its answer, so the songs would end up
    // under a foreign title if they were taken.
    engine->setPlayList({}, 2, std::string("我最爱听"), std::nullopt);
    answer(dial->currentRequester(), 78, 3);
    EXPECT_TRUE(engine->getPlayMusicInfoList().empty());
    EXPECT_EQ(dial->requestPage(), 0) << "only a page taken moves the next request on";
}

TEST_F(CycleViewControllerTest, AnEarlierChannelsLateAnswerIsDropped) {
    makeDial();
    chooseActive();  // channel A
    // Must be read before the second choice, because currentRequester() then stands for channel B.
    std::weak_ptr<void> a = dial->currentRequester();
    driver.tapAt(labelCentre(8));  // channel B
    // 0.31 seconds finish the roll by one label, and 0.51 more pass the wait before the request,
    // so channel B has been chosen for certain.
    driver.advance(0.31 + 0.51);
    ASSERT_EQ(engine->getListTitle(), std::optional<std::string>("90.5MHZ"));
    answer(a, 78, 4);
    EXPECT_TRUE(engine->getPlayMusicInfoList().empty()) << "A's songs never play under B's name";
    // Channel B's page count must not move on A's answer, or B's own first page would be appended
    // as a second one.
    EXPECT_EQ(dial->requestPage(), 0);
    answer(dial->currentRequester(), 78, 2, "dir-b");
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 2u) << "B's answer is its first page";
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("dir-b"));
    EXPECT_EQ(dial->requestPage(), 1);
}

TEST_F(CycleViewControllerTest, GoldenDialInBothOrientations) {
    struct Case {
        int orientation;
        double width;
        const char* golden;
    } cases[] = {{orientation::LandscapeRight, 840, "playerui_radio_dial_landscape"},
                 {orientation::Portrait, 600, "playerui_radio_dial_portrait"}};
    for (auto c : cases) {
        makeDial(c.orientation, 5, std::string("90.5MHZ"));
        root->setBackgroundColor(Color::rgb255(40, 60, 80));
        driver.settle();
        EXPECT_DOUBLE_EQ(dial->view()->frame().size.width, c.width);
        // Adding the strip's offset turns the label's place in the strip into one in the dial, so
        // this holds for either width only if the strip is moved to suit.
        EXPECT_DOUBLE_EQ(dial->labels()[7]->frame().center().x + dial->cycleView()->frame().origin.x, c.width / 2);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), c.golden)) << c.golden;
    }
}
