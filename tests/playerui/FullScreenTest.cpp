// The full-screen player in the launched app: opening and closing it, its layout, the cover
// with its reflection (pixels), the lyric answers and the chooser, the lyric search, the download
// and dedication buttons, and the control bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "LvUtils/LirvoPersist.h"
#include "LvUtils/LvUtil.h"
#include "kit/media/MusicPlayerController.h"
#include "player/AlbumManager.h"
#include "player/CLyricItem.h"
#include "player/CLyricParser.h"
#include "player/LrcManager.h"
#include "player/LvIPodMediaMgr.h"
#include "player/MusicDownloadManager.h"
#include "playerui/CycleViewController.h"
#include "playerui/FullMainViewController.h"
#include "playerui/FullPanelViewController.h"
#include "playerui/FullViewController.h"
#include "playerui/PanelViewController.h"
#include "playerui/PlayerScreenSupport.h"
#include "shell/LvGlobalDlg.h"
#include "shell/ShellFixture.h"
#include "support/FakeProtocolPost.h"

using testsupport::cover;
using testsupport::pixelAt;
using testsupport::song;

namespace {

// The application delegate, recording the dedication and download entries it is asked for.
class WatchingAppDelegate : public LirvoPadAppDelegate {
public:
    // Both kinds of call share one list, so a test can check their order as well as their songs. A
    // null song and one without an id both leave an empty id.
    std::vector<std::string> calls;
    void showDemandNC(const std::shared_ptr<LvMediaInfo>& s) override {
        calls.push_back("showDemandNC " + (s ? s->musicId().value_or("") : ""));
    }
    // Answers true although nothing is fetched, so the caller goes on as if the download had been
    // accepted.
    bool downloadSong(const LvMediaInfoPtr& s) override {
        calls.push_back("downloadSong " + (s ? s->musicId().value_or("") : ""));
        return true;
    }
};

// Entries with no text given get a numbered one: the first is "第0句". With no times at all the
// result is an empty lyric, whatever texts are passed.
std::vector<LyricEntry> lines(std::vector<int32_t> times, std::vector<std::string> texts = {}) {
    std::vector<LyricEntry> v;
    for (size_t i = 0; i < times.size(); ++i)
        v.push_back(LyricEntry{times[i], 0, i < texts.size() ? texts[i] : "第" + std::to_string(i) + "句"});
    return v;
}

// The list owns its items and the tests pass its address, so it has to live until the answer has
// been handled. Without ids the field stays unset, which is a case of its own for the chooser.
LyricCandidateList candidates(int n, bool withIds = true) {
    LyricCandidateList list;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<CLyricItem>();
        c->setSongName(("候选" + std::to_string(i)).c_str());
        c->setSingerName("歌手");
        if (withIds) c->setCacheId(("c" + std::to_string(i)).c_str());
        list.push_back(std::move(c));
    }
    return list;
}

// Only the names are filled in: they are what the dial needs for its labels and for finding the
// playing title.
std::shared_ptr<std::vector<LvMediaInfoPtr>> channels(int n) {
    auto v = std::make_shared<std::vector<LvMediaInfoPtr>>();
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<LvMediaInfo>();
        c->setSongName(std::to_string(88 + i) + ".5");
        v->push_back(c);
    }
    return v;
}

}  // namespace

class FullScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetPlayers();
        // The delegate has to exist before the launch, since the app is started with it and
        // reports to it from then on.
        watching = std::make_shared<WatchingAppDelegate>();
        launch(watching);
        // Fetched after the launch, so the fake facade goes to the engine that the running app
        // uses.
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<testsupport::FakeFacade>();
        engine->setAudioPlayerForTesting(facade);
    }
    void TearDown() override {
        // The test's own hold on the engine is given up first, so it is not what keeps the engine
        // alive while the shell is taken down.
        engine.reset();
        ShellTest::TearDown();
        resetPlayers();
    }
    // Runs before the launch and after the teardown, so tasks and pictures held by these shared
    // managers pass neither into a test nor out of it.
    static void resetPlayers() {
        LrcManager::resetForTesting();
        AlbumManager::resetForTesting();
        MusicDownloadManager::resetForTesting();
        CLyricParser::ResetSharedForTesting();
    }
    // Puts a list on the engine and starts its first song in the given player state.
    void load(std::vector<LvMediaInfoPtr> list, int type = 1, int32_t state = 5, const std::string& title = "list") {
        // The state is in place before the song starts, so whoever reads it during the start
        // already sees the value the test wants.
        facade->state = state;
        engine->setPlayList(list, type, title, std::nullopt);
        engine->playIndex(0);
        // Calls made by loading are dropped; what a test finds later was caused by its own steps.
        facade->calls.clear();
    }
    void setState(int32_t s) {
        // Stored before the post, as the screens read the facade while they handle the
        // notification.
        facade->state = s;
        kit::NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    }
    // Null while another screen is on top, which the opening and closing tests use as their
    // answer.
    std::shared_ptr<FullViewController> player() const {
        return std::dynamic_pointer_cast<FullViewController>(rootStack()->topViewController());
    }
    std::shared_ptr<FullViewController> open() {
        // Goes through the app's own switch by view tag, the way other parts ask for a screen; the
        // second on the clock lets the transition finish.
        app->switchToViewController(FullViewController::kViewTag);
        driver.advance(1);
        return player();
    }
    // This and bar() go through player() without a check, so the full-screen player must be on top
    // when they are called.
    FullMainViewController& upper() const { return *player()->mainViewController(); }
    FullPanelViewController& bar() const { return *player()->panelViewController(); }
    // Counts through the whole stack, since a player pushed twice would be hidden by the look at
    // the top alone.
    size_t players() const {
        size_t n = 0;
        for (auto& c : rootStack()->viewControllers()) n += std::dynamic_pointer_cast<FullViewController>(c) != nullptr;
        return n;
    }
    std::string modePicture(CustomSegmentedControl* c, int i) const { return c->images().at(i)->name(); }

    testsupport::FakeProtocolServer server;  // lyric and cover requests go nowhere
    std::shared_ptr<WatchingAppDelegate> watching;
    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<testsupport::FakeFacade> facade;
};

// ---- opening and closing ----

TEST_F(FullScreenTest, ThePanelOpensOnePlayerAndBackReturnsToTheMainScreen) {
    load({song("1")});
    auto panel = mainScreen()->panelViewController();
    for (kit::ViewPtr opener : {panel->musicImageView()->self(), panel->clearLyricButton()->self()}) {
        // Worked out before the first tap: the second one has to strike the same spot while the
        // screen is already changing.
        const kit::Point at = opener->convertPointTo(opener->bounds().center(), nullptr);
        driver.tapAt(at);
        driver.tapAt(at);  // a double tap
        // A third request during the same transition, this time past the buttons; still one player
        // may come of the three.
        panel->enterFullScreen();
        driver.advance(1);
        ASSERT_NE(player(), nullptr);
        EXPECT_EQ(players(), 1u);
        EXPECT_EQ(player()->view()->tag(), FullViewController::kViewTag);
        // The shared pointer keeps the controller alive after it is popped, so the second call to
        // go back has an object to act on.
        auto shown = player();
        ASSERT_TRUE(driver.tap("dcFullViewControllerbackButton"));
        shown->onBack(nullptr);  // a double tap
        driver.advance(1);
        EXPECT_EQ(players(), 0u);
        EXPECT_EQ(rootStack()->topViewController(), mainScreen());
    }
}

TEST_F(FullScreenTest, TheDialShowsForARadioListOnly) {
    AppData::getInstance().setFMRadioArray(channels(3));
    for (int type : {9, 6, 1}) {
        SCOPED_TRACE(type);
        // The title is that of a real channel for each type, so the type alone decides whether a
        // dial appears.
        load({song("1")}, type, 5, "89.5MHZ");
        auto p = open();
        ASSERT_NE(p, nullptr);
        auto* dial = p->cycleViewController();
        EXPECT_EQ(dial != nullptr, type == 9);
        if (dial) {
            EXPECT_EQ(dial->view()->superview(), p->view().get());
            EXPECT_EQ(dial->labels()[7]->text(), "89.5MHZ");
        }
        // A later change of list neither adds nor removes it.
        load({song("2")}, type == 9 ? 1 : 9);
        // The player opened for type 9 keeps its dial though the list is now of type 1, and one
        // opened for another type gets none though the list is now of type 9. The choice is made
        // when the player opens.
        EXPECT_EQ(p->cycleViewController() == nullptr, type != 9);
        p->onBack(nullptr);
        driver.advance(1);
    }
}

TEST_F(FullScreenTest, TurningAcrossClassesMovesEveryItemAndWithinAClassNothing) {
    load({song("1")});
    auto p = open();
    // Each row pairs a view with the frame it must have in either class of orientation. The
    // pointers own nothing; the open player keeps the views alive.
    struct Item {
        const char* what;
        kit::View* view;
        kit::Rect land, port;
    };
    auto* panelTag = upper().view()->viewWithTag(FullMainViewController::kButtonPanelTag);
    const std::vector<Item> items = {
        {"container", p->view().get(), {0, 0, 1024, 748}, {0, 0, 768, 1004}},
        {"background", p->view()->viewWithTag(FullViewController::kBackgroundTag), {0, 0, 1024, 748}, {0, 0, 768, 1004}},
        {"back", p->backButton(), {28, 0, 40, 40}, {13, 0, 40, 40}},
        {"search", p->searchLyricBtn(), {956, 0, 40, 40}, {715, 0, 40, 40}},
        {"upper part", upper().view().get(), {50, 77, 924, 520}, {0, 77, 768, 750}},
        {"lyric", upper().iLyricView(), {464, 0, 460, 520}, {363, 0, 402, 760}},
        {"album frame", upper().iAlbumFrame(), {22, 105, 314, 386}, {25, 216, 314, 386}},
        {"song", upper().iSongName(), {54, 290, 228, 30}, {61, 290, 228, 30}},
        {"singer", upper().iSingerName(), {54, 320, 228, 30}, {61, 320, 228, 30}},
        {"album", upper().iAlbumName(), {54, 350, 228, 30}, {61, 350, 228, 30}},
        {"chooser", upper().iListView(), {485, 30, 433, 423}, {325, 150, 433, 423}},
        {"buttons", panelTag, {17, 158, 46, 173}, {20, 269, 46, 173}},
        {"bar", bar().view().get(), {0, 636, 1024, 92}, {0, 878, 768, 126}},
        {"elapsed", bar().progressTimeLabel(), {10, 10, 60, 20}, {-10, 3, 60, 20}},
        {"remaining", bar().durationTimeLabel(), {960, 10, 60, 20}, {713, 3, 60, 20}},
        {"progress", bar().progressSlider(), {71, 0, 882, 40}, {43, 0, 678, 24}},
        {"previous", bar().preButton(), {395, 38, 66, 66}, {271, 41, 66, 66}},
        {"play", bar().playButton(), {478, 33, 66, 77}, {352, 36, 66, 77}},
        {"pause", bar().pauseButton(), {478, 33, 66, 77}, {352, 36, 66, 77}},
        {"next", bar().nextButton(), {559, 38, 66, 66}, {435, 42, 66, 66}},
        {"volume", bar().volumeSlider(), {784, 52, 233, 41}, {559, 58, 201, 41}},
        {"modes", bar().playModeControl(), {25, 50, 239, 42}, {5, 54, 219, 42}},
    };
    for (const auto& i : items) EXPECT_EQ(i.view->frame(), i.land) << i.what;
    // The screen starts in landscape, so this is the first turn that crosses classes.
    driver.turn(kit::orientation::Portrait);
    for (const auto& i : items) EXPECT_EQ(i.view->frame(), i.port) << i.what;
    EXPECT_EQ(upper().iListView()->orientation(), kit::orientation::Portrait);
    // Within a class nothing is laid out again (the stack places the container itself).
    const std::vector<Item> inside(items.begin() + 1, items.end());
    // An odd frame serves as a marker: a layout pass would write over it, so finding it again
    // after the turn proves there was none.
    for (const auto& i : inside) i.view->setFrame({1, 2, 3, 4});
    driver.turn(kit::orientation::PortraitUpsideDown);
    for (const auto& i : inside) EXPECT_EQ(i.view->frame(), (kit::Rect{1, 2, 3, 4})) << i.what;
    // Crossing back finds the markers still in place and must restore each frame in full, which
    // would fail if the layout only shifted the old values.
    driver.turn(kit::orientation::LandscapeLeft);
    for (const auto& i : items) EXPECT_EQ(i.view->frame(), i.land) << i.what;
}

// ---- the cover ----

TEST_F(FullScreenTest, CoverShowsTheAnswerOrTheMarkedPictureWithAMirroredFadingReflection) {
    auto s = song("1");
    load({s});
    open();
    // As large as the picture shown, 240 by 240, so answer and result can be compared pixel for
    // pixel without scaling.
    const auto answer = cover(240);
    for (int hq : {0, 1}) {
        SCOPED_TRACE(hq);
        // Set before the answer comes in, because the mark is drawn into the picture when it is
        // taken over.
        s->setHqType1(hq);
        upper().handleResut(2, std::string("1"), answer);
        auto* album = upper().iAlbumImage();
        ASSERT_NE(album->image(), nullptr);
        EXPECT_FALSE(album->isHidden());
        EXPECT_EQ(album->alpha(), 1.0);
        const kit::ImageData& shown = album->image()->data();
        ASSERT_EQ(shown.width, 240);
        ASSERT_EQ(shown.height, 240);
        // The mark lies in the lower right only, and only on a high-quality song.
        int markPixels = 0, elsewhere = 0;
        // Every third pixel in both directions is enough for an area mark and keeps the check
        // quick: 80 by 80 samples.
        for (int y = 0; y < 240; y += 3)
            for (int x = 0; x < 240; x += 3) {
                const auto a = pixelAt(shown, x, y), b = pixelAt(*answer, x, y);
                // The three colour differences are added up, and a sum of up to 6 is taken as
                // rounding from the redrawing.
                const bool differs = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6;
                (x >= 135 && y >= 135 ? markPixels : elsewhere) += differs;
            }
        EXPECT_EQ(elsewhere, 0);
        // Ties the mark to the quality in both directions: some marked pixels for 1, not a single
        // one for 0.
        EXPECT_EQ(markPixels > 0, hq == 1);

        // The reflection: 132 high at 0.3, its top row the picture's bottom row, fading downwards.
        auto* reflection = upper().iRefelectionImage();
        EXPECT_FALSE(reflection->isHidden());
        EXPECT_DOUBLE_EQ(reflection->alpha(), 0.3);
        EXPECT_EQ(reflection->contentMode(), kit::ContentMode::TopLeft);
        ASSERT_NE(reflection->image(), nullptr);
        const kit::ImageData& mirror = reflection->image()->data();
        ASSERT_EQ(mirror.width, 240);
        ASSERT_EQ(mirror.height, 132);
        // Row y of the reflection belongs to row 239 - y of the picture: 0 to the bottom row, 7 to
        // row 232. The comparison is with the picture shown, so a mark must be mirrored too. It
        // stays in the upper part, where the fade has not gone far.
        for (int y = 0; y < 60; y += 7)
            for (int x = 0; x < 240; x += 11) {
                const auto m = pixelAt(mirror, x, y), o = pixelAt(shown, x, 239 - y);
                EXPECT_NEAR(m.r, o.r, 3) << x << "," << y;
                EXPECT_NEAR(m.g, o.g, 3) << x << "," << y;
                EXPECT_NEAR(m.b, o.b, 3) << x << "," << y;
            }
        // Nearly opaque at the top and nearly clear in the last row; the loop below then makes
        // sure that the fade falls at each step of ten rows.
        EXPECT_GE(pixelAt(mirror, 100, 0).a, 250);
        EXPECT_LE(pixelAt(mirror, 100, 131).a, 5);
        for (int y = 10; y < 132; y += 10) EXPECT_LT(pixelAt(mirror, 100, y).a, pixelAt(mirror, 100, y - 10).a);
    }
}

TEST_F(FullScreenTest, NoPictureLeavesTheFrameEmptyAndTheNextPictureShowsFully) {
    auto s = song("1");
    load({s});
    open();
    // Two ways to end up without a cover: the right id with no picture, and no id at all even
    // though a picture comes along.
    for (auto answer : {std::optional<std::string>("1"), std::optional<std::string>()}) {
        // A picture is put up first, so the empty frame afterwards is the work of the second
        // answer.
        upper().handleResut(2, std::string("1"), cover(240));
        upper().handleResut(3, answer, answer ? nullptr : cover(240));
        EXPECT_EQ(upper().iAlbumImage()->alpha(), 0.0);
        EXPECT_TRUE(upper().iRefelectionImage()->isHidden());
    }
    upper().handleResut(2, std::string("2"), cover(240));  // another song's: dropped
    EXPECT_EQ(upper().iAlbumImage()->alpha(), 0.0);
    // The alpha was left at 0, so a later picture must bring it back as well as the image, or it
    // would be set but not seen.
    upper().handleResut(2, std::string("1"), cover(240));
    EXPECT_EQ(upper().iAlbumImage()->alpha(), 1.0);
    EXPECT_FALSE(upper().iRefelectionImage()->isHidden());
}

TEST_F(FullScreenTest, NothingIsAskedWhileNoPlayerIsSetUp) {
    for (int32_t state : {0, 5}) {
        SCOPED_TRACE(state);
        auto s = song("1");
        load({s}, 1, state);
        // The managers are reset after loading, so a song found in them later was asked for by
        // opening the player and not by the load.
        AlbumManager::resetForTesting();
        LrcManager::resetForTesting();
        auto p = open();
        EXPECT_EQ(AlbumManager::shareAlbumManager()->currentMedia() == s, state != 0);
        // The lyric search neither opens a dialog nor asks.
        p->searchLyricByUser();
        p->requestLyricByUser("歌", "");
        // With state 5 the same call does leave a task, which shows that state 0 is what held it
        // back.
        EXPECT_EQ(LrcManager::sharedInstance()->keyWordTask() != nullptr, state != 0);
        // The search has opened a dialog in the pass with a player. It is dismissed first, since
        // going back is meant for the player beneath it.
        if (auto* dialog = rootStack()->presentedViewController().get()) dialog->dismissViewControllerAnimated(false);
        p->onBack(nullptr);
        driver.advance(1);
    }
}

// ---- the lyric ----

TEST_F(FullScreenTest, LyricAnswersSetTheViewAndAnswersForAnotherSongAreDropped) {
    load({song("1")});
    open();
    auto* view = upper().iLyricView();
    EXPECT_EQ(view->lyricState(), LyricViewNew::kSearching);
    // Both lists are captured by reference and passed on by address, so they are declared before
    // the cases and outlive them.
    const auto none = lines({}), two = lines({1000, 2000});
    // State 1 is kSearching, the value set before each case, so a 1 means that the answer was
    // dropped; 4 stands for a lyric not found, and an empty list counts as that too.
    struct Case {
        const char* what;
        std::function<void()> answer;
        int32_t state;
    };
    const Case cases[] = {
        {"not found, another song", [&] { upper().handleLrcState(4, std::string("2")); }, 1},
        {"not found, no id", [&] { upper().handleLrcState(4, std::nullopt); }, 1},
        {"another state", [&] { upper().handleLrcState(1, std::string("1")); }, 1},
        {"lines of another song", [&] { upper().handleResut(2, std::string("2"), &two, 0); }, 1},
        {"not found", [&] { upper().handleLrcState(4, std::string("1")); }, 4},
        {"an empty list", [&] { upper().handleResut(2, std::string("1"), &none, 0); }, 4},
        {"lines", [&] { upper().handleResut(2, std::string("1"), &two, 0); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->setLyricState(LyricViewNew::kSearching);
        // Half transparent on purpose: the lines that arrive in the last case must bring the view
        // back to full alpha.
        view->setAlpha(0.5);
        c.answer();
        EXPECT_EQ(view->lyricState(), c.state);
    }
    EXPECT_EQ(view->alpha(), 1.0);
    EXPECT_EQ(view->lines().size(), 2u);
}

TEST_F(FullScreenTest, TheChooserOffersThreeCandidatesAndAsksForTheChosenOne) {
    auto s = song("1");
    // The second song gives the engine an id that exists but is not the current one, so dropping
    // its candidates is no mere matter of an unknown id.
    load({s, song("2")});
    open();
    auto* chooser = upper().iListView();
    // One more than the chooser has room for: the fourth must be left out without disturbing the
    // three before it.
    const auto four = candidates(4);
    upper().handleResut(3, std::string("2"), &four);  // another song's: dropped
    EXPECT_TRUE(chooser->isHidden());
    upper().handleResut(3, std::string("1"), &four);
    driver.advance(1);
    EXPECT_FALSE(chooser->isHidden());
    EXPECT_EQ(upper().iLyricView()->lyricState(), LyricViewNew::kCandidates);
    EXPECT_EQ(chooser->lyricCacheIdArray().size(), 3u);
    EXPECT_EQ(chooser->songLabel(2)->text(), "歌曲 : 候选2");
    // The buttons count from 0, so this is the third candidate, whose cache id is "c2".
    ASSERT_TRUE(driver.tap(chooser->useButton(2)->self()));
    EXPECT_TRUE(chooser->isHidden());
    // A chosen candidate makes a cache task of its own, while asking again for a song sets
    // currentMedia. The rest of this test tells the two ways apart by these.
    auto task = LrcManager::sharedInstance()->cacheTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->cacheId(), std::optional<std::string>("c2"));
    EXPECT_EQ(task->objectData(), s);

    // "取消" asks again for the playing song.
    LrcManager::resetForTesting();
    // The managers were just emptied, so neither the old cache task nor the old song can pass for
    // the result of the next tap.
    upper().handleResut(3, std::string("1"), &four);
    driver.advance(1);
    ASSERT_TRUE(driver.tap(chooser->rightBtn()));
    EXPECT_EQ(LrcManager::sharedInstance()->currentMedia(), s);
    EXPECT_EQ(LrcManager::sharedInstance()->cacheTask(), nullptr);

    // A candidate without an id keeps an empty one; choosing it asks again for the song.
    LrcManager::resetForTesting();
    const auto noIds = candidates(2, false);
    upper().handleResut(3, std::string("1"), &noIds);
    driver.advance(1);
    // An unset id becomes an empty string and still takes a place, so positions in the array keep
    // matching the buttons.
    EXPECT_EQ(chooser->lyricCacheIdArray(), (std::vector<std::optional<std::string>>{"", ""}));
    ASSERT_TRUE(driver.tap(chooser->useButton(1)->self()));
    EXPECT_EQ(LrcManager::sharedInstance()->currentMedia(), s);
    EXPECT_EQ(LrcManager::sharedInstance()->cacheTask(), nullptr);
}

TEST_F(FullScreenTest, UseAfterASongChangeAsksForTheNewSongsLyric) {
    load({song("1")});
    open();
    const auto four = candidates(4);
    upper().handleResut(3, std::string("1"), &four);
    driver.advance(1);
    // The song changes while the upper part does not hear of it; the song asked for is freed.
    upper().removeNotification();
    auto second = song("2");
    // This replaces the list that held the first song, so the upper part is left with a song that
    // is gone and must not be relied on when the button is pressed.
    load({second});
    // Listening starts again only after the change, so the news of it has been missed for good.
    upper().registNotification();
    // Makes sure that the upper part is out of date; without this the test would also pass for one
    // that had simply followed the change.
    EXPECT_NE(upper().iCurrentItem(), second);
    LrcManager::resetForTesting();
    ASSERT_TRUE(driver.tap(upper().iListView()->useButton(0)->self()));
    EXPECT_EQ(LrcManager::sharedInstance()->currentMedia(), second);
    EXPECT_EQ(LrcManager::sharedInstance()->cacheTask(), nullptr);
}

TEST_F(FullScreenTest, LyricSearchOpensPrefilledAndEveryButtonClosesIt) {
    // The singer is empty, to check that an empty field is offered and passed on as it stands.
    load({song("1", "夜曲", "")});
    auto p = open();
    AppData::getInstance().SetForbiddenIP(true);  // the region lock: no dialog
    ASSERT_TRUE(driver.tap("dcFullViewControllersearchLyricBtn"));
    EXPECT_EQ(rootStack()->presentedViewController(), nullptr);
    AppData::getInstance().SetForbiddenIP(false);
    // One row for each way of opening and closing the dialog: byNotification takes the lyric
    // view's route, and asks tells whether a search must follow.
    struct Case {
        const char* what;
        bool byNotification;
        const char* button;
        bool asks;
    };
    const Case cases[] = {{"OK", false, "确定", true},
                          {"cancel", false, "取消", false},
                          {"OK, opened from the lyric view", true, "确定", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts without a task, so a search left from "OK" is not taken for one made by
        // "cancel".
        LrcManager::resetForTesting();
        if (c.byNotification)
            kit::NotificationCenter::defaultCenter().post(LyricViewNew::kSearchLyricByUser);
        else
            ASSERT_TRUE(driver.tap("dcFullViewControllersearchLyricBtn"));
        driver.advance(1);
        auto dialog = std::dynamic_pointer_cast<LvGlobalDlg>(rootStack()->presentedViewController());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->type(), 4);
        // The size is read from the view around the dialog's own, which is what the presentation
        // has sized.
        EXPECT_EQ(dialog->view()->superview()->frame().size, (kit::Size{356, 280}));
        EXPECT_EQ(dialog->verifyCodetextField()->text(), "夜曲");
        EXPECT_EQ(dialog->singerNameField()->text(), "");
        ASSERT_TRUE(driver.tapText(c.button));
        driver.advance(1);
        EXPECT_EQ(rootStack()->presentedViewController(), nullptr);
        auto task = LrcManager::sharedInstance()->keyWordTask();
        // Fails for a task too many as well as for a missing one; only then is it looked at more
        // closely.
        ASSERT_EQ(task != nullptr, c.asks);
        if (task) {
            EXPECT_EQ(task->key1(), std::optional<std::string>("夜曲"));
            // The second key is present and empty, not absent: the search is sent with what the
            // two fields hold.
            EXPECT_EQ(task->key2(), std::optional<std::string>(""));
        }
    }
    // Opening and closing the dialog three times has left the same player on top.
    EXPECT_EQ(player(), p);
}

// ---- download and dedication ----

TEST_F(FullScreenTest, DownloadAndDedicationFollowTheSongAndTheDownloadLists) {
    // held puts a standard-quality copy in the download lists, and rights says whether the song
    // carries its permissions; the last two fields are the buttons expected to be enabled.
    struct Case {
        const char* what;
        int musicType;
        bool held;  // a standard-quality download of it is held
        bool rights;
        bool download, dedication;
    };
    const Case cases[] = {
        {"online", 0, false, true, true, true},
        {"online, no rights", 0, false, false, false, false},
        {"downloaded song", 1, false, true, false, true},
        {"device song", 2, false, true, false, false},  // device songs carry no rights
        {"online, downloaded", 0, true, true, false, true},  // last: the held list stays on disk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.held) {
            ASSERT_TRUE(testsupport::holdDownloaded("1"));
        }
        auto s = song("1");
        s->setMusicType(c.musicType);
        // A value of 0 takes away the rights, and both buttons go with them.
        if (!c.rights) s->setNetMediaAction(0);
        // A different song comes first, so playing row 1 is a real change and the buttons are
        // decided by the handler for that, not while the player opens.
        load({song("0"), s});
        auto p = open();
        engine->playIndex(1);  // a song change
        EXPECT_EQ(upper().downloadBtn()->isEnabled(), c.download);
        EXPECT_EQ(upper().orderSongBtn()->isEnabled(), c.dedication);
        // A download-list change decides again; without the rights never offered.
        s->setHqType1(1);
        kit::NotificationCenter::defaultCenter().post(c.held ? "dlTaskRomve" : "dlTaskAdd");
        // With quality 1 the song is no longer the standard copy that is held, so the last row
        // goes from disabled to enabled. A downloaded or a device song stays disabled, and an
        // online one without rights does too.
        EXPECT_EQ(upper().downloadBtn()->isEnabled(), c.musicType == 0 ? c.rights : c.download);
        p->onBack(nullptr);
        driver.advance(1);
        // The manager is dropped between rows, so the lists are read anew, including what the last
        // row has put on disk.
        MusicDownloadManager::resetForTesting();
    }
    load({song("7")});
    open();
    // Whatever the rows above may have recorded is removed, so the list compared below holds the
    // two taps alone.
    watching->calls.clear();
    ASSERT_TRUE(driver.tap("dcFullMainViewController_orderSongBtn"));
    ASSERT_TRUE(driver.tap("dcFullMainViewController_downloadBtn"));
    EXPECT_EQ(watching->calls, (std::vector<std::string>{"showDemandNC 7", "downloadSong 7"}));
}

// ---- the control bar ----

TEST_F(FullScreenTest, BarSegmentsStoreAndSendTheModeWithoutATipAndThePanelShowsItOnReturn) {
    load({song("1")});
    // Indexed by segment: segment 0 is engine mode 2, 1 is 3, 2 is 1 and 3 is 4. The stored value
    // is the segment, the one sent to the engine is the mode.
    const int32_t engineModes[] = {2, 3, 1, 4};
    // No segment follows itself, so each tap is a change and none can pass on what the one before
    // has left.
    for (int segment : {3, 0, 2, 1}) {
        SCOPED_TRACE(segment);
        open();
        auto* control = bar().playModeControl();
        // The middle of one of four equal parts: at 239 points wide, segment 3 is tapped at 239 /
        // 4 * 3.5, about 209.
        driver.tapAt(control->convertPointTo({control->bounds().width() / 4 * (segment + 0.5), 20}, nullptr));
        EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), segment);
        EXPECT_EQ(engine->playMode(), engineModes[segment]);
        EXPECT_EQ(modePicture(control, segment), std::string(PlayerControlsViewController::kSegments[segment].picture) + "_hl");
        // The table of segments has a tip text for each mode; in the full screen it must not come
        // up, so nothing with that text may be found.
        EXPECT_EQ(driver.findText(PlayerControlsViewController::kSegments[segment].tipText), nullptr);
        player()->onBack(nullptr);
        driver.advance(1);
        auto panel = mainScreen()->panelViewController();
        // The panel belongs to the main screen and was not touched, so it has to pick up the mode
        // when the player closes.
        EXPECT_EQ(panel->playModeControl()->selectedSegmentIndex(), segment);
        EXPECT_EQ(modePicture(panel->playModeControl(), segment),
                  std::string(PlayerControlsViewController::kSegments[segment].picture) + "_hl");
    }
}

TEST_F(FullScreenTest, BarFollowsTheRadioRule) {
    AppData::getInstance().setFMRadioArray(channels(3));
    // Type 9 is the radio list: there is no order to choose and no way back, so the mode control
    // and the previous button go dead while next still works.
    load({song("r")}, 9, 5, "88.5MHZ");
    open();
    EXPECT_FALSE(bar().playModeControl()->isEnabled());
    EXPECT_EQ(modePicture(bar().playModeControl(), 0), "full_playmode_none_dis");
    EXPECT_FALSE(bar().preButton()->isEnabled());
    EXPECT_EQ(bar().preButton()->currentBackgroundImage()->name(), "full_playpre_btn_dis");
    EXPECT_TRUE(bar().nextButton()->isEnabled());
    // The list changes while the player is open, so the bar must undo the radio state by itself,
    // pictures included.
    load({song("1")}, 1);
    EXPECT_TRUE(bar().playModeControl()->isEnabled());
    EXPECT_TRUE(bar().preButton()->isEnabled());
    EXPECT_EQ(bar().preButton()->currentBackgroundImage()->name(), "full_playpre_btn");
    EXPECT_EQ(modePicture(bar().playModeControl(), 0), "full_playmode_none_hl");
}

TEST_F(FullScreenTest, BarShowsTheStateAtOnceAndItsButtonsDriveTheEngine) {
    // A playing song, a paused one and another state that is neither: the pause button belongs to
    // the first alone.
    for (int32_t state : {5, 9, 1}) {
        SCOPED_TRACE(state);
        load({song("1"), song("2")}, 1, state);
        open();
        // Before any state change: pause only for a playing song.
        EXPECT_EQ(bar().pauseButton()->isHidden(), state != 5);
        EXPECT_EQ(bar().playButton()->isHidden(), state == 5);
        // The slider must take touches in all three states, not just while a song is playing.
        EXPECT_TRUE(bar().progressSlider()->isUserInteractionEnabled());
        player()->onBack(nullptr);
        driver.advance(1);
    }
    load({song("1"), song("2")});
    open();
    // The state decides which of play and pause is visible and so can be tapped, and also what
    // play does: state 9 resumes the song, state 8 sets it up and starts it anew.
    struct Case {
        int32_t state;
        const char* button;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {6, "dcFullPanelViewControllerpauseButton", {"pause"}},  // buffering counts as playing
        {9, "dcFullPanelViewControllerplayButton", {"resume"}},
        {8, "dcFullPanelViewControllerplayButton", {"init", "play"}},
        {5, "dcFullPanelViewControllernextButton", {"init", "play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        setState(c.state);
        // Cleared after the state change, so the calls compared are those of the tap.
        facade->calls.clear();
        ASSERT_TRUE(driver.tap(c.button));
        EXPECT_EQ(facade->calls, c.calls);
    }
}

TEST_F(FullScreenTest, BarHeartBeatStopsWhileTheSliderIsHeld) {
    load({song("1")});
    open();
    facade->duration = 200;
    // 50 of 200 seconds puts the slider at 0.25.
    facade->progress = 50;
    kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
    EXPECT_EQ(bar().progressTimeLabel()->text(), LvUtil::formainterval(50));
    EXPECT_FLOAT_EQ(bar().progressSlider()->value(), 0.25f);
    auto* s = bar().progressSlider();
    // From here on the slider counts as held; the heartbeat that follows brings 120 seconds, but
    // neither the label nor the slider may move under the finger.
    s->sendActionsForControlEvents(kit::control_event::TouchDown);
    facade->progress = 120;
    kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
    EXPECT_EQ(bar().progressTimeLabel()->text(), LvUtil::formainterval(50));
    EXPECT_FLOAT_EQ(s->value(), 0.25f);
    s->setValue(0.5f);
    // Letting go seeks to 0.5 of 200 seconds, which is 100. It is the one call recorded since the
    // song was loaded.
    s->sendActionsForControlEvents(kit::control_event::TouchUpInside);
    EXPECT_EQ(facade->calls, std::vector<std::string>{"seek 100"});
    kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
    // The fake facade records the seek without moving its progress, so the label shows 120 and not
    // 100: updates have started again.
    EXPECT_EQ(bar().progressTimeLabel()->text(), LvUtil::formainterval(120));
}

// ---- screenshots ----

TEST_F(FullScreenTest, GoldenPlayerAndRadioDialInBothOrientations) {
    AppData::getInstance().setFMRadioArray(channels(5));
    struct Case {
        int type;
        const char* title;
        const char* landscape;
        const char* portrait;
    } cases[] = {{1, "list", "playerui_full_landscape", "playerui_full_portrait"},
                 {9, "90.5MHZ", "playerui_full_radio_landscape", "playerui_full_radio_portrait"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto s = song("1", "晴天的约定 Sunny Promise", "林小雨", "夏日专辑");
        // Set before the cover arrives, so the pictures include the high-quality mark.
        s->setHqType1(1);
        load({s}, c.type, 5, c.title);
        facade->duration = 200;
        // Fixed values keep the bar the same in each run: 75 of 200 seconds puts the slider at
        // 0.375 once the heartbeat has been posted.
        facade->progress = 75;
        auto p = open();
        auto lyric = lines({70000, 80000, 90000}, {"月光洒在安静的小河上", "Moonlight on the quiet river", "风吹过"});
        // Lyric and cover are handed over directly, since the fake server gives no answers; the id
        // must be that of the playing song or both would be dropped.
        upper().handleResut(2, std::string("1"), &lyric, 0);
        upper().handleResut(2, std::string("1"), cover(150));
        kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
        driver.advance(1);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), c.landscape));
        driver.turn(kit::orientation::Portrait);
        driver.advance(1);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), c.portrait));
        // Back to landscape, so the next row opens its player in the orientation its first picture
        // expects.
        driver.turn(kit::orientation::LandscapeRight);
        p->onBack(nullptr);
        driver.advance(1);
    }
}
