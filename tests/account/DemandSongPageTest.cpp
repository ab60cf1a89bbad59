// The dedication message page: the counter and the send button as the message grows, the
// placeholder never counted nor sent, what each kind of box sends, and the tip about the
// dedications left.
#include <gtest/gtest.h>

#include "account/BuddyListFixture.h"
#include "kit/core/Utf16.h"

using namespace kit;

// Drives the dedication message page by taps, typing and pastes, then reads its labels, its
// buttons and the orders it produces. page() opens the flow, hands it a buddy and a song and
// returns the controller now on top; edit() moves the keyboard into its message box, and chars()
// supplies text of a known length. The placeholder is real text inside the box, so the tests tell
// it from a message by showPlaceHolder() and by what the order carries.
class DemandSongPageTest : public BuddyListTest {
protected:
    // The flow with the page pushed for a buddy.
    std::shared_ptr<DemandSongVC> page() {
        open();
        auto b = std::make_shared<KivoBuddy>();
        b->setKivoNum("20001");
        b->setKivoName("小红");
        flow->demandBuddyDidFinishWithBuddy(b, song());
        driver.advance(1);
        // The cast gives null when some other controller is on top, which is why callers assert
        // the result before using it.
        return std::dynamic_pointer_cast<DemandSongVC>(flow->topViewController());
    }
    // The message box of the page on top, after a tap has given it the keyboard.
    TextView* edit(const std::shared_ptr<DemandSongVC>& p) {
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(driver.tap(p->messageBox()->self()));
        return p->messageBox();
    }
    // Alternates a one-byte and a multi-byte character, each a single UTF-16 unit, so a byte count
    // would not match: chars(3) is "a歌a". A shorter result is a prefix of any longer one, which
    // lets the length test append just the missing tail.
    static std::string chars(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += i % 2 ? "歌" : "a";
        return s;
    }
};

TEST_F(DemandSongPageTest, CounterAndSendButtonFollowTheLength) {
    auto p = page();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title(), "月亮代表我的心");
    EXPECT_EQ(p->view()->frame(), (Rect{0, 44, 540, 576}));
    EXPECT_NE(driver.findText("to:小红"), nullptr);
    Label* counter = p->counterLabel();
    Button* send = p->sendButton();
    EXPECT_EQ(counter->text(), "还能输入100字");
    EXPECT_TRUE(p->showPlaceHolder());
    EXPECT_EQ(p->messageBox()->text(), DemandSongVC::kPlaceholder);
    TextView* box = edit(p);
    EXPECT_EQ(box->text(), "") << "the placeholder goes when editing begins";
    EXPECT_EQ(box->textColor(), Color::black());
    EXPECT_EQ(counter->text(), "还能输入100字") << "the placeholder never counts";
    // Each step starts from the text the previous one left, so the order matters. The limit of 100
    // is met both growing and shrinking, and the last row shows that an emptied box may still be
    // sent.
    struct Step {
        size_t length;
        const char* counter;
        bool red, enabled;
    } steps[] = {{1, "还能输入99字", false, true},
                 {100, "还能输入0字", false, true},
                 {101, "超出1字", true, false},
                 {120, "超出20字", true, false},
                 {100, "还能输入0字", false, true},
                 {0, "还能输入100字", false, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.length);
        const size_t now = utf16Length(box->text());
        // substr counts bytes, so the offset is the byte size of the text already there. From 1 to
        // 100 it skips the first "a" and pastes 99 characters; from 120 to 100 the other branch
        // presses backspace 20 times.
        if (s.length > now) driver.paste(chars(s.length).substr(chars(now).size()));
        else driver.backspace(int(now - s.length));
        EXPECT_EQ(utf16Length(box->text()), s.length);
        EXPECT_EQ(counter->text(), s.counter);
        EXPECT_EQ(counter->textColor(), s.red ? Color::rgb255(255, 0, 0) : Color::black());
        EXPECT_EQ(send->isEnabled(), s.enabled);
    }
}

TEST_F(DemandSongPageTest, WhatEachBoxSendsAndSendingClosesTheFlow) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<DemandSongVC>&)> act;
        // An empty string and nullptr are different results: the first is a message without text,
        // the second an order without a message.
        const char* sent;  // nullptr: no message
    } cases[] = {
        {"untouched", [](auto&) {}, nullptr},
        {"typed and left",
         [this](auto& p) {
             edit(p);
             driver.type("生日快乐");
             p->messageBox()->resignFirstResponder();
         },
         "生日快乐"},
        {"emptied while editing",
         [this](auto& p) {
             // The box keeps the keyboard here, so the placeholder has not come back and the order
             // carries an empty string.
             edit(p);
             driver.type("好");
             driver.backspace();
         },
         ""},
        {"emptied and left",
         [this](auto& p) {
             // Leaving the emptied box brings the placeholder back, and the order then equals that
             // of the untouched page.
             edit(p);
             driver.type("好");
             driver.backspace();
             p->messageBox()->resignFirstResponder();
         },
         nullptr},
    };
    // Runs on across the cases, since the list of sent orders keeps growing; each tap must add
    // exactly one.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = page();
        ASSERT_TRUE(p);
        c.act(p);
        if (!c.sent) {
            EXPECT_TRUE(p->showPlaceHolder());
            EXPECT_EQ(p->messageBox()->text(), DemandSongVC::kPlaceholder);
        }
        ASSERT_TRUE(driver.tap("dcDemandSongVCsentBtn"));
        ASSERT_EQ(ordersSent(81).size(), ++sent);
        const auto& info = ordersSent(81).back()->orderInfo();
        EXPECT_EQ(info->requestMusicId(), "9");
        EXPECT_EQ(info->requestReceiverKivoNum(), "20001");
        if (c.sent) {
            ASSERT_NE(info->requestMessageUTF8String(), nullptr);
            EXPECT_STREQ(info->requestMessageUTF8String(), c.sent);
        } else {
            EXPECT_EQ(info->requestMessageUTF8String(), nullptr);
        }
        driver.advance(1);
        // The next case opens the flow again from the same presenter, so nothing may still be
        // presented.
        EXPECT_FALSE(presenter->presentedViewController()) << "the whole flow closes at once";
    }
}

TEST_F(DemandSongPageTest, TipTellsTheDedicationsLeftOnlyWhenThereAreSome) {
    const std::pair<int, std::string> cases[] = {
        {3, "您本月还可以点歌3次。"},
        {0, "推广期间（2012年1月31日前），所有用户每天免费点歌，不限次数。"},
    };
    for (const auto& [left, tip] : cases) {
        // Set before the page is opened, so the count is in place when the page builds its tip.
        user->setOrderLeftCount(left);
        auto p = page();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->tipContent()->text(), tip);
        presenter->dismissViewControllerAnimated(false);
    }
    // With nobody logged in there is no count to read, and the page falls back to the same text as
    // for a count of 0.
    users().setLoginUserForTesting(nullptr);
    auto p = page();
    EXPECT_EQ(p->tipContent()->text(), "推广期间（2012年1月31日前），所有用户每天免费点歌，不限次数。");
}

TEST_F(DemandSongPageTest, HighlightingTextViewTurnsItsTextWhite) {
    auto v = std::make_shared<HighlightingTextView>(Rect{0, 0, 100, 40});
    v->setTextColor(Color::rgb255(1, 2, 3));
    v->setHighlighted(false);
    EXPECT_EQ(v->textColor(), Color::rgb255(1, 2, 3)) << "no change, no new colour";
    v->setHighlighted(true);
    EXPECT_TRUE(v->isHighlighted());
    EXPECT_EQ(v->textColor(), Color::white());
    // Switching the highlight off sets black rather than restoring the earlier colour, so 1, 2, 3
    // does not return.
    v->setHighlighted(false);
    EXPECT_EQ(v->textColor(), Color::black());
}
