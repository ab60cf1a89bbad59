// The one-line lyric strip and the current-line rule both lyric views use.
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "player/CLyricParser.h"
#include "player/LvAudioPlayer.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "playerui/LyricLines.h"
#include "playerui/LyricTestSupport.h"
#include "playerui/SingleLineLyric.h"
#include "support/UiTestSupport.h"

using namespace kit;

using testsupport::linesAt;

TEST(LyricLinesTest, TheCurrentLineFollowsThePositionTheOffsetAndTheFirstSecond) {
    struct Case {
        const char* what;
        std::vector<int32_t> times;
        int32_t offset;
        // The line shown before the question is asked. With no lines, or an index outside them,
        // the rule hands this value back unchanged.
        int32_t current;
        int64_t t;
        int32_t expected;
    };
    const std::vector<int32_t> threeSixNine{3000, 6000, 9000};
    const Case cases[] = {
        {"half a second in", threeSixNine, 0, 0, 500, 0},
        {"before the first line, after the first second", threeSixNine, 0, 0, 2000, 0},
        {"before the first line with a later line current", threeSixNine, 0, 2, 2000, 0},
        {"line 1 at exactly its time", threeSixNine, 0, 0, 6000, 1},
        {"the window includes its end", threeSixNine, 0, 1, 9000, 1},
        {"line 2 at the next tick", threeSixNine, 0, 1, 9100, 2},
        {"the last line stays", threeSixNine, 0, 2, 7 * 60 * 1000, 2},
        {"an offset delays line 1", threeSixNine, 500, 0, 6499, 0},
        {"line 1 with the offset", threeSixNine, 500, 0, 6500, 1},
        {"a seek into the first second", {0, 500, 2000}, 0, 2, 999, 0},
        {"past the first second", {0, 500, 2000}, 0, 2, 1000, 1},
        {"equal times choose the second", {3000, 3000, 6000}, 0, 0, 4000, 1},
        {"an index before the lines stops the rule", threeSixNine, 0, -1, 6000, -1},
        {"an index past the lines stops the rule", threeSixNine, 0, 3, 6000, 3},
        {"no lines", {}, 0, 0, 6000, 0},
    };
    for (const Case& c : cases) {
        LyricLines lines;
        auto given = linesAt(c.times);
        lines.assign(&given, c.offset);
        EXPECT_EQ(lines.currentLine(c.current, c.t), c.expected) << c.what;
    }
}

// Ties the look-ahead to the rule itself. A strip that sleeps until the reported end must find the
// old line one millisecond before it and another line on it, or it would wake too early or miss
// the change.
TEST(LyricLinesTest, TheCurrentLineEndsWhereTheRuleFirstAnswersAnother) {
    struct Case {
        std::vector<int32_t> times;
        int32_t offset;
    };
    const Case cases[] = {
        {{3000, 6000, 9000}, 0}, {{3000, 6000, 9000}, 500}, {{3000, 6000, 9000}, -2000},
        {{0, 500, 2000}, 0},     {{3000, 3000, 6000}, 0},   {{3000}, 0},
    };
    for (const Case& c : cases) {
        LyricLines lines;
        auto given = linesAt(c.times);
        lines.assign(&given, c.offset);
        for (int32_t current = 0; current < int32_t(c.times.size()); ++current) {
            const int64_t ends = lines.currentLineEnds(current);
            const std::string what = "line " + std::to_string(current) + ", offset " + std::to_string(c.offset);
            // Nothing follows the last line, so there is no boundary to probe on either side.
            if (current + 1 == int32_t(c.times.size())) {
                EXPECT_EQ(ends, LyricLines::kEndOfSong) << what;
                continue;
            }
            EXPECT_EQ(lines.currentLine(current, ends - 1), current) << what;
            EXPECT_NE(lines.currentLine(current, ends), current) << what;
        }
    }
    // With no lines there is nothing to wait for either, so the answer matches that for a last
    // line.
    EXPECT_EQ(LyricLines().currentLineEnds(0), LyricLines::kEndOfSong);
}

TEST(LyricLinesTest, AViewKeepsItsOwnCopiesWithTheirOffset) {
    auto given = linesAt({1000, 2000}, {"一", "二"});
    LyricLines lines;
    lines.assign(&given, 250);
    // Both the text and the vector itself change after the assignment; a view holding references
    // would show the new text or read freed entries.
    given[0].text = "changed";
    given.clear();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "一");
    EXPECT_EQ(lines[1].time, 2000);
    EXPECT_EQ(lines[1].index, 0) << "copies start with index 0";
    EXPECT_EQ(lines.offset(), 250);
    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.currentLine(0, 5000), 0);
}

// The base fixture supplies the screen, the fake player and the driver that moves the clock. Tests
// change the player first, then advance the driver, since timers and slides progress only with
// that clock.
class LyricStripTest : public testsupport::LyricViewFixture {
protected:
    void TearDown() override {
        // The timer is stopped and the strip released before the base fixture takes down what they
        // work with. The check covers a test that ends before making a strip.
        if (strip) strip->stopTimer();
        strip.reset();
        LyricViewFixture::TearDown();
    }
    // The strip where the panel puts it for the orientation.
    void makeStrip(int orientation) {
        makeScreen(orientation);
        strip = SingleLineLyric::create({268, 15, 503, 45});
        strip->setFrame(orientation::isPortrait(orientation) ? Rect{230, 20, 356, 43} : Rect{268, 20, 503, 43});
        // A new strip has portrait row widths whatever its frame, so this call is needed to give
        // the rows their 503 points in landscape.
        strip->reLayout(orientation);
        root->addSubview(strip);
    }
    // Gives the strip lines as the panel does: the lines, then the lines-shown state.
    void give(const std::vector<LyricEntry>& lines, int32_t offset = 0) {
        // Callers pass temporaries that die when this helper returns, so the strip has to keep its
        // own copies of the lines.
        strip->setLyricArray(&lines, offset);
        // Without this state the strip's first tick would be spent on taking it, and a line change
        // would come one tick later.
        strip->setSingleLyricState(SingleLineLyric::kLinesShown);
    }
    // Moves the song to a position as a seek does (the player's state changes on the way wake
    // the strip) and lets the look that follows see it.
    void at(double seconds) {
        // Set before the notification, so that whatever the strip reads on waking is already the
        // new position. It is in seconds, while line times are in milliseconds: 6.0 meets the line
        // at 6000.
        player->position = seconds;
        NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
        driver.advance(SingleLineLyric::kTick);
    }
    // The rows by role: "role:y:text", current first.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // Walks the roles from -1 to 2, so the result does not depend on the order in which the
        // strip stores its rows. During a slide the leaving row, role -1, comes ahead of the
        // current one.
        for (int role = LyricSingleLabel::kLeaving; role <= LyricSingleLabel::kWaiting; ++role)
            for (const auto& r : strip->rows())
                if (r->iIndex() == role)
                    out.push_back(std::to_string(role) + ":" + std::to_string(int(r->frame().origin.y)) + ":" + r->text());
        return out;
    }

    std::shared_ptr<SingleLineLyric> strip;
};

TEST_F(LyricStripTest, ALyricArrivingAtItsFirstLineShowsThreeRowsWithoutASlide) {
    makeStrip(orientation::LandscapeRight);
    player->position = 0.5;
    give(linesAt({3000, 6000, 9000, 12000}));
    driver.advance(1.0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:0:第0句", "1:20:第1句", "2:40:第2句"}));
    EXPECT_EQ(strip->singleLyricState(), SingleLineLyric::kLinesShown);
    EXPECT_TRUE(strip->stateLabel()->isHidden());
}

TEST_F(LyricStripTest, EveryChangeOfLineSlidesTheRowsByOnePlace) {
    makeStrip(orientation::LandscapeRight);
    player->position = 0.5;
    give(linesAt({3000, 6000, 9000, 12000}));

    // The rows' frames take their final places as soon as the slide starts: 0 goes to -30, 20 to 0
    // and 40 to 20. Only the roles and the reused row tell later that it has ended.
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"-1:-30:第0句", "0:0:第1句", "1:20:第2句"}));
    auto current = strip->rows()[1];
    EXPECT_DOUBLE_EQ(current->font().pointSize(), 16);
    EXPECT_DOUBLE_EQ(current->frame().size.width, 503);
    // The slide starts on the look at the end of at(), so 0.49 seconds and then 0.02 more fall on
    // either side of its half second.
    driver.advance(0.49);
    EXPECT_EQ(rows(), (std::vector<std::string>{"-1:-30:第0句", "0:0:第1句", "1:20:第2句"}))
        << "the slide lasts half a second";
    driver.advance(0.02);
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:0:第1句", "1:20:第2句", "2:40:第3句"}))
        << "the leaving row waits below with the line two ahead";
    EXPECT_DOUBLE_EQ(strip->rows()[2]->font().pointSize(), 13);

    // A jump of two lines still moves the rows by one place; near the end the waiting row is empty.
    at(12.5);
    driver.advance(SingleLineLyric::kSlideDuration);
    EXPECT_EQ(strip->iCurEntry(), 3);
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:0:第2句", "1:20:第3句", "2:40:"}));

    // Re-synchronising puts the current line back in the top row.
    strip->adjustCurrentLyric();
    driver.advance(SingleLineLyric::kSlideDuration);
    EXPECT_EQ(rows().front(), "0:0:第3句");
}

TEST_F(LyricStripTest, StatesShowTheirTextsAndLinesEndThem) {
    makeStrip(orientation::LandscapeRight);
    auto given = linesAt({3000, 6000});
    strip->setLyricArray(&given, 0);

    // The lines given above are dropped here, so going back to showing a lyric takes a new
    // setLyricArray call.
    strip->setSingleLyricState(SingleLineLyric::kSearching);
    EXPECT_TRUE(strip->lines().empty()) << "entering a state text cleans the lines";
    EXPECT_EQ(strip->subviews().size(), 1u) << "only the state text stays";
    driver.advance(1.0);
    EXPECT_FALSE(strip->stateLabel()->isHidden());
    EXPECT_EQ(strip->stateLabel()->text(), "正在搜索歌词，请稍候...");

    strip->setSingleLyricState(SingleLineLyric::kNoLyric);
    driver.advance(1.0);
    EXPECT_FALSE(strip->stateLabel()->isHidden());
    EXPECT_EQ(strip->stateLabel()->text(), "很抱歉，没有找到这首歌的歌词!");

    strip->setSingleLyricState(SingleLineLyric::kNothing);
    // Checked without advancing the clock: this state hides the text at once.
    EXPECT_TRUE(strip->stateLabel()->isHidden());
    EXPECT_EQ(strip->iPreEntry(), -1);

    strip->setSingleLyricState(SingleLineLyric::kSearching);
    // No state is set after the lines on purpose; the strip has to leave the searching state by
    // itself.
    strip->setLyricArray(&given, 0);
    driver.advance(SingleLineLyric::kTick * 3);
    EXPECT_EQ(strip->singleLyricState(), SingleLineLyric::kLinesShown) << "a tick that finds lines";
    EXPECT_TRUE(strip->stateLabel()->isHidden());
}

TEST_F(LyricStripTest, AnIdleEngineMovesNothing) {
    makeStrip(orientation::LandscapeRight);
    give(linesAt({3000, 6000, 9000}));
    player->state = 8;
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 0);
    EXPECT_EQ(rows().front(), "0:0:第0句");
}

TEST_F(LyricStripTest, WithNothingStartedTheTickDozesUntilThePlayerOrTheStripMoves) {
    makeStrip(orientation::LandscapeRight);
    player->state = 0;
    driver.advance(SingleLineLyric::kTick * 2);
    EXPECT_TRUE(strip->isDozing()) << "nothing started: no timer";
    // Ticking means the strip still wants to follow the song, even while it dozes with no timer
    // armed. Only stopping it or resigning ends that.
    EXPECT_TRUE(strip->isTicking());

    // Lines given wake it; a started song moves them.
    player->state = 5;
    player->position = 0.5;
    give(linesAt({3000, 6000, 9000}));
    EXPECT_FALSE(strip->isDozing());
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 1);

    // Stopped (the player says so): it dozes again, and the player's next state wakes it.
    player->state = 8;
    NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    // The notification wakes the strip even for a stopped song; it needs these ticks to look, find
    // nothing moving and doze again.
    driver.advance(SingleLineLyric::kTick * 2);
    EXPECT_TRUE(strip->isDozing());
    player->state = 5;
    player->position = 9.5;
    NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    // Awake before the clock has moved, so the notification itself does it.
    EXPECT_FALSE(strip->isDozing());
    at(9.5);
    EXPECT_EQ(strip->iCurEntry(), 2);

    // A paused song dozes; a seek while paused still moves the lines.
    player->state = 9;
    NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    driver.advance(SingleLineLyric::kTick * 2);
    EXPECT_TRUE(strip->isDozing());
    player->position = 3.5;
    strip->adjustCurrentLyric();
    EXPECT_EQ(strip->iCurEntry(), 0);

    // Let go by its owner, it stays asleep whatever the player does.
    player->state = 8;
    driver.advance(SingleLineLyric::kTick * 2);
    // Unlike dozing, this is final for notifications: the one posted next must not start the strip
    // again.
    strip->stopTimer();
    NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    EXPECT_FALSE(strip->isTicking());
}

TEST_F(LyricStripTest, WhilePlayingItLooksOnlyWhenTheNextLineIsDue) {
    makeStrip(orientation::LandscapeRight);
    player->state = kStatePlaying;
    player->position = 0.5;
    player->playOn();
    give(linesAt({3000, 6000, 9000}));
    driver.advance(SingleLineLyric::kTick);
    ASSERT_EQ(strip->iCurEntry(), 0);
    auto look = strip->pendingLook();
    ASSERT_TRUE(look);
    EXPECT_FALSE(look->repeats()) << "no tick: one look for the next line";
    EXPECT_NEAR(look->fireTime() - Clock::now(), 6.0 - 0.6, 2e-3) << "when the next line starts";

    driver.advance(5.99 - 0.6);
    EXPECT_EQ(strip->iCurEntry(), 0) << "the line still holds";
    // The same timer object shows that the strip neither looked nor rearmed during those 5.39
    // seconds.
    EXPECT_EQ(strip->pendingLook(), look) << "nothing looked meanwhile";
    driver.advance(0.01);
    EXPECT_EQ(strip->iCurEntry(), 1);
    driver.advance(SingleLineLyric::kSlideDuration);
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:0:第1句", "1:20:第2句", "2:40:"}));
    ASSERT_TRUE(strip->pendingLook());
    EXPECT_NEAR(strip->pendingLook()->fireTime() - Clock::now(), 9.001 - 6.5, 2e-3) << "past the start of the next";

    // Past the last line nothing is due: it dozes until woken.
    driver.advance(3.0);
    EXPECT_EQ(strip->iCurEntry(), 2);
    EXPECT_TRUE(strip->isDozing());
    EXPECT_FALSE(strip->pendingLook());

    // A seek back (the player's state changes on the way) wakes it, and the next line is due again.
    player->playOn();
    player->position = 3.2;
    NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    driver.advance(SingleLineLyric::kTick);
    EXPECT_EQ(strip->iCurEntry(), 0);
    ASSERT_TRUE(strip->pendingLook());
    EXPECT_NEAR(strip->pendingLook()->fireTime() - Clock::now(), 6.0 - 3.3, 2e-3);
}

TEST_F(LyricStripTest, RowsAre356WideInPortraitAnd503InLandscape) {
    makeScreen(orientation::LandscapeRight);
    // Created directly, because makeStrip would lay it out for the orientation and hide the widths
    // it starts with.
    strip = SingleLineLyric::create({268, 15, 503, 45});
    auto widths = [&] {
        // Four widths in all: the state text and the three rows, which must change together.
        std::vector<double> w{strip->stateLabel()->frame().size.width};
        for (const auto& r : strip->rows()) w.push_back(r->frame().size.width);
        return w;
    };
    EXPECT_EQ(widths(), std::vector<double>(4, 356)) << "the screen is narrower than 1000 points";
    strip->reLayout(orientation::LandscapeRight);
    EXPECT_EQ(widths(), std::vector<double>(4, 503));
    strip->reLayout(orientation::Portrait);
    EXPECT_EQ(widths(), std::vector<double>(4, 356));
    strip->reLayout(orientation::LandscapeLeft);
    EXPECT_EQ(widths(), std::vector<double>(4, 503));
    EXPECT_DOUBLE_EQ(strip->stateLabel()->frame().origin.y, 10);
}

TEST_F(LyricStripTest, LinesArrivingAfterAReturnInAnotherStateStillMove) {
    makeStrip(orientation::LandscapeRight);
    strip->setSingleLyricState(SingleLineLyric::kSearching);
    auto& center = NotificationCenter::defaultCenter();
    center.post("MyResignActiveNotification");
    EXPECT_FALSE(strip->isTicking());
    center.post("MyBecomeActiveNotification");
    // Coming back to the foreground restarts the tick only if there are lines to follow; here the
    // later arrival of lines has to do it.
    EXPECT_FALSE(strip->isTicking()) << "the tick waits for lines";

    player->position = 0.5;
    give(linesAt({3000, 6000, 9000}));
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 1) << "moved without a call from the panel";
}

TEST_F(LyricStripTest, LinesArrivingWhileResignedWaitForTheReturn) {
    makeStrip(orientation::LandscapeRight);
    NotificationCenter::defaultCenter().post("MyResignActiveNotification");
    auto given = linesAt({3000, 6000, 9000});
    player->position = 0.5;
    strip->setLyricArray(&given, 0);
    // Lines normally start the tick, but not while the app is resigned.
    EXPECT_FALSE(strip->isTicking());
    // Taken while still resigned, so the first tick after the return can already move the lines.
    strip->setSingleLyricState(SingleLineLyric::kLinesShown);
    NotificationCenter::defaultCenter().post("MyBecomeActiveNotification");
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 1);
}

TEST_F(LyricStripTest, ALyricParsedLaterLeavesTheShownTimingAlone) {
    makeStrip(orientation::LandscapeRight);
    player->position = 0.5;
    give(linesAt({3000, 6000, 9000}));
    // A lyric parsed afterwards for a download, with an offset of its own.
    CLyricParser::SharedInstance()->Clear();
    CLyricParser::SharedInstance()->Parse("[offset:2000]\n[00:01.00]other\n");
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 1);
    EXPECT_EQ(strip->lines().offset(), 0);
}

TEST_F(LyricStripTest, TwoLinesInLandscape) {
    makeStrip(orientation::LandscapeRight);
    player->position = 0.5;
    auto given = linesAt({3000, 6000}, {"月光洒在安静的小河上", "Moonlight on the quiet river"});
    strip->setLyricArray(&given, 0);
    // Gives the strip time to take the lines-shown state on its own and settle before the picture
    // is taken. With two lines the waiting row stays empty.
    driver.advance(1.0);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "playerui_lyric_strip_landscape"));
}

TEST_F(LyricStripTest, TwoLinesInPortrait) {
    // The same lines in the narrower portrait frame, 356 points wide, where the long English line
    // has less room.
    makeStrip(orientation::Portrait);
    player->position = 0.5;
    auto given = linesAt({3000, 6000}, {"月光洒在安静的小河上", "Moonlight on the quiet river"});
    strip->setLyricArray(&given, 0);
    driver.advance(1.0);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "playerui_lyric_strip_portrait"));
}

TEST_F(LyricStripTest, LinesGivenWithoutAStateMoveFromTheSecondTick) {
    makeStrip(orientation::LandscapeRight);
    player->position = 0.5;
    auto given = linesAt({3000, 6000, 9000});
    strip->setLyricArray(&given, 0);
    // The first tick only finds the lines and takes the lines-shown state.
    at(6.0);
    EXPECT_EQ(strip->singleLyricState(), SingleLineLyric::kLinesShown);
    EXPECT_EQ(strip->iCurEntry(), 0);
    at(6.0);
    EXPECT_EQ(strip->iCurEntry(), 1);
}
