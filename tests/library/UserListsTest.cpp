// The user's own lists on the local-music tab: "新建" with its limit, a list made through the
// name dialog and the picker (stored, saved, shown, kept over a restart), edit mode, and songs
// added on a list's page.
#include <gtest/gtest.h>

#include "kit/media/AudioOutput.h"
#include "kit/store/Files.h"
#include "shell/LvGlobalDlg.h"
#include "shell/ToastView.h"
#include "support/AudioTestFiles.h"
#include "UserListsFixture.h"

using namespace kit;

// Drives the tab with real taps and checks both what it shows and what AppData holds. A change
// written straight to AppData does not show on the tab by itself, so the tests that seed lists
// call comeBack() before they look for tiles.
class UserListTabTest : public UserListsTest {
protected:
    // The dialog and the picker are both read from the root stack's presented controller, so this
    // is null once the picker has taken the dialog's place, just as shownPicker() is null while
    // the dialog is up.
    std::shared_ptr<LvGlobalDlg> nameDialog() const {
        return std::dynamic_pointer_cast<LvGlobalDlg>(rootStack()->presentedViewController());
    }
    // Lists "列表1".."列表n" beside "我最爱听", and a new tab to show them.
    void addLists(int n) {
        // The numbering starts at 1 on each call, so a second call reuses the earlier names:
        // addLists(16) and then addLists(17) leave 17 such lists, not 33. Each list is stored
        // without songs.
        for (int i = 1; i <= n; ++i) AppData::getInstance().cacheUserList({}, "列表" + std::to_string(i));
        AppData::getInstance().saveUserLists();
    }
    // Sends the app through a whole trip to the background and back, in the order the platform
    // reports it, then lets a second pass. This is how lists stored behind the tab's back get
    // their tiles.
    void comeBack() {
        auto& application = Application::shared();
        application.resignActive();
        application.enterBackground();
        application.enterForeground();
        application.becomeActive();
        driver.advance(1);
    }
    // Finds the view with the text and climbs its superviews to the toast around it. Null means
    // that the text is not on screen or stands outside a toast. The view tree owns the returned
    // pointer.
    ToastView* toastSaying(const std::string& text) {
        for (View* v = driver.findText(text).get(); v; v = v->superview())
            if (auto* toast = dynamic_cast<ToastView*>(v)) return toast;
        return nullptr;
    }
    // "新建", a name typed into the dialog and its OK: the picker opens.
    void newListNamed(const std::string& name) {
        // A failed ASSERT in a helper ends only the helper and not the test that called it, so
        // after a failure here the caller still runs on.
        ASSERT_TRUE(driver.tap("dcMyListViewControlleriCreateNewBtn"));
        driver.advance(1);
        ASSERT_TRUE(nameDialog());
        driver.type(name);
        ASSERT_TRUE(driver.tap("dcLvGlobalDlgleftBtn"));
        driver.advance(1);
        ASSERT_TRUE(shownPicker());
    }
    static bool onDisk(const std::string& path) { return Files::exists(path); }
};

// The limit counts all stored lists, "我最爱听" included: with 17 the dialog still opens, with 18 the
// toast comes instead.
TEST_F(UserListTabTest, NewOpensTheNameDialogUpToSeventeenListsAndToastsAtEighteen) {
    launchWithDownloads();
    addLists(16);  // with "我最爱听": 17
    comeBack();
    tab()->setSyncState(true);
    // The handler is called directly, so the check covers its own refusal during a sync and not
    // the state of the button.
    tab()->onCreateNewFolder();
    driver.advance(1);
    EXPECT_FALSE(nameDialog()) << "nothing while a sync runs";
    // The notification ends the sync state set above; without it the tap below would open nothing.
    tab()->onIPodMediaNotification({});
    ASSERT_TRUE(driver.tap("dcMyListViewControlleriCreateNewBtn"));
    driver.advance(1);
    ASSERT_TRUE(nameDialog());
    nameDialog()->close();
    driver.advance(1);
    // "列表1" to "列表16" are stored again under their old names and only "列表17" is new, which makes
    // 18 with "我最爱听". No comeBack() follows, as the limit holds without a refresh of the tab.
    addLists(17);
    ASSERT_EQ(AppData::getInstance().customListDictionary()->size(), 18u);
    ASSERT_TRUE(driver.tap("dcMyListViewControlleriCreateNewBtn"));
    EXPECT_FALSE(nameDialog());
    ToastView* toast = toastSaying(MyListViewController::kListLimitTip);
    ASSERT_TRUE(toast);
    // 1.9 seconds in, the toast is still fully opaque; at 2.9 seconds it has gone. The two samples
    // lie on either side of the 2 second display time and leave 0.9 seconds for the fade.
    driver.advance(1.9);
    EXPECT_DOUBLE_EQ(toast->alpha(), 1.0);
    driver.advance(1);
    EXPECT_DOUBLE_EQ(toast->alpha(), 0.0) << "2000 ms";
}

TEST_F(UserListTabTest, APickedListIsSavedBeforeItsTileShowsAndSurvivesARestart) {
    launchWithDownloads();
    const auto lists = FileManager::sharedFileManager()->getUserListPath();
    const auto names = FileManager::sharedFileManager()->getUserListNamePath();
    // Both archives are removed first, so that finding them after finish() proves the picker's
    // result was written and not left over from the launch.
    Files::removeItem(lists);
    Files::removeItem(names);
    newListNamed("跑步");
    EXPECT_EQ(pickerPage()->titleLbl()->text(), "将歌曲添加到“跑步”");
    tapRow(rowOf("Apple"));
    // Switching the source must keep what was ticked under the previous one: "Apple" is chosen
    // before the switch and "Fetched Two" after it, and both have to arrive in the list.
    chooseSource(1);
    tapRow(rowOf("Fetched Two"));
    const size_t tilesBefore = grid().iItemArray().size();
    finish();
    // Checked straight after finish() and before the tile, since a list that shows has to be on
    // disk already.
    EXPECT_TRUE(onDisk(lists) && onDisk(names)) << "both archives";
    EXPECT_EQ(shownPicker(), nullptr);
    ASSERT_EQ(grid().iItemArray().size(), tilesBefore + 1);
    auto made = tile("跑步");
    ASSERT_TRUE(made);
    EXPECT_EQ(made, grid().iItemArray().back()) << "the new tile comes last";
    EXPECT_EQ(made->iSongNumLabel()->text(), "2首歌曲");
    driver.advance(1);
    EXPECT_DOUBLE_EQ(made->alpha(), 1.0) << "faded in";
    auto stored = AppData::getInstance().getUserListCache("跑步");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    // The stored order is not the order of the taps: "Apple" was tapped first but comes second.
    EXPECT_EQ((*stored)[0]->songName(), std::optional<std::string>("Fetched Two"));
    // Compares pointers, so the list has to share the library's own item and not hold a copy of
    // it.
    EXPECT_EQ((*stored)[1], song("Apple"));

    // A list with no song, then the restart on the same data root.
    newListNamed("空");
    // Nothing was tapped, and finishing still makes a list, unlike cancelling.
    finish();
    ASSERT_TRUE(tile("空"));
    EXPECT_EQ(tile("空")->iSongNumLabel()->text(), "0首歌曲");
    // Copied by value, because the reset below throws away the array it is read from.
    const auto order = *AppData::getInstance().iUserFolderNameKeys();
    // The data root stays while the hub's memory is dropped, so whatever restoreUserLists() brings
    // back can only come from the archives. Restoring before the reset would prove nothing.
    home.relaunch();
    AppData::resetForTesting();
    AppData::getInstance().restoreUserLists();
    EXPECT_EQ(*AppData::getInstance().iUserFolderNameKeys(), order);
    EXPECT_EQ(order.back(), "空");
    ASSERT_TRUE(AppData::getInstance().getUserListCache("跑步"));
    EXPECT_EQ(AppData::getInstance().getUserListCache("跑步")->size(), 2u);
}

TEST_F(UserListTabTest, ACancelledPickerLeavesNoTrace) {
    launchWithDownloads();
    newListNamed("跑步");
    const size_t tiles = grid().iItemArray().size();
    // A song is ticked first, so that the cancel has a choice to discard.
    tapRow(0);
    // The local pointer keeps the picker alive while it dismisses itself.
    auto nav = shownPicker();
    nav->cancelMediaPicker();
    driver.advance(1);
    EXPECT_EQ(shownPicker(), nullptr);
    EXPECT_FALSE(AppData::getInstance().getUserListCache("跑步"));
    EXPECT_EQ(grid().iItemArray().size(), tiles);
}

TEST_F(UserListTabTest, EditModeShowsDeleteButtonsGreysTheOtherButtonsAndOutlivesTheLastList) {
    launchWithDownloads();
    // Without a user list "编辑" does nothing.
    auto& hub = AppData::getInstance();
    // The dictionary and the ordered names describe the same lists and have to be cleared
    // together.
    hub.customListDictionary()->clear();
    hub.iUserFolderNameKeys()->clear();
    hub.saveUserLists();
    comeBack();
    ASSERT_EQ(grid().iItemArray().size(), 2u);
    ASSERT_TRUE(driver.tap("dcMyListViewControlleriEditBtn"));
    EXPECT_FALSE(tab()->iEditing());
    hub.cacheUserList({song("Apple")}, "跑步");
    hub.saveUserLists();
    comeBack();
    // Off the first segment nothing happens either.
    tab()->iSongCategoryNaviPanel()->setSelectedSegmentIndex(1);
    // Called directly, so that the handler's own check of the segment is tested.
    tab()->onEditFolder();
    EXPECT_FALSE(tab()->iEditing());
    tab()->iSongCategoryNaviPanel()->setSelectedSegmentIndex(0);
    driver.advance(1);

    ASSERT_TRUE(driver.tap("dcMyListViewControlleriEditBtn"));
    EXPECT_TRUE(tab()->iEditing());
    EXPECT_TRUE(!tile("跑步")->iDeleteBtn()->isHidden());
    EXPECT_FALSE(!tile("本地歌曲")->iDeleteBtn()->isHidden());
    EXPECT_EQ(tab()->iEditBtn()->titleForState(control_state::Normal), "完成");
    for (auto* b : {tab()->iCreateNewBtn(), tab()->syncBtn()}) {
        EXPECT_EQ(b->backgroundImageForState(control_state::Normal), Image::named("ipad_music_black_en_1_disable.png"));
        EXPECT_FALSE(b->isUserInteractionEnabled());
    }
    // The result of the tap is ignored on purpose: the button takes no touches now, and what
    // counts is that no dialog appears.
    driver.tap("dcMyListViewControlleriCreateNewBtn");
    driver.advance(1);
    EXPECT_FALSE(nameDialog()) << "\"新建\" ignores touches";
    // The fixed tiles still play.
    ASSERT_TRUE(driver.tap(tile("本地歌曲")->iPlayBtn()->self()));
    EXPECT_EQ(LvPlayEngine::sharePlayEngine()->getListTitle(), std::optional<std::string>("本地歌曲"));
    // Deleting the last list keeps edit mode.
    ASSERT_TRUE(driver.tap(tile("跑步")->iDeleteBtn()->self()));
    driver.advance(1);
    EXPECT_FALSE(tile("跑步"));
    EXPECT_TRUE(tab()->iEditing());
    // With no user list left, the button that refused to start editing at the top of the test must
    // still be able to end it.
    ASSERT_TRUE(driver.tap("dcMyListViewControlleriEditBtn"));
    EXPECT_FALSE(tab()->iEditing());
    EXPECT_EQ(tab()->iEditBtn()->titleForState(control_state::Normal), "编辑");
    EXPECT_TRUE(tab()->iCreateNewBtn()->isUserInteractionEnabled());
    EXPECT_EQ(tab()->iCreateNewBtn()->backgroundImageForState(control_state::Normal), Image::named("ipad_music_black_en_1_on.png"));
}

// Adds a song to a list that is not playing and then to the one that is, and only the second may
// change the queue. The captured audio then shows that the added song was really played.
TEST_F(UserListTabTest, SongsAddedToThePlayingListJoinTheQueueAndPlay) {
    // Tones of 1, 2 and 3 seconds, so that each file decodes to samples of its own.
    for (int i = 0; i < 3; ++i)
        testlib::writeMp3(music / ("s" + std::to_string(i) + ".mp3"), i + 1, libtest::tags(libtest::titleFor(i), "Adele"));
    AudioOutput::shared().resetForTesting();
    // Capture is set up before the launch, so that the engine's output goes into it from the first
    // sample.
    auto capture = AudioOutput::shared().useCapture({}, false);
    launchAndScan();
    auto& hub = AppData::getInstance();
    hub.cacheUserList({song("Apple")}, "跑步");
    hub.cacheUserList({song("Apple")}, "别的");
    hub.saveUserLists();
    comeBack();
    auto engine = LvPlayEngine::sharePlayEngine();
    engine->setPlayMode(2);
    // Another list gets a song while "跑步" plays: the queue stays.
    ASSERT_TRUE(driver.tap(tile("跑步")->iPlayBtn()->self()));
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 1u);
    openTile("别的");
    ASSERT_TRUE(songPage());
    songPage()->onEdit();
    ASSERT_TRUE(driver.tap("dcMediaDetailViewControlleraddButton"));
    driver.advance(1);
    ASSERT_TRUE(pickerPage());
    // Songs already in the list come ticked when the picker opens over it.
    EXPECT_TRUE(pickerPage()->songArray()[size_t(rowOf("Apple"))]->isDefaultSelected());
    tapRow(rowOf("宝贝"));
    finish();
    // The queue still holds the one song of "跑步", although "别的" has grown to two.
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 1u);
    EXPECT_EQ(tile("别的")->iSongNumLabel()->text(), "2首歌曲");
    songPage()->onClose();
    driver.advance(2);

    openTile("跑步");
    ASSERT_TRUE(songPage());
    songPage()->onEdit();
    ASSERT_TRUE(driver.tap("dcMediaDetailViewControlleraddButton"));
    driver.advance(1);
    tapRow(rowOf("Cloud"));
    finish();
    EXPECT_EQ(tile("跑步")->iSongNumLabel()->text(), "2首歌曲");
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 2u) << "the playing list's queue takes the song";
    ASSERT_TRUE(testlib::playUntil([&] { return !engine->isPlaying(); }, 10));
    auto streams = capture->queueStreams();
    // Stream 0 is "Apple", which was playing, and stream 1 the song added behind it.
    ASSERT_GE(streams.size(), 2u);
    auto path = kit::MusicLibrary::defaultLibrary()->fileForAssetURL(*song("Cloud")->assetURL());
    ASSERT_TRUE(path);
    auto direct = testaudio::decodeDirect(path->string());
    // The lengths are compared first, and the samples through a plain bool, so that a mismatch
    // does not print whole sample arrays.
    ASSERT_EQ(streams[1].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[1].samples == direct.samples) << "the added song is played when reached";
    AudioOutput::shared().resetForTesting();
}

TEST_F(UserListTabTest, GoldensOfThePickerAndOfEditModeInBothOrientations) {
    writeSongs(12);
    archiveDownloads({downloadTask("-901", "Searched Song", DownloadTask::kFinished, 1),
                      downloadTask("902", "A Rather Long Downloaded Song Name That Runs On", DownloadTask::kFinished)},
                     {});
    launchAndScan();
    auto& hub = AppData::getInstance();
    hub.cacheUserList({library()[1], library()[4]}, "跑步");
    hub.saveUserLists();
    comeBack();
    // The picker over a list that holds two songs, one more chosen, the source chooser open.
    openTile("跑步");
    ASSERT_TRUE(songPage());
    songPage()->onEdit();
    ASSERT_TRUE(driver.tap("dcMediaDetailViewControlleraddButton"));
    driver.advance(1);
    ASSERT_TRUE(pickerPage());
    // tapRow() scrolls its row to the top before it taps, so the table is scrolled back to row 0
    // below to give the picture a fixed position.
    tapRow(2);
    pickerPage()->contentTable()->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, false);
    ASSERT_TRUE(driver.tap("dcLirvoPickerTableControllerleftButtonView"));
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_picker_landscape"));
    // The chooser belongs to the landscape picture only and is closed before the turn.
    pickerPage()->popController()->dismissPopoverAnimated(false);
    driver.turn(orientation::Portrait);
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_picker_portrait"));
    finish();
    songPage()->onClose();
    driver.advance(2);

    ASSERT_TRUE(driver.tap("dcMyListViewControlleriEditBtn"));
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_edit_mode_portrait"));
    // The device is still in portrait from the picker's second picture, so edit mode is captured
    // in portrait first and then turned.
    driver.turn(orientation::LandscapeRight);
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_edit_mode_landscape"));
}
