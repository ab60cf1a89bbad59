// The song row of the song tables and the download lists' folder row.
#include <gtest/gtest.h>

#include "kit/ui/Window.h"
#include "shell/DownloadListFolderCell.h"
#include "shell/MusicInfoCell.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// The tests below share this row: the orientation goes in first, then the texts, because the
// places depend on both the orientation and whether there is an album. A nullopt album asks for
// the layout without one. The size text is left empty, so a test that needs one sets it itself.
std::shared_ptr<MusicInfoCell> makeRow(int orientation, std::optional<std::string> album) {
    auto cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, "musicCell", true);
    cell->reLayout(orientation);
    cell->setMusicName("晴天", "周杰伦", album, "");
    return cell;
}

// Records the row numbers the buttons report.
struct Owner {
    // Holds one entry per report, in order of arrival, such as "download 7", so a test can check
    // the sender, the row and the sequence together.
    std::vector<std::string> taps;
};

}  // namespace

class SongRowTest : public testsupport::UiTest {};

// Pairs the portrait values with a row 576 wide and the landscape values with one 832 wide, and
// gives one value of each pair an album and the other none. That covers the four layouts with four
// cases.
TEST_F(SongRowTest, LayoutByOrientationAndAlbum) {
    struct Case {
        int orientation;
        bool album;
        double width;
        // The two marks share their right edge. In the first case 212 + 37 and 219 + 30 both give
        // 249, ahead of the singer at 259. The hq place starts exactly where the song ends, 29 +
        // 190 = 219, while the pelto place reaches 7 back into it. A change to one song width
        // therefore has to move both marks.
        Rect song, singer, pelto, hq, demand, download;
    } cases[] = {
        {orientation::Portrait, true, 576, {29, 12, 190, 18}, {259, 12, 74, 18}, {212, 13, 37, 18}, {219, 13, 30, 18},
         {491, 0, 30, 42}, {526, 0, 62, 42}},
        {orientation::LandscapeRight, true, 832, {50, 12, 268, 18}, {359, 12, 110, 18}, {311, 13, 37, 18},
         {318, 13, 30, 18}, {748, 0, 30, 42}, {790, 0, 62, 42}},
        {orientation::PortraitUpsideDown, false, 576, {29, 12, 240, 18}, {304, 12, 115, 18}, {262, 13, 37, 18},
         {269, 13, 30, 18}, {429, 0, 30, 42}, {478, 0, 62, 42}},
        {orientation::LandscapeLeft, false, 832, {33, 12, 386, 18}, {450, 10, 225, 18}, {412, 13, 37, 18},
         {419, 12, 30, 18}, {685, 0, 30, 42}, {734, 0, 62, 42}},
    };
    for (const Case& c : cases) {
        // The trace puts the orientation's number and the album state into a failure message,
        // since the checks in the loop are the same for all four cases.
        SCOPED_TRACE(std::to_string(c.orientation) + (c.album ? " with album" : " without album"));
        auto cell = makeRow(c.orientation, c.album ? std::optional<std::string>("叶惠美") : std::nullopt);
        MusicInfoCellView* v = cell->musicInfoView();
        // No frame was given to the cell, so this width comes from the orientation passed to
        // reLayout and not from the cell's own size.
        EXPECT_EQ(v->frame(), (Rect{0, 0, c.width, 60}));
        EXPECT_EQ(v->places().musicName, c.song);
        EXPECT_EQ(v->places().singer, c.singer);
        EXPECT_EQ(v->places().pelto, c.pelto);
        EXPECT_EQ(v->places().hq, c.hq);
        EXPECT_EQ(v->demandBtn()->frame(), c.demand);
        EXPECT_EQ(v->downloadBtn()->frame(), c.download);
        EXPECT_EQ(v->album().has_value(), c.album);
    }
    // The album place of an earlier layout stays; nothing is drawn there without an album.
    auto cell = makeRow(orientation::Portrait, std::string("叶惠美"));
    // The same cell loses its album here, as happens when a table reuses a row for another song.
    cell->setMusicName("晴天", "周杰伦", std::nullopt, "");
    // These are the numbers of the portrait layout with an album: 343 is 10 past the singer's end
    // at 259 + 74 = 333. Code that reads this place must look at album() first to know whether it
    // is in use.
    EXPECT_EQ(cell->musicInfoView()->places().album, (Rect{343, 12, 143, 18}));
}

// Both setters act on the same pair of buttons, so the result depends on which one was called
// last. The test makes the calls in an order that lets each result be told apart from the state
// before it.
TEST_F(SongRowTest, ButtonStates) {
    auto cell = makeRow(orientation::Portrait, std::nullopt);
    MusicInfoCellView* v = cell->musicInfoView();
    // The dedication state follows the second call: both visible, both disabled.
    cell->setDownloadButtonEnable(true);
    // Hidden by hand so that the check below means something: the next call has to bring the
    // button back, not just leave it visible.
    v->downloadBtn()->setHidden(true);
    cell->setDemandButtonHidden(true);
    EXPECT_FALSE(v->downloadBtn()->isHidden());
    EXPECT_FALSE(v->demandBtn()->isHidden());
    EXPECT_FALSE(v->downloadBtn()->isEnabled());
    EXPECT_FALSE(v->demandBtn()->isEnabled());
    // The picture changes together with the enabled state, so a disabled button also looks
    // disabled.
    EXPECT_EQ(v->downloadBtn()->icon()->image()->name(), "button_download_disable");
    cell->setDemandButtonHidden(false);
    EXPECT_TRUE(v->downloadBtn()->isEnabled());
    EXPECT_TRUE(v->demandBtn()->isEnabled());
    EXPECT_EQ(v->downloadBtn()->icon()->image()->name(), "button_download");

    // Showing the download picture enables the button; hiding it leaves the state alone.
    cell->setDownloadButtonEnable(false);
    cell->setHasDownloadButton(true);
    EXPECT_FALSE(v->downloadBtn()->icon()->isHidden());
    EXPECT_TRUE(v->downloadBtn()->isEnabled());
    // Only the icon inside the button is hidden. The button itself remains and still takes taps,
    // which lets a row show a size text in place of the picture.
    cell->setHasDownloadButton(false);
    EXPECT_TRUE(v->downloadBtn()->icon()->isHidden());
    EXPECT_TRUE(v->downloadBtn()->isEnabled());
}

// Walks one row through the conditions for a report: a receiver, a selector for that button, an
// enabled button, and a receiver that is still alive. Taking away one of them silences the button.
TEST_F(SongRowTest, TapsReportTheRowOnlyWithReceiverAndSelector) {
    makeScreen(orientation::Portrait);
    auto cell = makeRow(orientation::Portrait, std::string("叶惠美"));
    cell->setFrame({0, 100, 576, 60});
    // The row has to be in the window and settled before the driver's taps can reach its buttons.
    root->addSubview(cell);
    driver.settle();
    MusicInfoCellView* v = cell->musicInfoView();
    auto owner = std::make_shared<Owner>();
    // The closures hold a plain pointer and not the shared one. A shared capture would keep the
    // owner alive inside the cell, and the expiry check at the end would fail. The pointer stays
    // valid because the cell stops calling once its receiver is gone.
    auto download = [o = owner.get()](int row) { o->taps.push_back("download " + std::to_string(row)); };
    auto demand = [o = owner.get()](int row) { o->taps.push_back("demand " + std::to_string(row)); };
    // Enables both buttons; without this, silence could come from a disabled button instead of the
    // missing receiver.
    cell->setDemandButtonHidden(false);
    cell->setIndex(7);
    // The download button is tapped first, which fixes the order of the entries expected below.
    auto tapBoth = [&] {
        driver.tap(v->downloadBtn()->self());
        driver.tap(v->demandBtn()->self());
    };

    tapBoth();  // no receiver yet
    // With no selector for the demand button, its tap is dropped while the download tap still
    // reports.
    cell->setDelegate(owner, download, nullptr);
    tapBoth();
    EXPECT_EQ(owner->taps, (std::vector<std::string>{"download 7"}));
    cell->setDelegate(owner, download, demand);
    tapBoth();
    // The list is not cleared between rounds: the first entry is from the round before, the other
    // two are from this one.
    EXPECT_EQ(owner->taps, (std::vector<std::string>{"download 7", "download 7", "demand 7"}));
    cell->setDemandButtonHidden(true);  // disabled buttons report nothing
    tapBoth();
    EXPECT_EQ(owner->taps.size(), 3u);

    // Enabled again, so that the silence below can be put down to the lost receiver alone.
    cell->setDemandButtonHidden(false);
    std::weak_ptr<Owner> gone = owner;
    owner.reset();
    // Shows that the cell keeps no owning reference to its receiver. If it did, the taps below
    // would prove nothing.
    ASSERT_TRUE(gone.expired());
    tapBoth();  // a receiver that is gone hears nothing, and nothing breaks
}

// Setting the texts runs the layout, and the layout drops the colour. Whoever fills a row must
// therefore call setMusicName first and setTextColor after it, each time the row is reused.
TEST_F(SongRowTest, RedTextsOnlyAfterTheLayout) {
    auto cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, "musicCell", true);
    MusicInfoCellView* v = cell->musicInfoView();
    cell->setTextColor(Color::rgb255(0, 0, 255));
    cell->setMusicName("晴天", "周杰伦", std::nullopt, "12M");
    EXPECT_FALSE(v->isRed()) << "the layout clears a colour set before it";
    cell->setTextColor(Color::rgb255(0, 0, 255));
    // The colour set here is blue, so isRed tells that a special colour is in force and not which
    // one it is.
    EXPECT_TRUE(v->isRed());
    EXPECT_EQ(v->downloadBtn()->label()->textColor(), Color::rgb255(0, 0, 255));
    EXPECT_EQ(v->downloadBtn()->label()->text(), "12M");
    cell->resetDefaultTextColor();
    EXPECT_FALSE(v->isRed());
}

// Turning the highlight off leaves a clear background and does not bring back the grey set at the
// start. A table with striped rows has to set the stripe again after a highlight.
TEST_F(SongRowTest, HighlightReplacesTheBackgroundAndSelectionShowsNothing) {
    auto cell = makeRow(orientation::Portrait, std::nullopt);
    cell->setCellBackgroundColor(Color::rgb255(228, 228, 228));
    cell->setHighlighted(true, false);
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), Color::rgb255(211, 237, 255));
    cell->setHighlighted(false, false);
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), Color::clear());
    cell->setSelected(true, false);
    // The call is swallowed: the cell does not even record that it was selected.
    EXPECT_FALSE(cell->isSelected());
    cell->setExtrData(std::string("item"));
    // The cast must name the exact stored type. The item went in as a std::string, so asking for
    // another type would throw.
    EXPECT_EQ(std::any_cast<std::string>(cell->extrData()), "item");
    // What the cell and its row offer though nothing calls it.
    EXPECT_EQ(cell->GetCell(), cell.get());
    EXPECT_EQ(MusicInfoCell::GetRowHeight(), 40.0);
    auto* row = cell->musicInfoView();
    EXPECT_EQ(row->GetCell(), row);
    row->setCellBackgroundColor(Color::rgb255(1, 2, 3));
    EXPECT_EQ(row->backgroundColor(), Color::rgb255(1, 2, 3));
    row->SetData(std::string("ignored"));
    row->setSelected(true, false);
    EXPECT_EQ(row->backgroundColor(), Color::rgb255(1, 2, 3)) << "data and selection change nothing";
}

// The badge picture follows the number of digits: 5 takes the first, 42 the second, and 100 and
// 1500 both the third. The text is not capped, so 1500 is written in full, and 0 hides picture and
// text together.
TEST_F(SongRowTest, FolderBadgeByNumber) {
    auto cell = std::make_shared<DownloadListFolderCell>(TableViewCellStyle::Default, "folderCell");
    DownloadFolderView* v = cell->dlFolderView();
    EXPECT_TRUE(v->playIndicatorView()->isHidden());
    struct Case {
        int number;
        bool shown;
        const char* picture;
    } cases[] = {
        {0, false, nullptr}, {5, true, "list_down_tips1"}, {42, true, "list_down_tips2"},
        {100, true, "list_down_tips3"}, {1500, true, "list_down_tips3"},  // kept from before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        cell->setTipNum(c.number);
        EXPECT_EQ(v->tipBg()->isHidden(), !c.shown);
        EXPECT_EQ(v->tipLable()->isHidden(), !c.shown);
        // The case with 0 has a null picture name, which must not reach the string comparison
        // below.
        if (!c.shown) continue;
        EXPECT_EQ(v->tipBg()->image()->name(), c.picture);
        EXPECT_EQ(v->tipLable()->text(), std::to_string(c.number));
    }
    // The argument works as a hidden flag: false makes the indicator visible.
    cell->setPlayIndicator(false);
    EXPECT_FALSE(v->playIndicatorView()->isHidden());
}

// Draws the four layouts one under another on a single landscape screen. This works because a row
// takes its layout from reLayout and not from the screen it is on.
TEST_F(SongRowTest, GoldenRowsInTheirFourLayouts) {
    makeScreen(orientation::LandscapeRight);
    root->setBackgroundColor(Color::rgb255(236, 239, 242));
    struct Row {
        int orientation;
        std::optional<std::string> album;
        bool playing, pelto, red;
    } rows[] = {
        {orientation::Portrait, std::string("叶惠美 Ye Hui Mei Deluxe Edition"), true, false, false},
        {orientation::Portrait, std::nullopt, false, true, false},
        {orientation::LandscapeRight, std::string("叶惠美"), false, true, false},
        {orientation::LandscapeRight, std::nullopt, false, false, true},
    };
    const char* names[] = {"晴天 Sunny Day (Live in Taipei 2004)", "夜曲", "A Very Long English Song Title Cut At Its End",
                           "稻香"};
    std::vector<std::shared_ptr<MusicInfoCell>> cells;
    double y = 20;
    for (size_t i = 0; i < 4; ++i) {
        auto cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, "musicCell", true);
        cell->setFrame({10, y, 1004, 60});
        cell->setCellBackgroundColor(i % 2 ? Color::rgb255(228, 228, 228) : Color::rgb255(233, 233, 233));
        cell->reLayout(rows[i].orientation);
        // The texts follow reLayout and come before the colour further down, since setting them
        // clears a colour. Only the first row gets a size text.
        cell->setMusicName(names[i], i == 2 ? "Some Singer With A Long Name" : "周杰伦", rows[i].album, i ? "" : "4.2M");
        cell->setPELTO(rows[i].pelto);
        cell->setIconViewHidden(!rows[i].playing);
        // For the last row this disables both buttons, but the next call shows the download
        // picture and so enables that button again. Swapping the two calls would change the image.
        cell->setDemandButtonHidden(i == 3);
        cell->setHasDownloadButton(i != 0);  // the first row shows its size in place of the picture
        if (rows[i].red) cell->setTextColor(Color::rgb255(255, 0, 0));
        root->addSubview(cell);
        cells.push_back(cell);
        // Rows are 60 high, so a step of 70 leaves 10 between them. After four rows y is 300, and
        // the folder row starts at 310.
        y += 70;
    }
    auto folder = std::make_shared<DownloadListFolderCell>(TableViewCellStyle::Default, "folderCell");
    folder->setFrame({10, y + 10, 200, 52});
    folder->setIcon(Image::named("list_fold_jujiao.png"));
    folder->setTipNum(42);
    folder->setPlayIndicator(false);
    root->addSubview(folder);
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "shell_song_rows"));
}
