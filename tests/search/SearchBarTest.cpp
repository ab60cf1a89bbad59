// The search bar: its 40-character limit, Return with and without text, what its delegate hears
// of the keyboard, and the placeholder that comes back after an emptied edit.
#include <gtest/gtest.h>

#include "kit/core/Utf16.h"
#include "kit/ui/Keyboard.h"
#include "search/SearchBarView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Keeps all calls in one list, so that tests can check their order as well as their number. A
// search is stored together with its text.
struct Listener : SearchBarViewDelegate {
    std::vector<std::string> heard;
    void didSearchStart(const std::string& text) override { heard.push_back("search " + text); }
    void keyboardWillShow() override { heard.push_back("show"); }
    void keyboardWillHide() override { heard.push_back("hide"); }
    // Compares whole entries: "search " counts only searches for an empty text, not those for
    // words.
    int count(const std::string& what) const { return int(std::count(heard.begin(), heard.end(), what)); }
};

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

// Shows the bar alone on a bare screen with a listener as its delegate, so what is heard comes
// from the bar and not from a tab.
class SearchBarTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen();
        bar = SearchBarView::initWithFrame({281, 5, 470, 33});
        bar->setDelegate(listener);
        root->addSubview(bar);
        driver.settle();
    }
    TextField& field() const { return *bar->searchField(); }
    void focus() { ASSERT_TRUE(driver.tap("dcSearchBarViewsearchField")); }

    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<SearchBarView> bar;
};

TEST_F(SearchBarTest, TheFieldHoldsFortyCharactersTypedOrPasted) {
    struct Case {
        const char* name;
        std::string typed;   // key by key
        std::string pasted;  // one edit after the typing
        std::string kept;
    };
    // The limit counts UTF-16 units, not bytes: 40 times 歌 is 40 units though 120 bytes in UTF-8.
    // A paste is cut to the room left, so 39 characters plus "ddddd" keep one "d". The emoji needs
    // two units; at 39 it would make 41, so it is left out whole rather than split, and the "x"
    // behind it is dropped too.
    const Case cases[] = {
        {"41 typed", repeat("a", 41), "", repeat("a", 40)},
        {"41 Chinese typed", repeat("歌", 41), "", repeat("歌", 40)},
        {"50 pasted", "", repeat("b", 50), repeat("b", 40)},
        {"a paste past 39", repeat("c", 39), repeat("d", 5), repeat("c", 39) + "d"},
        {"a surrogate pair at the limit", repeat("e", 39), "😀x", repeat("e", 39)},
        {"a paste at 40", repeat("f", 40), "g", repeat("f", 40)},
    };
    for (const Case& c : cases) {
        focus();
        // One field serves all cases, so the text of the case before has to go first.
        field().setText("");
        driver.type(c.typed);
        if (!c.pasted.empty()) driver.paste(c.pasted);
        EXPECT_EQ(field().text(), c.kept) << c.name;
        EXPECT_LE(utf16Length(field().text()), SearchBarView::kMaxLength) << c.name;
    }
    // Deleting is allowed at the limit.
    field().setText(repeat("h", 40));
    // The field still has the focus from the last case, so the key reaches it.
    driver.backspace();
    EXPECT_EQ(field().text(), repeat("h", 39));
}

TEST_F(SearchBarTest, ReturnHidesTheKeyboardAndSearchesOnlyText) {
    focus();
    EXPECT_TRUE(Keyboard::isShown());
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"show"}));
    driver.pressReturn();
    EXPECT_FALSE(Keyboard::isShown());
    EXPECT_FALSE(field().isFirstResponder());
    EXPECT_EQ(listener->count("hide"), 2) << "the Return, then the end of the editing";
    EXPECT_EQ(listener->count("search "), 0);

    focus();
    driver.type("月光");
    driver.pressReturn();
    EXPECT_FALSE(Keyboard::isShown());
    // The search is the last entry, so it is heard after both "hide" calls and the delegate finds
    // the editing already over.
    EXPECT_EQ(listener->heard.back(), "search 月光");
    EXPECT_EQ(field().text(), "月光") << "the text stays";

    // A Return sent while nothing is edited (the tab's search button) is heard too.
    listener->heard.clear();
    EXPECT_TRUE(bar->textFieldShouldReturn(&field()));
    // Only one "hide" this time: no editing ends, so the second one is not sent.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"hide", "search 月光"}));
    field().setText("");
    EXPECT_FALSE(bar->textFieldShouldReturn(&field()));
    // A "hide" as the last entry shows that no search followed it, and the false result goes with
    // the empty text.
    EXPECT_EQ(listener->heard.back(), "hide");
}

TEST_F(SearchBarTest, ThePlaceholderComesBackAfterAnEmptiedEdit) {
    EXPECT_EQ(field().placeholder(), SearchBarView::kDefaultPlaceholder);
    bar->setPlaceHolder(std::string("请输入歌曲名"));
    // No value leaves the placeholder as it was; it does not clear it.
    bar->setPlaceHolder(std::nullopt);
    EXPECT_EQ(field().placeholder(), "请输入歌曲名");

    focus();
    EXPECT_EQ(field().placeholder(), "") << "none while editing";
    driver.type("晚风");
    driver.pressReturn();
    EXPECT_EQ(field().placeholder(), "") << "text, no placeholder";

    focus();
    // Two backspaces for the two characters of 晚风.
    driver.backspace(2);
    ASSERT_TRUE(field().text().empty());
    // Ends the editing without a Return, so the placeholder comes back through the end of the
    // editing alone.
    field().resignFirstResponder();
    EXPECT_EQ(field().placeholder(), "请输入歌曲名");

    // Here no value does empty the text, unlike setPlaceHolder(), which ignores it.
    bar->setSearchText(std::nullopt);
    EXPECT_EQ(bar->getSearchText(), "");
    bar->setSearchText(std::string("Blue"));
    EXPECT_EQ(bar->getSearchText(), "Blue");
}
