// The full-screen player's scrolling lyric and the lyric chooser, shown in a test window where the
// full-screen player will place them.
#include <gtest/gtest.h>

#include <tuple>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Font.h"
#include "player/CLyricParser.h"
#include "player/LvPlayEngine.h"
#include "playerui/LyricListView.h"
#include "playerui/LyricTestSupport.h"
#include "playerui/LyricViewNew.h"
#include "support/UiTestSupport.h"

using namespace kit;
using testsupport::linesAt;

namespace {
// The full-screen player's frames for the lyric view.
const Rect kLandscapeFrame{464, 0, 460, 520}, kPortraitFrame{363, 0, 402, 760};
const Color kGround = Color::rgb255(112, 132, 152);
// The text is the same ten characters twice, so a split at the middle gives two equal halves of
// ten.
const std::string kLong = "月光洒在安静的小河上月光洒在安静的小河上";  // wider than 400 points at 26

// One text for each of the seven times in shot(). The long line is the third, at 9000, so a
// position of 9.5 s makes a split line current, while 6.5 s picks the English line at 6000.
const std::vector<std::string> kSong{"月光洒在安静的小河上", "Moonlight on the quiet river", kLong, "风吹过山岗",
                                     "一盏灯", "等你回家", "The road home is long and winding under the stars"};

std::vector<LyricEntry> twentyLines() {
    std::vector<int32_t> times;
    for (int i = 0; i < 20; ++i) times.push_back(3000 * (i + 1));
    return linesAt(times);
}
}  // namespace

class LyricViewTest : public testsupport::LyricViewFixture {
protected:
    // The tick is stopped and the view let go before the base class resets the engine and the
    // shared parser, so no tick runs against a player that is gone. The null check is for tests
    // that never call makeView().
    void TearDown() override {
        if (view) view->stopTimer();
        view.reset();
        LyricViewFixture::TearDown();
    }
    // The view where the full-screen player puts it, on a mid-tone ground where both the dark
    // lines and the white current line read.
    void makeView(int o = orientation::LandscapeRight) {
        makeScreen(o);
        root->setBackgroundColor(kGround);
        view = LyricViewNew::create(kLandscapeFrame);
        view->setBackgroundColor(Color::clear());
        // The view is created at the landscape size whatever the orientation, then gets its real
        // frame. reLayout() comes after setFrame() so that it arranges the labels for the new
        // size.
        view->setFrame(orientation::isPortrait(o) ? kPortraitFrame : kLandscapeFrame);
        view->reLayout(o);
        root->addSubview(view);
    }
    // As the owner gives a lyric: searching, then the lines, then a fresh current line.
    void show(const std::vector<LyricEntry>& lines, double at) {
        // The position is set first, because retCurrentEntry() and the ticks below choose the
        // current line from it.
        player->position = at;
        view->setLyricState(LyricViewNew::kSearching);
        view->setLyricState(LyricViewNew::kLyricShown);
        // Many tests pass a temporary vector, which is gone soon after show() returns. Later ticks
        // therefore have to work from the view's own lines, not from this pointer.
        view->setLyricArray(&lines, 0);
        view->retCurrentEntry();
        driver.advance(LyricViewNew::kTick * 3);
    }
    // Past the first ten ticks, which reset every line's look.
    void settleLooks() { driver.advance(LyricViewNew::kTick * (LyricViewNew::kFontResets + 2)); }
    // Font and colour are compared with what the view itself reports, so these two helpers hold
    // for whatever look the view uses. A label with only one of the two changed counts as neither
    // current nor normal.
    bool looksCurrent(size_t label) const {
        auto& l = *view->labels()[label];
        return l.font() == view->currentFont() && l.textColor() == view->currentTextColor();
    }
    bool looksNormal(size_t label) const {
        auto& l = *view->labels()[label];
        return l.font() == view->normalFont() && l.textColor() == view->normalTextColor();
    }
    // A song settled at its first line, then moved to a position: the picture of the line
    // current there.
    ::testing::AssertionResult shot(int o, double at, const std::string& golden) {
        makeView(o);
        show(linesAt({3000, 6000, 9000, 12000, 15000, 18000, 21000}, kSong), 0.5);
        settleLooks();
        // The move comes after the looks have settled, so the picture shows what a single tick
        // does to a change of line and not the resets of the first ticks.
        player->position = at;
        driver.advance(LyricViewNew::kTick);
        return testsupport::matchesGolden(driver.capture(), golden);
    }
    // A point of the view's frame, in window coordinates.
    Point inView(double x, double y) const { return root->convertPointTo({view->frame().x() + x, y}, nullptr); }
    double offsetY() const { return view->contentOffset().y; }

    std::shared_ptr<LyricViewNew> view;
};

// The expected rule starts at half the length and walks back over letters. In "ab cdefgh" (9 long)
// the middle is index 4, the "d"; the walk stops at the space at index 2, which belongs to neither
// half. A comma stops it too, but stays with the second half. With nothing to stop at, the first
// half is empty.
TEST_F(LyricViewTest, LongLinesSplitOnceNearTheirMiddle) {
    struct Case {
        const char* what;
        std::string text, first, second;
    } cases[] = {
        {"a letter at the middle: before the crossing word, the space dropped", "ab cdefgh", "ab", "cdefgh"},
        {"of two spaces the first half keeps one", "ab  cdefgh", "ab ", "cdefgh"},
        {"a space at the middle", "hello world", "hello", "world"},
        {"one long word", "Moonlightontheriver", "", "Moonlightontheriver"},
        {"Chinese at its middle character", "一二三四五六七八九十", "一二三四五", "六七八九十"},
        {"an odd length puts the extra character second", "一二三四五六七", "一二三", "四五六七"},
        {"a character of two units is never cut", "😀😀😀", "😀", "😀😀"},
        {"a non-letter ends the walk back and starts the second half", "ab,cdefgh", "ab", ",cdefgh"},
    };
    for (const Case& c : cases) {
        auto [first, second] = LyricViewNew::splitLine(c.text);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
    }
}

TEST_F(LyricViewTest, ALineExactlyWMinus60WideStaysWholeAndOnePointWiderSplits) {
    makeScreen();
    const std::string line = "月光洒在安静的小河上";
    // The width is measured at 26, the size a line has while it is current, so a line that passes
    // unsplit still fits once it grows.
    const double w = text::sizeOf(line, Font::system(26)).width;
    auto lines = linesAt({3000}, {line});
    // The limit is the view's width less 60. At w + 60 the line is exactly as wide as the limit
    // and stays whole; at w + 59 the limit is w - 1 and it splits into two.
    for (auto [width, count] : {std::pair{w + 60, 1u}, std::pair{w + 59, 2u}}) {
        auto v = LyricViewNew::create({0, 0, width, 520});
        v->setLyricArray(&lines, 0);
        EXPECT_EQ(v->lines().size(), count) << "view " << width << " wide";
        // These views are local and TearDown() knows only the member view, so each one has its
        // tick stopped here.
        v->stopTimer();
    }
}

// linesAt() gives every entry index 7, so the indexes checked here are ones the view has set
// itself: the place of the line in the lyric as given, shared by both halves.
TEST_F(LyricViewTest, BothHalvesKeepTimeAndIndexAndATurnNeitherSplitsNorJoins) {
    makeView();
    show(linesAt({3000, 6000, 9000}, {"第一句", kLong, "第三句"}), 0.5);
    ASSERT_EQ(view->lines().size(), 4u);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(view->lines()[i].time, 6000);
        EXPECT_EQ(view->lines()[i].index, 1);
        EXPECT_EQ(view->labels()[i]->tag(), 1);
    }
    // The halves join to the whole text because Chinese has no space at the cut that would be
    // dropped.
    EXPECT_EQ(view->lines()[1].text + view->lines()[2].text, kLong);
    // After the split the third line is at place 3 of the view's list but keeps index 2, so list
    // places and lyric indexes must not be mixed up.
    EXPECT_EQ(view->lines()[3].index, 2);

    // A turn is setFrame() followed by reLayout(), the same order as in makeView(). Going to
    // portrait and back must leave the four entries as they are, although the portrait width is
    // smaller and would give another split limit.
    view->setFrame(kPortraitFrame);
    view->reLayout(orientation::Portrait);
    EXPECT_EQ(view->lines().size(), 4u);
    for (auto& l : view->labels()) EXPECT_DOUBLE_EQ(l->frame().width(), 402);
    EXPECT_EQ(view->stateLabel()->frame(), (Rect{0, 300, 362, 80}));
    EXPECT_EQ(view->searchButton()->frame(), (Rect{81, 350, 164, 45}));
    view->setFrame(kLandscapeFrame);
    view->reLayout(orientation::LandscapeLeft);
    EXPECT_EQ(view->stateLabel()->frame(), (Rect{0, 210, 360, 80}));
    EXPECT_EQ(view->searchButton()->frame(), (Rect{90, 260, 164, 45}));
}

TEST_F(LyricViewTest, LinesLieFortyApartBelowTheCurrentHeightAndTheViewScrollsToTheCurrentOne) {
    makeView();
    show(linesAt({3000, 6000, 9000}), 6.5);
    const size_t n = 3;
    ASSERT_EQ(view->labels().size(), n + 1);
    for (size_t j = 0; j < n; ++j) EXPECT_EQ(view->labels()[j]->frame(), (Rect{0, 245.0 + 40 * j, 460, 40}));
    // There is one label more than there are lines. With three lines it starts at 285 + 120 = 405,
    // which leaves a gap of 40 under the last line, ending at 365.
    EXPECT_EQ(view->labels()[n]->frame(), (Rect{0, 285.0 + 40 * n, 460, 140})) << "the blank label";
    EXPECT_EQ(view->labels()[n]->text(), "");
    EXPECT_EQ(view->contentSize(), (Size{100, 40.0 * n + 400}));
    EXPECT_EQ(view->iCurEntry(), 1);
    EXPECT_EQ(view->contentOffset(), (Point{0, 40}));
}

TEST_F(LyricViewTest, TheCurrentLineIsWhiteAndLargeWithItsOtherHalf) {
    makeView();
    // The second line splits, so six lines become seven entries: 0 at 3000, 1 and 2 at 6000, then
    // 3 to 6 at 9000 to 18000. The lines without a text get the default one.
    auto lines = linesAt({3000, 6000, 9000, 12000, 15000, 18000}, {"第一句", kLong});
    show(lines, 0.5);
    settleLooks();
    // At 0.5 s no line has started yet, and the first one counts as current all the same.
    EXPECT_TRUE(looksCurrent(0));
    EXPECT_TRUE(looksNormal(1));

    // The second half is current (same time, the later one wins): both halves light up.
    player->position = 6.1;
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(view->iCurEntry(), 2);
    EXPECT_TRUE(looksCurrent(1));
    EXPECT_TRUE(looksCurrent(2));
    EXPECT_TRUE(looksNormal(0));
    EXPECT_DOUBLE_EQ(view->labels()[2]->font().pointSize(), 26);
    EXPECT_EQ(offsetY(), 80);

    // A seek of several lines leaves no other line looking current.
    player->position = 15.5;
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(view->iCurEntry(), 5);
    // Entry 6 is checked along with those passed over, so a line after the current one must look
    // normal too. Only the blank label, number 7, is left out.
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 6u}) EXPECT_TRUE(looksNormal(i)) << i;
    EXPECT_TRUE(looksCurrent(5));
    EXPECT_EQ(offsetY(), 200);
}

// Here the split line comes first, so its halves are entries 0 and 1. At 3.5 s entry 1 is current,
// and entry 0 stays unlit although it has the same time; a split line further down lights both
// halves.
TEST_F(LyricViewTest, AFirstHalfAtTheTopIsNeverAPartner) {
    makeView();
    show(linesAt({3000, 6000}, {kLong, "第二句"}), 0.5);
    settleLooks();
    player->position = 3.5;
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(view->iCurEntry(), 1);
    EXPECT_TRUE(looksCurrent(1));
    EXPECT_FALSE(looksCurrent(0));
}

TEST_F(LyricViewTest, AfterTheUserScrollsTheViewComesBackToTheCurrentLine) {
    makeView();
    show(twentyLines(), 12.5);
    EXPECT_EQ(view->iCurEntry(), 3);
    EXPECT_EQ(offsetY(), 120);
    // The finger moves up by 100 points, so each drag adds 100 to the offset: 120 to 220, and 220
    // to 320 for a second one before the view has gone back.
    const Point from = inView(230, 400), to = inView(230, 300);

    // A drag that ends without a glide: back 2.0 s later.
    driver.drag(from, to);
    EXPECT_EQ(offsetY(), 220);
    EXPECT_TRUE(view->isRecentring());
    driver.advance(1.9);
    EXPECT_EQ(offsetY(), 220);
    driver.advance(0.2);
    EXPECT_EQ(offsetY(), 120);
    EXPECT_FALSE(view->isRecentring());

    // A second drag ending within the wait starts it again from its own end.
    driver.drag(from, to);
    driver.advance(1.0);
    driver.drag(from, to);
    EXPECT_EQ(offsetY(), 320);
    driver.advance(1.5);
    EXPECT_EQ(offsetY(), 320) << "2.5 s after the first drag, 1.5 s after the second";
    driver.advance(0.6);
    EXPECT_EQ(offsetY(), 120);

    // A fling: the wait starts when the glide has come to rest.
    driver.fling(from, inView(230, 370));
    EXPECT_TRUE(view->isDecelerating());
    EXPECT_FALSE(view->isRecentring());
    double glide = 0;
    // The bound of 10 s ends the loop should the glide never stop. Steps of 0.1 s can notice the
    // rest up to 0.1 s late, which is just the margin the 1.9 s below leave before the wait of 2.0
    // s is over.
    while (view->isDecelerating() && glide < 10) {
        driver.advance(0.1);
        glide += 0.1;
    }
    EXPECT_GT(glide, 1.0);
    const double rest = offsetY();
    // The finger moved only 30 points, which would give 150 without a glide, so an offset over 200
    // shows that the view went on by itself.
    EXPECT_GT(rest, 200);
    EXPECT_TRUE(view->isRecentring());
    driver.advance(1.9);
    EXPECT_EQ(offsetY(), rest);
    driver.advance(0.2);
    EXPECT_EQ(offsetY(), 120);
}

TEST_F(LyricViewTest, StatesShowTheirTextsAndTheSearchButtonAsksAgain) {
    makeView();
    EXPECT_EQ(view->lyricState(), LyricViewNew::kNothing);
    player->state = 8;
    // The texts and the button follow the state on a tick, so the clock has to move before they
    // are checked.
    driver.advance(0.3);
    EXPECT_TRUE(view->stateLabel()->isHidden());
    EXPECT_TRUE(view->searchButton()->isHidden());
    player->state = 2;

    view->setLyricState(LyricViewNew::kSearching);
    driver.advance(0.3);
    EXPECT_FALSE(view->stateLabel()->isHidden());
    EXPECT_EQ(view->stateLabel()->text(), "正在搜索歌词，请稍候...");
    EXPECT_TRUE(view->searchButton()->isHidden());
    EXPECT_EQ(view->contentSize(), (Size{100, 460}));

    view->setLyricState(LyricViewNew::kNoLyric);
    driver.advance(0.3);
    EXPECT_EQ(view->lyricState(), LyricViewNew::kNoLyric);
    EXPECT_EQ(view->stateLabel()->text(), "很抱歉，没有找到这首歌的歌词!");
    EXPECT_FALSE(view->stateLabel()->isHidden());
    EXPECT_FALSE(view->searchButton()->isHidden());
    int asked = 0;
    auto watch = NotificationCenter::defaultCenter().addObserver(LyricViewNew::kSearchLyricByUser, [&](const Notification& n) {
        ++asked;
        EXPECT_FALSE(n.object.has_value());
    });
    EXPECT_TRUE(driver.tap("dcLyricViewNewiSearchLyricBtnClear"));
    EXPECT_EQ(asked, 1);

    // Here both are hidden at once, with no tick in between, unlike the changes above.
    view->setLyricState(LyricViewNew::kCandidates);
    EXPECT_TRUE(view->stateLabel()->isHidden());
    EXPECT_TRUE(view->searchButton()->isHidden());

    // A late "no lyric" leaves a lyric on screen.
    show(linesAt({3000, 6000}), 0.5);
    view->setLyricState(LyricViewNew::kNoLyric);
    EXPECT_EQ(view->lyricState(), LyricViewNew::kLyricShown);
    driver.advance(0.3);
    EXPECT_TRUE(view->stateLabel()->isHidden());
    EXPECT_EQ(view->lines().size(), 2u);
}

// The jump is spent by its first use: iAdjust() is false afterwards, and an offset of 600 is then
// left alone until a new lyric is given.
TEST_F(LyricViewTest, AtTheFirstLineATickJumpsBackToTheTopOncePerClean) {
    makeView();
    show(twentyLines(), 0.5);
    EXPECT_EQ(view->iCurEntry(), 0);
    view->setContentOffset({0, 501});
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(offsetY(), 0);
    EXPECT_FALSE(view->iAdjust());
    view->setContentOffset({0, 600});
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(offsetY(), 600) << "once per clean";
    // show() runs three ticks of its own, and the jump must still be unspent after them for the
    // last check to hold. The view is therefore moved far down only after show() has returned.
    view->setContentOffset({0, 500});
    show(twentyLines(), 0.5);
    view->setContentOffset({0, 600});
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(offsetY(), 0) << "a clean allows the jump again";
}

TEST_F(LyricViewTest, ResigningActiveStopsTheTickAndTheWaitBecomingActiveRestartsIt) {
    makeView();
    show(twentyLines(), 12.5);
    driver.drag(inView(230, 400), inView(230, 300));
    ASSERT_TRUE(view->isRecentring());
    auto& center = NotificationCenter::defaultCenter();
    center.post("MyResignActiveNotification");
    EXPECT_FALSE(view->isTicking());
    EXPECT_FALSE(view->isRecentring());
    player->position = 30;
    // Three seconds is longer than the wait of 2.0 s after the drag, so a wait still running would
    // have moved the view from 220.
    driver.advance(3);
    EXPECT_EQ(offsetY(), 220) << "nothing moves while inactive";
    EXPECT_EQ(view->iCurEntry(), 3);
    center.post("MyBecomeActiveNotification");
    EXPECT_TRUE(view->isTicking());
    driver.advance(LyricViewNew::kTick);
    EXPECT_EQ(view->iCurEntry(), 9);

    // Even a view with no lyric ticks again.
    view->setLyricState(LyricViewNew::kSearching);
    center.post("MyResignActiveNotification");
    center.post("MyBecomeActiveNotification");
    EXPECT_TRUE(view->isTicking());
}

TEST_F(LyricViewTest, ALyricInLandscape) { EXPECT_TRUE(shot(orientation::LandscapeRight, 6.5, "playerui_lyric_view_landscape")); }

// The split line current: both halves white.
TEST_F(LyricViewTest, ALyricInPortrait) { EXPECT_TRUE(shot(orientation::Portrait, 9.5, "playerui_lyric_view_portrait")); }

TEST_F(LyricViewTest, NoLyricInLandscape) {
    makeView(orientation::LandscapeRight);
    view->setLyricState(LyricViewNew::kSearching);
    view->setLyricState(LyricViewNew::kNoLyric);
    driver.advance(LyricViewNew::kTick * 2);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "playerui_lyric_view_nolyric_landscape"));
}

// ---- the chooser ----

namespace {
// The chooser's owner as the full-screen player is: it records the buttons and slides out.
struct Owner : LyricListViewDelegate {
    // The names of the buttons in the order they were reported, so a test can check both which one
    // came and that it came once.
    std::vector<std::string> heard;
    std::optional<std::string> chosen;
    bool cancelBtnPressedInLyricListView(LyricListView& v) override {
        heard.push_back("cancel");
        v.slideOut();
        return true;
    }
    bool useBtnPressedInLyricListView(LyricListView& v) override {
        heard.push_back("use");
        chosen = v.selectedLyrciCachedID();
        v.slideOut();
        // Hiding at once does not wait for the slide to end, which is why a test can find the
        // chooser hidden right after the tap.
        v.setHidden(true);
        return true;
    }
};
// An owner that takes neither button.
struct Deaf : LyricListViewDelegate {};

// A candidate may lack its song or singer; the chooser then shows a text for an unknown one in its
// place.
struct Candidate {
    std::optional<std::string> song, singer, cacheId;
};
}  // namespace

class LyricChooserTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::LandscapeRight);
        root->setBackgroundColor(kGround);
    }
    // Built where the full-screen player builds it: hidden below the visible area.
    void make(std::shared_ptr<LyricListViewDelegate> d) {
        // The fixture keeps its own hold on the delegate for the whole test, so the chooser can
        // call it whether or not it owns it.
        delegate = std::move(d);
        chooser = LyricListView::initLyricListWithFrame({295, 1024, 433, 423}, delegate);
        chooser->setHidden(true);
        root->addSubview(chooser);
    }
    // As the owner offers candidates: at most the first three, in rows 0 to 2.
    void offer(const std::vector<Candidate>& all) {
        // The rows are cleared first, because an offer of fewer candidates sets only its own rows
        // and would leave the old ones below them.
        chooser->clearLyricLabel();
        for (size_t i = 0; i < all.size() && i < 3; ++i)
            chooser->setLyricLabel(all[i].song, all[i].singer, all[i].cacheId, int(i));
        chooser->setHidden(false);
        chooser->slideIn();
        driver.advance(LyricListView::kSlideDuration);
    }
    // The third has no names, to bring out the texts for unknown ones, and the fourth is one more
    // than the rows can take.
    const std::vector<Candidate> four{{"晴天", "周杰", "c1"}, {"晴天 (Live)", "周杰", "c2"}, {std::nullopt, std::nullopt, "c3"},
                                      {"雨天", "某人", "c4"}};
    std::shared_ptr<LyricListViewDelegate> delegate;
    std::shared_ptr<LyricListView> chooser;
};

TEST_F(LyricChooserTest, FourCandidatesGiveThreeRowsAndThreeIds) {
    make(std::make_shared<Owner>());
    offer(four);
    EXPECT_EQ(chooser->lyricCacheIdArray().size(), 3u);
    EXPECT_EQ(chooser->songLabel(0)->text(), "歌曲 : 晴天");
    EXPECT_EQ(chooser->singerLabel(1)->text(), "歌手 : 周杰");
    EXPECT_EQ(chooser->songLabel(2)->text(), "歌曲 : 未知歌曲");
    EXPECT_EQ(chooser->singerLabel(2)->text(), "歌手 : 未知歌手");
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(chooser->useButton(row)->isHidden()) << row;
    EXPECT_EQ(chooser->iType(), 1);

    chooser->clearLyricLabel();
    EXPECT_TRUE(chooser->lyricCacheIdArray().empty());
    EXPECT_FALSE(chooser->isShowing());
    EXPECT_EQ(chooser->songLabel(0)->text(), "");
    EXPECT_TRUE(chooser->useButton(0)->isHidden());
}

TEST_F(LyricChooserTest, UseReportsItsRowsIdAndNilBeyondTheList) {
    auto owner = std::make_shared<Owner>();
    make(owner);
    offer(four);
    EXPECT_TRUE(driver.tap(chooser->useButton(1)->self()));
    EXPECT_EQ(owner->heard, std::vector<std::string>{"use"});
    EXPECT_EQ(owner->chosen, "c2");
    EXPECT_TRUE(chooser->isHidden());
    // The slide out is still running here and hides the chooser when it ends, so it has to finish
    // before the next offer.
    driver.advance(LyricListView::kSlideDuration);

    offer({four[0], four[1]});
    // With two candidates the third row's button is not on offer, so it is pressed by a direct
    // call instead of a tap. Row 2 has no id in a list of two, and the "c2" chosen before must
    // give way to no value.
    chooser->selectBtnPressed(chooser->useButton(2));
    EXPECT_EQ(chooser->iIndex(), 2);
    EXPECT_FALSE(owner->chosen.has_value());
    driver.advance(LyricListView::kSlideDuration);

    offer(four);
    EXPECT_TRUE(driver.tapText("取消"));
    EXPECT_EQ(owner->heard.back(), "cancel");
}

TEST_F(LyricChooserTest, ItSlidesInFromBelowAndOutAgain) {
    make(std::make_shared<Owner>());
    chooser->slideIn();
    EXPECT_TRUE(chooser->isShowing());
    // The frame is already the final one when slideIn() returns, while the panel stays hidden
    // until the animation starts.
    EXPECT_EQ(chooser->frame(), (Rect{485, 30, 433, 423}));
    EXPECT_TRUE(chooser->isHidden()) << "shown when the slide starts";
    driver.settle();
    EXPECT_FALSE(chooser->isHidden());

    chooser->slideOut();
    EXPECT_FALSE(chooser->isShowing());
    EXPECT_EQ(chooser->frame(), (Rect{295, 769, 433, 423}));
    driver.advance(LyricListView::kSlideDuration - 0.05);
    EXPECT_FALSE(chooser->isHidden()) << "hidden when the slide ends";
    driver.advance(0.05);
    EXPECT_TRUE(chooser->isHidden());

    chooser->setOrientation(orientation::Portrait);
    chooser->slideIn();
    EXPECT_EQ(chooser->frame(), (Rect{325, 150, 433, 423}));
}

TEST_F(LyricChooserTest, ASlideInStartsBelowTheScreen) {
    // The frames the panel is given: the start at once, then the animation's end.
    struct Recording : LyricListView {
        using LyricListView::LyricListView;
        std::vector<Rect> frames;
        // Each frame is noted before it is passed on, so the start frame is seen even though the
        // end frame replaces it within the same call. Calls made while the base class is being
        // constructed do not reach this override.
        void setFrame(const Rect& r) override {
            frames.push_back(r);
            LyricListView::setFrame(r);
        }
    };
    // The slide starts 90 points to the left of its end and at height 769 in both cases.
    // Upside-down portrait ends at the same place as upright portrait.
    for (auto [o, start, end] : {std::tuple{orientation::LandscapeRight, Rect{395, 769, 433, 423}, Rect{485, 30, 433, 423}},
                                 std::tuple{orientation::PortraitUpsideDown, Rect{235, 769, 433, 423}, Rect{325, 150, 433, 423}}}) {
        auto panel = std::make_shared<Recording>(Rect{295, 769, 433, 423});
        panel->setOrientation(o);
        panel->slideIn();
        // The whole list is compared, so a third frame or the reverse order fails as well.
        EXPECT_EQ(panel->frames, (std::vector<Rect>{start, end}));
    }
}

TEST_F(LyricChooserTest, WithoutAnOwnerForAButtonItSlidesOutByItself) {
    make(std::make_shared<Deaf>());
    offer(four);
    EXPECT_TRUE(driver.tapText("取消"));
    // Neither button is taken by the delegate, so the chooser slides out by itself, and its frame
    // is at the end position before the animation has run.
    EXPECT_EQ(chooser->frame().origin, (Point{295, 769}));
    driver.advance(LyricListView::kSlideDuration);
    offer(four);
    EXPECT_TRUE(driver.tap(chooser->useButton(0)->self()));
    EXPECT_EQ(chooser->frame().origin, (Point{295, 769}));
    driver.advance(LyricListView::kSlideDuration);
    EXPECT_TRUE(chooser->isHidden());
}

TEST_F(LyricChooserTest, ThreeCandidates) {
    make(std::make_shared<Owner>());
    offer(four);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "playerui_lyric_chooser_landscape"));
}
