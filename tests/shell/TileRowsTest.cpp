/*
 * Checks the rows of tiles that show list folders and radio channels, and the single tiles within
 * them. A row gets the whole model array, a line number and an orientation, picks its own slice
 * and hides the slots it cannot fill. Taps travel from a tile to a weakly held delegate, here a
 * Grid that logs what it hears. The golden tests put the same rows into a real table through a
 * small data source, whose tiles per row must agree with the slice the row takes for that
 * orientation.
 */
#include <gtest/gtest.h>

#include "shell/KvFolderCell.h"
#include "shell/KvRadioCell.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Stands in for the page behind both kinds of tile. The two handleFolderOpened overloads differ
// only in the model type, so the radio one logs "radio" to show which of them was called.
struct Grid : FolderCellViewDelegate, RadioCellViewDelegate {
    std::vector<std::string> heard;
    void handleFolderOpened(const KvFolderPtr& f) override { heard.push_back("open " + f->line1String()); }
    void handleFolderSelected(const KvFolderPtr& f) override { heard.push_back("select " + f->line1String()); }
    void handleFolderDeleted(const KvFolderPtr& f) override { heard.push_back("delete " + f->line1String()); }
    void handleFolderOpened(const KvRadioFolderPtr& f) override { heard.push_back("radio " + f->line1String()); }
};

// Names the models by position, m0, m1 and so on, so a list of names shows directly which slice a
// row took.
template <class Model>
std::vector<std::shared_ptr<Model>> models(int count) {
    std::vector<std::shared_ptr<Model>> out;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<Model>();
        m->setLine1String("m" + std::to_string(i));
        out.push_back(m);
    }
    return out;
}

// The names of the shown tiles' models and the x of each shown tile.
template <class Cell>
std::pair<std::vector<std::string>, std::vector<double>> shown(const Cell& cell) {
    std::pair<std::vector<std::string>, std::vector<double>> out;
    // Hidden tiles are skipped before their model is read, since an empty slot need not have one.
    for (auto& v : cell.tileViews())
        if (!v->isHidden()) {
            out.first.push_back(v->folder()->line1String());
            out.second.push_back(v->frame().x());
        }
    return out;
}

}  // namespace

class TileRowsTest : public testsupport::UiTest {
protected:
    // Shared because the rows and tiles take the delegate as a weak pointer. The fixture's
    // reference keeps it alive for the whole test.
    std::shared_ptr<Grid> grid = std::make_shared<Grid>();
};

TEST_F(TileRowsTest, EachRowShowsItsSliceForTheOrientation) {
    struct Case {
        bool radio;
        int orientation, line;
        std::vector<std::string> names;
        // The steps between tiles are 202 and 188 for the 180 wide list tiles, and 166 and 190 for
        // the 157 wide radio tiles, which begin at 19 instead of 0.
        std::vector<double> xs;
    };
    const int P = orientation::Portrait, L = orientation::LandscapeLeft;
    const std::vector<Case> cases = {
        {false, L, 0, {"m0", "m1", "m2", "m3", "m4"}, {0, 202, 404, 606, 808}},
        {false, L, 2, {"m10", "m11"}, {0, 202}},  // a partial last row hides its empty slots
        {false, L, 3, {}, {}},                    // past the end
        {false, P, 1, {"m4", "m5", "m6", "m7"}, {0, 188, 376, 564}},
        {false, P, 3, {}, {}},
        {true, L, 0, {"m0", "m1", "m2", "m3", "m4", "m5"}, {19, 185, 351, 517, 683, 849}},
        {true, L, 1, {"m6", "m7", "m8", "m9", "m10", "m11"}, {19, 185, 351, 517, 683, 849}},
        {true, P, 2, {"m8", "m9", "m10", "m11"}, {19, 209, 399, 589}},
        {true, P, 3, {}, {}},
    };
    auto folders = models<KvFolder>(12);
    auto radios = models<KvRadioFolder>(12);
    auto listRow = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, "FolderCell");
    auto radioRow = std::make_shared<KvRadioCell>(TableViewCellStyle::Default, "FolderCell");
    // A row makes as many tiles as its widest orientation needs, and in portrait the surplus ones
    // are hidden. ASSERT is used because the checks below rely on these tiles.
    ASSERT_EQ(listRow->folderViews().size(), 5u);
    ASSERT_EQ(radioRow->radioViews().size(), 6u);
    // The same rows are reused for every case, as a table reuses them.
    for (const Case& c : cases) {
        std::pair<std::vector<std::string>, std::vector<double>> got;
        if (c.radio) {
            radioRow->setCellWithData(&radios, c.line, c.orientation, std::weak_ptr<RadioCellViewDelegate>(grid));
            got = shown(*radioRow);
            EXPECT_EQ(radioRow->delegateVC().lock(), grid);
            for (auto& v : radioRow->radioViews())
                if (!v->isHidden()) EXPECT_EQ(v->frame().size, (Size{157, 125}));
        } else {
            listRow->setCellWithData(&folders, c.line, c.orientation, std::weak_ptr<FolderCellViewDelegate>(grid));
            got = shown(*listRow);
            EXPECT_EQ(listRow->delegateVC().lock(), grid);
            for (auto& v : listRow->folderViews())
                if (!v->isHidden()) EXPECT_EQ(v->frame().size, (Size{180, 236}));
        }
        EXPECT_EQ(got.first, c.names) << c.radio << " " << c.orientation << " " << c.line;
        EXPECT_EQ(got.second, c.xs) << c.radio << " " << c.orientation << " " << c.line;
    }
    // Keeps the orientation of the last radio case.
    EXPECT_EQ(radioRow->orientation(), orientation::Portrait);

    // A nil array changes nothing.
    listRow->setCellWithData(&folders, 0, L, std::weak_ptr<FolderCellViewDelegate>(grid));
    listRow->setCellWithData(nullptr, 1, P, {});
    EXPECT_EQ(shown(*listRow).first.size(), 5u);
    EXPECT_EQ(listRow->orientation(), L);
    EXPECT_EQ(listRow->delegateVC().lock(), grid);
}

TEST_F(TileRowsTest, ModelsOnScreenAndANewPictureForOneOfThem) {
    auto folders = models<KvFolder>(7);
    auto row = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, "FolderCell");
    row->setCellWithData(&folders, 1, orientation::LandscapeRight, std::weak_ptr<FolderCellViewDelegate>(grid));
    auto onScreen = row->getFolderArray();
    // The array holds the shown models only; the three empty slots add no null entries.
    ASSERT_EQ(onScreen.size(), 2u);
    EXPECT_EQ(onScreen[0], folders[5]);
    EXPECT_EQ(onScreen[1], folders[6]);
    ImagePtr picture = Image::named("panel_icon_bg.png");
    folders[6]->setIconImage(picture);
    // The tile is found by its model: folders[6] sits in slot 1, and that is where the new picture
    // must turn up.
    row->redrawImage(folders[6]);
    EXPECT_EQ(row->folderViews()[1]->iconView()->image(), picture);
    row->redrawImage(folders[0]);  // not on this row
    // Slot 0 shows folders[5], which has no picture. A redraw for a model that is elsewhere must
    // not touch it.
    EXPECT_EQ(row->folderViews()[0]->iconView()->image(), nullptr);

    auto radios = models<KvRadioFolder>(3);
    auto radioRow = std::make_shared<KvRadioCell>(TableViewCellStyle::Default, "FolderCell");
    radioRow->setCellWithData(&radios, 0, orientation::Portrait, std::weak_ptr<RadioCellViewDelegate>(grid));
    // Three models in a row of four slots: the array equals the input, with nothing added for the
    // free slot.
    EXPECT_EQ(radioRow->getRadioArray(), radios);
    radios[2]->setIconImage(picture);
    radioRow->redrawImage(radios[2]);
    EXPECT_EQ(radioRow->radioViews()[2]->iconView()->image(), picture);
}

// Changes one model step by step and hands it to the same tile after each change. A tile is reused
// for other models, so each fill has to set or undo every mark and not just add to what was there.
TEST_F(TileRowsTest, ListTileShowsItsKindSelectionDeleteMarkAndBadge) {
    auto tile = View::make<KvFolderCellView>(Rect{0, 0, 180, 236});
    auto f = std::make_shared<KvFolder>();
    f->setLine1String("我的最爱");
    // Of these three types, only 8 gets the favourite cover; the other two share the default
    // ground.
    for (auto [type, ground] : {std::pair{8, "favorite_cover.png"}, std::pair{3, "ipad_music_zhuanji_Default.png"},
                                std::pair{11, "ipad_music_zhuanji_Default.png"}}) {
        f->setItemType(type);
        tile->setFolderViewWithData(f, grid);
        EXPECT_EQ(tile->defaultView()->image(), Image::named(ground)) << type;
    }
    EXPECT_FALSE(tile->isHidden());
    EXPECT_EQ(tile->line1Lbl()->text(), "我的最爱");
    EXPECT_EQ(tile->line2Lbl()->text(), "");
    EXPECT_EQ(tile->iconView()->image(), nullptr);
    EXPECT_TRUE(tile->selectView()->isHidden());
    EXPECT_TRUE(tile->delBtn()->isHidden());
    EXPECT_EQ(tile->delBtn()->accessibilityLabel(), "_delBtn");

    f->setIsShowSelected(true);
    tile->setFolderViewWithData(f, grid);
    EXPECT_FALSE(tile->selectView()->isHidden());
    // A selectable tile that is not chosen shows the "on" picture, and a chosen one the "down"
    // picture.
    EXPECT_EQ(tile->selectView()->image(), Image::named("ipad_music_zhuanji_on.png"));
    f->setIsSelected(true);
    f->setIsShowDeleteBtn(true);
    tile->setFolderViewWithData(f, grid);
    EXPECT_EQ(tile->selectView()->image(), Image::named("ipad_music_zhuanji_down.png"));
    EXPECT_FALSE(tile->delBtn()->isHidden());

    struct Badge {
        bool show;
        int count;
        const char* text;
        const char* picture;
    };
    // The badge needs both the flag and a count above zero. The picture changes between 9 and 10,
    // and the text stops at 99, so 150 reads "99". This differs from the download list's folder
    // badge, which writes large numbers in full.
    for (const Badge& b : {Badge{true, 0, nullptr, nullptr}, Badge{false, 7, nullptr, nullptr},
                           Badge{true, 7, "7", "list_down_tips1.png"}, Badge{true, 9, "9", "list_down_tips1.png"},
                           Badge{true, 10, "10", "list_down_tips2.png"}, Badge{true, 150, "99", "list_down_tips2.png"}}) {
        f->setIsShowDemandCount(b.show);
        f->setDemandCount(b.count);
        tile->setFolderViewWithData(f, grid);
        EXPECT_EQ(tile->tipView()->isHidden(), !b.text) << b.count;
        EXPECT_EQ(tile->tipLbl()->isHidden(), !b.text) << b.count;
        // A hidden badge has no picture name to look up and no text to compare.
        if (!b.text) continue;
        ImagePtr picture = Image::named(b.picture);
        // Stops here if the picture is missing, because its size is read next.
        ASSERT_TRUE(picture);
        Size s = picture->size();
        EXPECT_EQ(tile->tipLbl()->text(), b.text);
        EXPECT_EQ(tile->tipView()->image(), picture);
        // The badge sits against the tile's right edge, 180 minus the picture's width, and 8 from
        // the top. The label shares its left edge and width but has a fixed height of 20.
        EXPECT_EQ(tile->tipView()->frame(), (Rect{180 - s.width, 8, s.width, s.height}));
        EXPECT_EQ(tile->tipLbl()->frame(), (Rect{180 - s.width, 8, s.width, 20}));
    }

    // Reused rows pass null for slots past the end of the array. The old texts stay in the hidden
    // tile, so code must check isHidden before reading them.
    tile->setFolderViewWithData(nullptr, grid);
    EXPECT_TRUE(tile->isHidden());
    EXPECT_EQ(tile->line1Lbl()->text(), "我的最爱") << "an empty slot only hides";
}

// The zones overlap, so the order in which a tile tests them decides the result. The point (140,
// 150) selects while the selection mark is shown and opens when it is not. A point on the caption,
// such as (5, 200), belongs to no zone.
TEST_F(TileRowsTest, TouchZonesInPriorityOrder) {
    makeScreen(orientation::Portrait);
    auto tile = View::make<KvFolderCellView>(Rect{0, 0, 180, 236});
    root->addSubview(tile);
    auto f = std::make_shared<KvFolder>();
    f->setLine1String("a");
    struct Case {
        bool showSelected, showDelete;
        Point at;
        const char* heard;
    };
    for (const Case& c : {
             Case{true, false, {140, 150}, "select a"},  // the overlap of the mark and the picture selects
             Case{false, false, {140, 150}, "open a"},
             Case{false, false, {150, 12}, "open a"},   // the delete zone counts only when shown...
             Case{false, true, {148, 2}, "delete a"},   // ...and then comes before the picture
             Case{true, true, {20, 20}, "open a"},
             Case{true, true, {5, 200}, nullptr},       // on the caption: nothing
         }) {
        grid->heard.clear();
        f->setIsShowSelected(c.showSelected);
        f->setIsShowDeleteBtn(c.showDelete);
        tile->setFolderViewWithData(f, std::weak_ptr<FolderCellViewDelegate>(grid));
        // The cases give points within the tile, while the driver touches in window coordinates.
        Point w = tile->convertPointTo(c.at, nullptr);
        // Press and release are sent separately because the model's delete flag is set only
        // between the two. A single tap would hide that state.
        driver.touchDown(w);
        EXPECT_EQ(f->isSelectDeleteBtn(), c.showDelete && KvFolderCellView::kDeleteZone.contains(c.at));
        driver.touchUp(w);
        // The release clears the flag whichever zone was hit, so the model is not left marked for
        // deletion.
        EXPECT_FALSE(f->isSelectDeleteBtn());
        // A null entry stands for silence and must not be turned into a string.
        EXPECT_EQ(grid->heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{})
            << c.at.x << "," << c.at.y;
    }
    // The shown delete mark takes its own taps.
    grid->heard.clear();
    // The last case left the delete mark shown, which this tap needs. It goes to the button
    // itself, not to the tile's zone check, and must still report once only.
    EXPECT_TRUE(driver.tap(tile->delBtn()->self()));
    EXPECT_EQ(grid->heard, (std::vector<std::string>{"delete a"}));
}

TEST_F(TileRowsTest, RadioTileShowsTheChosenChannelOnAirAndOpensOnATap) {
    makeScreen(orientation::Portrait);
    auto tile = View::make<KvRadioCellView>(Rect{19, 0, 157, 125});
    root->addSubview(tile);
    auto r = std::make_shared<KvRadioFolder>();
    r->setLine1String("经典老歌");
    // This model has no picture of its own yet, so the tile falls back to the default one checked
    // below.
    tile->setFolderViewWithData(r, std::weak_ptr<RadioCellViewDelegate>(grid));
    EXPECT_EQ(tile->defaultView()->image(), Image::named("net_radio_bg.png"));
    EXPECT_EQ(tile->iconView()->image(), Image::named("net_radio_default.png"));
    EXPECT_EQ(tile->line1Lbl()->text(), "经典老歌");
    EXPECT_TRUE(tile->selectView()->isHidden());

    r->setIsSelected(true);
    r->setIconImage(Image::named("panel_icon_bg.png"));
    // Choosing the channel swaps the ground and shows the on-air mark, and the model's own picture
    // takes the place of the default.
    tile->setFolderViewWithData(r, std::weak_ptr<RadioCellViewDelegate>(grid));
    EXPECT_EQ(tile->defaultView()->image(), Image::named("net_radio_hl.png"));
    EXPECT_EQ(tile->iconView()->image(), r->iconImage());
    EXPECT_FALSE(tile->selectView()->isHidden());
    EXPECT_EQ(tile->selectView()->image(), Image::named("net_radio_onair.png"));

    // This point lies inside the tile but outside the area that opens the channel.
    driver.tapAt(tile->convertPointTo({80, 5}, nullptr));  // above the ground
    EXPECT_TRUE(grid->heard.empty());
    driver.tapAt(tile->convertPointTo({80, 60}, nullptr));
    // One entry in all: the first tap left nothing behind, and the second reported once.
    EXPECT_EQ(grid->heard, (std::vector<std::string>{"radio 经典老歌"}));

    tile->setFolderViewWithData(nullptr, std::weak_ptr<RadioCellViewDelegate>(grid));
    EXPECT_TRUE(tile->isHidden());
}

namespace {

// A grid as the tile pages make one: a table whose rows are tile rows, reused by "FolderCell".
template <class Cell, class Model, class Delegate>
struct TileGrid : TableViewDataSource {
    std::vector<std::shared_ptr<Model>> items;
    // Must be changed together with perRow. The rows cut their slice by orientation while the
    // table counts its lines by perRow, so a mismatch would leave models out or add empty lines.
    int orientation = orientation::LandscapeRight;
    int perRow = 5;
    // Rounds up so that a partial last line still gets a row: 12 items at 5 per row give 16 / 5 =
    // 3, and at 6 per row 17 / 6 = 2.
    int numberOfRowsInSection(TableView*, int) override { return (int(items.size()) + perRow - 1) / perRow; }
    TableViewCellPtr cellForRowAtIndexPath(TableView* table, const IndexPath& ip) override {
        auto cell = std::dynamic_pointer_cast<Cell>(table->dequeueReusableCellWithIdentifier(Cell::kReuseIdentifier));
        // The table has no spare row at first, so one is made under the same identifier that the
        // lookup above uses. With a different identifier it would not be found for reuse.
        if (!cell) cell = std::make_shared<Cell>(TableViewCellStyle::Default, Cell::kReuseIdentifier);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        // Runs for new and reused rows alike, which replaces what an earlier line left behind. The
        // delegate is empty because nothing is tapped in the golden tests.
        cell->setCellWithData(&items, ip.row, orientation, std::weak_ptr<Delegate>());
        return cell;
    }
};

// A plain square cover in one colour, as a loaded cover would be.
ImagePtr coverOf(uint8_t r, uint8_t g, uint8_t b) {
    ImageData d;
    d.width = d.height = 156;
    d.rgba.resize(156 * 156 * 4);
    // Four bytes per pixel, with alpha at 255 for an opaque cover. The commas join the four
    // assignments into one statement, so the loop needs no braces.
    for (size_t i = 0; i < d.rgba.size(); i += 4) d.rgba[i] = r, d.rgba[i + 1] = g, d.rgba[i + 2] = b, d.rgba[i + 3] = 255;
    return Image::withData(std::move(d));
}

}  // namespace

// Gives single tiles a badge, a selection mark or a delete mark, so that one image per orientation
// covers the states a list tile can show.
TEST_F(TileRowsTest, GoldenListTilesInBothOrientations) {
    auto source = std::make_shared<TileGrid<KvFolderCell, KvFolder, FolderCellViewDelegate>>();
    const char* names[] = {"我的点歌", "我的最爱", "周末的午后", "Morning Songs", "经典老歌", "车载音乐",
                           "一个名字很长很长的歌单", "旅行", "KTV 必点", "夜曲", "Jazz", "新建歌单"};
    for (int i = 0; i < 12; ++i) {
        auto f = std::make_shared<KvFolder>();
        f->setLine1String(names[i]);
        f->setLine2String(std::to_string(i * 3 + 1) + "首");
        f->setItemType(i == 0 ? kKvFolderDedicationInbox : kKvFolderServerList);
        // Items 2, 5, 8 and 11 get a cover and the rest stay bare. The colours remain within a
        // byte: at 11 they are 40 + 165 = 205 and 200 - 132 = 68.
        if (i % 3 == 2) f->setIconImage(coverOf(uint8_t(40 + 15 * i), 120, uint8_t(200 - 12 * i)));
        source->items.push_back(f);
    }
    source->items[0]->setItemType(kKvFolderDedicationInbox);
    source->items[0]->setIsShowDemandCount(true);
    source->items[0]->setDemandCount(7);
    source->items[3]->setItemType(kKvFolderUserList);
    source->items[4]->setIsShowSelected(true);
    source->items[5]->setIsShowSelected(true);
    source->items[5]->setIsSelected(true);
    source->items[7]->setIsShowDeleteBtn(true);
    source->items[9]->setIsShowDemandCount(true);
    source->items[9]->setDemandCount(150);
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        makeScreen(o);
        source->orientation = o;
        // Has to match the number of tiles the row itself shows in this orientation.
        source->perRow = orientation::isPortrait(o) ? 4 : 5;
        auto table = std::make_shared<TableView>(root->bounds());
        // Equal to the tile's height, so the lines of tiles follow one another without gap or
        // overlap.
        table->setRowHeight(236);
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setDataSource(source);
        root->addSubview(table);
        table->reloadData();
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), orientation::isPortrait(o) ? "shell_list_tiles_portrait"
                                                                                           : "shell_list_tiles_landscape"));
    }
}

// Mixes channels with and without a picture of their own, plus one chosen channel, in both
// orientations.
TEST_F(TileRowsTest, GoldenRadioTilesInBothOrientations) {
    auto source = std::make_shared<TileGrid<KvRadioCell, KvRadioFolder, RadioCellViewDelegate>>();
    const char* names[] = {"经典老歌", "流行金曲", "华语排行", "欧美流行", "轻音乐", "摇滚",
                           "民谣", "Jazz Lounge", "怀旧", "电子", "古典", "儿歌"};
    for (int i = 0; i < 12; ++i) {
        auto r = std::make_shared<KvRadioFolder>();
        r->setLine1String(names[i]);
        // The odd channels get a cover and the even ones keep the default picture. At 11 the
        // colour is 90, 178, 160, still within a byte.
        if (i % 2) r->setIconImage(coverOf(uint8_t(200 - 10 * i), uint8_t(90 + 8 * i), 160));
        source->items.push_back(r);
    }
    // An even position, so the chosen channel is drawn with the default picture under its on-air
    // mark.
    source->items[2]->setIsSelected(true);
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        makeScreen(o);
        source->orientation = o;
        source->perRow = orientation::isPortrait(o) ? 4 : 6;
        auto table = std::make_shared<TableView>(root->bounds());
        table->setRowHeight(125);
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setDataSource(source);
        root->addSubview(table);
        table->reloadData();
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), orientation::isPortrait(o) ? "shell_radio_tiles_portrait"
                                                                                           : "shell_radio_tiles_landscape"));
    }
}
