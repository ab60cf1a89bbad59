// The text field: one edit per key press or paste through the delegate, the clear button, secure
// text read only as bullets, and the keyboard's notices as fields take and give up the keyboard.
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/core/Utf16.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/TextField.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Writes every delegate call; refuses edits that would pass `limit` characters.
class Journal : public TextFieldDelegate {
public:
    // Kept in call order with the arguments written out, so a test can compare a whole exchange at
    // once.
    std::vector<std::string> calls;
    // Counted in UTF-16 units, as the ranges are, not in bytes: '中' is three bytes in UTF-8 but
    // counts as 1.
    size_t limit = 100;
    bool allowBegin = true, allowClear = true;
    bool textFieldShouldBeginEditing(TextField*) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField*) override { calls.push_back("didBegin"); }
    void textFieldDidEndEditing(TextField*) override { calls.push_back("didEnd"); }
    // The call is written down before the answer, so refused edits appear in the journal too. The
    // answer rests on the length after the edit: with "ab中" and a limit of 4, pasting "xyz" gives
    // 3 - 0 + 3 = 6 and is refused.
    bool textFieldShouldChangeCharactersInRange(TextField* f, TextRange r, const std::string& s) override {
        calls.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
        return utf16Length(f->text()) - r.length + utf16Length(s) <= limit;
    }
    bool textFieldShouldClear(TextField*) override {
        calls.push_back("clear");
        return allowClear;
    }
    bool textFieldShouldReturn(TextField*) override {
        calls.push_back("return");
        return true;
    }
};

}  // namespace

class TextFieldTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen();
        // One observer serves all four names, and every notice adds one entry to `notices` and one
        // to `frames`, so equal indexes belong together. The values are read without a check: each
        // notice posted during these tests must carry frame, duration and curve.
        for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                                 kKeyboardWillHideNotification, kKeyboardDidHideNotification})
            observations.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
                notices.push_back(n.name);
                frames.push_back(*n.info<Rect>(kKeyboardFrameEndUserInfoKey));
                EXPECT_EQ(*n.info<double>(kKeyboardAnimationDurationUserInfoKey), 0.25);
                EXPECT_EQ(*n.info<AnimationCurve>(kKeyboardAnimationCurveUserInfoKey), AnimationCurve::EaseInOut);
            }));
    }
    // All fields of a test share one journal, so calls from different fields end up in one list
    // and a switch such as `allowBegin` holds for each of them.
    std::shared_ptr<TextField> addField(const Rect& frame, const std::string& label) {
        auto f = std::make_shared<TextField>(frame);
        f->setAccessibilityLabel(label);
        f->setDelegate(journal);
        f->setClearButtonMode(TextFieldViewMode::WhileEditing);
        root->addSubview(f);
        return f;
    }
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::vector<Observation> observations;
    std::vector<std::string> notices;
    std::vector<Rect> frames;
};

TEST_F(TextFieldTest, KeyPressesAndPastesAreEditsTheDelegateMayRefuse) {
    auto f = addField({100, 100, 300, 40}, "field");
    ASSERT_TRUE(driver.tap("field"));
    EXPECT_TRUE(f->isFirstResponder());
    EXPECT_TRUE(f->isEditing());
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    // Emptied so that the next comparison sees the edits alone, without the two calls from taking
    // the keyboard.
    journal->calls.clear();
    journal->limit = 4;
    driver.type("ab中");
    driver.paste("xyz");  // refused whole: it would pass the limit
    // The refused paste left three units, so the backspace replaces range 2,1 with nothing and
    // takes '中' away. The paste of "z" then lands at 2 and makes 3 units, within the limit.
    driver.backspace();
    driver.paste("z");
    EXPECT_EQ(f->text(), "abz");
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"change 0,0 'a'", "change 1,0 'b'", "change 2,0 '中'",
                                                        "change 3,0 'xyz'", "change 2,1 ''", "change 2,0 'z'"}));
    journal->calls.clear();
    EXPECT_TRUE(driver.pressReturn());
    // Return reaches the delegate as its own question, with no edit that would insert a line
    // break.
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"return"}));
}

TEST_F(TextFieldTest, ClearButtonWhileEditingAsksTheDelegate) {
    auto f = addField({100, 100, 300, 40}, "field");
    // The text is set before the field is tapped, so the missing button can only be due to the
    // field not being edited.
    f->setText("abc");
    EXPECT_FALSE(f->clearButton()) << "not editing";
    driver.tap("field");
    ASSERT_TRUE(f->clearButton());
    EXPECT_LE(f->textRect().maxX(), f->clearButton()->frame().x()) << "the text leaves room for the button";
    // A refusal must leave the text, and with it the button, which the second tap needs.
    journal->allowClear = false;
    driver.tap(f->clearButton()->self());
    EXPECT_EQ(f->text(), "abc");
    journal->allowClear = true;
    driver.tap(f->clearButton()->self());
    EXPECT_EQ(f->text(), "");
    EXPECT_FALSE(f->clearButton()) << "nothing left to clear";
}

TEST_F(TextFieldTest, SecureTextReadsAsBulletsOnly) {
    auto f = addField({100, 100, 300, 40}, "field");
    f->setSecureTextEntry(true);
    driver.tap("field");
    driver.type("s3cr3t");
    EXPECT_EQ(f->text(), "s3cr3t");
    // One bullet per character typed, while `text()` still returns what was entered.
    EXPECT_EQ(f->visibleText(), "••••••");
    // Searched as a part of each text, so it would also be found inside a longer string.
    for (const auto& t : driver.visibleTexts()) EXPECT_EQ(t.find("s3cr3t"), std::string::npos);
    EXPECT_FALSE(driver.findText("s3cr3t"));
}

TEST_F(TextFieldTest, KeyboardNoticesInOrderWithFrameAndDuration) {
    auto a = addField({100, 100, 300, 40}, "a");
    auto b = addField({100, 200, 300, 40}, "b");
    driver.tap("a");
    EXPECT_EQ(notices, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification}));
    // The screen is 1024 by 768 here and the keyboard stands on its bottom edge: 416 + 352 = 768.
    EXPECT_EQ(frames.back(), (Rect{0, 768 - 352, 1024, 352}));
    driver.tap("b");
    EXPECT_EQ(notices.size(), 2u) << "a hand-over keeps the keyboard up";
    EXPECT_FALSE(a->isEditing());
    EXPECT_TRUE(b->isEditing());
    // The field asked is "a", but "b" has to keep the keyboard: the refusal comes before the
    // current field gives it up.
    journal->allowBegin = false;
    driver.tap("a");
    EXPECT_TRUE(b->isFirstResponder()) << "the delegate kept the keyboard from it";
    EXPECT_TRUE(Keyboard::endEditing(window.get(), false));
    EXPECT_FALSE(b->isEditing());
    EXPECT_EQ(notices, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                                                 kKeyboardWillHideNotification, kKeyboardDidHideNotification}));
    driver.turn(orientation::Portrait);
    // Needed again because "b" asks the same journal when it takes the keyboard below. The lists
    // are emptied so that the two frames counted are those of the turned screen.
    journal->allowBegin = true;
    notices.clear();
    frames.clear();
    b->becomeFirstResponder();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.back(), (Rect{0, 1024 - 264, 768, 264}));
}

TEST_F(TextFieldTest, AViewMovesWithTheKeyboardsDurationAndCurve) {
    auto moved = View::make(Rect{10, 300, 100, 50});
    root->addSubview(moved);
    // Both values differ from the 0.25 and EaseInOut of the keyboard's own notices, so finding
    // them in `lastMove()` proves they were read from this notice.
    const Notification slow{kKeyboardWillShowNotification, {}, nullptr,
                            UserInfo{{kKeyboardAnimationDurationUserInfoKey, 0.4},
                                     {kKeyboardAnimationCurveUserInfoKey, AnimationCurve::EaseOut}}};
    // Handed over directly and never posted, so the fixture's observer, which expects 0.25, does
    // not see it.
    Keyboard::animateAlongside(slow, [&] { moved->setFrame({10, 20, 100, 50}); });
    EXPECT_EQ(moved->frame(), (Rect{10, 20, 100, 50})) << "the end state at once";
    EXPECT_EQ(View::openAnimationCount(), 0) << "committed";
    EXPECT_EQ(Keyboard::lastMove().duration, 0.4);
    EXPECT_EQ(Keyboard::lastMove().curve, AnimationCurve::EaseOut);
    // A notice without them: the keyboard's own.
    Keyboard::animateAlongside(Notification{kKeyboardWillHideNotification}, [&] { moved->setFrame({10, 300, 100, 50}); });
    // This notice has no user info at all, and the values of the slow one before it must not
    // linger.
    EXPECT_EQ(Keyboard::lastMove().duration, Keyboard::kDuration);
    EXPECT_EQ(Keyboard::lastMove().curve, AnimationCurve::EaseInOut);
    EXPECT_EQ(moved->frame(), (Rect{10, 300, 100, 50}));
}
