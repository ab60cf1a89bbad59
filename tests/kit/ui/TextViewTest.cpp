// The text view: edits at the caret through the delegate (with the selection notice before the
// change notice), taking and giving up the keyboard with its notices, and content that follows
// the wrapped text so a long text scrolls.
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/core/Utf16.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/TextView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Writes every delegate call; refuses edits past `limit` characters and the start when told.
class Journal : public TextViewDelegate {
public:
    // Kept in the order of arrival, so one comparison checks both which calls came and how they
    // were ordered.
    std::vector<std::string> calls;
    // Counted in UTF-16 units, like the lengths in TextRange, so "好" counts as one though it takes
    // three bytes in the string.
    size_t limit = 1000;
    bool allowBegin = true, allowEnd = true;
    bool textViewShouldBeginEditing(TextView*) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textViewDidBeginEditing(TextView*) override { calls.push_back("didBegin"); }
    bool textViewShouldEndEditing(TextView*) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textViewDidEndEditing(TextView*) override { calls.push_back("didEnd"); }
    // The request is written down before it is answered, so a refused edit still leaves its
    // "change" entry.
    bool textViewShouldChangeTextInRange(TextView* v, TextRange r, const std::string& s) override {
        calls.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
        // The view still holds the old text here, so the new length is worked out: old, less the
        // replaced, plus the inserted. With "axyb好" and a limit of 5, typing "z" gives 5 - 0 + 1 =
        // 6 and is refused.
        return utf16Length(v->text()) - r.length + utf16Length(s) <= limit;
    }
    void textViewDidChange(TextView* v) override { calls.push_back("didChange " + v->text()); }
    void textViewDidChangeSelection(TextView* v) override {
        calls.push_back("selection " + std::to_string(v->selectedRange().location));
    }
};

}  // namespace

class TextViewTest : public testsupport::UiTest {
protected:
    // The base set-up and makeScreen come first, because the view is added to the root and the
    // orientation is fixed before anything is measured.
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::Portrait);
        // Just these two names are observed, so `notices` holds nothing of the did-show and
        // will-hide steps between them.
        for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidHideNotification})
            observations.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& n) { notices.push_back(n.name); }));
        view = std::make_shared<TextView>(Rect{100, 100, 300, 80});
        // The label is the name by which driver.tap("box") finds the view.
        view->setAccessibilityLabel("box");
        view->setFont(Font::system(16));
        view->setDelegate(journal);
        root->addSubview(view);
        driver.settle();
    }
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<TextView> view;
    std::vector<Observation> observations;
    std::vector<std::string> notices;
};

TEST_F(TextViewTest, ATapTakesTheKeyboardAndEditsGoThroughTheDelegateAtTheCaret) {
    // The caret goes to the end of the new text, which is why the first typed character lands at
    // 2.
    view->setText("ab");
    EXPECT_TRUE(journal->calls.empty()) << "setting the text tells nothing";
    EXPECT_EQ(view->selectedRange(), (TextRange{2, 0}));
    ASSERT_TRUE(driver.tap("box"));
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(notices, (std::vector<std::string>{kKeyboardWillShowNotification}));
    driver.type("好");
    driver.pressReturn();
    // With nothing selected, a backspace asks to replace the one unit before the caret: caret 4
    // gives the range 3,1 and an empty string.
    driver.backspace();
    // Moving the caret from code reports the selection but no text change.
    view->setSelectedRange({1, 0});
    // Pasted text goes in as one edit, so the caret jumps from 1 to 3 with a single request and a
    // single change notice.
    driver.paste("xy");
    EXPECT_EQ(view->text(), "axyb好");
    EXPECT_EQ(journal->calls, (std::vector<std::string>{
                                  "shouldBegin", "didBegin",
                                  "change 2,0 '好'", "selection 3", "didChange ab好",
                                  "change 3,0 '\n'", "selection 4", "didChange ab好\n",
                                  "change 3,1 ''", "selection 3", "didChange ab好",
                                  "selection 1",
                                  "change 1,0 'xy'", "selection 3", "didChange axyb好",
                              }));
    // A refused edit changes nothing and tells nothing more.
    journal->limit = 5;
    journal->calls.clear();
    driver.type("z");
    EXPECT_EQ(view->text(), "axyb好");
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"change 3,0 'z'"}));
    // Giving up the keyboard asks, then ends the editing.
    journal->calls.clear();
    journal->allowEnd = false;
    // The refusal leaves the view first responder, so the next call has to ask again: two
    // "shouldEnd" entries and one "didEnd".
    EXPECT_FALSE(view->resignFirstResponder());
    journal->allowEnd = true;
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"shouldEnd", "shouldEnd", "didEnd"}));
    EXPECT_EQ(notices.back(), kKeyboardDidHideNotification);
}

TEST_F(TextViewTest, RefusedOrReadOnlyViewsDoNotTakeTheKeyboard) {
    journal->allowBegin = false;
    driver.tap("box");
    EXPECT_FALSE(view->isFirstResponder());
    // The question is asked once and no "didBegin" follows a refusal.
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"shouldBegin"}));
    journal->allowBegin = true;
    // The delegate would agree now, so what keeps the keyboard away is the read-only state alone.
    view->setEditable(false);
    driver.tap("box");
    EXPECT_FALSE(view->isFirstResponder());
    view->setEditable(true);
    driver.tap("box");
    ASSERT_TRUE(view->isFirstResponder());
    view->setEditable(false);
    EXPECT_FALSE(view->isFirstResponder()) << "a view made read-only gives the keyboard up";
    // Either no keyboard notice came at all or the last one tells of hiding; a show without a
    // later hide would fail.
    EXPECT_TRUE(notices.empty() || notices.back() == kKeyboardDidHideNotification);
}

TEST_F(TextViewTest, ContentFollowsTheWrappedTextAndScrollsOnlyWhenAllowed) {
    std::string longText;
    // 160 characters without a line break, so extra height can come from wrapping alone.
    for (int i = 0; i < 40; ++i) longText += "曲短情长";
    view->setText(longText);
    driver.settle();
    const double tall = view->contentSize().height;
    EXPECT_GT(tall, 80) << "more lines than the view holds";
    EXPECT_EQ(view->contentSize().width, 300);
    // The finger goes up by 60, which brings later lines into view and makes the offset grow.
    driver.drag({250, 170}, {250, 110});
    EXPECT_GT(view->contentOffset().y, 0) << "a long text scrolls";
    // Back to the top first, so that an offset found after the second drag could come from that
    // drag alone.
    view->setContentOffset({0, 0});
    view->setScrollEnabled(false);
    driver.drag({250, 170}, {250, 110});
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_FALSE(view->isFirstResponder()) << "a drag is no tap";
    // No settle follows: the content size has to be right as soon as the text is set.
    view->setText("短");
    EXPECT_LT(view->contentSize().height, tall);
    // The text is drawn in the view's colour.
    view->setTextColor(Color::rgb255(200, 0, 0));
    view->setText("红红红红红红");
    driver.settle();
    auto shot = driver.capture();
    bool red = false;
    // Looks across the view's full width, x 100 to 399, and stops at the first red pixel, since
    // one is enough.
    for (int x = 100; x < 400 && !red; ++x)
        for (int y = 100; y < 200 && !red; ++y) {
            auto p = testsupport::pixelAt(shot, x, y);
            // Glyph edges blend with the ground behind them, so a mostly red pixel is accepted
            // instead of exactly 200, 0, 0.
            red = p.r > 150 && p.g < 80 && p.b < 80;
        }
    EXPECT_TRUE(red);
}
