// The global login panel: what may be typed and what OK sends, the digest it chooses, and how it
// answers each login result.
#include <gtest/gtest.h>

#include "LvUtils/StringMD5.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/KivoGlobalLoginNC.h"
#include "account/UserManager.h"
#include "kit/store/CredentialStore.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Image.h"
#include "protocol/MsgResponseData.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/ShellFixture.h"

using namespace kit;

namespace {

// Stands in for the controller: keeps what OK would send.
class Sender : public KivoGlobalLoginViewDelegate {
public:
    // Shared by the panels of one test, so the table test sets it back to 0 before each row.
    int sent = 0;
    void leftBtnPressedInGlobalLoginView(KivoGlobalLoginView*) override { ++sent; }
};

// Digest of the same password the tests type, so a typed "demo1234" and the remembered login give
// equal digests.
const std::string kDigest = md5sum("demo1234");

// A plain grey verification picture.
std::shared_ptr<ImageData> codePicture(int width, int height) {
    auto d = std::make_shared<ImageData>();
    d->width = width;
    d->height = height;
    // Four bytes a pixel, so 120 by 40 takes 19200. The cast comes first to make the
    // multiplication run in size_t, and the fill covers the alpha byte too.
    d->rgba.assign(size_t(width) * height * 4, 140);
    return d;
}

}  // namespace

// Offers two ways to reach the panel: panelView() puts a bare view on the screen with sender as
// its delegate, while open() goes through the user manager and gives the whole controller.
// answer() then plays the login result.
class GlobalLoginPanelTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        launch();
    }
    static CredentialStore& credentials() { return CredentialStore::shared(); }
    // Must run before a panel is created, because the panel fills its fields from these two
    // entries when it appears.
    static void remember(const std::string& account, const std::string& digest) {
        credentials().set(kKivoIDKEY, Value(account));
        credentials().set(kKivoPEDKEY, Value(digest));
    }
    // A panel view on the screen, sending to the stand-in.
    std::shared_ptr<KivoGlobalLoginView> panelView() {
        auto v = KivoGlobalLoginView::initWithFrame({0, 0, 350, 274}, sender);
        mainScreen()->view()->addSubview(v);
        driver.settle();
        return v;
    }
    // The panel as the login button or a download opens it.
    std::shared_ptr<KivoGlobalLoginNC> open(int32_t type) {
        // The time step lets the presentation finish before shown() looks for the panel.
        UserManager::shareUserManager().startLoing({}, type);
        driver.advance(1);
        return shown();
    }
    std::shared_ptr<KivoGlobalLoginNC> shown() const {
        // Null when nothing is presented or when it is some other controller, so the tests also
        // use it to check that the panel has closed.
        return std::dynamic_pointer_cast<KivoGlobalLoginNC>(rootStack()->presentedViewController());
    }
    // A login answer as the user manager hands it to its listeners.
    static void answer(int32_t code, CCmdNormalList* holder = nullptr) {
        // Calls the user manager directly with an envelope whose owner is empty. The holder goes
        // in as a raw pointer, and the tests pass locals that outlive the call.
        auto envelope = std::make_shared<MsgResponseData>(0, code, std::weak_ptr<void>{}, holder);
        UserManager::shareUserManager().processLoginResult(
            Notification{"LoginNotification", envelope, envelope.get(), {}});
    }
    std::shared_ptr<Sender> sender = std::make_shared<Sender>();
};

TEST_F(GlobalLoginPanelTest, WhatIsRefusedWhileTypingAndWhatOkSends) {
    // Rows sit on both sides of each limit: 10000 is refused and 10001 sent, 18 password
    // characters are sent and 19 refused. Field differs from account where key presses are
    // dropped, as "a1b0001" leaves "10001".
    struct Case {
        std::string account;  // typed key by key; a leading "+" pastes the rest
        std::string password;
        std::string field;    // the account field after typing
        bool sends;
    } cases[] = {
        {"01234", "demo1234", "01234", false},
        {"10000", "demo1234", "10000", false},
        {"10001", "demo1234", "10001", true},
        {"+10001a", "demo1234", "10001a", false},  // pasted digits with a letter pass the field, not OK
        {"a1b0001", "demo1234", "10001", true},    // typed letters are refused
        {"123456789012", "demo1234", "1234567890", true},  // an 11th digit is refused
        {"9999999999", "demo1234", "9999999999", true},    // above 4294967295 passes
        {"10001", "", "10001", false},
        {"10001", std::string(18, 'p'), "10001", true},
        {"10001", std::string(19, 'p'), "10001", false},
        {"10001", std::string(20, 'p'), "10001", false},
        {"10001", std::string(21, 'p'), "10001", false},  // typing stops at 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account + " / " + std::to_string(c.password.size()));
        sender->sent = 0;
        auto v = panelView();
        ASSERT_TRUE(v->kivoNumtextField()->isFirstResponder()) << "the keyboard goes to the account";
        // Pasting takes another path than typing: the field drops typed letters but lets a pasted
        // "10001a" in, so OK has to check the account again. substr(1) removes the marker.
        if (c.account[0] == '+') driver.paste(c.account.substr(1));
        else driver.type(c.account);
        EXPECT_EQ(v->kivoNumtextField()->text(), c.field);
        driver.pressReturn();
        ASSERT_TRUE(v->pwdtextField()->isFirstResponder()) << "return moves to the password";
        driver.type(c.password);
        // The row with 21 characters must stop at 20, and that is still too long for OK.
        EXPECT_LE(v->pwdtextField()->text().size(), 20u);
        driver.pressReturn();  // acts as OK
        // Counts calls to the delegate, so a refused entry must not reach it and an accepted one
        // must reach it once.
        EXPECT_EQ(sender->sent, c.sends ? 1 : 0);
        EXPECT_EQ(v->loginErrorInfo()->isHidden(), c.sends);
        // A disabled OK keeps a second press from sending the same login again; after a refusal it
        // stays enabled so the user can correct the entry.
        EXPECT_EQ(v->leftBtn()->isEnabled(), !c.sends) << "OK waits while the login runs";
        if (c.sends) {
            EXPECT_EQ(v->kivoNum(), c.field);
            EXPECT_EQ(v->kivoPwdMD5(), md5sum(c.password));
            EXPECT_TRUE(v->indicatorView()->isAnimating());
        }
        // Takes this row's panel off the screen, so the next one can claim the keyboard and be the
        // one the driver types into.
        v->removeFromSuperview();
    }
}

TEST_F(GlobalLoginPanelTest, DigestOfAPrefilledOrTypedPassword) {
    remember("10001", kDigest);
    auto v = panelView();
    EXPECT_EQ(v->kivoNumtextField()->text(), "10001");
    // The field holds the first ten characters of the digest, not a password. Hashing that text
    // would give a wrong result, so an untouched field has to send the remembered digest itself.
    EXPECT_EQ(v->pwdtextField()->text(), kDigest.substr(0, 10));
    EXPECT_EQ(v->pwdtextField()->visibleText(), "••••••••••") << "the digest shows only as bullets";
    driver.tap("dcKivoGlobalLoginViewleftBtn");
    EXPECT_EQ(sender->sent, 1);
    EXPECT_EQ(v->kivoPwdMD5(), kDigest) << "untouched: the remembered digest";
    v->removeFromSuperview();

    // "demo1234" hashes to the remembered digest, so it would pass even if the panel sent the old
    // one; "other-pw" is the entry that proves the typed text is used.
    for (const std::string typed : {"demo1234", "other-pw"}) {
        v = panelView();
        ASSERT_TRUE(driver.tap("dcKivoGlobalLoginViewpwdtextField"));
        EXPECT_EQ(v->pwdtextField()->text(), "") << "editing the password empties it";
        driver.type(typed);
        driver.tap("dcKivoGlobalLoginViewleftBtn");
        EXPECT_EQ(v->kivoPwdMD5(), md5sum(typed)) << "typed: its own digest";
        v->removeFromSuperview();
    }
    // A success remembers the digest the panel sent, with the panel's pre-fill length.
    credentials().remove(kKivoPEDKEY);
    auto panel = open(1);
    ASSERT_TRUE(panel);
    driver.tap("dcKivoGlobalLoginViewpwdtextField");
    driver.type("other-pw");
    driver.tap("dcKivoGlobalLoginViewleftBtn");
    answer(51);
    EXPECT_EQ(*credentials().get(kKivoPEDKEY).string(), md5sum("other-pw"));
    // The stored length is the ten characters of the pre-fill, not the eight of "other-pw".
    EXPECT_EQ(credentials().get(kKivoPWDLENGTHKEY).integer(), 10);
}

TEST_F(GlobalLoginPanelTest, FailuresShowTheirToastAndLetTheUserTryAgain) {
    struct Case {
        int32_t code;
        const char* toast;
    } cases[] = {
        {56, "禁止登录。"}, {57, "密码验证失败。"}, {58, "因登录频率限制，登录失败。"}, {59, "密码错误。"},
        {60, "Kivo号码错误。"}, {61, "因未知错误，登录失败。"}, {72, "网络连接超时，请检查网络后重试。"},
        {73, "网络连接异常，请检查网络后重试。"}, {74, "网络连接异常，请检查网络后重试。"},
        {75, "因未知错误，登录失败。"}, {99, "因未知错误，登录失败。"},
    };
    auto panel = open(1);
    ASSERT_TRUE(panel);
    auto* v = panel->kivoGlobalLoingView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Puts the panel into the code state with OK disabled, so the checks below hold only if
        // the answer itself resets both.
        v->setLoginViewState(1);
        v->leftBtn()->setEnabled(false);
        answer(c.code);
        auto text = driver.findText(c.toast);
        ASSERT_TRUE(text);
        // The toast sits in the panel at (-5, 100) in its picture's size: centred across it.
        View* toast = text->superview();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->frame().origin, (Point{-5, 100}));
        EXPECT_EQ(toast->frame().size, Image::named("toast_bg.png")->size());
        EXPECT_DOUBLE_EQ(toast->frame().midX(), toast->superview()->bounds().midX());
        EXPECT_EQ(v->loginViewState(), 0);
        EXPECT_TRUE(v->leftBtn()->isEnabled());
        EXPECT_EQ(shown(), panel) << "still open";
        // Lets the toast go before the next code. 73 and 74 share a text, as do 61, 75 and 99, so
        // one left on screen would satisfy the next search.
        driver.advance(4);
    }
}

TEST_F(GlobalLoginPanelTest, VerificationPictureAsksForTheCode) {
    auto panel = open(3);
    auto* v = panel->kivoGlobalLoingView();
    // The picture and the key are needed together. This holder has the key alone, the next one
    // starts with the picture alone, and the code state appears once both are set.
    CCmdNormalList without;
    without.setVerifyKey(std::string("K9"));
    answer(52, &without);
    EXPECT_EQ(v->loginViewState(), 0) << "no picture: account and password again";
    EXPECT_TRUE(v->leftBtn()->isEnabled());
    CCmdNormalList with;
    with.setVerifyPicture(codePicture(120, 40));
    answer(52, &with);
    EXPECT_EQ(v->loginViewState(), 0) << "no key";
    with.setVerifyKey(std::string("K9"));
    answer(52, &with);
    EXPECT_EQ(v->loginViewState(), 1);
    EXPECT_FALSE(v->securityImageView()->isHidden());
    // The view takes the picture's own size, 120 by 40, at a fixed place in the panel.
    EXPECT_EQ(v->securityImageView()->frame(), (Rect{51, 130, 120, 40}));
    EXPECT_TRUE(v->kivoNumtextField()->isHidden());
    // The keyboard moves to the code field by itself, so the user can type at once; the picture
    // test relies on this when it types without a tap.
    EXPECT_TRUE(v->securityCodeField()->isFirstResponder());
    EXPECT_EQ(v->securityKey(), "K9");
}

TEST_F(GlobalLoginPanelTest, SuccessAndRegionRefusalClose) {
    auto& users = UserManager::shareUserManager();
    // Type 1: animated, and the login is cancelled.
    std::weak_ptr<KivoGlobalLoginNC> first = open(1);
    // Set to a value other than 0, so the check after the answer shows that success resets it.
    users.setLoginStatus(2);
    answer(51);
    EXPECT_EQ(users.loginStatus(), 0);
    EXPECT_FALSE(users.onLogin());
    // The animated closing needs time to finish, unlike type 3 below, where shown() is empty
    // straight after the answer.
    driver.advance(1);
    EXPECT_FALSE(shown());
    // Held weakly, because a shared pointer in the test would itself keep the panel alive and hide
    // a leak.
    EXPECT_TRUE(first.expired());
    // Type 3: at once.
    std::weak_ptr<KivoGlobalLoginNC> gone = open(3);
    answer(51);
    EXPECT_FALSE(shown());
    driver.settle();
    EXPECT_TRUE(gone.expired()) << "a closed panel hears no more results";
    // 76: closes, and tells the user why unless the login was automatic.
    for (int32_t type : {2, 5}) {
        SCOPED_TRACE(type);
        open(type);
        answer(76);
        driver.advance(1);
        EXPECT_FALSE(shown());
        auto alert = std::dynamic_pointer_cast<KivoLoginAlertView>(AlertView::visibleAlert());
        // Type 2 must show the notice, and type 5, the automatic login, must leave no alert at
        // all.
        EXPECT_EQ(alert != nullptr, type != 5);
        if (alert) {
            EXPECT_EQ(alert->type(), 2);
            EXPECT_EQ(alert->contentLabel()->text(), KivoGlobalLoginNC::kRegionNotice);
            // Type 5 runs next and expects no visible alert, so this one has to be gone by then.
            alert->close();
        }
    }
}

TEST_F(GlobalLoginPanelTest, CancelWhileALoginRunsClosesAndALateSuccessLogsNobodyIn) {
    auto& users = UserManager::shareUserManager();
    // The login is started before the panel opens, so the panel must pick up the running state:
    // spinner on and OK disabled.
    users.loginWithID("10001", kDigest, std::nullopt, std::nullopt);
    users.startLoing({}, 2);
    auto panel = shown();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->kivoGlobalLoingView()->indicatorView()->isAnimating()) << "a login is running";
    EXPECT_FALSE(panel->kivoGlobalLoingView()->leftBtn()->isEnabled());
    ASSERT_TRUE(driver.tap("dcKivoGlobalLoginViewrightBtn"));
    driver.advance(1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(users.loginStatus(), 0);
    CCmdNormalList holder;
    holder.setAccount(std::string("10001"));
    // Unlike answer(), this names the user manager as the envelope's owner and posts through the
    // notification center, so the late success travels by way of the registered listeners.
    auto envelope = std::make_shared<MsgResponseData>(0, 51, UserManager::shareUserManagerShared(), &holder);
    NotificationCenter::defaultCenter().post(Notification{"LoginNotification", envelope, envelope.get(), {}});
    // The cancel has already put the status back to 0, so a success with code 51 for the same
    // account must not log the user in.
    EXPECT_FALSE(users.isLogin());
}

TEST_F(GlobalLoginPanelTest, PanelPictures) {
    auto panel = open(1);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "login_panel_empty"));
    // Closed without animation so that the next open() builds a new panel, which then reads the
    // credentials remembered in between.
    panel->dismissViewControllerAnimated(false);
    remember("10001", kDigest);
    panel = open(1);
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "login_panel_prefilled_portrait"));
    CCmdNormalList with;
    with.setVerifyPicture(codePicture(100, 40));
    with.setVerifyKey(std::string("K9"));
    answer(52, &with);
    // No tap is needed, since the answer with picture and key has given the code field the
    // keyboard.
    driver.type("4711");
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "login_panel_code_portrait"));
    // A failed login's toast: a rounded, translucent box over the panel, the fields showing
    // around it.
    answer(59);
    // A short step, so the capture is taken while the toast is still up.
    driver.advance(0.2);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "login_panel_failure_toast_portrait"));
}
