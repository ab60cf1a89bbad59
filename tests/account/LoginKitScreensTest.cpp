// The login kit's screens and their coordinator, driven by a scripted kit: the screen each
// callback brings, the error alerts and the fresh password screen after them, the empty-field
// alerts, the login flags, the code fields, the SMS countdown and the code screens' turns.
#include <gtest/gtest.h>

#include <set>

#include "account/NembaLoginSmsCheckViewController.h"
#include "account/NembaLoginViewController.h"
#include "account/NembaPicCodeViewController.h"
#include "account/NembaSdkInterface.h"
#include "kit/ui/AlertView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Answers what the script says and writes down every call.
class ScriptedKit : public NembaSdk_v2 {
public:
    // One line for each recorded call, in order. Tests compare the whole list, so an extra or
    // missing call fails as surely as a wrong one.
    std::vector<std::string> calls;
    // Fills the account field of a new password screen, so it has to be set before that screen is
    // made.
    std::string lastUser = "10001";
    std::set<std::string> proofs;  // accounts with a remembered proof
    // Zero lets the screen wait for a callback. Any other value used here is an error, which the
    // screen reports at once without waiting.
    int answer = 0;                // what every call that starts something answers

    std::string lastLoginUser() override { return lastUser; }
    bool hasRememberPwdSig(const std::string& account) override { return proofs.count(account) > 0; }
    int loginWithPasswd_v2(const std::string& account, const std::optional<std::string>& password, int flag,
                           Delegate) override {
        // A missing password is written as (nil), so it cannot be confused with an empty one.
        calls.push_back("login " + account + " " + password.value_or("(nil)") + " " + std::to_string(flag));
        return answer;
    }
    // Answers nothing, so the scripted error does not touch it; it is only recorded.
    void resetLoginProcess() override { calls.push_back("reset"); }
    int refreshPictureData_v2(Delegate) override {
        calls.push_back("refresh picture");
        return answer;
    }
    int checkPictureAndLogin_v2(const std::string& code, Delegate) override {
        calls.push_back("picture " + code);
        return answer;
    }
    int refreshSmsCode_v2(Delegate) override {
        calls.push_back("refresh sms");
        return answer;
    }
    int checkSmsCodeAndLogin_v2(const std::string& code, Delegate) override {
        calls.push_back("sms " + code);
        return answer;
    }
};

// Stands in for the app's own screen: the coordinator presents its screens over it and reports a
// success to it.
class Presenter : public NembaUIDelegate {
public:
    void loadView() override { setView(View::make(Rect{0, 0, 1024, 748})); }
    // Both values are joined with a slash, so one comparison checks each of them and their order.
    void uiLoginSuccessSig(const std::string& sig, const std::string& info) override { success = sig + "/" + info; }
    std::string success;
};

// Real encoded bytes, because the picture screen has to decode them; the 100 by 40 size is checked
// afterwards on the image it shows.
std::string pngBytes() {
    ImageData d;
    d.width = 100;
    d.height = 40;
    d.rgba.assign(size_t(100) * 40 * 4, 120);
    return d.encodePNG();
}

}  // namespace

// The tests play the kit's side: they call the coordinator as the kit would, press the real
// controls, and read what reached the scripted kit.
class LoginKitScreensTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen();
        // The plain root view from makeScreen() makes room for the presenter, which must be in the
        // window before the coordinator presents anything over it.
        root->removeFromSuperview();
        window->setRootViewController(presenter);
        driver.settle();
        coordinator = NembaSdkInterface::initWithSdk(kit, "app", "name", "1.0", presenter);
    }
    void TearDown() override {
        // Alerts are kept outside the fixture, so one left open by a failed test would otherwise
        // be the visible alert of the next.
        AlertView::resetForTesting();
        UiTest::TearDown();
    }
    template <class Screen>
    std::shared_ptr<Screen> current() const {
        // Null when there is no screen and also when the screen is of another kind, so a non-null
        // result proves which one is up.
        return std::dynamic_pointer_cast<Screen>(coordinator->currentScreen());
    }
    std::shared_ptr<NembaLoginViewController> passwordScreen() {
        // The account passed here is not what fills the field: with an empty lastUser the screen
        // asks for an account although 10001 is given.
        coordinator->inputPassword_v2(kit.get(), "10001");
        driver.settle();
        return current<NembaLoginViewController>();
    }
    // The alert on screen, its title, and its button pressed.
    std::string takeAlert() {
        auto alert = AlertView::visibleAlert();
        // A text instead of a failure, so a test that expected an alert shows what it got in the
        // comparison.
        if (!alert) return "(none)";
        // Read before the alert is dismissed. With a message the parts are joined, as in 提示:
        // 验证码错误; without one the title stands alone.
        const std::string title = alert->title() + (alert->message().empty() ? "" : ": " + alert->message());
        // Pressing the button is also what lets the coordinator go on, so a fresh screen can be
        // looked for only after this and the settling.
        alert->dismissWithClickedButtonIndex(0, false);
        driver.settle();
        return title;
    }

    std::shared_ptr<ScriptedKit> kit = std::make_shared<ScriptedKit>();
    std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
    std::shared_ptr<NembaSdkInterface> coordinator;
};

TEST_F(LoginKitScreensTest, TheLoginFlagFollowsTheRememberedProof) {
    // The screen asks for the proof while it is being built, so this comes first.
    kit->proofs = {"10001"};
    auto screen = passwordScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->accountField()->text(), "10001") << "the last account";
    // Fifteen characters that only show that a password is remembered. They are not sent: the
    // login goes out with no password and flag 8.
    EXPECT_EQ(screen->passwordField()->text().size(), 15u) << "the filler";
    EXPECT_TRUE(screen->usesRememberedPwd());
    EXPECT_EQ(screen->loginView()->frame(), (Rect{198, 63, 628, 414}));
    ASSERT_TRUE(driver.tap("dcNembaLoginViewControllerloginButton"));
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"login 10001 (nil) 8"}));
    EXPECT_FALSE(screen->loginButton()->isEnabled());
    EXPECT_FALSE(screen->accountField()->isEnabled());
    EXPECT_TRUE(screen->indicatorView()->isAnimating());

    // Another account: no proof, so the filler goes and the typed password is sent.
    screen->resetCtrls();
    // The first login has been checked, so the list starts anew for the second.
    kit->calls.clear();
    driver.tap("dcNembaLoginViewControlleraccountField");
    // Takes the last digit away, 10001 to 1000, and the typed 2 makes 10002, an account without a
    // proof.
    driver.backspace();
    driver.type("2");
    EXPECT_EQ(screen->accountField()->text(), "10002");
    EXPECT_FALSE(screen->usesRememberedPwd());
    EXPECT_EQ(screen->passwordField()->text(), "");
    driver.pressReturn();
    ASSERT_TRUE(screen->passwordField()->isFirstResponder());
    driver.type("pw");
    driver.pressReturn();
    // A typed password travels with flag 5, where the remembered one had flag 8.
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"login 10002 pw 5"}));
}

TEST_F(LoginKitScreensTest, FillerEmptiedWhenEditingStartsAndTheTypingLimits) {
    kit->proofs = {"10001"};
    auto screen = passwordScreen();
    // The tap alone empties the field, before any key. Otherwise typed characters would be added
    // to the filler and sent with it.
    ASSERT_TRUE(driver.tap("dcNembaLoginViewControllerpasswordField"));
    EXPECT_EQ(screen->passwordField()->text(), "");
    EXPECT_FALSE(screen->usesRememberedPwd());
    driver.type(std::string(19, 'p'));
    EXPECT_EQ(screen->passwordField()->text(), std::string(18, 'p')) << "at most 18";
    driver.tap("dcNembaLoginViewControllerloginButton");
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"login 10001 " + std::string(18, 'p') + " 5"}));
    // The login just sent has disabled the fields, and the account could not be typed without
    // this.
    screen->resetCtrls();
    screen->accountField()->setText("");
    driver.tap("dcNembaLoginViewControlleraccountField");
    // Twelve keys: the letter is refused, ten digits are taken and the eleventh digit is refused.
    driver.type("a12345678901");
    EXPECT_EQ(screen->accountField()->text(), "1234567890") << "numbers only, at most 10";
}

TEST_F(LoginKitScreensTest, EmptyFieldsAreRefusedWithAnAlert) {
    kit->lastUser = "";
    auto screen = passwordScreen();
    driver.tap("dcNembaLoginViewControllerloginButton");
    // Both fields are empty here, and the account is asked for first.
    EXPECT_EQ(takeAlert(), "请输入Kivo号或者帐号");
    screen->accountField()->setText("10001");
    driver.tap("dcNembaLoginViewControllerloginButton");
    EXPECT_EQ(takeAlert(), "请输入密码");
    // The check comes before the kit is called, so a refused login leaves no trace there.
    EXPECT_TRUE(kit->calls.empty());
    EXPECT_EQ(current<NembaLoginViewController>(), screen) << "the same screen stays";
}

TEST_F(LoginKitScreensTest, ErrorAlertsAreFollowedByAFreshPasswordScreen) {
    // Three codes have texts of their own; 7 gets the general failure text.
    struct Case {
        int code;
        const char* title;
    } cases[] = {{19, "网络无连接，请检查网络"}, {5, "密码错误，请重新输入"}, {1, "网络超时，请稍后重试"}, {7, "登录失败。"}};
    kit->proofs = {"10001"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto screen = passwordScreen();
        // Set after the screen is up, so only the login meets the error.
        kit->answer = c.code;
        kit->calls.clear();
        driver.tap("dcNembaLoginViewControllerloginButton");
        EXPECT_EQ(takeAlert(), c.title);
        auto fresh = current<NembaLoginViewController>();
        ASSERT_TRUE(fresh);
        // The old screen is still held here, so the new one cannot happen to have its address and
        // the comparison is reliable.
        EXPECT_NE(fresh, screen);
        // The proof is still there in the script. The fresh screen ignores it, or the same refused
        // password would be offered again.
        EXPECT_FALSE(fresh->usesRememberedPwd()) << "without the remembered password";
        EXPECT_EQ(fresh->passwordField()->text(), "");
        // The kit's login process is reset after the failed call, so the next attempt starts from
        // the beginning.
        EXPECT_EQ(kit->calls.back(), "reset");
        kit->answer = 0;
        // Clears the presenter, so the next round does not present over this round's screen.
        presenter->dismissViewControllerAnimated(false);
    }
    // The code screens take the same table.
    coordinator->showPicture_v2(kit.get(), pngBytes());
    kit->answer = 5;
    // Sets the text directly, without the typing rules; only the refused submit matters here.
    current<NembaPicCodeViewController>()->codeField()->setText("ab12");
    driver.tap("dcNembaPicCodeViewControllersubmitButton");
    EXPECT_EQ(takeAlert(), "密码错误，请重新输入");
    EXPECT_TRUE(current<NembaLoginViewController>());
}

TEST_F(LoginKitScreensTest, PictureCodeScreen) {
    auto password = passwordScreen();
    coordinator->showPicture_v2(kit.get(), pngBytes());
    driver.settle();
    auto screen = current<NembaPicCodeViewController>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->pictureView()->image());
    EXPECT_EQ(screen->pictureView()->image()->size(), (Size{100, 40}));
    EXPECT_TRUE(screen->codeField()->isFirstResponder()) << "the code takes the focus";
    // The screen is kept and only its picture is replaced, so the focus stays in the field and the
    // typing below works without a tap.
    coordinator->showPicture_v2(kit.get(), pngBytes());
    EXPECT_EQ(current<NembaPicCodeViewController>(), screen) << "a new picture on the same screen";
    // Eight keys, of which the first six stay.
    driver.type("12345678");
    EXPECT_EQ(screen->codeField()->text(), "123456") << "at most 6";
    driver.tap(screen->view());
    EXPECT_FALSE(screen->codeField()->isFirstResponder()) << "a tap on the ground hides the keyboard";
    driver.tap("dcNembaPicCodeViewControllerrefreshButton");
    driver.tap("dcNembaPicCodeViewControllersubmitButton");
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"refresh picture", "picture 123456"}));
    EXPECT_FALSE(screen->submitButton()->isEnabled()) << "waits for the kit";
    screen->codeField()->setText("");
    // The submit has disabled the screen until the kit calls back. No callback comes here, so the
    // test enables it by hand.
    screen->setScreenEnabled(true);
    driver.tap("dcNembaPicCodeViewControllersubmitButton");
    EXPECT_EQ(takeAlert(), "请输验证码");
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(orientation::LandscapeLeft));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(orientation::Portrait));
    // One bit for each orientation, set by shifting 1 by the orientation's number; both upright
    // positions and neither landscape one.
    EXPECT_EQ(screen->supportedInterfaceOrientations(),
              (1u << orientation::Portrait) | (1u << orientation::PortraitUpsideDown));
}

TEST_F(LoginKitScreensTest, SmsScreenCountsDownOnceASecond) {
    // The 3 is the wait in seconds before another message can be asked for; the number is shown
    // inside brackets on the screen.
    coordinator->inputSmsCode_v2(kit.get(), 3, 120, "138****0000");
    driver.settle();
    auto screen = current<NembaLoginSmsCheckViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->phoneLabel()->text(), "（138****0000）");
    // Read anew at each call, because the title changes with every second.
    auto title = [&] { return screen->refreshButton()->titleForState(control_state::Normal); };
    EXPECT_EQ(title(), "重新获取(3)");
    EXPECT_FALSE(screen->refreshButton()->isEnabled());
    driver.advance(1);
    EXPECT_EQ(title(), "重新获取(2)");
    driver.advance(1);
    EXPECT_EQ(title(), "重新获取(1)");
    driver.advance(1);
    EXPECT_EQ(title(), "重新获取");
    EXPECT_TRUE(screen->refreshButton()->isEnabled());
    // Well past zero: the count has stopped and does not run on into negative numbers or disable
    // the button again.
    driver.advance(5);
    EXPECT_EQ(title(), "重新获取");
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(orientation::LandscapeRight));

    driver.tap("dcNembaLoginSmsCheckViewControllerrefreshButton");
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"refresh sms"}));
    // Plays the kit's reply to the refresh. The screen stays the same object and its count starts
    // again from 60.
    coordinator->inputSmsCode_v2(kit.get(), 60, 120, "138****0000");
    EXPECT_EQ(current<NembaLoginSmsCheckViewController>(), screen) << "the same screen counts again";
    EXPECT_EQ(title(), "重新获取(60)");

    driver.tap("dcNembaLoginSmsCheckViewControllersubmitButton");
    EXPECT_EQ(takeAlert(), "请输入短信验证码");
    screen->codeField()->becomeFirstResponder();
    // Seven digits, of which the last is refused; return then acts as the submit button.
    driver.type("9876543");
    EXPECT_EQ(screen->codeField()->text(), "987654");
    driver.pressReturn();
    EXPECT_EQ(kit->calls.back(), "sms 987654");
    EXPECT_FALSE(screen->codeField()->isEnabled());
    // The kit refuses the code but the login goes on, so the same screen is opened for another try
    // instead of a fresh password screen.
    coordinator->inputSmsCodeError("验证码错误");
    EXPECT_EQ(takeAlert(), "提示: 验证码错误");
    EXPECT_TRUE(screen->codeField()->isEnabled()) << "enabled again";
}

TEST_F(LoginKitScreensTest, SuccessAndFailureOfTheKit) {
    auto screen = passwordScreen();
    // Fills the two fields of the screen that is up. No login reaches the kit by this, as the call
    // list below holds only the reset.
    coordinator->registerSeccAndLogin("10009", "secret");
    EXPECT_EQ(screen->accountField()->text(), "10009");
    EXPECT_EQ(screen->passwordField()->text(), "secret");
    // The kit's own text is shown here, under a fixed title, in place of one chosen by the code.
    coordinator->loginFailed_v2(kit.get(), 3, "帐号被冻结");
    EXPECT_EQ(takeAlert(), "提示: 帐号被冻结");
    auto fresh = current<NembaLoginViewController>();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, screen);
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"reset"}));
    // A success ends the flow: the kit is reset once more, the coordinator lets its screen go, and
    // the presenter receives both values.
    coordinator->loginSuccessSig_v2(kit.get(), "sig", "info");
    EXPECT_FALSE(coordinator->currentScreen());
    EXPECT_EQ(presenter->success, "sig/info");
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"reset", "reset"}));
}

TEST_F(LoginKitScreensTest, PasswordScreenRisesWithTheKeyboardInLandscape) {
    auto screen = passwordScreen();
    driver.tap("dcNembaLoginViewControllerpasswordField");
    // The same 120 points as the other login form, from 63 to -57; only the inner login view
    // moves.
    EXPECT_EQ(screen->loginView()->frame(), (Rect{198, -57, 628, 414}));
    screen->passwordField()->resignFirstResponder();
    EXPECT_EQ(screen->loginView()->frame(), (Rect{198, 63, 628, 414}));
    driver.turn(orientation::Portrait);
    driver.settle();
    EXPECT_EQ(screen->loginView()->frame(), (Rect{70, 213, 628, 414}));
    driver.tap("dcNembaLoginViewControllerpasswordField");
    // In portrait the view already rests at 213, and the keyboard does not move it.
    EXPECT_EQ(screen->loginView()->frame(), (Rect{70, 213, 628, 414}));
}
