// The song page of a local list, opened from the local-music tab (or, for a singer and an album,
// from a tile model as their pages open it): sections and index, playing, removing, broken songs
// and the scan tip.
#include <gtest/gtest.h>

#include "kit/core/IndexedCollation.h"
#include "kit/core/NotificationCenter.h"
#include "player/LvIPodAudioPlayer.h"
#include "shell/MusicInfoCell.h"
#include "LibraryFixture.h"

using namespace kit;

// Opens song pages over a scanned library and checks the table together with the models behind it,
// the engine and the saved lists, since one tap can touch all of them.
class SongPageTest : public LibraryTest {
protected:
    // Looks the page up at each call, so it follows whichever song page is open now. It
    // dereferences the result, so a page must be open.
    TableView& table() { return *songPage()->listTable(); }
    // The scanned songs in device order. A new scan may change this list, so tests index it afresh
    // instead of keeping elements.
    const std::vector<IPodMusicInfoItemPtr>& library() { return LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray(); }
    // A tap on a row, brought into sight first.
    void tapRow(const IndexPath& ip) {
        table().scrollToRowAtIndexPath(ip, TableViewScrollPosition::Top, false);
        driver.settle();
        auto cell = table().cellForRowAtIndexPath(ip);
        // A row out of sight may have no cell, hence the scroll before. A failed ASSERT here
        // leaves only this helper; the test itself runs on.
        ASSERT_TRUE(cell) << ip.section << "/" << ip.row;
        ASSERT_TRUE(driver.tap(cell));
    }
    // Null when the row has no cell at the moment or has one of another class.
    std::shared_ptr<MusicInfoCell> cellAt(const IndexPath& ip) {
        return std::dynamic_pointer_cast<MusicInfoCell>(table().cellForRowAtIndexPath(ip));
    }
    // A user list of library songs, shown by a tile of the grid.
    void addUserList(const std::string& name, const std::vector<size_t>& songs) {
        // The list takes the library's own song objects in the order of the given indexes, so {4,
        // 1, 2} puts the fifth library song in row 0.
        UserList items;
        for (size_t i : songs) items.push_back(library()[i]);
        // Cached and saved before the tile is added, so the list already exists when the tile can
        // be opened by name.
        AppData::getInstance().cacheUserList(items, name);
        AppData::getInstance().saveUserLists();
        grid().AddUserItemWithName(name, int32_t(items.size()));
        driver.settle();
    }
    // A singer or album page's way in: a tile model of the kind.
    std::shared_ptr<MediaDetailViewController> openModel(int32_t type, const std::string& caption, const std::string& key) {
        // Type 4 is a singer, found by the caption with an empty key. Type 5 is an album, whose
        // key also carries the singer, because two singers may have albums of the same name.
        auto model = std::make_shared<KvFolder>();
        model->setItemType(type);
        model->setLine1String(caption);
        model->setIdentification(key);
        auto page = std::make_shared<MediaDetailViewController>();
        // The delegate, the model and the list type are all set before the page is shown, as the
        // page draws on them to fill its title and songs.
        page->setRotate3dAnimationDelegate(tab());
        page->setKvfolder(model);
        page->setListType(type);
        tab()->showSongList(page, {});
        driver.advance(1);
        return page;
    }
};

TEST_F(SongPageTest, TwentyNineSongsMakeOnePlainSectionAndThirtyTheCollationsSectionsAndIndex) {
    // One below the limit: with 29 songs the table keeps a single section without index or
    // headers.
    writeSongs(29);
    launchAndScan();
    openTile("本地歌曲");
    ASSERT_TRUE(songPage());
    EXPECT_FALSE(songPage()->isSectioned());
    EXPECT_EQ(table().numberOfSections(), 1);
    EXPECT_EQ(table().numberOfRowsInSection(0), 29);
    EXPECT_EQ(table().sectionIndexView(), nullptr);
    EXPECT_EQ(table().headerViewForSection(0), nullptr);
    EXPECT_EQ(songPage()->listTitle()->text(), "本地歌曲");
    EXPECT_EQ(songPage()->listInfo()->text(), "29首歌曲");

    // The thirtieth song arrives with a scan; the open page reloads.
    writeSongs(1, 29);
    // The second argument of writeSongs is the number of the first new song, so this one joins the
    // 29 already there. The page changes only once the scan has finished.
    LvIPodMediaMgr::shareLvIPodMediaMgr()->synciPodLibrary();
    finishScan();
    ASSERT_TRUE(songPage()->isSectioned());
    EXPECT_EQ(songPage()->listInfo()->text(), "30首歌曲");
    const auto& collation = IndexedCollation::current();
    // Twenty-six letters and a last section for everything else. All of them exist even when
    // empty, so a section's number always matches its index title.
    ASSERT_EQ(table().numberOfSections(), 27);
    EXPECT_EQ(table().sectionIndexTitles(), collation.sectionIndexTitles());
    ASSERT_NE(table().sectionIndexView(), nullptr);
    int rows = 0;
    for (int s = 0; s < 27; ++s) {
        const int n = table().numberOfRowsInSection(s);
        rows += n;
        View* header = table().headerViewForSection(s);
        // Empty sections get no header, though they still count as sections. Adding up the rows
        // shows that no song is lost or doubled by the sorting into sections.
        EXPECT_EQ(header != nullptr, n > 0) << s;
        if (header) {
            EXPECT_EQ(header->frame().height(), MediaDetailViewController::kHeaderHeight);
        }
        // Each model has to carry the number of the section it stands in.
        for (const auto& row : songPage()->sectionsArray()[size_t(s)]) EXPECT_EQ(row->sectionNum(), s);
    }
    EXPECT_EQ(rows, 30);
    // Rows keep the device list's order inside a section: "Apple" before "Apple Pie".
    const auto& a = songPage()->sectionsArray()[0];
    ASSERT_EQ(a.size(), 2u);
    EXPECT_LT(a[0]->indexInPlayList(), a[1]->indexInPlayList());
    // Chinese titles are filed by their reading: 宝 is read "bao" and so falls under B, next to
    // "Blue".
    EXPECT_EQ(songPage()->sectionsArray()[size_t(collation.sectionForString("宝"))].size(), 2u) << "宝贝 and Blue";
    EXPECT_EQ(songPage()->sectionsArray()[26].size(), 1u) << "1999";

    // A tap on the index's "M" brings that section's header to the top. The titles stand
    // 16 points apart, centred in the index's height.
    View* index = table().sectionIndexView();
    // The index repeated in numbers: 27 titles, 16 points apart or less when the height does not
    // allow it, with 12 points kept free. At a height of 444 the step is 16 and the first title
    // starts at 6, so the middle of "M", number 12, is at 6 + 16 × 12.5 = 206.
    const double h = index->bounds().height();
    const double step = std::min(16.0, (h - 12) / 27), top = (h - step * 27) / 2;
    const int m = 'M' - 'A';
    driver.tapAt(index->convertPointTo({13, top + step * (m + 0.5)}, nullptr));
    // The header's place in the content must equal the scroll offset. The next check rules out a
    // pass where both are zero, and the last one shows the index moving down with the content.
    EXPECT_EQ(table().contentOffset().y, table().headerViewForSection(m)->frame().y());
    EXPECT_GT(table().contentOffset().y, 0);
    EXPECT_EQ(index->frame().y(), table().contentOffset().y) << "the index stays in sight";
}

TEST_F(SongPageTest, ARowPlaysTheWholeDeviceListFromItsSongFoundByIdInSectionsAndByRowWithout) {
    writeSongs(29);
    launchAndScan();
    openTile("本地歌曲");
    auto engine = LvPlayEngine::sharePlayEngine();
    // Without sections the row number is also the position in the device list, so row 3 has to
    // play library song 3.
    tapRow({0, 3});
    EXPECT_EQ(engine->getPlayItem()->songName(), library()[3]->songName());
    EXPECT_EQ(engine->playListType(), 1);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("本地歌曲"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("101"));
    EXPECT_TRUE(tile("本地歌曲")->iPlayBtnHL()) << "the tile's list plays";

    writeSongs(1, 29);
    LvIPodMediaMgr::shareLvIPodMediaMgr()->synciPodLibrary();
    finishScan();
    // In sections a row number no longer tells the position: row 0 of section 2 is "Cloud",
    // wherever that stands among the thirty. The song is therefore looked up by id, and the whole
    // list is still handed over.
    const int c = 'C' - 'A';
    ASSERT_EQ(songPage()->sectionsArray()[size_t(c)].size(), 1u);
    tapRow({c, 0});
    ASSERT_TRUE(engine->getPlayItem());
    EXPECT_EQ(engine->getPlayItem()->songName(), "Cloud");
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 30u) << "the whole device list";
    // The playing mark follows the engine's song while the page's list plays.
    driver.settle();
    // The mark is checked twice, in the row's model and in the cell that draws it.
    EXPECT_TRUE(songPage()->sectionsArray()[size_t(c)][0]->isPlaying());
    EXPECT_TRUE(cellAt({c, 0})->musicInfoView()->isShowIcon());
}

TEST_F(SongPageTest, PlayTableOfUserListsSingersAndAlbums) {
    writeSongs(6);
    launchAndScan();
    // Out of library order on purpose: row 1 is library song 1, while row 0 is song 4.
    addUserList("Mine", {4, 1, 2});
    auto engine = LvPlayEngine::sharePlayEngine();

    openTile("Mine");
    ASSERT_TRUE(songPage());
    EXPECT_FALSE(songPage()->editButton()->isHidden()) << "a user list can be edited";
    tapRow({0, 1});
    EXPECT_EQ(engine->playListType(), 3);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("Mine"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("107"));
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 3u);
    EXPECT_EQ(engine->getPlayItem()->songName(), library()[1]->songName());
    EXPECT_TRUE(tile("Mine")->iPlayBtnHL());
    // The page has to be closed, and the time for its closing passed, before another one is opened
    // in the tab.
    songPage()->onClose();
    driver.advance(1);

    // The cases below point into these dictionaries, so no scan may run until the loop is done.
    const auto& singers = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict();
    const auto& albums = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicAlbumDict();
    struct Case {
        int32_t type;
        std::string caption, key, id;
        const std::vector<IPodMusicInfoItemPtr>* songs;
        int row;
    };
    // The two kinds differ in how the songs are found: the singer by name alone, the album by its
    // name and singer joined with "+_+". Each kind also has its own folder id for the engine.
    for (const Case& c : {Case{4, "Adele", "", "102", &singers.at("Adele"), 1},
                          Case{5, "Album 1", "Album 1+_+周杰伦", "103", &albums.at("Album 1+_+周杰伦"), 0}}) {
        auto page = openModel(c.type, c.caption, c.key);
        EXPECT_EQ(page->listTitle()->text(), c.caption);
        EXPECT_EQ(page->listInfo()->text(), std::to_string(c.songs->size()) + "首歌曲");
        EXPECT_TRUE(page->editButton()->isHidden());
        auto cell = page->listTable()->cellForRowAtIndexPath({0, c.row});
        ASSERT_TRUE(cell);
        // This page was opened from a hand-made model and not from a grid tile, so the tap goes
        // straight to its table, and the playing state is checked on the model.
        ASSERT_TRUE(driver.tap(cell));
        EXPECT_EQ(engine->playListType(), c.type);
        EXPECT_EQ(engine->getListTitle(), std::optional<std::string>(c.caption));
        EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>(c.id));
        EXPECT_EQ(engine->getPlayMusicInfoList().size(), c.songs->size());
        EXPECT_EQ(engine->getPlayItem()->songName(), (*c.songs)[size_t(c.row)]->songName().value_or(""));
        EXPECT_TRUE(page->kvfolder()->isSelected());
        page->onClose();
        driver.advance(1);
    }
}

TEST_F(SongPageTest, RemovingASongFromAUserListTellsTheEngineFirstThenSavesAndCountsTheTile) {
    writeSongs(4);
    launchAndScan();
    addUserList("Mine", {0, 1, 2});
    // Plays the list first, so that the engine holds its three songs and there is something to
    // drop when one is removed.
    ASSERT_TRUE(driver.tap(tile("Mine")->iPlayBtn()->self()));
    auto engine = LvPlayEngine::sharePlayEngine();
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 3u);
    openTile("Mine");
    // Filled in by the observer at the moment of the post. Reading the size there, and not after
    // the tap, is what proves the order of the two steps.
    size_t listSizeWhenPosted = 0;
    std::shared_ptr<PlayNotificationCell> removed;
    auto obs = NotificationCenter::defaultCenter().addObserver(kPlayItemRemoved, [&](const Notification& n) {
        removed = n.objectAs<PlayNotificationCell>();
        listSizeWhenPosted = AppData::getInstance().getUserListCache("Mine")->size();
    });
    // Edit mode, then the row's delete control and its " 移出 " button.
    ASSERT_TRUE(driver.tap(songPage()->editButton()->self()));
    // Edit mode changes the buttons too: done and add come into sight, and both must go with it.
    EXPECT_TRUE(table().isEditing());
    EXPECT_FALSE(songPage()->doneButton()->isHidden());
    EXPECT_FALSE(songPage()->addButton()->isHidden());
    auto cell = table().cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell && cell->editingControl());
    // Deleting takes two taps. The first only brings out the confirmation button; the list stays
    // whole until that one is tapped.
    ASSERT_TRUE(driver.tap(cell->editingControl()));
    ASSERT_TRUE(cell->deleteConfirmationButton());
    EXPECT_EQ(cell->deleteConfirmationButton()->visibleText(), " 移出 ");
    ASSERT_TRUE(driver.tap(cell->deleteConfirmationButton()));

    ASSERT_TRUE(removed);
    // The engine needs the removed song while the list still holds it, so the notification goes
    // out at three songs, before the list shrinks to two.
    EXPECT_EQ(listSizeWhenPosted, 3u) << "posted before the list changes";
    EXPECT_EQ(removed->title(), std::optional<std::string>("Mine"));
    EXPECT_EQ(removed->type(), 3);
    EXPECT_EQ(removed->song()->musicType(), 2);
    // The notification names the song by the library's persistent id, together with the list's
    // title and type. These tell the engine which playing list is meant.
    EXPECT_EQ(removed->song()->musicId(), library()[1]->persistentID());
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 2u) << "the engine dropped it from the playing list";
    // Read back from storage, so a change made only in the cache would fail here.
    auto saved = AppData::getInstance().loadUserListDictionnary();
    ASSERT_TRUE(saved && saved->count("Mine"));
    EXPECT_EQ(saved->at("Mine")->size(), 2u);
    // The tile, the page's caption and the table each show the count on their own, and all three
    // must agree with the saved list.
    EXPECT_EQ(tile("Mine")->iSongNumLabel()->text(), "2首歌曲");
    EXPECT_EQ(songPage()->listInfo()->text(), "2首歌曲");
    EXPECT_EQ(table().numberOfRowsInSection(0), 2);
    ASSERT_TRUE(driver.tap(songPage()->doneButton()->self()));
    EXPECT_FALSE(table().isEditing());
    EXPECT_TRUE(songPage()->addButton()->isHidden());
}

TEST_F(SongPageTest, OnlyUserListsCanBeEditedOrSwiped) {
    writeSongs(3);
    launchAndScan();
    openTile("本地歌曲");
    EXPECT_TRUE(songPage()->editButton()->isHidden());
    // Called directly although its button is hidden: the page itself has to refuse, and not rely
    // on the button being out of reach.
    songPage()->onEdit();
    EXPECT_FALSE(table().isEditing());
    EXPECT_FALSE(table().canSwipeRowAtIndexPath({0, 0}));
    songPage()->onClose();
    driver.advance(1);
    addUserList("Mine", {0, 1});
    openTile("Mine");
    // A swipe offers the row's button at once.
    table().swipeRowAtIndexPath({0, 0});
    // The swipe skips the delete control and goes straight to the confirmation for that row,
    // without turning edit mode on. Confirming it takes the list from two songs to one.
    ASSERT_EQ(table().deleteConfirmationRow(), (std::optional<IndexPath>{{0, 0}}));
    EXPECT_FALSE(songPage()->editButton()->isHidden()) << "the buttons stay as they are";
    table().commitDeleteConfirmation();
    EXPECT_EQ(AppData::getInstance().getUserListCache("Mine")->size(), 1u);
}

TEST_F(SongPageTest, AFailedDeviceSongTurnsRedHereAndInEveryUserListAlsoAfterARestart) {
    writeSongs(3);
    launchAndScan();
    // Library song 1 is in both lists, in row 1 of the first and row 0 of the second. The second
    // has no page open, so it can change only through the stored data.
    addUserList("One", {0, 1});
    addUserList("Two", {1});
    openTile("One");
    // The failure notification carries just the address, so the song is matched by it in the
    // library and in the lists.
    const std::string url = *library()[1]->assetURL();
    NotificationCenter::defaultCenter().post(kNewAudioTrackPlayFailedNotification, url);
    driver.settle();
    EXPECT_TRUE(songPage()->songsArray()[1]->isBroken());
    EXPECT_FALSE(songPage()->songsArray()[0]->isBroken());
    // Model and cell are checked for both rows, because a cell that is used again must have its
    // colour set back for a sound song.
    EXPECT_TRUE(cellAt({0, 1})->musicInfoView()->isRed());
    EXPECT_FALSE(cellAt({0, 0})->musicInfoView()->isRed()) << "a reused row does not keep the red";
    EXPECT_EQ(library()[1]->trackStatus(), 1);
    // Saved with both lists.
    auto saved = AppData::getInstance().loadUserListDictionnary();
    // A fresh read of the stored lists: status 1 must be there for both, at the positions given
    // above.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("One")->at(1)->trackStatus(), 1);
    EXPECT_EQ(saved->at("Two")->at(0)->trackStatus(), 1);
    // Adds up the status of the stored library entries with this address. A total of 1 means the
    // failure was written there too, and for one entry.
    int brokenInLibrary = 0;
    kit::Value list = FileManager::sharedFileManager()->loadUserMediaArray();
    ASSERT_TRUE(list.array());
    for (const auto& v : *list.array())
        if (auto item = v.objectAs<IPodMusicInfoItem>(); item && item->assetURL() == url) brokenInLibrary += item->trackStatus();
    EXPECT_EQ(brokenInLibrary, 1);
}

TEST_F(SongPageTest, TheSyncTipShowsWhileAScanRuns) {
    // Two songs are scanned in first, so the page has rows it could show and hides them only
    // because of the running scan.
    writeSongs(2);
    launchAndScan();
    LvIPodMediaMgr::shareLvIPodMediaMgr()->synciPodLibrary();
    // Opened at once, while the scan waits for the clock.
    NotificationCenter::defaultCenter().post(kNotificationSingleTouch, std::any(tile("本地歌曲")));
    // Settling lets the page come up without finishing the scan, so the tip can still be seen.
    driver.settle();
    ASSERT_TRUE(songPage());
    EXPECT_TRUE(songPage()->listTable()->isHidden());
    EXPECT_FALSE(songPage()->tipLabel()->isHidden());
    EXPECT_EQ(songPage()->tipLabel()->text(), "正在同步，请稍候...");
    // Written while the scan is pending, and still found by it: 2 + 1 = 3 songs once the table is
    // back.
    writeSongs(1, 2);
    finishScan();
    EXPECT_FALSE(songPage()->listTable()->isHidden());
    EXPECT_TRUE(songPage()->tipLabel()->isHidden());
    EXPECT_EQ(songPage()->listInfo()->text(), "3首歌曲");
}
