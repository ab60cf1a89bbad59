// The list tile (taps, play button, badge) and the tile grid (layout, turning, deleting, covers),
// on a screen of their own over fresh singletons.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdAlbum.h"
#include "kit/core/NotificationCenter.h"
#include "library/CFolderView.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "LibraryFixture.h"

using namespace kit;

namespace {

// Sixteen RGBA pixels with all four bytes set to the same value, alpha included. The shade serves
// to tell one cover from another.
std::shared_ptr<ImageData> picture(uint8_t shade) {
    auto p = std::make_shared<ImageData>();
    p->width = p->height = 4;
    p->rgba.assign(4 * 4 * 4, shade);
    return p;
}

// The id is made from the three names, so two songs with the same names get the same id within a
// run. Tests use this for lists that start with the same song.
IPodMusicInfoItemPtr song(const std::string& name, const std::string& singer, const std::string& album) {
    auto s = std::make_shared<IPodMusicInfoItem>();
    s->setSongName(name);
    s->setSingerName(singer);
    s->setAlbumName(album);
    s->setPersistentID(std::to_string(std::hash<std::string>{}(name + singer + album) % 100000));
    return s;
}

}  // namespace

// Places tiles and grids straight on a bare root view and counts the notifications they post, so
// no tab or song page answers a tap.
class TileGridTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        makeScreen(orientation::LandscapeRight);
        // One counter for each kind of notification. The observers hold a pointer to this fixture,
        // which is why TearDown drops them before anything else.
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {kNotificationSingleTouch, kNotificationPlayFolder, kNotificationPlayList,
                                 kNotificationDeleteFolder, kNotificationMarkPlayIcon})
            observations.push_back(center.addObserver(name, [this, name](const Notification&) { ++posted[name]; }));
    }
    // The order matters: first no more counting, then no more pending cover answers, and the base
    // class last, as it takes away what both may still refer to.
    void TearDown() override {
        observations.clear();
        LvFacade::cancelAll();
        LibraryTest::TearDown();
    }
    // The tile is 180 by 236, the size it has in the grid. Its labels are set by hand, so the
    // count text need not match any stored list.
    CFolderItemPtr addTile(int32_t type, const std::string& name, const std::string& count) {
        auto t = std::make_shared<CFolderItem>(Rect{100, 100, 180, 236}, type);
        t->iItemNameLabel()->setText(name);
        t->iSongNumLabel()->setText(count);
        root->addSubview(t);
        driver.settle();
        return t;
    }
    // User lists "L0".."L<n-1>", each with the songs given for it (none by default).
    void makeLists(int n, const std::map<int, std::vector<IPodMusicInfoItemPtr>>& songs = {}) {
        // A list without an entry in the map is still made, only empty. Its number is also its
        // place among the user lists, which puts L0 at tile 2.
        for (int i = 0; i < n; ++i) {
            auto it = songs.find(i);
            AppData::getInstance().cacheUserList(it == songs.end() ? UserList{} : it->second, "L" + std::to_string(i));
        }
    }
    // The user tiles are made from the cached lists, so makeLists has to run first. The two fixed
    // tiles are added before them and keep positions 0 and 1.
    std::shared_ptr<CFolderView> makeGrid(int o, const Rect& frame) {
        auto g = CFolderView::initWithFrame(frame, CFolderView::kLists);
        g->InitFolderItems(2);
        g->AddSelfCreatItem();
        // Lets the grid act on the delete notification of its tiles; without it, deleting leaves
        // the grid alone.
        g->setIOnDelNotification(true);
        root->addSubview(g);
        g->reLayout(o, 0);
        driver.settle();
        return g;
    }
    // Looking up a name that was never posted adds it with zero, so no check for its presence is
    // needed.
    int count(const char* name) { return posted[name]; }

    std::map<std::string, int> posted;
    std::vector<Observation> observations;
};

// ---- The tile ----

TEST_F(TileGridTest, ASingleTapOpensAPauseLaterAndADoubleTapOpensNothing) {
    auto t = addTile(3, "我的歌", "2首歌曲");
    ASSERT_TRUE(driver.tap(t));
    // The two steps close in on the pause: nothing yet at 0.29, opened at 0.31.
    driver.advance(0.29);
    EXPECT_EQ(count(kNotificationSingleTouch), 0);
    driver.advance(0.02);
    EXPECT_EQ(count(kNotificationSingleTouch), 1);

    // Keeps the next tap well apart from the last, so the two are not taken for a double tap.
    driver.advance(1);
    driver.tap(t);
    // The second tap falls inside the pause of the first and so cancels an opening that was still
    // waiting.
    driver.advance(0.2);
    driver.tap(t);
    driver.advance(1);
    EXPECT_EQ(count(kNotificationSingleTouch), 1) << "a double tap opens nothing";

    // In edit mode a user list's tile does not open.
    t->HideDeleteBtn(false);
    driver.advance(1);
    driver.tap(t);
    driver.advance(1);
    EXPECT_EQ(count(kNotificationSingleTouch), 1);
}

TEST_F(TileGridTest, PlayButtonRefusesEmptyListsLitTilesAndEditMode) {
    struct Case {
        int32_t type;
        const char* count;
        bool lit, editing;
        const char* toast;
        bool plays;
    };
    // The first case refuses by the count on the label. The second refuses although the label says
    // 2, because no download has finished. Lit tiles and user lists in edit mode refuse silently.
    for (const Case& c : {Case{3, "0首歌曲", false, false, "此目录没有歌曲。", false},
                          Case{2, "2首歌曲", false, false, "已下载中没有歌曲。", false},
                          Case{3, "3首歌曲", true, false, nullptr, false},
                          Case{3, "3首歌曲", false, true, nullptr, false},
                          // The fixed tiles have no edit mode.
                          Case{1, "3首歌曲", false, true, nullptr, true},
                          Case{3, "3首歌曲", false, false, nullptr, true}}) {
        // Engine and counters start anew for each case; otherwise a list handed over earlier would
        // hide a refusal.
        LvPlayEngine::resetForTesting();
        posted.clear();
        auto t = addTile(c.type, c.type == 2 ? "下载歌曲" : "我的歌", c.count);
        if (c.lit) t->SetPlayButtonHL();
        // The argument says whether to hide, so editing is passed negated.
        t->HideDeleteBtn(!c.editing);
        ASSERT_TRUE(driver.tap(t->iPlayBtn()->self()));
        if (c.toast) {
            EXPECT_NE(driver.findText(c.toast), nullptr) << c.count;
        }
        EXPECT_EQ(count(kNotificationPlayFolder), c.plays ? 1 : 0) << c.type << c.count << c.lit << c.editing;
        auto engine = LvPlayEngine::sharePlayEngine();
        // A refused tap must leave the engine without a list, at type -1, besides posting nothing.
        EXPECT_EQ(engine->playListType(), c.plays ? c.type : -1);
        if (c.plays) {
            EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("我的歌"));
        }
        // Taken away so that the next tile, put at the same place, is the one that gets the tap.
        t->removeFromSuperview();
        driver.advance(3);
    }
}

TEST_F(TileGridTest, BadgeShowsNothingTheNumberOnTheSmallOrLargePictureOr99) {
    auto t = addTile(2, "下载歌曲", "1首歌曲");
    EXPECT_TRUE(t->tipBg()->isHidden()) << "nothing before the first count";
    struct Case {
        int n;
        const char* text;
        const char* picture;
    };
    // One digit gets the small picture, two digits the large one. 150 is capped at 99 and so never
    // needs a wider one.
    for (const Case& c : {Case{0, nullptr, nullptr}, Case{7, "7", "list_down_tips1.png"},
                          Case{42, "42", "list_down_tips2.png"}, Case{150, "99", "list_down_tips2.png"}}) {
        t->setTipNum(c.n);
        EXPECT_EQ(t->tipBg()->isHidden(), c.text == nullptr) << c.n;
        EXPECT_EQ(t->tipLable()->isHidden(), c.text == nullptr) << c.n;
        if (!c.text) continue;
        EXPECT_EQ(t->tipLable()->text(), c.text);
        auto expected = Image::named(c.picture);
        EXPECT_EQ(t->tipBg()->image(), expected) << c.n;
        const Size s = expected->size();
        // The badge ends flush with the tile's right edge, at 180, whatever the picture's width.
        // The number has the same size and sits 3 points higher.
        EXPECT_EQ(t->tipBg()->frame(), (Rect{180 - s.width, 16, s.width, s.height}));
        EXPECT_EQ(t->tipLable()->frame(), (Rect{180 - s.width, 13, s.width, s.height}));
    }
    // Only the downloads tile has one.
    EXPECT_EQ(addTile(3, "我的歌", "1首歌曲")->tipBg(), nullptr);
}

TEST_F(TileGridTest, LightingPostsTheMarkAndAListPageReportsOnlyForADarkTileOutOfEditMode) {
    auto t = addTile(3, "我的歌", "3首歌曲");
    // A dark tile out of edit mode, the one state in which the call reports.
    t->playInList();
    EXPECT_EQ(count(kNotificationPlayList), 1);
    t->SetPlayButtonHL();
    EXPECT_EQ(count(kNotificationMarkPlayIcon), 1);
    EXPECT_EQ(t->iPlayBtn()->imageForState(control_state::Normal), Image::named("ipad_music_zhuanji_down.png"));
    // The tile is lit now, so this adds no report; the count at the end still has to be 1.
    t->playInList();
    t->SetPlayButtonNormal();
    EXPECT_EQ(t->iPlayBtn()->imageForState(control_state::Normal), Image::named("ipad_music_zhuanji_on.png"));
    EXPECT_EQ(count(kNotificationMarkPlayIcon), 1) << "darkening posts nothing";
    // Dark again but in edit mode, the other state that keeps the call quiet.
    t->HideDeleteBtn(false);
    t->playInList();
    EXPECT_EQ(count(kNotificationPlayList), 1);
}

// ---- The grid ----

TEST_F(TileGridTest, LayoutTable) {
    struct Case {
        int userLists, o;
        Rect frame;
        double contentHeight;
    };
    // The height is the rows times 236 plus 85, but at least one point more than the frame. Twenty
    // tiles make four rows in landscape, 944 + 85 = 1029, and five in portrait, 1180 + 85 = 1265.
    // Two tiles would need only 321, so 507 + 1 applies.
    for (const Case& c : {Case{0, orientation::LandscapeRight, {0, 40, 1024, 507}, 508},
                          Case{18, orientation::LandscapeLeft, {0, 40, 1024, 507}, 1029},
                          Case{18, orientation::Portrait, {0, 40, 768, 765}, 1265}}) {
        // The lists live in a singleton, so those of the case before would otherwise add to the
        // count.
        AppData::resetForTesting();
        makeLists(c.userLists);
        auto g = makeGrid(c.o, c.frame);
        ASSERT_EQ(g->iItemArray().size(), size_t(2 + c.userLists));
        EXPECT_EQ(g->contentSize().height, c.contentHeight) << c.userLists << " " << c.o;
        // A content width of zero leaves the grid nothing to scroll sideways.
        EXPECT_EQ(g->contentSize().width, 0);
        EXPECT_FALSE(g->scrollsToTop());
        const bool portrait = orientation::isPortrait(c.o);
        for (size_t p = 0; p < g->iItemArray().size(); ++p) {
            const auto& item = g->iItemArray()[p];
            // Column is position modulo n and row is position divided by n. In landscape position
            // 7 stands at column 2, row 1, which is x = 18 + 2 × 202 = 422 and y = 236.
            const int n = portrait ? 4 : 5;
            EXPECT_EQ(item->frame(), (Rect{(portrait ? 12.0 : 18.0) + double(int(p) % n) * (portrait ? 188 : 202),
                                           double(int(p) / n) * 236, 180, 236}));
            EXPECT_EQ(item->iPositionIndex(), int(p));
            EXPECT_EQ(item->iItemType(), p == 0 ? 1 : p == 1 ? 2 : 3);
        }
        g->removeFromSuperview();
    }
}

TEST_F(TileGridTest, TurningPlacesTheTilesAgainOnlyAcrossClasses) {
    makeLists(6);
    auto g = makeGrid(orientation::Portrait, {0, 40, 768, 765});
    // Position 4 is the first to change rows: four to a line put it at the start of row 1, five to
    // a line at the end of row 0. The reference stays good because turning only moves the tiles.
    const auto& fifth = g->iItemArray()[4];
    EXPECT_EQ(fifth->frame().origin, (Point{12, 236}));
    // Both upright positions have the same columns, so this turn moves nothing.
    g->reLayout(orientation::PortraitUpsideDown, 0);
    EXPECT_EQ(fifth->frame().origin, (Point{12, 236}));
    g->reLayout(orientation::LandscapeRight, 0);
    // 18 + 4 × 202 = 826. The tile keeps its position number; just its place on the screen is new.
    EXPECT_EQ(fifth->frame().origin, (Point{826, 0}));
    EXPECT_EQ(g->iLineItemNum(), 5);
    EXPECT_EQ(fifth->iPositionIndex(), 4);
}

TEST_F(TileGridTest, ADragStartingOnATileScrollsTheGridAndOpensNothing) {
    makeLists(18);
    auto g = makeGrid(orientation::LandscapeRight, {0, 40, 1024, 507});
    // Window points: in landscape the window's axes are turned against the screen's.
    const Point from = g->iItemArray()[7]->convertPointTo({90, 100}, nullptr);
    const Point to = g->iItemArray()[7]->convertPointTo({90, -100}, nullptr);
    driver.drag(from, to);
    // The finger moves 200 points up the tile and the content follows in full. That is within the
    // range, as the content is 1029 high in a frame of 507.
    EXPECT_EQ(g->contentOffset().y, 200);
    driver.advance(1);
    EXPECT_EQ(count(kNotificationSingleTouch), 0);
    // A tap still opens.
    driver.tap(g->iItemArray()[7]);
    driver.advance(CFolderItem::kSingleTouchDelay);
    EXPECT_EQ(count(kNotificationSingleTouch), 1);
}

TEST_F(TileGridTest, DeletingATileMovesTheLaterOnesUpAndSavesTheLists) {
    makeLists(6);
    auto g = makeGrid(orientation::LandscapeRight, {0, 40, 1024, 507});
    auto doomed = g->iItemArray()[3];
    // Held by pointer, because its index changes from 5 to 4 once the tile before it is gone.
    auto sixth = g->iItemArray()[5];
    ASSERT_EQ(doomed->name(), "L1");
    EXPECT_EQ(sixth->frame().origin, (Point{18, 236}));
    g->OnEditBtn(true);
    EXPECT_TRUE(g->iItemArray()[0]->iDeleteBtn()->isHidden()) << "the fixed tiles show none";
    EXPECT_TRUE(g->iItemArray()[1]->iDeleteBtn()->isHidden());
    ASSERT_FALSE(doomed->iDeleteBtn()->isHidden());
    // Array, positions and saved names are checked right after the tap: the list is gone at once,
    // and only the picture of the tile takes time.
    ASSERT_TRUE(driver.tap(doomed->iDeleteBtn()->self()));
    EXPECT_EQ(count(kNotificationDeleteFolder), 1);
    ASSERT_EQ(g->iItemArray().size(), 7u);
    // From the start of row 1 it moves up to the last place of row 0.
    EXPECT_EQ(sixth->frame().origin, (Point{826, 0}));
    for (size_t p = 0; p < g->iItemArray().size(); ++p) EXPECT_EQ(g->iItemArray()[p]->iPositionIndex(), int(p));
    EXPECT_EQ(g->iItemArray()[3]->name(), "L2");
    EXPECT_FALSE(AppData::getInstance().getUserListCache("L1"));
    auto saved = AppData::getInstance().loadUserListNameArray();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (std::vector<std::string>{"L0", "L2", "L3", "L4", "L5"}));
    // The deleted tile stays on the grid while it fades and is taken off only when this time has
    // passed.
    driver.advance(CFolderView::kMoveDuration);
    EXPECT_EQ(doomed->superview(), nullptr) << "faded out";

    // Without the flag a deletion changes nothing.
    g->setIOnDelNotification(false);
    // Index 2 is L0. The tile still asks to be deleted, but with the flag off neither the grid nor
    // the stored list changes.
    g->iItemArray()[2]->OnDeleteFolder();
    EXPECT_EQ(g->iItemArray().size(), 7u);
    EXPECT_TRUE(AppData::getInstance().getUserListCache("L0"));
}

TEST_F(TileGridTest, CoversAreAskedForVisibleRowsNotAskedBeforeByTheFirstSongsNames) {
    // The covers below are stored in this database, so it has to be there before the first one is
    // saved.
    CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
    // 18 lists; L5 has no song; L0 and L1 start with the same song.
    std::map<int, std::vector<IPodMusicInfoItemPtr>> songs;
    for (int i = 0; i < 18; ++i) {
        if (i == 5) continue;
        // The second song of each list has a name of its own and no stored cover, so a request
        // made with it would show up in the answers.
        const std::string name = i == 1 ? "Same" : i == 0 ? "Same" : "Song" + std::to_string(i);
        songs[i] = {song(name, "Singer", "Album"), song("Second" + std::to_string(i), "Other", "Album")};
        // The cover is stored under the names of the list's first song, with the local kind and
        // list type 3. The grid has to ask with the same values for the database to find it.
        CCmdAlbum key;
        key.setKind(CActionAlbumImage::kKindLocal);
        key.setListType(3);
        key.setSongName(name);
        key.setSingerName(std::string("Singer"));
        key.setAlbumName(std::string("Album"));
        CMusicDB::SharedInstance()->SaveAlbumImage(picture(uint8_t(i)), &key, "LocalMusicTable");
    }
    makeLists(18, songs);
    auto g = makeGrid(orientation::LandscapeRight, {0, 40, 1024, 507});
    std::vector<std::string> asked;
    // Notes only answers meant for this grid. The observer writes to the vector declared before
    // it, which therefore outlives it.
    auto answers = NotificationCenter::defaultCenter().addObserver(kAlbumNotification, [&](const Notification& n) {
        auto env = n.objectAs<MsgResponseData>();
        if (env && env->isForDelegate(g))
            if (auto* holder = env->dataAs<CCmdAlbum>()) asked.push_back(holder->songName().value_or("?"));
    });
    // Counts the requests still waiting. Once the answers are in the count is back at zero, so
    // each check below sees just the newest round.
    auto& facade = LvFacade::SharedInstance();
    const auto requests = [&] { return facade.messages().size(); };

    // Rows 0 to 2 hold L0..L12: twelve lists with songs.
    g->requestCurrentCellAlbum();
    // A frame of 507 shows two rows of 236 and a strip of the third. Tiles 2 to 14 are thirteen
    // lists, less the empty L5.
    EXPECT_EQ(requests(), 12u);
    driver.advance(CActionAlbumImage::kAnswerDelay + 0.01);
    ASSERT_EQ(asked.size(), 12u);
    // L0 and L1 ask separately although their song is the same; requests are not merged.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Same"), 2);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Second2"), 0) << "only the first song names the cover";
    // Position 7 is L5, which has no song to ask with. Position 15 is in the fourth row, out of
    // sight.
    for (int p = 2; p < 15; ++p) EXPECT_EQ(g->iItemArray()[size_t(p)]->iHasImage(), p != 7) << p;
    EXPECT_FALSE(g->iItemArray()[15]->iHasImage());

    // The same rows again: nothing.
    g->requestCurrentCellAlbum();
    EXPECT_EQ(requests(), 0u);
    // One row down: only the row that came into view (L13..L17).
    g->setContentOffset({0, CFolderView::kRowHeight});
    g->requestCurrentCellAlbum();
    // At offset 236 the view covers rows 1 to 3. Rows 1 and 2 were asked for before, so only
    // positions 15 to 19 are new: 12 + 5 = 17 answers.
    EXPECT_EQ(requests(), 5u);
    driver.advance(CActionAlbumImage::kAnswerDelay + 0.01);
    EXPECT_EQ(asked.size(), 17u);
    // Back up: the row that left the view asks again although its tiles still show covers.
    g->setContentOffset({0, 0});
    g->requestCurrentCellAlbum();
    // What counts is which rows were in view at the last request, not which tiles have a picture.
    // Row 0 holds the two fixed tiles and three lists, which brings the answers to 17 + 3 = 20.
    EXPECT_EQ(requests(), 3u) << "L0, L1 and L2";
    driver.advance(CActionAlbumImage::kAnswerDelay + 0.01);
    EXPECT_EQ(asked.size(), 20u);
}

TEST_F(TileGridTest, OneAnswerCoversEveryVisibleListStartingWithItsSong) {
    std::map<int, std::vector<IPodMusicInfoItemPtr>> songs{{0, {song("Same", "Singer", "Album")}},
                                                          {1, {song("Same", "Singer", "Album")}},
                                                          {2, {song("Other", "Singer", "Album")}}};
    makeLists(3, songs);
    auto g = makeGrid(orientation::LandscapeRight, {0, 40, 1024, 507});
    // Builds the answer by hand, so requester and action can be varied on their own while the
    // song's names stay the same.
    auto post = [&](std::shared_ptr<void> delegate, int cmd, const std::string& name) {
        CCmdAlbum holder;
        holder.setSongName(name);
        holder.setSingerName(std::string("Singer"));
        holder.setAlbumName(std::string("Album"));
        holder.setPicture(picture(200));
        auto env = std::make_shared<MsgResponseData>(cmd, 63, delegate, &holder);
        NotificationCenter::defaultCenter().post(kAlbumNotification, std::any(env));
    };
    // The first answer has the right action but a foreign requester, the second the right
    // requester but another action. Each must be ignored for its one wrong part.
    post(std::make_shared<int>(0), 3, "Same");
    post(g, 4, "Same");
    EXPECT_FALSE(g->iItemArray()[2]->iHasImage()) << "another requester's or another action's answer";
    // Tiles 2 and 3 start with the named song and both take the cover; tile 4 starts with another
    // one and stays as it was.
    post(g, 3, "Same");
    EXPECT_TRUE(g->iItemArray()[2]->iHasImage());
    EXPECT_TRUE(g->iItemArray()[3]->iHasImage());
    EXPECT_FALSE(g->iItemArray()[4]->iHasImage());
    // Both tiles show the same image, from the single answer.
    EXPECT_EQ(g->iItemArray()[2]->iImage()->image(), g->iItemArray()[3]->iImage()->image());
    EXPECT_EQ(g->iItemArray()[2]->iImage()->alpha(), 1.0) << "faded in";
}
