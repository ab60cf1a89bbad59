// The my-music tab's login form inside the launched app: what may be typed and what a login sends,
// the digest it remembers, the busy state, the results the tab hands it, the verification dialog,
// the region notice, and the form's move out of the keyboard's way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "LvUtils/StringMD5.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/KivoLoginViewController.h"
#include "account/LoginingViewController.h"
#include "kit/store/CredentialStore.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/FrontEnd.h"
#include "kit/ui/Keyboard.h"
#include "library/FavoriteViewController.h"
#include "protocol/CActionFavoList.h"
#include "protocol/ProtocolFixture.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"

using namespace kit;

namespace {

// The digest of the password the tests type as demo1234, so a login sent after that typing can be
// compared with it directly.
const std::string kDigest = md5sum("demo1234");

// A flat grey picture of 100 by 40 pixels. The buffer must hold four bytes for each pixel, here
// 16000, and the cast does the product in size_t.
std::shared_ptr<ImageData> codePicture() {
    auto d = std::make_shared<ImageData>();
    d->width = 100;
    d->height = 40;
    d->rgba.assign(size_t(100) * 40 * 4, 140);
    return d;
}

// Counts the posts of one notification.
struct Heard {
    // Counting starts here, so posts made before the object exists are not seen. The handler
    // captures this, so a Heard has to stay where it was built: a copied handler would go on
    // counting into the first object.
    explicit Heard(const char* name)
        : obs(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification&) { ++count; })) {}
    // Declared before the observation, so the counter is set up before the handler can run and
    // outlives it on the way out.
    int count = 0;
    Observation obs;
};

}  // namespace

// A test prepares stored state first, calls start() to build the form, sends a login by pressing
// the real controls, and then plays the server with answer(). The user manager, the credentials
// and the facade are shared by the whole process, which is why set-up and tear-down both reset the
// protocol singletons.
class LoginFormTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetProtocolSingletons();
        // Set after the reset, so it is the last word on the address. It is a loopback address, so
        // no request leaves the machine.
        ProtocolSettings::setRootAddress("http://127.0.0.1:9/");
    }
    void TearDown() override {
        // The reverse of SetUp: the shell goes down before the singletons it worked with are
        // reset.
        ShellTest::TearDown();
        resetProtocolSingletons();
    }
    // Launches with the my-music tab showing.
    void start() {
        // Whatever the form reads while it is being built, such as a remembered account or a
        // running login, has to be in place before this call.
        launch();
        mainScreen()->tabBarController()->setSelectedIndex(1);
        driver.settle();
        // Both pointers are null until start() has run, so busy(), idle(), formShown() and
        // logInWith() may only be used after it.
        tab = mainScreen()->favoriteViewController();
        form = tab->kivoLoginViewController();
    }
    static CredentialStore& credentials() { return CredentialStore::shared(); }
    static UserManager& users() { return UserManager::shareUserManager(); }
    // Puts an account and a digest in the store as an earlier login would have left them. The
    // password length is not written; a test that cares about it sets it itself.
    static void remember(const std::string& account, const std::string& digest) {
        credentials().set(kKivoIDKEY, Value(account));
        credentials().set(kKivoPEDKEY, Value(digest));
    }
    // The last login sent and still in flight.
    static const CCmdNormalList* lastLogin() {
        // Walks the list to its end and lets a later match replace an earlier one, so the newest
        // login wins. The result is a plain pointer into a message the facade holds: ask again
        // after each login, and check for null when none was sent.
        const CCmdNormalList* found = nullptr;
        // As a message number 51 marks a login. As a result code in answer() the same number means
        // the login succeeded.
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (auto* f = dynamic_cast<CActionFavoList*>(a.get()); f && f->messageNumber() == 51)
                found = f->currentCmd();
        return found;
    }
    // Logins that were never answered may still be in the list, so tests compare this count with
    // one taken just before the action.
    static size_t loginsSent() {
        size_t n = 0;
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (a && a->messageNumber() == 51) ++n;
        return n;
    }
    // A login answer as the user manager hands it to its listeners, for a login of the type.
    static void answer(int32_t code, int32_t type, CCmdNormalList* holder = nullptr) {
        // The type has to be set before the result is delivered, because listeners treat one code
        // differently by type: 59 with type 6 brings a toast, with type 1 it does not. This
        // replaces the type that sending the login had set.
        users().setLogintype(type);
        // The empty weak pointer means that no requester is named. The holder is passed as a plain
        // pointer, so the caller's reply must live until this call returns.
        auto envelope = std::make_shared<MsgResponseData>(0, code, std::weak_ptr<void>{}, holder);
        // Calls the user manager directly instead of posting, so its listeners are reached without
        // the notification center.
        users().processLoginResult(Notification{"LoginNotification", envelope, envelope.get(), {}});
    }
    // Not the plain opposite of idle(): each wants the spinner, the button and both fields to
    // agree, so a form that is only half enabled is neither.
    bool busy() const {
        return form->indicatorView()->isAnimating() && !form->loginBtn()->isEnabled() && !form->idEdit()->isEnabled() &&
               !form->pwEdit()->isEnabled();
    }
    bool idle() const {
        return !form->indicatorView()->isAnimating() && form->loginBtn()->isEnabled() && form->idEdit()->isEnabled() &&
               form->pwEdit()->isEnabled();
    }
    // The view's own hidden flag is not enough, since the form can be unhidden and still not be
    // visible on the screen.
    bool formShown() const { return !form->view()->isHidden() && form->view()->isVisibleOnScreen(); }
    // Fills both fields by typing and presses the login button.
    void logInWith(const std::string& account, const std::string& password) {
        // The field may still hold the account of an earlier login, and typing would add to it.
        // The taps are not checked here, so callers assert busy() or the login that was sent.
        form->idEdit()->setText("");
        driver.tap("dcKivoLoginViewControllerm_idEdit");
        driver.type(account);
        driver.tap("dcKivoLoginViewControllerm_pwEdit");
        driver.type(password);
        driver.tap("dcKivoLoginViewControllerm_loginBtn");
    }

    testsupport::FakeProtocolServer server;
    std::shared_ptr<FavoriteViewController> tab;
    std::shared_ptr<KivoLoginViewController> form;
};

TEST_F(LoginFormTest, WhatIsRefusedWhileTypingAndWhatALoginSends) {
    // The rows sit on the edges of the rules: 10000 is refused and 10001 is sent, ten digits fit
    // and an eleventh does not, 18 password characters fit and a 19th does not.
    struct Case {
        std::string account;  // typed key by key; a leading "+" pastes the rest
        std::string password;
        // What the key filter let through: a1b0001 arrives as 10001, because only the digits get
        // in.
        std::string field;    // the account field after typing
        size_t typed;         // the password field after typing
        bool sends;
    } cases[] = {
        {"01234", "demo1234", "01234", 8, false},
        {"10000", "demo1234", "10000", 8, false},
        {"10001", "demo1234", "10001", 8, true},
        {"+10001a", "demo1234", "10001a", 8, false},  // pasted digits with a letter pass the field, not the login
        {"a1b0001", "demo1234", "10001", 8, true},    // typed letters are refused
        {"123456789012", "demo1234", "1234567890", 8, true},  // an 11th digit is refused
        {"10001", "", "10001", 0, false},
        {"10001", std::string(18, 'p'), "10001", 18, true},
        {"10001", std::string(19, 'p'), "10001", 18, true},  // typing stops at 18
    };
    start();
    ASSERT_TRUE(formShown());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account + " / " + std::to_string(c.password.size()));
        // A case that sent a login leaves the controls disabled, and nothing could be typed in the
        // next one without this.
        form->resetCtrls();
        // No login in this loop is answered, so earlier ones may still count; only the difference
        // matters.
        const size_t before = loginsSent();
        form->idEdit()->setText("");
        ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_idEdit"));
        // A paste arrives in one piece and is judged differently from single keys: 10001a stays in
        // the field whole, and it is the login that refuses it.
        if (c.account[0] == '+') driver.paste(c.account.substr(1));
        else driver.type(c.account);
        EXPECT_EQ(form->idEdit()->text(), c.field);
        driver.pressReturn();
        ASSERT_TRUE(form->pwEdit()->isFirstResponder()) << "return moves to the password";
        driver.type(c.password);
        EXPECT_EQ(form->pwEdit()->text().size(), c.typed);
        driver.pressReturn();  // acts as the login button
        EXPECT_EQ(loginsSent(), before + (c.sends ? 1 : 0));
        // The error line is hidden exactly when a login goes out, so one flag of the table serves
        // the count, the error and the busy state.
        EXPECT_EQ(form->loginErrorInfo()->isHidden(), c.sends);
        EXPECT_EQ(busy(), c.sends) << "busy while the login runs";
        if (!c.sends) continue;
        ASSERT_TRUE(lastLogin());
        EXPECT_EQ(lastLogin()->account(), c.field);
        // The digest covers what the field kept. For 19 typed characters that is the first 18; for
        // shorter passwords substr returns the whole text.
        EXPECT_EQ(lastLogin()->passwordDigest(), md5sum(c.password.substr(0, 18)));
        // Type 6 marks a login started by this form, and status 1 one that is running.
        EXPECT_EQ(users().logintype(), 6);
        EXPECT_EQ(users().loginStatus(), 1);
        EXPECT_EQ(form->loginKivoID(), c.field);
        // The account is remembered as soon as the login is sent, with no answer yet. The digest
        // waits for a success, as the next test shows.
        EXPECT_EQ(*credentials().get(kKivoIDKEY).string(), c.field);
        EXPECT_FALSE(form->idEdit()->isFirstResponder()) << "the fields give up the keyboard";
        EXPECT_FALSE(form->pwEdit()->isFirstResponder());
    }
}

TEST_F(LoginFormTest, AnUntouchedDigestIsSentAndKeptATypedOneIsRememberedWithItsLength) {
    remember("10001", kDigest);
    // Seven differs from the ten characters the field shows, so a length written by mistake after
    // an untouched login would be noticed.
    credentials().set(kKivoPWDLENGTHKEY, Value(int64_t{7}));
    start();
    EXPECT_EQ(form->idEdit()->text(), "10001");
    // The field holds the first ten characters of the digest only as a filler. Hashing that text
    // would send a wrong password, so the form has to know whether the user changed it.
    EXPECT_EQ(form->pwEdit()->text(), kDigest.substr(0, 10));
    EXPECT_EQ(form->pwEdit()->visibleText(), "••••••••••") << "the digest shows only as bullets";
    EXPECT_EQ(form->originPwdLength(), 10u);
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_loginBtn"));
    ASSERT_TRUE(lastLogin());
    EXPECT_EQ(lastLogin()->passwordDigest(), kDigest) << "untouched: the remembered digest";
    EXPECT_FALSE(form->pwdChanged());
    CCmdNormalList reply;
    reply.setAccount(std::string("10001"));
    answer(51, 6, &reply);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(formShown()) << "the logged-in look";
    EXPECT_TRUE(tab->iLogin());
    EXPECT_EQ(*credentials().get(kKivoPEDKEY).string(), kDigest) << "nothing new remembered";
    // A success with an unchanged password writes neither the digest nor the length.
    EXPECT_EQ(credentials().get(kKivoPWDLENGTHKEY).integer(), 7);

    tab->handleUserLogout();
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(tab->iLogin());
    EXPECT_EQ(form->pwEdit()->text(), "") << "a logout clears the password";
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_pwEdit"));
    // The spaces are pasted on purpose: they are trimmed before hashing, so the digest is that of
    // new-pw and the stored length is 6, not 8.
    driver.paste(" new-pw ");
    driver.tap("dcKivoLoginViewControllerm_loginBtn");
    // The earlier login may still be listed, but lastLogin() takes the newest one, so this cannot
    // match the old digest.
    EXPECT_EQ(lastLogin()->passwordDigest(), md5sum("new-pw")) << "typed: its own digest, trimmed";
    EXPECT_TRUE(form->pwdChanged());
    answer(51, 6, &reply);
    // What the server took is what is remembered, so the next automatic login sends it again.
    EXPECT_EQ(*credentials().get(kKivoPEDKEY).string(), md5sum("new-pw"));
    EXPECT_EQ(credentials().get(kKivoPWDLENGTHKEY).integer(), 6);
}

TEST_F(LoginFormTest, BuiltBusyWhileALoginRuns) {
    // Set before start(), because the form takes its first state from it. No login is sent here;
    // the status alone makes the form busy.
    users().setLoginStatus(1);
    start();
    EXPECT_TRUE(busy());
    form->resetCtrls();
    EXPECT_TRUE(idle());
}

TEST_F(LoginFormTest, ResultsThroughTheTab) {
    start();
    // The last column separates the codes that end the login, setting the status to 0, from 56,
    // which shows its text but leaves the status as it was.
    struct Case {
        int32_t code;
        int32_t type;
        const char* toast;  // nullptr: none
        bool loggedOutLook;
    } cases[] = {
        {57, 6, "密码验证失败。", true},
        {58, 6, "因登录频率限制，登录失败。", true},
        {59, 6, "密码错误。", true},
        {60, 6, "Kivo号码错误。", true},
        {61, 6, "因未知错误，登录失败。", true},
        {72, 6, "连接超时，请稍候重试。", true},
        {73, 6, "网络连接异常，请检查网络后重试。", true},
        {74, 6, "网络连接异常，请检查网络后重试。", true},
        {99, 6, "因未知错误，登录失败。", true},
        {59, 1, nullptr, true},  // started elsewhere: the same steps without a toast
        {56, 6, "禁止登录。", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " type " + std::to_string(c.type));
        logInWith("10001", "demo1234");
        ASSERT_TRUE(busy());
        // Puts the form by hand where the keyboard would have pushed it, 120 points above its rest
        // at 63, so that each result has to bring it back.
        form->view()->setFrame({198, -57, 628, 414});
        // Fixes the starting value, so a 1 found afterwards means that the result left the status
        // alone.
        users().setLoginStatus(1);
        answer(c.code, c.type);
        EXPECT_TRUE(idle());
        EXPECT_EQ(form->view()->frame(), (Rect{198, 63, 628, 414})) << "slid back to rest";
        EXPECT_EQ(users().loginStatus(), c.loggedOutLook ? 0 : 1);
        EXPECT_TRUE(formShown());
        EXPECT_FALSE(tab->iLogin());
        if (c.toast) EXPECT_TRUE(driver.findText(c.toast));
        else EXPECT_FALSE(driver.findText("密码错误。"));
        // Gives the toast time to go. Codes 73 and 74 share one text, and a toast left over from
        // the first would satisfy the second.
        driver.advance(3);
    }
    // Region refusal: only for the form's own logins.
    Heard forbidden("ForbiddenIPNotification");
    // The refusal comes with the type of a login started elsewhere, so the notice must stay away
    // and nothing may be announced.
    answer(76, 1);
    EXPECT_TRUE(formShown());
    EXPECT_EQ(forbidden.count, 0);
    logInWith("10001", "demo1234");
    answer(76, 6);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(formShown());
    EXPECT_FALSE(tab->forbiddenView()->isHidden());
    EXPECT_FALSE(tab->forbiddenbutton()->isHidden());
    EXPECT_TRUE(tab->iForbiddenIP());
    EXPECT_EQ(forbidden.count, 1);
    EXPECT_TRUE(AppData::getInstance().IsForbiddenIP());
    // Leaves the notice and returns to the form, but only on the screen: the refusal kept in the
    // application data stays until a login succeeds.
    ASSERT_TRUE(driver.tap("dcFavoriteViewControllerforbiddenbutton"));
    EXPECT_TRUE(tab->forbiddenView()->isHidden());
    EXPECT_TRUE(formShown()) << "the form again";
    EXPECT_TRUE(AppData::getInstance().IsForbiddenIP()) << "the refusal stays";
    // A success lifts it.
    Heard white("WhiteListNotification"), inFavo("LoginSuccessInFavo");
    logInWith("10001", "demo1234");
    CCmdNormalList reply;
    reply.setAccount(std::string("10001"));
    answer(51, 6, &reply);
    EXPECT_EQ(white.count, 1);
    EXPECT_FALSE(AppData::getInstance().IsForbiddenIP());
    EXPECT_FALSE(tab->iForbiddenIP());
    EXPECT_FALSE(formShown());
    EXPECT_EQ(inFavo.count, 0) << "the listener's success is told by the user manager";
    // Code 59 logged the tab out in the loop above. Once the tab is logged in, it must change
    // nothing.
    answer(59, 6);
    EXPECT_TRUE(tab->iLogin()) << "a logged-in tab ignores later results";
}

TEST_F(LoginFormTest, VerificationCodeThroughTheCustomAlert) {
    start();
    logInWith("10001", "demo1234");
    // A picture alone is not enough, since without the key the typed code could not be sent back
    // with the next login.
    CCmdNormalList noKey;
    noKey.setVerifyPicture(codePicture());
    answer(52, 6, &noKey);
    EXPECT_FALSE(AlertView::visibleAlert()) << "no key: back to the logged-out look";
    EXPECT_TRUE(idle());
    EXPECT_EQ(users().loginStatus(), 0);

    CCmdNormalList ask;
    ask.setVerifyPicture(codePicture());
    ask.setVerifyKey(std::string("K9"));
    logInWith("10001", "demo1234");
    // The answer is complete this time, but type 1 says that another part of the app started the
    // login, so the form must not open its dialog.
    answer(52, 1, &ask);
    EXPECT_FALSE(AlertView::visibleAlert()) << "only for the form's logins";
    logInWith("10001", "demo1234");
    answer(52, 6, &ask);
    EXPECT_TRUE(idle());
    // Status 3 stands between the two logins: the first has ended and the code is awaited.
    EXPECT_EQ(users().loginStatus(), 3);
    // The cast gives null for any other kind of alert as well as for none, so one assertion covers
    // both.
    auto alert = std::dynamic_pointer_cast<KivoLoginAlertView>(AlertView::visibleAlert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->type(), 0);
    EXPECT_EQ(form->securityKey(), "K9");
    alert->verifyCodetextField()->becomeFirstResponder();
    driver.type("4711");
    // Several logins have been sent by now, so the one caused by the button is told by the
    // difference.
    const size_t before = loginsSent();
    ASSERT_TRUE(driver.tap("dcKivoLoginAlertViewleftBtn"));
    ASSERT_EQ(loginsSent(), before + 1);
    // The second login repeats the account and the digest without new typing and adds the key from
    // the server and the code from the dialog.
    EXPECT_EQ(lastLogin()->account(), "10001");
    EXPECT_EQ(lastLogin()->passwordDigest(), kDigest);
    EXPECT_EQ(lastLogin()->verifyKey(), "K9");
    EXPECT_EQ(lastLogin()->verifyCode(), "4711");
    // A key left behind would go out again with a later, unrelated login.
    EXPECT_FALSE(form->securityKey()) << "the key answers one login";
    EXPECT_FALSE(AlertView::visibleAlert());
    EXPECT_TRUE(busy());

    // Cancel: the form idle and the tab logged out.
    answer(52, 6, &ask);
    ASSERT_TRUE(AlertView::visibleAlert());
    ASSERT_TRUE(driver.tap("dcKivoLoginAlertViewrightBtn"));
    EXPECT_FALSE(AlertView::visibleAlert());
    EXPECT_TRUE(idle());
    EXPECT_FALSE(form->securityKey());
    EXPECT_EQ(users().loginStatus(), 0);
    EXPECT_TRUE(formShown());
}

TEST_F(LoginFormTest, RisesOutOfTheKeyboardsWayInLandscapeOnly) {
    start();
    // The form is centred across the screen: 198 + 628 + 198 is 1024 in landscape, and 70 + 628 +
    // 70 is 768 in portrait.
    EXPECT_EQ(form->view()->frame(), (Rect{198, 63, 628, 414}));
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_idEdit"));
    // The form rises by 120 points, from 63 to -57; its size and its left edge stay.
    EXPECT_EQ(form->view()->frame(), (Rect{198, -57, 628, 414}));
    EXPECT_EQ(Keyboard::lastMove().duration, Keyboard::kDuration);
    // The move takes what the notice carries.
    NotificationCenter::defaultCenter().post(
        kKeyboardWillHideNotification, {},
        UserInfo{{kKeyboardAnimationDurationUserInfoKey, 0.4}, {kKeyboardAnimationCurveUserInfoKey, AnimationCurve::Linear}});
    // The notice is posted by hand while the field still has the focus, so it is the notice and
    // not the loss of focus that moves the form.
    EXPECT_EQ(form->view()->frame(), (Rect{198, 63, 628, 414}));
    EXPECT_EQ(Keyboard::lastMove().duration, 0.4);
    EXPECT_EQ(Keyboard::lastMove().curve, AnimationCurve::Linear);
    // The focus passes straight from one field to the other, so the form is not told to rise again
    // and stays at 63.
    driver.tap("dcKivoLoginViewControllerm_pwEdit");  // a hand-over: no notice
    Keyboard::endEditing(form->view().get(), true);
    EXPECT_EQ(form->view()->frame(), (Rect{198, 63, 628, 414})) << "back when the keyboard hides";

    driver.turn(orientation::Portrait);
    driver.settle();
    EXPECT_EQ(form->view()->frame(), (Rect{70, 213, 628, 414}));
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_idEdit"));
    EXPECT_EQ(form->view()->frame(), (Rect{70, 213, 628, 414})) << "portrait: it stays";
    EXPECT_EQ(form->idEdit()->keyboardType(), KeyboardType::NumberPad);
}

TEST_F(LoginFormTest, TheTabsOwnLoginRequestTellsItsTextsInADialogAndAnnouncesSuccess) {
    start();
    Heard inFavo("LoginSuccessInFavo");
    // The record is built here instead of by the form. It carries only the account and the digest;
    // the three optional parts stay empty.
    FacadeRequest record = FacadeFavoRequest{"10001", kDigest, std::nullopt, std::nullopt, std::nullopt};
    tab->requestLoginCommandWithdata(record);
    ASSERT_EQ(loginsSent(), 1u);
    // Unlike answer(), this goes through the notification center and names the requester, which is
    // how the tab tells its own reply from others.
    auto post = [&](int32_t code, CCmdNormalList* holder, std::shared_ptr<void> delegate) {
        auto env = std::make_shared<MsgResponseData>(CActionFavoList::kCmdType, code, delegate, holder);
        NotificationCenter::defaultCenter().post(Notification{"LoginNotification", env, nullptr, {}});
    };
    post(59, nullptr, tab);
    auto alert = std::dynamic_pointer_cast<KivoLoginAlertView>(AlertView::visibleAlert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->contentLabel()->text(), "密码错误。");
    // Closed before the next reply, so that this dialog is not left over the rest of the test.
    alert->close();
    CCmdNormalList reply;
    reply.setAccount(std::string("10001"));
    reply.setCredential(std::string("crt-9"));
    reply.setFaceUrl(std::string("http://127.0.0.1:9/face.png"));
    // The same successful reply, addressed to the user manager. The tab must not announce it, or
    // one login would be told by two parties.
    post(51, &reply, users().shareUserManagerShared());
    EXPECT_EQ(inFavo.count, 0) << "another requester's reply";
    post(51, &reply, tab);
    EXPECT_EQ(inFavo.count, 1);
    // The reply's credential and picture address end up in the user manager, not just in the tab.
    EXPECT_EQ(users().a8CRT(), "crt-9");
    EXPECT_EQ(users().faceURL(), "http://127.0.0.1:9/face.png");
    EXPECT_TRUE(tab->iLogin());
}

TEST_F(LoginFormTest, MyMusicTabWithTheForm) {
    // Stored before the start, so the pictures show both fields filled, the password as bullets.
    remember("10001", kDigest);
    start();
    // Lets running animations finish, so each capture shows a settled screen.
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "mymusic_login_form"));
    driver.tap("dcKivoLoginViewControllerm_idEdit");
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "mymusic_login_form_raised"));
    // The keyboard goes away before the turn, so the last picture shows the form at rest in
    // portrait.
    Keyboard::endEditing(form->view().get(), true);
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "mymusic_login_form_portrait"));
}

// With the window front end the keyboard is the desktop's own: no on-screen keyboard comes up,
// nothing announces one, and the form keeps its place with its title in sight.
TEST_F(LoginFormTest, WithTheWindowsHardwareKeyboardTheFormStaysWhereItIs) {
    // SDL chooses its video driver when it starts, so the variable has to be set before the window
    // opens. The last argument replaces a value already set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // A local object, so the window front end is there for the whole test and gone after it.
    FrontEnd window;
    if (!window.open("Lirvo Pad")) GTEST_SKIP() << "no SDL video: " << window.error();
    start();
    driver.advance(1);
    // Measured, not written out, because the test asks only that the place does not change.
    const Rect rest = form->view()->frame();
    int announced = 0;
    // The returned observation has to be kept for as long as posts are to be counted; the counter
    // is declared first, so it outlives the handler.
    auto seen = NotificationCenter::defaultCenter().addObserver(kKeyboardWillShowNotification,
                                                                [&](const Notification&) { ++announced; });
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_idEdit"));
    driver.advance(1);
    EXPECT_TRUE(form->idEdit()->isFirstResponder()) << "typing goes to the field";
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(Keyboard::isShown());
    EXPECT_EQ(form->view()->frame(), rest);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "mymusic_login_form_hardware_keyboard"));
}

TEST_F(LoginFormTest, TheWaitingScreenNothingOpensIsLandscapeOnly) {
    auto waiting = std::make_shared<LoginingViewController>();
    // Called only for its effect: the label and the spinner are read after the view has been asked
    // for.
    waiting->view();
    EXPECT_EQ(waiting->label()->frame(), (Rect{10, 10, 100, 20}));
    EXPECT_EQ(waiting->label()->font(), Font::boldSystem(18));
    EXPECT_EQ(waiting->activityView()->frame().origin, (Point{10, 100}));
    EXPECT_FALSE(waiting->activityView()->isAnimating());
    EXPECT_FALSE(waiting->activityView()->isHidden()) << "visible while stopped";
    EXPECT_TRUE(waiting->shouldAutorotateToInterfaceOrientation(orientation::LandscapeLeft));
    EXPECT_FALSE(waiting->shouldAutorotateToInterfaceOrientation(orientation::Portrait));
}
