// The custom alert dialog by variant: buttons and their delegate, typing rules, going to the
// background, its size and its pictures.
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "shell/KivoLoginAlertView.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Takes the buttons it is told to (the others close the alert) and writes what it heard.
class Listener : public KivoLoginAlertViewDelegate {
public:
    // Set one to false to play a delegate without that callback.
    bool left = true, right = true, center = true;
    std::vector<std::string> heard;
    bool leftBtnPressedInAlertView(KivoLoginAlertView*) override { return note("left", left); }
    bool rightBtnPressedInAlertView(KivoLoginAlertView*) override { return note("right", right); }
    bool centerBtnPressedInAlertView(KivoLoginAlertView*) override { return note("center", center); }

private:
    // The flag is also the answer to the alert: true leaves the closing to the delegate, false
    // lets the alert close itself. Only a taken button is written down.
    bool note(const std::string& what, bool takes) {
        if (takes) heard.push_back(what);
        return takes;
    }
};

// Four bytes for each of the 100 x 40 pixels, 16000 in all, every one of them 90, so the picture
// is evenly grey and partly transparent.
ImagePtr verifyPicture() {
    ImageData d;
    d.width = 100;
    d.height = 40;
    d.rgba.assign(100 * 40 * 4, 90);
    return Image::withData(d);
}

}  // namespace

class KivoLoginAlertViewTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen();
    }
    // Every variant the class offers, made with the listener.
    std::shared_ptr<KivoLoginAlertView> make(int type) {
        // Types 3 and 4 share a factory and differ in whether a song and a singer are given; 7 is
        // the default.
        switch (type) {
            case 0: return KivoLoginAlertView::initLoginVerifyAlertViewWithImage(verifyPicture(), "K1", listener);
            case 1: return KivoLoginAlertView::initAlertViewWithMsg("确定要注销吗？", listener);
            case 2: return KivoLoginAlertView::initOneBtnAlertViewWithMsg("网络连接异常。", listener);
            case 3: return KivoLoginAlertView::initInputFieldWithDelegate(listener);
            case 4: return KivoLoginAlertView::initInputFieldWithDelegate(listener, "晚风", "");
            case 5: return KivoLoginAlertView::initLyricListWithDelegate(listener);
            case 6: return KivoLoginAlertView::initForbiddenViewWithDelegate(listener);
            default: return KivoLoginAlertView::initLoginViewWithDelegate(listener);
        }
    }
    // Compares the object itself, so another alert on screen counts as not shown.
    static bool shown(const std::shared_ptr<KivoLoginAlertView>& a) { return AlertView::visibleAlert() == a; }
    testsupport::TempHome home;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

// The code is checked blank, too long and padded. Until the end the alert stays up, because the
// listener takes OK and the closing is left to the test.
TEST_F(KivoLoginAlertViewTest, VerificationCodeVariant) {
    auto alert = make(0);
    alert->show();
    ASSERT_TRUE(shown(alert));
    EXPECT_TRUE(alert->verifyCodetextField()->isFirstResponder()) << "the keyboard goes to the code";
    EXPECT_TRUE(Keyboard::isShown());
    // Two spaces are text in the field but a blank code once trimmed, so OK does nothing and the
    // alert stays.
    driver.type("  ");
    driver.tap("dcKivoLoginAlertViewleftBtn");
    EXPECT_TRUE(listener->heard.empty()) << "a blank code is ignored";
    EXPECT_TRUE(shown(alert));
    driver.backspace(2);
    driver.type(std::string(31, '7'));
    EXPECT_EQ(alert->verifyCodetextField()->text(), std::string(30, '7')) << "the 30th character is the last";
    // A full field refuses this edit as well, though it would make the text shorter; below the
    // limit deleting works.
    driver.backspace();
    EXPECT_EQ(alert->verifyCodetextField()->text().size(), 30u) << "at 30 only the clear button empties it";
    driver.tap(alert->verifyCodetextField()->clearButton()->self());
    EXPECT_EQ(alert->verifyCodetextField()->text(), "");
    // The field keeps the spaces; inputContent() is what takes them off.
    driver.type(" 4711 ");
    EXPECT_EQ(alert->inputContent(), "4711");
    EXPECT_TRUE(driver.pressReturn()) << "the return key acts as OK";
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"left"}));
    EXPECT_TRUE(shown(alert)) << "the delegate closes it";
    alert->close();
    EXPECT_FALSE(shown(alert));
    EXPECT_FALSE(Keyboard::isShown());
}

// A refused OK closes the alert without being noted, while a taken cancel leaves it open. That is
// why the list at the end holds one "right" for each of the two types and no "left".
TEST_F(KivoLoginAlertViewTest, DelegateWithOnlyTheRightCallback) {
    listener->left = false;
    for (int type : {0, 3}) {
        SCOPED_TRACE(type);
        auto alert = make(type);
        alert->show();
        // Something has to be typed, because OK ignores a blank code before it ever asks the
        // delegate.
        driver.type("12");
        driver.tap("dcKivoLoginAlertViewleftBtn");
        EXPECT_FALSE(shown(alert)) << "OK closes by itself";
        // The first alert has closed itself, so cancel needs a new one.
        alert = make(type);
        alert->show();
        driver.tap("dcKivoLoginAlertViewrightBtn");
        EXPECT_TRUE(shown(alert)) << "cancel waits for the delegate";
        alert->close();
    }
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"right", "right"}));
}

TEST_F(KivoLoginAlertViewTest, MessageVariantWithoutDelegateClosesAtOnce) {
    auto alert = KivoLoginAlertView::initOneBtnAlertViewWithMsg(std::string(400, 'W'), {});
    alert->show();
    std::weak_ptr<KivoLoginAlertView> weak = alert;
    // Gives up the test's own reference, so from here on only the screen can keep the alert alive.
    // It must last until the button is tapped and be gone right after, which also shows that it
    // holds no reference to itself.
    alert.reset();
    ASSERT_TRUE(weak.lock()) << "kept while on screen";
    EXPECT_EQ(weak.lock()->contentLabel()->numberOfLines(), 8);
    EXPECT_TRUE(weak.lock()->contentLabel()->currentLayout().truncated) << "a long message is cut at 8 lines";
    ASSERT_TRUE(driver.tapText("确定"));
    EXPECT_FALSE(AlertView::visibleAlert()) << "closed without animation";
    EXPECT_FALSE(weak.lock());
}

TEST_F(KivoLoginAlertViewTest, BackgroundClosesEveryVariantButTheNewListName) {
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        auto alert = make(type);
        // The list variant has an opening call of its own.
        if (type == 5) alert->showList();
        else alert->show();
        ASSERT_TRUE(shown(alert));
        NotificationCenter::defaultCenter().post("MyEnterBackgroundNotification");
        EXPECT_EQ(shown(alert), type == 3);
        // Says nothing about type 3, whose keyboard may stay up with it; for every other type the
        // keyboard must be gone.
        EXPECT_FALSE(type != 3 && Keyboard::isShown());
        // Needed for type 3, which is still open. For the others it is a second close, on an alert
        // that has already gone.
        alert->close();
    }
    EXPECT_TRUE(listener->heard.empty()) << "no delegate is told";
}

// Goes through every variant, since both the size and the hiding of pictures are decided for each
// of them.
TEST_F(KivoLoginAlertViewTest, SizeFromItsPictureAndOnlyTheVerificationPictureShows) {
    const Size dialog = Image::named("dialog_bg.png")->size();
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        auto alert = make(type);
        alert->show();
        driver.settle();
        const Size own = alert->bgImage()->size();
        const bool taller = type >= 2 && type <= 4;
        // The taller variants get 55 more points above the picture, with the origin moved up by as
        // much. A 300 x 200 picture gives {0, -55, 300, 255}, which still ends at 200, so the
        // picture keeps its place.
        EXPECT_EQ(alert->bounds(), taller ? (Rect{0, -55, own.width, own.height + 55}) : (Rect{{0, 0}, own}));
        if (type != 5 && type != 6) EXPECT_EQ(own, dialog);
        // Only direct subviews that are image views are looked at. Each must be hidden unless it
        // has the verification picture's tag.
        for (const auto& v : alert->subviews())
            if (dynamic_cast<ImageView*>(v.get()))
                EXPECT_EQ(v->isHidden(), v->tag() != KivoLoginAlertView::kVerifyPictureTag);
        alert->close();
    }
    // A picture the platform adds later hides as it arrives.
    auto alert = make(0);
    auto extra = std::make_shared<ImageView>(Image::named("dialog_bg.png"));
    alert->addSubview(extra);
    // The hiding happens on addSubview itself, with no layout or settling in between, and it must
    // leave the tagged picture alone.
    EXPECT_TRUE(extra->isHidden());
    EXPECT_FALSE(alert->viewWithTag(KivoLoginAlertView::kVerifyPictureTag)->isHidden());
}

// Three forms in turn, each closed before the next opens. One listener serves them all, so its
// list at the end covers every OK pressed on the way.
TEST_F(KivoLoginAlertViewTest, NameLimitLyricSearchAndAccountForm) {
    auto alert = make(3);
    alert->show();
    driver.type("一二三四五六七八九十十一");
    EXPECT_EQ(alert->inputContent(), "一二三四五六七八九十");
    driver.paste("x");
    EXPECT_EQ(alert->inputContent(), "一二三四五六七八九十");
    // Unlike the verification code, a name at its limit can still be shortened with a backspace.
    driver.backspace();
    EXPECT_EQ(alert->inputContent(), "一二三四五六七八九");
    alert->close();

    alert = make(4);
    alert->show();
    EXPECT_EQ(alert->verifyCodetextField()->text(), "晚风");
    EXPECT_EQ(alert->iSingerNameField()->placeholder(), "歌手名称");
    driver.backspace(2);
    EXPECT_FALSE(alert->leftBtn()->isEnabled()) << "no song name";
    // The button is off, so the tap reaches no delegate.
    driver.tap("dcKivoLoginAlertViewleftBtn");
    EXPECT_TRUE(listener->heard.empty());
    driver.type("夜曲");
    EXPECT_TRUE(alert->leftBtn()->isEnabled());
    alert->close();

    alert = make(7);
    alert->show();
    EXPECT_TRUE(alert->iSingerNameField()->isSecureTextEntry());
    // Refused character by character: the "a" goes, the "0" and the "1" stay. The leading zero is
    // only caught when OK is pressed.
    driver.type("a01");
    EXPECT_EQ(alert->inputContent(), "01") << "a letter is refused, a 0 is not";
    driver.tap("dcKivoLoginAlertViewleftBtn");
    EXPECT_FALSE(alert->loginErrorInfo()->isHidden()) << "a leading zero";
    driver.backspace(2);
    EXPECT_TRUE(alert->loginErrorInfo()->isHidden()) << "any edit hides the error";
    // Twelve digits typed, the first ten kept.
    driver.type("100012345678");
    EXPECT_EQ(alert->inputContent(), "1000123456");
    // In this variant the second field is the secure one, and it has a limit of its own: 22
    // characters typed, 20 kept.
    alert->iSingerNameField()->becomeFirstResponder();
    driver.type(std::string(22, 'p'));
    EXPECT_EQ(alert->GetSingerName().size(), 20u);
    driver.tap("dcKivoLoginAlertViewleftBtn");
    // A single "left" for the whole test: neither the empty song nor the account with a leading
    // zero got as far as the delegate.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"left"}));
    EXPECT_FALSE(alert->leftBtn()->isEnabled()) << "OK waits with its spinner";
    alert->close();
}

// Turns the device before each pair, so the alerts are laid out for that orientation when they
// open. The code is typed before its capture, so its picture shows the field filled in.
TEST_F(KivoLoginAlertViewTest, VerificationAndMessageInBothOrientations) {
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        driver.turn(o);
        const std::string side = o == orientation::Portrait ? "portrait" : "landscape";
        auto code = make(0);
        code->show();
        driver.type("47");
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "alert_verify_" + side));
        code->close();
        // The text starts with a tab and spaces and runs over several lines, so the stored picture
        // covers both the indent and the wrapping.
        auto message = KivoLoginAlertView::initOneBtnAlertViewWithMsg(
            "\t       非常抱歉，由于版权的限制，我们暂时不能为中国大陆以外地区的Lirvo用户提供在线服务。非常感谢您的谅解和支持。",
            {});
        message->show();
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "alert_message_" + side));
        // Closed here, before the next turn, so that the verification alert opens on an empty
        // screen.
        message->close();
    }
}
