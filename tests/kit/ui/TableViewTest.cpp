/*
 * Checks a table's row geometry, cell reuse, scrolling, selection, batched updates, grouped style
 * and owner-kept headers against a scripted source. `Rows` plays data source and delegate at once:
 * a test fills its counts and heights, then usually calls `table()`, which hands it to a new table
 * in both roles and reloads. The table asks it for counts, heights and cells, while `Rows` notes
 * the cells it had to make and the rows chosen. Tests then act through the driver or the table's
 * own methods and compare offsets, rects and these notes. A row count changed later takes effect
 * at a reload or when the outermost update ends.
 */
#include <gtest/gtest.h>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/TableView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Rows of text per section; row heights and headers on demand.
struct Rows : TableViewDataSource, TableViewDelegate {
    // One entry per section, so the vector's size is also the number of sections; the default is
    // one section of three rows.
    std::vector<int> counts{3};
    // A row missing here answers nullopt, which leaves it at the table's own row height (44).
    std::map<IndexPath, double> heights;
    // An entry gives a section both its height and its header view; a section without one gets
    // neither.
    std::map<int, double> headerHeights;
    // Goes up only when the dequeue came back empty, so a number that stands still while new rows
    // appear proves reuse.
    int made = 0;
    std::vector<IndexPath> chosen;

    int numberOfSectionsInTableView(TableView*) override { return int(counts.size()); }
    int numberOfRowsInSection(TableView*, int s) override { return counts[s]; }
    TableViewCellPtr cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override {
        auto cell = t->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = View::make<TableViewCell>(TableViewCellStyle::Default, "row");
            ++made;
        }
        // Written for reused cells too, since a dequeued cell may still carry the text of the row
        // it showed before.
        cell->textLabel()->setText(std::to_string(ip.section) + ":" + std::to_string(ip.row));
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView*, const IndexPath& ip) override {
        auto it = heights.find(ip);
        return it == heights.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::optional<double> heightForHeaderInSection(TableView*, int s) override {
        auto it = headerHeights.find(s);
        return it == headerHeights.end() ? std::nullopt : std::optional<double>(it->second);
    }
    ViewPtr viewForHeaderInSection(TableView*, int s) override {
        return headerHeights.count(s) ? View::make() : nullptr;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& ip) override { chosen.push_back(ip); }
};

}  // namespace

class TableViewTest : public testsupport::UiTest {
protected:
    // Hands over the object `rows` points to at this moment, so a test that wants another source
    // must replace `rows` before the call. Counts and heights also have to be set first, as the
    // reload here reads them. At the default height of 200, rows of 44 put five in sight.
    std::shared_ptr<TableView> table(Rect frame = {0, 0, 300, 200}) {
        makeScreen(orientation::Portrait);
        auto t = View::make<TableView>(frame);
        t->setDataSource(rows);
        t->setDelegate(rows);
        root->addSubview(t);
        t->reloadData();
        driver.settle();
        return t;
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// Section 0 has no header: its rows span 0 to 44 and 44 to 104. The header of section 1 takes 104
// to 134, and its rows end at 178 and 222, which is the content height.
TEST_F(TableViewTest, RowsStackByTheirHeightsUnderSectionHeaders) {
    rows->counts = {2, 2};
    rows->heights[{0, 1}] = 60;
    rows->headerHeights[1] = 30;
    auto t = table();
    EXPECT_EQ(t->rowHeight(), 44);
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}), (Rect{0, 0, 300, 44}));
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 1}), (Rect{0, 44, 300, 60}));
    EXPECT_EQ(t->rectForRowAtIndexPath({1, 0}), (Rect{0, 134, 300, 44}));
    EXPECT_EQ(t->contentSize().height, 222);
    EXPECT_EQ(t->indexPathForRowAtPoint({10, 120}), std::nullopt);  // the header
    EXPECT_EQ(t->indexPathForRowAtPoint({10, 140}), (IndexPath{1, 0}));
    // Only rows in sight have cells; the separator leaves the content one point short.
    EXPECT_EQ(t->visibleCells().size(), 4u);
    auto cell = t->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 300, 43}));
    EXPECT_EQ(cell->textLabel()->text(), "0:0");
}

// Rows 0 to 4 are in sight first, rows 40 to 44 after the jump. None are shared, yet five cells
// serve both, so the old ones must be given back before the new rows ask for theirs.
TEST_F(TableViewTest, CellsScrolledAwayAreReusedAndReloadAsksAgain) {
    rows->counts = {50};
    auto t = table();
    size_t inSight = t->visibleCells().size();
    EXPECT_EQ(inSight, 5u);  // 200 / 44
    t->scrollToRowAtIndexPath({0, 40}, TableViewScrollPosition::Top, false);
    // 1760 is below the largest offset, 50 * 44 - 200 = 2000, so row 40 really reaches the top.
    EXPECT_EQ(t->contentOffset().y, 40 * 44);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 40})->textLabel()->text(), "0:40");
    EXPECT_EQ(rows->made, 5);  // the rows scrolled away gave their cells
    rows->counts = {3};
    t->reloadData();
    EXPECT_EQ(t->contentOffset().y, 0);  // kept within the shorter content
    EXPECT_EQ(t->visibleCells().size(), 3u);
}

TEST_F(TableViewTest, ScrollPositionsStayWithinTheContent) {
    rows->counts = {20};
    auto t = table();
    // Twenty rows make 880 points of content, so offsets run from 0 to 680. Row 10 spans 440 to
    // 484: its middle at 462 less half the height gives 362, its end less the whole height 284.
    // Row 19 would need 836 and is held at 680; row 1 in the middle would need 66 - 100 = -34 and
    // is held at 0.
    struct Case {
        int row;
        TableViewScrollPosition at;
        double offset;
    } cases[] = {
        {10, TableViewScrollPosition::Top, 440},
        {10, TableViewScrollPosition::Middle, 440 + 22 - 100},
        {10, TableViewScrollPosition::Bottom, 484 - 200},
        {19, TableViewScrollPosition::Top, 880 - 200},
        {1, TableViewScrollPosition::Middle, 0},
    };
    for (auto& c : cases) {
        t->scrollToRowAtIndexPath({0, c.row}, c.at, false);
        EXPECT_EQ(t->contentOffset().y, c.offset) << c.row;
    }
}

TEST_F(TableViewTest, TapSelectsAndTellsTheDelegateDragScrollsInstead) {
    rows->counts = {20};
    auto t = table();
    // y = 64 falls in row 1, which spans 44 to 88.
    driver.tapAt({150, 44 + 20});
    EXPECT_EQ(rows->chosen, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 1})->isSelected());
    // The state is cleared at once even when the change is animated: no clock step is needed
    // before the checks.
    t->deselectRowAtIndexPath({0, 1}, true);
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_EQ(t->indexPathForSelectedRow(), std::nullopt);
    driver.drag({150, 150}, {150, 50});
    // The content follows the finger point for point, and the touch that became a drag adds
    // nothing to `chosen`.
    EXPECT_EQ(t->contentOffset().y, 100);
    EXPECT_EQ(rows->chosen.size(), 1u);
    // With scrolling off the same drag leaves the offset at 100. The count of `chosen` at the end
    // covers this drag as well as the tap made with selection off.
    t->setScrollEnabled(false);
    driver.drag({150, 150}, {150, 50});
    EXPECT_EQ(t->contentOffset().y, 100);
    t->setAllowsSelection(false);
    driver.tapAt({150, 20});
    EXPECT_EQ(rows->chosen.size(), 1u);
}

// Updates nest: the inner end changes nothing, and the table keeps answering 20 rows although the
// source already says 2. The outermost end takes the source's count; the deletion names a single
// row, yet 2 rows remain.
TEST_F(TableViewTest, SelectWithScrollAndUpdatesAppliedAtTheOutermostEnd) {
    rows->counts = {20};
    auto t = table();
    t->selectRowAtIndexPath({0, 10}, false, TableViewScrollPosition::Middle);
    EXPECT_EQ(t->contentOffset().y, 440 + 22 - 100);
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 10})->isSelected());
    t->beginUpdates();
    t->beginUpdates();
    rows->counts = {2};
    t->deleteRowsAtIndexPaths({{0, 5}}, TableViewRowAnimation::Fade);
    t->endUpdates();
    EXPECT_EQ(t->numberOfRowsInSection(0), 20);
    t->endUpdates();
    EXPECT_EQ(t->numberOfRowsInSection(0), 2);
    EXPECT_EQ(t->visibleCells().size(), 2u);
}

// The table is never put into a window, so these rects depend on its frame and source alone. The
// first card ends at 20 + 44 = 64 and the next starts 10 points below it, at 74.
TEST_F(TableViewTest, GroupedTablesInsetRowsAndGapSections) {
    makeScreen(orientation::Portrait);
    rows->counts = {1, 1};
    auto t = View::make<TableView>(Rect{0, 0, 300, 400}, TableViewStyle::Grouped);
    t->setDataSource(rows);
    t->reloadData();
    // The first section has the section spacing above its gap, so a table set 10 points above
    // its container's top still shows its first card whole.
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}), (Rect{10, 20, 280, 44}));
    EXPECT_EQ(t->rectForRowAtIndexPath({1, 0}), (Rect{10, 74, 280, 44}));
    // Wider tables inset their rows more: 6 % of the width, within 31 to 45 points.
    struct Case {
        // Up to 400 points the inset is a flat 10. Beyond that 6 % applies within its limits: 401
        // gives 24.06, raised to 31; 580 gives 34.8 as it is; 1000 gives 60, cut to 45.
        double width, inset;
    } cases[] = {{400, 10}, {401, 31}, {580, 34.8}, {1000, 45}};
    for (const Case& c : cases) {
        // No reload follows the new frame: the row rects must follow the width by themselves.
        t->setFrame({0, 0, c.width, 400});
        EXPECT_NEAR(t->rectForRowAtIndexPath({0, 0}).x(), c.inset, 1e-9) << c.width;
        EXPECT_NEAR(t->rectForRowAtIndexPath({0, 0}).width(), c.width - 2 * c.inset, 1e-9) << c.width;
    }
}

// A grouped section is drawn as one rounded card: its rows know where they stand in it, and a
// row chosen in the blue style shows the blue selection without a selected background view.
TEST_F(TableViewTest, GroupedRowsKnowTheirPlaceAndTheBlueSelectionShows) {
    using P = TableViewCell::GroupedPosition;
    makeScreen(orientation::Portrait);
    rows->counts = {1, 3};
    auto t = View::make<TableView>(Rect{0, 0, 300, 400}, TableViewStyle::Grouped);
    t->setDataSource(rows);
    t->setDelegate(rows);
    t->setBackgroundColor(Color::white());
    root->addSubview(t);
    t->reloadData();
    driver.settle();
    // One row alone is Single; three rows give one each of Top, Middle and Bottom.
    const std::pair<IndexPath, P> places[] = {
        {{0, 0}, P::Single}, {{1, 0}, P::Top}, {{1, 1}, P::Middle}, {{1, 2}, P::Bottom}};
    for (const auto& [ip, place] : places) {
        auto cell = t->cellForRowAtIndexPath(ip);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->groupedPosition(), place) << ip.section << ":" << ip.row;
        EXPECT_TRUE(cell->drawsOwnBackground());
    }
    auto cell = t->cellForRowAtIndexPath({1, 1});
    const Rect r = cell->convertRectTo(cell->bounds(), nullptr);
    const Point middle{r.midX(), r.midY()};
    EXPECT_FALSE(cell->showsSelectionColor());
    // The finger stays down until the picture is taken, so the colour comes from the highlight,
    // before the row is chosen.
    driver.touchDown(middle);
    EXPECT_TRUE(cell->showsSelectionColor()) << "highlighted under the finger";
    auto shot = driver.capture();
    const auto p = testsupport::pixelAt(shot, int(r.x() + 5), int(r.midY()));
    // Blue alone would not do, because the white background also has a high blue value; the low
    // red tells them apart.
    EXPECT_LT(p.r, 60);
    EXPECT_GT(p.b, 200) << "blue";
    driver.touchUp(middle);
    // The touch left the row selected, so it is deselected before the style changes. Setting the
    // cell's own state afterwards does not reach the delegate: `chosen` still holds the one touch.
    t->deselectRowAtIndexPath({1, 1}, false);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setSelected(true, false);
    EXPECT_FALSE(cell->showsSelectionColor()) << "no selection style";
    EXPECT_EQ(rows->chosen, (std::vector<IndexPath>{{1, 1}}));
}

// Owners of tables hear the scrolling (pull-to-refresh, load-more, fetching what came into sight),
// also when every row fits, and rows are still chosen when nothing can scroll.
TEST_F(TableViewTest, ATableTellsItsDelegateOfScrollingAndBouncesWhenItsRowsFit) {
    struct Heard : Rows {
        std::vector<std::string> calls;
        void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
        void scrollViewDidEndDragging(ScrollView& s, bool) override {
            calls.push_back("end at " + std::to_string(int(s.contentOffset().y)));
        }
        void scrollViewDidEndDecelerating(ScrollView& s) override {
            calls.push_back("rest at " + std::to_string(int(s.contentOffset().y)));
        }
    };
    auto heard = std::make_shared<Heard>();
    // Replaced before `table()` runs, so the table gets this object in both roles; `heard` keeps
    // the derived type at hand for reading `calls`.
    rows = heard;
    rows->counts = {2};
    auto t = table();
    ASSERT_TRUE(static_cast<ScrollView*>(t.get()));
    driver.drag({150, 150}, {150, 70});  // 80 up, past the end of two rows: half of it shows
    // Two rows fill 88 of 200 points, so the only resting offset is 0. The pull is let go at 40
    // and the clock has to run for the bounce back to finish.
    clock.advance(2);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"begin", "end at 40", "rest at 0"}));
    EXPECT_EQ(t->visibleCells().size(), 2u);

    t->setScrollEnabled(false);
    driver.tapAt({150, 20 + 60});  // below the status bar
    // Exactly one entry also shows that the earlier drag chose nothing.
    EXPECT_EQ(rows->chosen, (std::vector<IndexPath>{{0, 1}}));
}

// Rows follow the offset wherever it comes from, a glide on the clock included.
TEST_F(TableViewTest, RowsComeIntoSightAsAFlingGlides) {
    rows->counts = {100};
    auto t = table();
    driver.fling({150, 190}, {150, 10});
    clock.advance(10);
    double y = t->contentOffset().y;
    // The finger travels 180 points, so an offset beyond that was reached by the glide after it
    // lifted.
    EXPECT_GT(y, 180);
    auto first = t->indexPathForRowAtPoint({10, y + 1});
    ASSERT_TRUE(first);
    ASSERT_TRUE(t->cellForRowAtIndexPath(*first));
    EXPECT_EQ(t->cellForRowAtIndexPath(*first)->textLabel()->text(), "0:" + std::to_string(first->row));
    // A window of 200 points that does not start on a row's edge can touch six rows: from 43 to
    // 243 it meets rows 0 to 5.
    EXPECT_LE(t->visibleCells().size(), 6u);
}

namespace {
// Sections that open and close under header views the owner makes once and keeps; a tap on a
// header turns its section over.
struct Folding : Rows {
    std::map<int, ViewPtr> headers;
    // One flag per section, indexed without a check, so `counts` may not hold more than two
    // sections.
    std::vector<bool> open{false, false};
    int headersMade = 0;
    int numberOfRowsInSection(TableView* t, int s) override { return open[s] ? Rows::numberOfRowsInSection(t, s) : 0; }
    std::optional<double> heightForHeaderInSection(TableView*, int) override { return 42.0; }
    ViewPtr viewForHeaderInSection(TableView* t, int s) override {
        // A reference into the map: the first call for a section creates an empty entry, and the
        // assignment below fills it for later calls.
        auto& h = headers[s];
        if (!h) {
            ++headersMade;
            h = View::make(Rect{0, 0, 300, 42});
            // The handler captures the source and the table as plain pointers, so both must live
            // as long as the header can be tapped.
            h->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this, s, t](GestureRecognizer&) {
                // Turned over before the reload, because the reload asks for the row counts again.
                // It runs inside the header's own tap, and the map keeps that header alive
                // meanwhile.
                open[s] = !open[s];
                t->reloadData();
            }));
        }
        return h;
    }
};
}  // namespace

TEST_F(TableViewTest, OwnersHeaderViewsAreKeptAcrossReloadsAndTakeTheirOwnTaps) {
    auto folding = std::make_shared<Folding>();
    folding->counts = {2, 3};
    rows = folding;
    // Tall enough for everything open: two headers of 42 and five rows of 44 make 304 points, so
    // all five cells are in sight later.
    auto t = table({0, 0, 300, 400});
    ASSERT_EQ(folding->headersMade, 2);
    // Copies of the pointers, to tell the same view from an equal new one after the reloads.
    const ViewPtr first = folding->headers[0], second = folding->headers[1];
    EXPECT_EQ(first->superview(), t.get());
    EXPECT_EQ(first->frame(), (Rect{0, 0, 300, 42}));
    EXPECT_EQ(second->frame(), (Rect{0, 42, 300, 42}));
    EXPECT_EQ(t->numberOfRowsInSection(0), 0) << "a closed section has no rows";
    ASSERT_TRUE(driver.tap(first));
    EXPECT_EQ(folding->headersMade, 2) << "reloading keeps the owner's headers";
    EXPECT_EQ(folding->headers[0], first);
    EXPECT_EQ(t->numberOfRowsInSection(0), 2);
    EXPECT_EQ(second->frame(), (Rect{0, 42 + 2 * 44, 300, 42}));
    EXPECT_TRUE(folding->chosen.empty()) << "a header tap chooses no row";
    ASSERT_TRUE(driver.tap(second));
    EXPECT_EQ(t->numberOfRowsInSection(1), 3) << "both sections open";
    EXPECT_EQ(t->visibleCells().size(), 5u);
    ASSERT_TRUE(driver.tap(first));
    EXPECT_EQ(t->numberOfRowsInSection(0), 0);
    EXPECT_EQ(second->frame().y(), 42);
    EXPECT_EQ(second->superview(), t.get());
}
