/*
 * Offers rows for deletion in a table, by editing mode and by swipe, and checks which calls the
 * data source and delegate hear and in what order. One object plays both roles and writes its
 * calls into a single list, so their order can be compared. A swipe is framed by a begin and an
 * end call, whereas editing mode sends the commit alone. In both cases the confirmation button has
 * to be tapped before anything is committed.
 */
#include <gtest/gtest.h>

#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Section and row as text, for example "0:1", to keep the expected lists short.
std::string name(const IndexPath& ip) { return std::to_string(ip.section) + ":" + std::to_string(ip.row); }

// Three rows; writes down every editing call it hears. Row 0:2 cannot be edited.
struct Editable : TableViewDataSource, TableViewDelegate {
    // What answersCommitEditing returns; when false, the table offers no swipe.
    bool commits = true;
    // Left empty, the confirmation button shows the table's own title, "Delete".
    std::optional<std::string> title = " 删除 ";
    std::vector<std::string> heard;

    int numberOfRowsInSection(TableView*, int) override { return 3; }
    TableViewCellPtr cellForRowAtIndexPath(TableView* t, const IndexPath&) override {
        // The identifier must match the one given to new cells below, or no cell would be found
        // for reuse.
        auto cell = t->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : View::make<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    bool answersCommitEditing(TableView*) override { return commits; }
    bool canEditRowAtIndexPath(TableView*, const IndexPath& ip) override { return ip.row != 2; }
    // Notes the commit but removes no row, so the table keeps its three rows and the index paths
    // stay valid afterwards.
    void commitEditingStyle(TableView*, TableViewCellEditingStyle, const IndexPath& ip) override {
        heard.push_back("commit " + name(ip));
    }
    std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&) override {
        return title;
    }
    void willBeginEditingRowAtIndexPath(TableView*, const IndexPath& ip) override { heard.push_back("begin " + name(ip)); }
    void didEndEditingRowAtIndexPath(TableView*, const IndexPath& ip) override { heard.push_back("end " + name(ip)); }
};

}  // namespace

class TableViewEditingTest : public testsupport::UiTest {
protected:
    // Makes a new screen and a table on it. It passes on whatever rows points to at the time, so a
    // test that replaces or changes the source does so before calling.
    std::shared_ptr<TableView> table(int turned = orientation::Portrait) {
        makeScreen(turned);
        auto t = View::make<TableView>(Rect{0, 0, 300, 200});
        t->setDataSource(rows);
        t->setDelegate(rows);
        root->addSubview(t);
        t->reloadData();
        driver.settle();
        return t;
    }
    // Where a row's middle is on the window.
    Point rowPoint(TableView& t, int row, double x) {
        // The rectangle is in the table's coordinates, and so is x; the conversion takes scrolling
        // and a turned interface into account.
        Rect r = t.rectForRowAtIndexPath({0, row});
        return t.convertPointTo({x, r.midY()}, nullptr);
    }
    std::shared_ptr<Editable> rows = std::make_shared<Editable>();
};

TEST_F(TableViewEditingTest, EditingModeShowsADeleteControlOnEditableRowsAndItsTapOffersTheConfirmation) {
    auto t = table();
    t->setEditing(true, true);
    EXPECT_TRUE(t->isEditing());
    // Row 2 is the one the data source refuses: it gets no control, and its content is not
    // indented.
    for (int r = 0; r < 3; ++r) {
        auto cell = t->cellForRowAtIndexPath({0, r});
        EXPECT_EQ(cell->isEditing(), r != 2) << r;
        EXPECT_EQ(cell->editingControl() != nullptr, r != 2) << r;
        EXPECT_EQ(cell->contentView()->frame().x(), r != 2 ? TableViewCell::kEditingIndent : 0) << r;
    }
    // The first tap commits nothing; it brings up the confirmation for that row.
    ASSERT_TRUE(driver.tap(t->cellForRowAtIndexPath({0, 1})->editingControl()));
    EXPECT_EQ(t->deleteConfirmationRow(), (IndexPath{0, 1}));
    auto button = std::dynamic_pointer_cast<Button>(t->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), " 删除 ");
    // Converted to the table's coordinates, where the row ends at 300; the button stops 10 points
    // short of that.
    EXPECT_NEAR(button->convertRectTo(button->bounds(), t.get()).maxX(), 290, 0.5);  // at the row's right end
    ASSERT_TRUE(driver.tap(button));
    // Editing mode has no swipe to begin or end.
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"commit 0:1"}));
    // The confirmation goes away after the commit, although editing mode stays on.
    EXPECT_FALSE(t->deleteConfirmationRow());

    t->setEditing(false, false);
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 0})->editingControl());
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 0})->contentView()->frame().x(), 0);
}

TEST_F(TableViewEditingTest, ASwipeBeginsEditingTheRowAndTheConfirmationCommitsBeforeItEnds) {
    auto t = table();
    // A swipe of 100 points to the left at the height of the row's middle.
    driver.drag(rowPoint(*t, 0, 250), rowPoint(*t, 0, 150));
    EXPECT_EQ(t->deleteConfirmationRow(), (IndexPath{0, 0}));
    // The swipe concerns one row: the table as a whole is not in editing mode, and the row gets no
    // delete control.
    EXPECT_FALSE(t->isEditing());
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 0})->editingControl());
    ASSERT_TRUE(driver.tap(t->cellForRowAtIndexPath({0, 0})->deleteConfirmationButton()));
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"begin 0:0", "commit 0:0", "end 0:0"}));
}

TEST_F(TableViewEditingTest, ATouchBesideTheConfirmationEndsTheSwipeWithoutCommitting) {
    rows->title.reset();
    auto t = table();
    // To the right this time: a swipe works in either direction.
    driver.drag(rowPoint(*t, 1, 60), rowPoint(*t, 1, 160));
    auto button = std::dynamic_pointer_cast<Button>(t->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "Delete");
    // Touches another row. That is enough to close the confirmation in row 1, and the delegate
    // still hears the end of the swipe.
    driver.tapAt(rowPoint(*t, 0, 100));
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"begin 0:1", "end 0:1"}));
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton());
}

TEST_F(TableViewEditingTest, NoSwipeWithoutCommitsOnAFixedRowOrAlongTheTable) {
    struct Case {
        bool commits;
        int row;
        double dx, dy;
    };
    // A source that takes no commits, a row that cannot be edited, and a drag that goes 60 points
    // along the table but 20 across it. Each alone is enough to prevent the swipe.
    for (const Case& c : {Case{false, 0, -100, 0}, Case{true, 2, -100, 0}, Case{true, 0, -20, 60}}) {
        // A new source for each round, so the list of calls starts empty.
        rows = std::make_shared<Editable>();
        rows->commits = c.commits;
        auto t = table();
        Point from = rowPoint(*t, c.row, 200);
        driver.drag(from, {from.x + c.dx, from.y + c.dy});
        EXPECT_FALSE(t->deleteConfirmationRow()) << c.row;
        EXPECT_TRUE(rows->heard.empty()) << c.row;
    }
}

TEST_F(TableViewEditingTest, EnteringEditingModeEndsASwipe) {
    auto t = table();
    driver.drag(rowPoint(*t, 0, 250), rowPoint(*t, 0, 150));
    t->setEditing(true, true);
    // The open swipe is closed properly, with its end call and without a commit, before editing
    // mode takes over.
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"begin 0:0", "end 0:0"}));
    EXPECT_FALSE(t->deleteConfirmationRow());
}

// Across and along are the interface's, not the window's, whichever way the device is held.
TEST_F(TableViewEditingTest, InATurnedInterfaceASwipeGoesAcrossTheRowAndADragAlongTheTable) {
    auto t = table(orientation::LandscapeRight);
    // Taken before the drag, while the table is at rest; both ends of the drag use it in the
    // table's coordinates and are then turned into window points.
    const double y = t->rectForRowAtIndexPath({0, 0}).midY();
    driver.drag(t->convertPointTo({200, y}, nullptr), t->convertPointTo({200, y + 60}, nullptr));
    EXPECT_FALSE(t->deleteConfirmationRow());
    EXPECT_EQ(t->contentOffset().y, -30) << "pulled past its top, half the finger's way";
    // Gives the table time to spring back to its top, so the swipe below starts on a table at
    // rest.
    clock.advance(2);
    driver.drag(rowPoint(*t, 0, 250), rowPoint(*t, 0, 150));
    EXPECT_EQ(t->deleteConfirmationRow(), (IndexPath{0, 0}));
}
