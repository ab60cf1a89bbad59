#include <gtest/gtest.h>

#include "kit/ui/Renderer.h"
#include "player/LvAudioPlayer.h"
#include "shell/SplashScreenViewController.h"
#include "ShellFixture.h"
#include "support/InstantPlayer.h"

using namespace kit;

namespace {

using testsupport::InstantFacade;

// Each id is the song's index as text, so "2" at the end of the started list means that the song
// at index 2 was started.
std::vector<LvMediaInfoPtr> songs(int n) {
    std::vector<LvMediaInfoPtr> v;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId(std::to_string(i));
        s->setSongName("歌" + std::to_string(i));
        v.push_back(s);
    }
    return v;
}

// Stands in for the full-screen player: runs a check when it hears a rotation.
class RotationRecorder : public ViewController {
public:
    explicit RotationRecorder(std::function<void(int)> onRotate) : onRotate_(std::move(onRotate)) {}
    // The callback runs in the middle of the turn, so its checks see the other screens as they are
    // at that moment and not after it.
    void willRotateToInterfaceOrientation(int o, double) override { onRotate_(o); }

private:
    std::function<void(int)> onRotate_;
};

}  // namespace

class RemoteControlTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        launch();
        // The engine is a shared instance, so it is stopped again in TearDown, before the shell
        // around it goes away.
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<InstantFacade>();
        engine->setAudioPlayerForTesting(facade);
    }
    void TearDown() override {
        engine->stop();
        ShellTest::TearDown();
    }
    void press(int subtype) {
        // True says only that the event was delivered: 108, which changes nothing in the engine,
        // has to return it as well.
        ASSERT_TRUE(Application::shared().sendRemoteControlEvent(subtype));
        driver.settle();
    }
    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<InstantFacade> facade;
};

TEST_F(RemoteControlTest, PlayPauseStopAndToggleAreOneToggleByTheEnginesState) {
    engine->setPlayList(songs(3), 6, std::string("排行榜"), std::string("1"));
    for (int subtype : {100, 101, 102, 103}) {
        SCOPED_TRACE(subtype);
        engine->stop();
        driver.settle();
        // Starts are counted from here because the list keeps growing over the rounds. A play adds
        // one entry and a resume adds none, which is how the two are told apart.
        const size_t starts = facade->started.size();
        press(subtype);  // stopped: play
        EXPECT_EQ(facade->started.size(), starts + 1);
        EXPECT_TRUE(engine->isPlaying());
        press(subtype);  // playing: pause
        // 9 is the engine's paused state, from which the next press resumes.
        EXPECT_EQ(engine->getPlaybackState(), 9);
        press(subtype);  // paused: resume the same song
        EXPECT_TRUE(engine->isPlaying());
        EXPECT_EQ(facade->started.size(), starts + 1);
    }
}

TEST_F(RemoteControlTest, NextAlwaysPreviousNotOnRadioOthersIgnored) {
    engine->setPlayList(songs(3), 6, std::string("排行榜"), std::string("1"));
    engine->playIndex(1);
    driver.settle();
    // From index 1 the next song is "2", and the previous key then leads back to "1".
    press(104);
    EXPECT_EQ(facade->started.back(), "2");
    press(105);
    EXPECT_EQ(facade->started.back(), "1");
    const size_t starts = facade->started.size();
    press(108);  // seeking: ignored
    EXPECT_EQ(facade->started.size(), starts);
    // The second argument is the kind of list; 9 marks a radio channel, where 105 is refused and
    // 104 still works.
    engine->setPlayList(songs(3), 9, std::string("电台"), std::string("9"));
    engine->playIndex(1);
    driver.settle();
    press(105);
    // playIndex(1) had already put "1" at the end; a working previous key would have added "0".
    EXPECT_EQ(facade->started.back(), "1") << "no previous on a radio channel";
    press(104);
    EXPECT_EQ(facade->started.back(), "2");
}

TEST_F(ShellTest, TurnReachesSplashMainScreenAndPlayerBottomFirstAndTheSplashChangesOnlyAcrossClasses) {
    launch();
    auto splash = std::dynamic_pointer_cast<SplashScreenViewController>(rootStack()->viewControllers()[0]);
    std::vector<std::string> journal;
    rootStack()->pushViewController(std::make_shared<RotationRecorder>([&](int o) {
        // Bottom first: the splash and the main screen have laid out when the player hears it.
        const bool portrait = orientation::isPortrait(o);
        // The widths are checked inside the callback, since after the turn they would be right in
        // whichever order the screens were told.
        EXPECT_EQ(splash->view()->frame().width(), portrait ? 768 : 1024);
        EXPECT_EQ(mainScreen()->view()->frame().width(), portrait ? 768 : 1024);
        journal.push_back("player" + std::to_string(o));
    }), false);
    EXPECT_EQ(splash->wholeBG()->image(), nullptr) << "not laid out before it first shows";
    driver.turn(orientation::LandscapeLeft);
    auto picture = splash->wholeBG()->image();
    ASSERT_NE(picture, nullptr);
    // The picture is 20 points lower than the screen on its side, 768 - 20 = 748; upright it is
    // 1024 - 20 = 1004.
    EXPECT_EQ(picture->size(), (Size{1024, 748}));
    driver.turn(orientation::LandscapeRight);  // within the class: nothing changes
    // Compares the image object itself, so even loading an equal picture again would fail.
    EXPECT_EQ(splash->wholeBG()->image(), picture);
    driver.turn(orientation::Portrait);
    EXPECT_EQ(splash->wholeBG()->image()->size(), (Size{768, 1004}));
    EXPECT_EQ(splash->view()->frame(), (Rect{0, 0, 768, 1004}));
    // The numbers are the orientation values in the order of the three turns; the player hears
    // each turn once, including the one within the class.
    EXPECT_EQ(journal, (std::vector<std::string>{"player4", "player3", "player1"}));
}

TEST_F(ShellTest, EveryNavigationBarDrawsTheTitleBarPicturesOnce) {
    launch();
    auto capture = [](NavigationBar& bar) { return render::view(bar); };
    // A black bar with a tint: the dialog's title picture, the tint kept.
    auto dark = std::make_shared<NavigationBar>(Rect{0, 0, 540, 44});
    dark->setBarStyle(NavigationBar::Black);
    dark->setTintColor(Color::rgb255(200, 0, 0));
    // Drawing is what may clear a bar's tint, so each bar is captured before its tint is read.
    const auto darkShot = capture(*dark);
    EXPECT_EQ(dark->tintColor(), Color::rgb255(200, 0, 0));
    // Any other bar: the title-bar picture, and it loses its tint for good.
    auto plain = std::make_shared<NavigationBar>(Rect{0, 0, 540, 44});
    plain->setTintColor(Color::rgb255(0, 200, 0));
    const auto plainShot = capture(*plain);
    EXPECT_EQ(plain->tintColor(), Color::clear());
    // The centre of the 540 x 44 bar, away from its edges.
    auto pixel = [](const ImageData& img) { return testsupport::pixelAt(img, 270, 22); };
    EXPECT_LT(pixel(darkShot).b, 80) << "the dark dialog picture";
    EXPECT_GT(pixel(plainShot).b, pixel(plainShot).r) << "the blue title-bar picture";
    // The dark picture needs both the black style and a tint that is not clear; this bar lost its
    // tint at the first drawing, so changing the style comes too late.
    plain->setBarStyle(NavigationBar::Black);
    capture(*plain);
    EXPECT_EQ(plain->tintColor(), Color::clear()) << "a cleared tint keeps the title-bar picture";
}
