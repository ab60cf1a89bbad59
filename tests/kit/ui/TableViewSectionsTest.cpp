// Section titles and the index at a table's right edge.
#include <gtest/gtest.h>

#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Ten sections of five rows; titles "S0".. for the sections given one; an index of letters
// whose title at i stands for section i / 2.
struct Sections : TableViewDataSource {
    std::vector<std::string> index;
    std::vector<std::pair<std::string, int>> asked;
    int numberOfSectionsInTableView(TableView*) override { return 10; }
    int numberOfRowsInSection(TableView*, int) override { return 5; }
    TableViewCellPtr cellForRowAtIndexPath(TableView* t, const IndexPath&) override {
        auto cell = t->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : View::make<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    std::optional<std::string> titleForHeaderInSection(TableView*, int s) override {
        if (s == 3) return std::nullopt;
        return "S" + std::to_string(s);
    }
    std::vector<std::string> sectionIndexTitlesForTableView(TableView*) override { return index; }
    int sectionForSectionIndexTitleAtIndex(TableView*, const std::string& title, int i) override {
        asked.emplace_back(title, i);
        return i / 2;
    }
};

}  // namespace

class TableViewSectionsTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::Portrait);
        table->setDataSource(rows);
        root->addSubview(table);
    }
    std::shared_ptr<Sections> rows = std::make_shared<Sections>();
    std::shared_ptr<TableView> table = View::make<TableView>(Rect{0, 0, 300, 400});
};

TEST_F(TableViewSectionsTest, SectionsWithATitleShowItInAHeaderBar) {
    table->reloadData();
    driver.settle();
    for (int s : {0, 1, 9}) {
        View* header = table->headerViewForSection(s);
        ASSERT_NE(header, nullptr) << s;
        EXPECT_EQ(header->frame().height(), table->sectionHeaderHeight());
        EXPECT_EQ(header->frame().width(), 300) << "no index: the full width";
        ASSERT_FALSE(header->subviews().empty());
        auto* label = dynamic_cast<Label*>(header->subviews()[0].get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "S" + std::to_string(s));
    }
    EXPECT_EQ(table->headerViewForSection(3), nullptr);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y(), 22 + 5 * 44 + 22);
    EXPECT_EQ(table->sectionIndexView(), nullptr);
    EXPECT_NE(driver.findText("S1"), nullptr);
}

TEST_F(TableViewSectionsTest, TheIndexStaysAtTheRightEdgeAndATouchScrollsToItsSection) {
    rows->index = {"A", "B", "C", "D", "E", "F", "G", "H"};
    table->reloadData();
    driver.settle();
    View* index = table->sectionIndexView();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(table->sectionIndexTitles(), rows->index);
    EXPECT_EQ(index->frame(), (Rect{300 - TableView::kSectionIndexWidth, 0, TableView::kSectionIndexWidth, 400}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).width(), 300 - TableView::kSectionIndexWidth) << "rows end at the index";
    // The eight titles stand 16 points apart, centred: "F" (5) stands for section 2.
    const double top = (400 - 8 * 16) / 2.0;
    driver.tapAt(index->convertPointTo({13, top + 5 * 16 + 8}, nullptr));
    ASSERT_EQ(rows->asked.size(), 1u);
    EXPECT_EQ(rows->asked[0], (std::pair<std::string, int>{"F", 5}));
    EXPECT_EQ(table->contentOffset().y, table->headerViewForSection(2)->frame().y());
    EXPECT_EQ(index->frame().y(), table->contentOffset().y) << "it stays in sight";
    // A finger moving down the index asks at each title it reaches ("G", then "H": section 3,
    // which has no header: its first row comes to the top).
    driver.touchDown(index->convertPointTo({13, top + 6 * 16 + 8}, nullptr));
    driver.touchMove(index->convertPointTo({13, top + 7 * 16 + 8}, nullptr));
    driver.touchUp(index->convertPointTo({13, top + 7 * 16 + 8}, nullptr));
    EXPECT_EQ(rows->asked.size(), 3u);
    EXPECT_EQ(table->contentOffset().y, table->rectForRowAtIndexPath({3, 0}).y());
    // "B" stands for the first section: back to the top.
    driver.tapAt(index->convertPointTo({13, top + 1 * 16 + 8}, nullptr));
    EXPECT_EQ(table->contentOffset().y, 0);
    // No titles, no index.
    rows->index.clear();
    table->reloadData();
    EXPECT_EQ(table->sectionIndexView(), nullptr);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).width(), 300);
}
