// The global dialog as a sheet: typing rules, buttons and their delegate, going to the
// background, its size; the application delegate's new-list name rule; the music-video entry.
#include <gtest/gtest.h>

#include "Utils/Parser/MVItem.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Keyboard.h"
#include "player/LvAudioPlayer.h"
#include "shell/LvGlobalDlg.h"
#include "shell/ShellFixture.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

// Takes every button and writes what it heard, with the singer OK saw.
class Listener : public LvGlobalDlgDelegate {
public:
    std::vector<std::string> heard;
    // "-" means that OK was never heard, which keeps it apart from "", an OK with no singer.
    std::string singerAtOk = "-";
    // Returning true tells the dialog that the button is taken, so the dialog stays up until
    // someone closes it. The singer is read during the call, while the dialog is there to ask.
    bool leftBtnPressed(LvGlobalDlg* d) override {
        singerAtOk = d->getSingerName();
        heard.push_back("left");
        return true;
    }
    bool rightBtnPressed(LvGlobalDlg*) override {
        heard.push_back("right");
        return true;
    }
    bool centerBtnPressed(LvGlobalDlg*) override {
        heard.push_back("center");
        return true;
    }
};

// Records the pickers it is asked for.
class PickerApp : public LirvoPadAppDelegate {
public:
    std::vector<std::string> pickers;
    // Only writes down the name, so the tests can see which name passed the rule without a picker
    // covering the screen.
    void showPicker(const std::string& name) override { pickers.push_back(name); }
};

// A player whose state the test sets; pause pauses.
class StatePlayer : public LvAudioPlayer {
public:
    // The tests set this to 5 before each step, and pause() alone changes it to 9, so reading 9
    // proves that a pause was asked for.
    int32_t state = 0;
    void pause() override { state = 9; }
    int32_t playbackState() override { return state; }
};

}  // namespace

class GlobalDialogTest : public ShellTest {
protected:
    // Launches with the recording delegate in place of the usual one; it has to be handed over at
    // launch to receive the picker calls.
    void SetUp() override {
        ShellTest::SetUp();
        launch(pickerApp);
    }
    void TearDown() override {
        pickerApp.reset();
        ShellTest::TearDown();
    }
    std::shared_ptr<ViewController> splash() const { return rootStack()->viewControllers().front(); }
    // Null when nothing is presented and also when the presented controller is of another type.
    std::shared_ptr<LvGlobalDlg> shown() const {
        return std::dynamic_pointer_cast<LvGlobalDlg>(rootStack()->presentedViewController());
    }
    // Presents as the openers do: a form sheet from the first controller, then resizeAfterAll.
    void present(const std::shared_ptr<LvGlobalDlg>& d) {
        splash()->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
        d->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        splash()->presentViewController(d, true);
        // Has to follow the presentation: it changes the frame of the view's container, and there
        // is no container before that.
        d->resizeAfterAll();
        driver.settle();
    }
    // Makes each variant by number, with 7 as the default. 3 and 4 come from the same factory:
    // without a song it gives the new-list name, with a song and a singer the lyric search.
    std::shared_ptr<LvGlobalDlg> make(int type) {
        switch (type) {
            case 0: return LvGlobalDlg::initLoginVerifyWithImage(nullptr, "K", listener);
            case 1: return LvGlobalDlg::initWithMsg("确定要注销吗？", listener);
            case 2: return LvGlobalDlg::initOneBtnWithMsg("网络连接异常。", listener);
            case 3: return LvGlobalDlg::initInputFieldWithDelegate(listener);
            case 4: return LvGlobalDlg::initInputFieldWithDelegate(listener, "晚风", "");
            case 5: return LvGlobalDlg::initLyricListWithDelegate(listener, {});
            case 6: return LvGlobalDlg::initForbiddenViewWithDelegate(listener);
            default: return LvGlobalDlg::initLoginViewWithDelegate(listener, "10001", "p");
        }
    }
    std::shared_ptr<PickerApp> pickerApp = std::make_shared<PickerApp>();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

// Typing arrives character by character, so the first ten of the twelve stay. A paste is judged as
// a whole: with eight in the field "abc" would make eleven and is refused, while "ab" makes
// exactly ten and is taken.
TEST_F(GlobalDialogTest, NewListNameTakesTenCharactersAndReturnActsAsOk) {
    auto d = make(3);
    present(d);
    ASSERT_EQ(shown(), d);
    EXPECT_TRUE(d->verifyCodetextField()->isFirstResponder()) << "the keyboard goes to the name";
    driver.type("一二三四五六七八九十十一");
    EXPECT_EQ(d->inputContent(), "一二三四五六七八九十") << "the 11th character is refused";
    driver.backspace(2);
    EXPECT_EQ(d->inputContent(), "一二三四五六七八") << "deleting always works";
    driver.paste("abc");
    EXPECT_EQ(d->inputContent(), "一二三四五六七八") << "a paste past 10 is refused whole";
    driver.paste("ab");
    EXPECT_EQ(d->inputContent(), "一二三四五六七八ab");
    EXPECT_TRUE(driver.pressReturn());
    EXPECT_EQ(listener->heard, std::vector<std::string>{"left"});
    EXPECT_EQ(shown(), d) << "the delegate closes it";
    // The listener took the button, so closing falls to the test.
    d->close();
    driver.advance(1);
    EXPECT_FALSE(shown());
}

TEST_F(GlobalDialogTest, LyricSearchWithoutSingerAndAnEmptySong) {
    auto d = make(4);
    present(d);
    EXPECT_EQ(d->verifyCodetextField()->text(), "晚风");
    EXPECT_EQ(d->singerNameField()->text(), "");
    EXPECT_EQ(d->singerNameField()->placeholder(), "歌手名称");
    EXPECT_EQ(d->singerNameField()->returnKeyType(), ReturnKeyType::Search);
    ASSERT_TRUE(driver.tap("dcLvGlobalDlgleftBtn"));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"left"});
    EXPECT_EQ(listener->singerAtOk, "") << "no singer hands over an empty name";

    // Forgets the first OK, so that an empty list further down means the second one was not heard.
    listener->heard.clear();
    // Puts the focus on the song, where the typing below has to land.
    d->verifyCodetextField()->becomeFirstResponder();
    ASSERT_TRUE(driver.tap(d->verifyCodetextField()->clearButton()->self()));
    EXPECT_EQ(d->verifyCodetextField()->text(), "");
    EXPECT_FALSE(d->leftBtn()->isEnabled()) << "clearing the song disables OK";
    driver.type("夜");
    EXPECT_TRUE(d->leftBtn()->isEnabled()) << "one character enables it";
    driver.backspace();
    EXPECT_FALSE(d->leftBtn()->isEnabled());
    // Calls the handler itself, since the disabled button takes no tap. It shows that the handler
    // checks for an empty song on its own and does not rely on the button's state.
    d->leftBtnPressed(d->leftBtn());
    EXPECT_TRUE(listener->heard.empty()) << "OK with an empty song does nothing";
    ASSERT_TRUE(driver.tap("dcLvGlobalDlgrightBtn"));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"right"});
    d->close();
    driver.advance(1);
}

// The notification takes the search and its keyboard away but leaves the new-list name with both.
// Each expectation compares with type == 3, so one line checks both outcomes.
TEST_F(GlobalDialogTest, BackgroundDismissesTheLyricSearchButNotTheNewListName) {
    for (int type : {4, 3}) {
        SCOPED_TRACE(type);
        auto d = make(type);
        present(d);
        NotificationCenter::defaultCenter().post("MyEnterBackgroundNotification");
        EXPECT_EQ(shown() == d, type == 3);
        EXPECT_EQ(Keyboard::isShown(), type == 3);
        // Only the new-list name is still up here; the search has already gone.
        if (type == 3) d->closeWithoutAnimation();
    }
    EXPECT_TRUE(listener->heard.empty()) << "no delegate is told";
}

// Presents by hand instead of with present(), because the container's frame must be read between
// the presentation and resizeAfterAll.
TEST_F(GlobalDialogTest, ResizeAfterAllSizesOnlyTheTwoInputVariants) {
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        auto d = make(type);
        splash()->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
        d->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        splash()->presentViewController(d, true);
        View* container = d->view()->superview();
        ASSERT_TRUE(container);
        const Rect before = container->frame();
        d->resizeAfterAll();
        const bool sized = type == 3 || type == 4;
        // Narrowed about its own middle, with the top edge kept. A container 540 wide at x 242
        // would give 242 + (540 - 356) / 2 = 334.
        const Rect sheet{before.x() + (before.width() - 356) / 2, before.y(), 356, 280};
        EXPECT_EQ(container->frame(), sized ? sheet : before);
        // Compared with sized in both directions: the two input variants must have exactly these
        // margins, and the others must not.
        EXPECT_EQ(container->autoresizingMask() ==
                      (autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin),
                  sized);
        // The first subview is the lowest one, the background picture. Its frame has to match the
        // picture even where the container has another size.
        const Rect own{{0, 0}, d->bgImage()->size()};
        EXPECT_EQ(d->view()->subviews().front()->frame(), own) << "the picture is drawn at its own size, never stretched";
        d->closeWithoutAnimation();
    }
}

// The order of the steps matters: the name is trimmed, then cut to ten characters, then checked.
// An empty name closes the dialog silently, a name already in use closes it with a toast, and any
// other goes to the picker.
TEST_F(GlobalDialogTest, NewListNameRule) {
    auto lists = std::make_shared<UserListDictionary>();
    (*lists)["我的最爱"] = nullptr;
    // Adds one list of the user's to the clash check. The null value is enough, as the rule needs
    // only the name.
    AppData::getInstance().setCustomListDictionary(lists);
    struct Case {
        std::string typed;   // put in the field as it is
        std::string picker;  // "" : no picker
        bool toast;
    } cases[] = {
        {"一二三四五六七八九十十一", "一二三四五六七八九十", false},  // twelve keep the first ten
        {" \n 歌单一二三四五六七八九\n", "歌单一二三四五六七八", false},  // trimmed before the cut
        {"本地歌曲", "", true},
        {"下载歌曲", "", true},
        {"我的最爱", "", true},
        {"", "", false},
        {"  \n ", "", false},
        {"Driving Mix", "Driving Mi", false},
        {"晚风", "晚风", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        pickerApp->pickers.clear();
        app->showNewListDlg();
        auto d = shown();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->type(), 3);
        // setText goes round the typing rule, so names of more than ten characters reach the
        // delegate and its own cut is tested.
        d->verifyCodetextField()->setText(c.typed);
        ASSERT_TRUE(driver.tap("dcLvGlobalDlgleftBtn"));
        const bool picked = !c.picker.empty();
        EXPECT_FALSE(shown()) << "closed in every case";
        EXPECT_EQ(pickerApp->pickers, picked ? std::vector<std::string>{c.picker} : std::vector<std::string>{});
        ToastView* toast = nullptr;
        // findText gives the view that holds the words, so the loop climbs through its parents to
        // the toast whose alpha is read. If the words are not on screen it does not run and toast
        // stays null.
        for (View* v = driver.findText("播放列表重名了，再换一个名称吧。").get(); v; v = v->superview())
            if ((toast = dynamic_cast<ToastView*>(v))) break;
        EXPECT_EQ(toast != nullptr, c.toast);
        if (toast) {
            // 1.99 and 0.01 seconds meet the end exactly: still opaque just before 2 seconds, gone
            // at 2.
            driver.advance(1.99);
            EXPECT_DOUBLE_EQ(toast->alpha(), 1.0);
            driver.advance(0.01);
            EXPECT_DOUBLE_EQ(toast->alpha(), 0.0) << "2000 ms";
        }
        // Time for what is left of this case to go, so the next one does not find an old toast.
        driver.advance(1.5);
    }
    // Cancel closes.
    app->showNewListDlg();
    ASSERT_TRUE(shown());
    ASSERT_TRUE(driver.tap("dcLvGlobalDlgrightBtn"));
    driver.advance(1);
    EXPECT_FALSE(shown());
}

// Turns the device before opening, so each sheet is laid out for its orientation from the start.
// The new list comes through the application's own entry and the search through present(), and
// both are compared with stored pictures.
TEST_F(GlobalDialogTest, NewListSheetInBothOrientations) {
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        driver.turn(o);
        const std::string side = o == orientation::Portrait ? "portrait" : "landscape";
        app->showNewListDlg();
        driver.type("新歌单");
        driver.advance(1);
        auto d = shown();
        ASSERT_TRUE(d);
        View* container = d->view()->superview();
        EXPECT_EQ(container->frame().size, (Size{356, 280}));
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "global_dialog_new_list_" + side));
        // Closed without animation, so the search can be presented straight away and nothing of
        // this sheet shows in its picture.
        d->closeWithoutAnimation();

        auto search = LvGlobalDlg::initInputFieldWithDelegate(listener, "晚风", "");
        present(search);
        driver.advance(1);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "global_dialog_lyric_search_" + side));
        search->closeWithoutAnimation();
    }
}

// The network status decides: 1 starts the video at once, 2 asks first, 0 only shows a toast.
// Whether the song was paused tells which way was taken.
TEST_F(GlobalDialogTest, MusicVideoAsksOnAMobileNetwork) {
    auto player = std::make_shared<StatePlayer>();
    // The engine is shared, so the application delegate meets this player when it pauses the song.
    LvPlayEngine::sharePlayEngine()->setAudioPlayerForTesting(player);
    auto item = std::make_shared<MVItem>();
    item->setHref6("http://127.0.0.1:9/mv/1.mp4");
    auto& network = ReachabilityManager::sharedInstance();

    network.setNetworkStatus(1);
    player->state = 5;
    app->presentMVVCWithMVItem(item);
    EXPECT_FALSE(AlertView::visibleAlert()) << "Wi-Fi shows it at once";
    EXPECT_EQ(player->state, 9) << "the song pauses for the video";

    network.setNetworkStatus(2);
    // Refusing comes first and must leave the song playing, so that the pause seen in the second
    // round can only come from agreeing.
    for (const char* answer : {"取消", "确定"}) {
        SCOPED_TRACE(answer);
        player->state = 5;
        app->presentMVVCWithMVItem(item);
        driver.settle();
        auto alert = AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), "非WiFi网络，是否继续播放？");
        // The application holds the item while the question is open, since the answer comes long
        // after the call that passed it in.
        EXPECT_EQ(app->mvItem(), item);
        EXPECT_EQ(player->state, 5) << "nothing before the answer";
        ASSERT_TRUE(driver.tapText(answer));
        driver.advance(1);
        EXPECT_FALSE(AlertView::visibleAlert());
        EXPECT_EQ(player->state, std::string(answer) == "确定" ? 9 : 5);
    }

    // Without a network there is nothing to ask: no alert appears and the song goes on.
    network.setNetworkStatus(0);
    player->state = 5;
    app->presentMVVCWithMVItem(item);
    driver.settle();
    EXPECT_NE(driver.findText("无网络，请检查网络设置！"), nullptr);
    EXPECT_FALSE(AlertView::visibleAlert());
    EXPECT_EQ(player->state, 5);
    // Lets the toast run out before the fixture is taken down.
    driver.advance(4);
}
