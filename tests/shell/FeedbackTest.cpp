// Feedback: the page's send button by the length of the words, the page closing the sheet at
// once; the request's body as the service decodes it; and every way the request ends, with the
// toast it shows and a log that never holds the body.
#include <gtest/gtest.h>

#include <ctime>

#include "LvUtils/UIDeviceHardware.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "protocol/CActionFeedback.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/ReachabilityManager.h"
#include "service/Feedback.h"
#include "shell/FeedbackVC.h"
#include "shell/SettingsNC.h"
#include "support/ServiceFixture.h"
#include "ShellFixture.h"

using namespace kit;
using lirvo::service::FormFields;

namespace {
// The expected "time" field. Clock::wallNow() counts milliseconds, so dividing by 1000 gives the
// seconds that localtime_r takes. The day is the local one, and "YYYY-MM-DD" with its ending zero
// needs 11 of the 16 bytes.
std::string today() {
    const std::time_t now = static_cast<std::time_t>(Clock::wallNow() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The record lives on this stack frame and goes over as a bare address, which is valid only until
// sendMessage returns. The request itself can still be running then, so callers wait for the
// message list to empty or answer the post themselves.
void sendFeedback(const std::string& text, const std::shared_ptr<int>& me) {
    const FacadeRequest record = FacadeFeedbackRequest{text};
    LvFacade::sendMessage(CActionFeedback::kMessage, me, &record);
}

// Keeps every log line while it lives.
struct LogCapture {
    // Lowers the level to Debug before the sink goes in, so that detailed lines are caught as
    // well. The sink keeps a pointer to this object, so a LogCapture must stay where it was built
    // and must not be copied.
    LogCapture() {
        log::setLevel(log::Level::Debug);
        log::setSink([this](log::Level, const std::string& line) { text += line + "\n"; });
    }
    // Runs before text is destroyed: the empty sink replaces the lambda that would otherwise
    // append to a dead string.
    ~LogCapture() { log::setSink({}); }
    std::string text;
};
}  // namespace

// ---- The page ----

class FeedbackPageTest : public ShellTest {
protected:
    // Walks to the page as a user would: the settings sheet first, then its feedback row. Each
    // step gets a second of driver time, because the next one reads the controller that the step
    // puts in place.
    void SetUp() override {
        ShellTest::SetUp();
        launch();
        app->showSettings();
        driver.advance(1);
        // The cast gives null when nothing, or some other controller, is presented, and the
        // assertion then stops before sheetNC is used.
        sheetNC = std::dynamic_pointer_cast<SettingsNC>(rootStack()->presentedViewController());
        ASSERT_TRUE(sheetNC);
        // Index 0 is the choice that puts the FeedbackVC on top of the sheet's stack.
        sheetNC->settingsDidFinish(0);
        driver.advance(1);
        page = std::dynamic_pointer_cast<FeedbackVC>(sheetNC->topViewController());
        ASSERT_TRUE(page);
    }
    // Lets go of the page and the sheet before the base class takes the shell down, so the test's
    // own references do not keep them alive through it.
    void TearDown() override {
        page.reset();
        sheetNC.reset();
        ShellTest::TearDown();
    }
    std::shared_ptr<SettingsNC> sheetNC;
    std::shared_ptr<FeedbackVC> page;
};

// The limit is ten UTF-16 units, and the test crosses it both ways: nine leave the button off, ten
// turn it on, and one backspace turns it off again.
TEST_F(FeedbackPageTest, TenUtf16UnitsEnableTheButtonAndThePlaceholderNeverCounts) {
    EXPECT_EQ(page->title(), "我要反馈");
    Button* send = page->sendButton();
    TextView* box = page->textView();
    ASSERT_TRUE(send && box);
    EXPECT_TRUE(page->showPlaceHolder());
    EXPECT_EQ(box->text(), FeedbackVC::kPlaceholder);
    EXPECT_FALSE(send->isEnabled()) << "the placeholder is no typed text";
    // The tap starts the edit, and starting it is what removes the placeholder; the typed words
    // then begin from an empty box.
    ASSERT_TRUE(driver.tap(box->self()));
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(page->showPlaceHolder());
    // Five Chinese characters and four letters make nine units but 19 bytes in UTF-8, so counting
    // bytes would have enabled the button here already.
    ASSERT_TRUE(driver.type("意见ab反馈cd很"));  // nine units
    EXPECT_FALSE(send->isEnabled());
    ASSERT_TRUE(driver.type("!"));
    EXPECT_TRUE(send->isEnabled());
    ASSERT_TRUE(driver.backspace());
    EXPECT_FALSE(send->isEnabled());

    // Ending the edit with nothing typed brings the placeholder back, still not counted.
    ASSERT_TRUE(driver.backspace(9));
    // The box is empty again by now, and the placeholder returns only when the edit ends. Its own
    // length must not turn the button on.
    Application::shared().endEditing();
    EXPECT_TRUE(page->showPlaceHolder());
    EXPECT_EQ(box->text(), FeedbackVC::kPlaceholder);
    EXPECT_FALSE(send->isEnabled());
}

// The page does not wait for the answer: the sheet goes first, and the outcome arrives as a toast
// over the screen below it.
TEST_F(FeedbackPageTest, SendingClosesTheSheetAtOnceAndTheRequestTellsHowItEnded) {
    ASSERT_TRUE(driver.tap(page->textView()->self()));
    // Twelve units, enough to enable the button; with fewer than ten the tap on it would send
    // nothing.
    ASSERT_TRUE(driver.type("这个播放器很好用，谢谢！"));
    ASSERT_TRUE(driver.tap(page->sendButton()->self()));
    driver.advance(1);
    EXPECT_EQ(rootStack()->presentedViewController(), nullptr) << "the sheet closed at once";
    // The shell's tests run without a network: the session cannot be had.
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
    // Both toasts are looked for, because closing the sheet says nothing about success: the
    // failure text must be there and the thanks must not.
    EXPECT_NE(driver.findText(CActionFeedback::kNetworkFailure), nullptr);
    EXPECT_EQ(driver.findText(CActionFeedback::kThanks), nullptr) << "no thanks for what was not sent";
}

// ---- The body, against the service ----

class FeedbackServiceTest : public lirvo::test::ServiceTest {
protected:
    // The singletons are reset first and the root address set after that, so the reset cannot undo
    // it. The address gets a slash at its end, and the posts then arrive at the path "/".
    void SetUp() override {
        ServiceTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        LirvoPadAppDelegate::setShareInstance(std::make_shared<LirvoPadAppDelegate>());
    }
    // These objects belong to the process and not to the fixture, so a login, network status or
    // session left here would reach the next test.
    void TearDown() override {
        LirvoPadAppDelegate::resetForTesting();
        ReachabilityManager::resetForTesting();
        resetProtocolSingletons();
        ServiceTest::TearDown();
    }
    // Sends the words and answers the fields of the feedback post the service received.
    FormFields deliver(const std::string& text) {
        // Empties the service's log first, so that a post from an earlier case cannot be taken for
        // this one.
        svc().clearLog();
        sendFeedback(text, me);
        // The request goes to a real service, so the run loop has to turn until the message leaves
        // the list. It leaves on failure too, which is why the post itself is checked below. The
        // wait ends after 10 seconds at the latest.
        EXPECT_TRUE(RunLoop::current().runUntil([] { return LvFacade::SharedInstance().messages().empty(); }, 10.0));
        std::optional<FormFields> fields;
        for (const auto& r : svc().requestsTo("/"))
            if (r.path == "/" && lirvo::service::isFeedbackBody(r.body)) {
                EXPECT_EQ(r.method, "POST");
                EXPECT_EQ(r.header("Content-Type"), "text/plain");
                fields = lirvo::service::decodeFeedback(r.body);
            }
        // A missing post fails here, and the empty list returned then fails the caller's
        // comparison too, without reading an empty optional.
        EXPECT_TRUE(fields);
        return fields.value_or(FormFields{});
    }

    testsupport::TempHome home;
    ManualClock clock;
    std::shared_ptr<int> me = std::make_shared<int>(1);
};

// The texts carry the characters that form encoding gives a meaning to: "&", "=", "%", "+", a line
// break, and even "feedinfo=" itself. If one went out unescaped, the decoder would split or change
// the field and the comparison would fail.
TEST_F(FeedbackServiceTest, NineFieldsInOrderEachDecodingBackExactly) {
    struct Case {
        std::string text;
        int32_t network;
        const char* env;
        std::optional<std::string> account;
    } cases[] = {
        {"播放器很好用 & 建议=加歌词", 2, "3G", "10001"},
        {"a=b&c=d&feedinfo=x 100%+ ok", 1, "WIFI", "10003"},
        {"没有登录也可以反馈吗？\n第二行", 0, "unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        // The status decides the "env" field: 2 gives "3G", 1 gives "WIFI" and 0 gives "unknown".
        ReachabilityManager::sharedInstance().setNetworkStatus(c.network);
        if (c.account) {
            auto user = std::make_shared<User>();
            user->setKivoNum(*c.account);
            UserManager::shareUserManager().setLoginUserForTesting(user);
        } else {
            // Clears the login of the case before; otherwise its account would appear in "mobile"
            // where "(null)" is expected.
            UserManager::shareUserManager().setLoginUserForTesting(nullptr);
        }
        const FormFields fields = deliver(c.text);
        // Built after deliver has returned, because the session that supplies the user id is
        // obtained during the sending. The comparison covers the order of the fields as well as
        // their values, and a logged-out user is sent as the text "(null)".
        const FormFields expected = {{"feedinfo", c.text},
                                     {"uid", CSessionMgr::SharedInstance().GetUserID().value_or("")},
                                     {"time", today()},
                                     {"type", UIDeviceHardware::platform()},
                                     {"platform", "iOS"},
                                     {"subplatform", "Pad"},
                                     {"version", "171"},
                                     {"env", c.env},
                                     {"mobile", c.account.value_or("(null)")}};
        EXPECT_EQ(fields, expected);
        // Without this check an absent user id would be "" on both sides and pass unnoticed.
        EXPECT_FALSE(expected[1].second.empty()) << "the session gave a user id";
    }
}

// ---- How the request ends ----

class FeedbackActionTest : public ProtocolUiTest {
protected:
    // Gets a session before the test proper, so that a later feedback goes out at once. The caller
    // is a local variable, which is enough because the reply is given before this method returns.
    void openSession() {
        auto caller = std::make_shared<SessionCaller>(&sessionLog, "setup");
        CSessionMgr::SharedInstance().CheckSession(caller);
        ASSERT_TRUE(server.last());
        ASSERT_TRUE(server.last()->reply(testsupport::FakeProtocolServer::sessionReply("S-1")));
    }
    // The feedback posts sent so far.
    std::vector<std::shared_ptr<testsupport::FakeProtocolServer::Post>> feedbackPosts() const {
        // The fake server keeps session posts in the same list. rfind with position 0 matches only
        // at the start of the body, so it picks out the posts that begin with the feedback's first
        // field.
        std::vector<std::shared_ptr<testsupport::FakeProtocolServer::Post>> found;
        for (const auto& p : server.posts())
            if (p->body.rfind("feedinfo=", 0) == 0) found.push_back(p);
        return found;
    }
    bool inFlight() const { return !LvFacade::SharedInstance().messages().empty(); }
    // Settles the screen before searching, so a toast that was only just asked for is found.
    bool shows(const char* text) {
        driver.settle();
        return driver.findText(text) != nullptr;
    }

    // The "& mobile=99999" would pass for a field of its own if it were not escaped, and its
    // digits are easy to look for in the log.
    static constexpr const char* kWords = "这是我的反馈 & mobile=99999";
    testsupport::TempHome home;
    testsupport::FakeProtocolServer server;
    std::vector<std::string> sessionLog;
    std::shared_ptr<int> me = std::make_shared<int>(1);
    // Built with the fixture, so it also hears what is logged while the session is opened.
    LogCapture log;
};

// One session serves all four cases. Each must take the message off the list and show its toast,
// whichever way the post ends.
TEST_F(FeedbackActionTest, EveryEndingLeavesTheListAndTellsTheUser) {
    using Post = testsupport::FakeProtocolServer::Post;
    struct Case {
        const char* name;
        std::function<void(Post&)> end;  // how the feedback post ends; none: the time-out
        const char* toast;
    } cases[] = {
        {"answered", [](Post& p) { p.reply("ok"); }, CActionFeedback::kThanks},
        {"no response", [](Post& p) { p.replyWithoutResponse(); }, CActionFeedback::kNetworkFailure},
        {"load failed", [](Post& p) { p.fail(); }, CActionFeedback::kNetworkFailure},
        {"time-out", nullptr, CActionFeedback::kNetworkFailure},
    };
    openSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases share one failure text, so a toast left from the case before would let the
        // next one pass without showing its own.
        driver.advance(5);  // earlier toasts go
        // The server's list keeps growing over the cases, so the test counts from here and takes
        // the newest post.
        const size_t before = feedbackPosts().size();
        sendFeedback(kWords, me);
        ASSERT_EQ(feedbackPosts().size(), before + 1) << "a session is ready: sent at once";
        auto post = feedbackPosts().back();
        EXPECT_TRUE(inFlight());
        if (c.end) {
            c.end(*post);
        } else {
            // 14.9 and then 0.2 seconds put the time-out between 14.9 and 15.1: the request is
            // still waiting before it and cancelled after it.
            driver.advance(14.9);
            EXPECT_TRUE(inFlight());
            driver.advance(0.2);
            EXPECT_TRUE(post->cancelled);
        }
        EXPECT_FALSE(inFlight());
        EXPECT_TRUE(shows(c.toast));
    }
    EXPECT_EQ(log.text.find("feedinfo"), std::string::npos) << log.text;
    // Digits stay as they are under percent-encoding, so this search would find the body in its
    // encoded form too, where the search for the Chinese words would not.
    EXPECT_EQ(log.text.find("99999"), std::string::npos);
    EXPECT_EQ(log.text.find("反馈"), std::string::npos);
}

// The feedback is already on its way while the session is missing: the first post is the session
// request, and its answer releases the feedback without a second sendMessage.
TEST_F(FeedbackActionTest, WithoutASessionItWaitsForTheSessionAnswer) {
    sendFeedback(kWords, me);
    ASSERT_TRUE(server.last());
    EXPECT_TRUE(feedbackPosts().empty()) << "the session request goes first";
    ASSERT_TRUE(server.last()->reply(testsupport::FakeProtocolServer::sessionReply("S-1")));
    ASSERT_EQ(feedbackPosts().size(), 1u);
    feedbackPosts()[0]->reply("ok");
    EXPECT_FALSE(inFlight());
    EXPECT_TRUE(shows(CActionFeedback::kThanks));
}

// The failure of the session request is the end of the feedback as well: no post follows, the
// message leaves the list, and the user sees the same text as for a failed post.
TEST_F(FeedbackActionTest, AFailedSessionSendsNothingAndShowsTheFailure) {
    sendFeedback(kWords, me);
    ASSERT_TRUE(server.last());
    ASSERT_TRUE(server.last()->fail());
    driver.settle();
    EXPECT_TRUE(feedbackPosts().empty());
    EXPECT_FALSE(inFlight());
    EXPECT_TRUE(shows(CActionFeedback::kNetworkFailure));
    EXPECT_FALSE(shows(CActionFeedback::kThanks));
}

// A null record is dropped before anything else happens; the count of 0 shows that not even a
// session is requested for it.
TEST_F(FeedbackActionTest, WithoutARecordNothingIsAsked) {
    LvFacade::sendMessage(CActionFeedback::kMessage, me, nullptr);
    EXPECT_FALSE(inFlight());
    EXPECT_EQ(server.count(), 0u);
}
