// The download lists opened from the "下载歌曲" tile: playing the finished list, starting and
// pausing unfinished tasks, the rows' state icons and progress, deleting, and the counts; their
// goldens over downloads fetched from the local service.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/core/NotificationCenter.h"
#include "player/SplitRequest.h"
#include "shell/MusicInfoCell.h"
#include "support/ServiceFixture.h"
#include "LibraryFixture.h"

using namespace kit;

// Drives the download page through the real tile, rows and buttons, and checks what the rows, the
// manager and the play engine hold afterwards. Tasks come either from serviceTask, which points at
// a song on the local test service and can really be downloaded, or from the fixture's
// downloadTask with a state given by hand. Tests that archive tasks do so before openTile, and
// read the tasks back through MusicDownloadManager. Faults added to the service hold or cut an
// answer, which keeps a task in a chosen state. The service and the manager are shared between
// tests, so SetUp and TearDown clean them.
class DownloadListTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        auto& svc = lirvo::test::testService();
        svc.clearFaults();
        svc.clearLog();
    }
    void TearDown() override {
        auto& svc = lirvo::test::testService();
        // Stalled answers are let go before the downloads are stopped and the base fixture is torn
        // down. The faults are cleared last, so that none reaches the next test.
        svc.releaseStalls();
        MusicDownloadManager::getInstance().stopDownloadAllTask();
        LibraryTest::TearDown();
        svc.clearFaults();
    }
    static const nlohmann::json& catalogueSong(size_t i) { return lirvo::test::testCatalogue()["songs"][i]; }
    // Builds a task from a catalogue entry. The numeric id becomes the string that dlId() later
    // returns, and the URL joins the service's base address and the entry's file path.
    static DownloadTaskPtr serviceTask(const nlohmann::json& s) {
        auto t = std::make_shared<DownloadTask>();
        t->setDlId(std::to_string(s["id"].get<int64_t>()));
        t->setName(s["name"].get<std::string>());
        t->setSinger(s["singer"].get<std::string>());
        t->setAlbum(s["album"].get<std::string>());
        t->setType(".mp3");
        t->setDuration(s["seconds"].get<int32_t>());
        t->setUrl(lirvo::test::testService().baseUrl() + "/" + s["file"].get<std::string>());
        t->setKivonum(std::string("10001"));
        t->setVipflag(1);
        return t;
    }
    // Runs the main loop until `done`; the gaps between a download's parts pass on the clock.
    bool drive(const std::function<bool()>& done, double realSeconds = 60) {
        // The limit is real time on the steady clock, so advancing the test clock below does not
        // use it up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < until) {
            if (RunLoop::main().runUntil(done, 0.01)) return true;
            // Only a timer due within kPartGap moves the test clock; a later one is left alone, so
            // waiting for a download does not jump ahead to unrelated timers. The 1e-9 absorbs
            // floating-point rounding when the wait is just the gap, and max() turns an overdue
            // timer's negative wait into an advance of zero.
            const double wait = RunLoop::main().nextTimerTime() - Clock::now();
            if (wait <= SplitRequest::kPartGap + 1e-9) clock.advance(std::max(wait, 0.0));
        }
        // One last look after the deadline, since the condition may have become true in the final
        // pass.
        return done();
    }
    // Downloads catalogue songs to the end, one after the other, as the user's queue would.
    std::vector<DownloadTaskPtr> fetch(const std::vector<size_t>& songs) {
        std::vector<DownloadTaskPtr> tasks;
        for (size_t i : songs) {
            auto t = serviceTask(catalogueSong(i));
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
            // this method returns one. A download that does not finish is therefore reported, and
            // its task is still added to the result.
            EXPECT_EQ(MusicDownloadManager::getInstance().add2DownloadTaskQueue(t), 0);
            EXPECT_TRUE(drive([&] { return t->downloadState() == DownloadTask::kFinished; }));
            tasks.push_back(t);
        }
        driver.settle();
        return tasks;
    }
    TableView& table() { return *downloadPage()->contentTable(); }
    // Gives null when the row has no cell or its cell is of another class. shownProgress uses the
    // result unchecked, so its row must be on show.
    std::shared_ptr<MusicInfoCell> cellAt(int row) {
        return std::dynamic_pointer_cast<MusicInfoCell>(table().cellForRowAtIndexPath({0, row}));
    }
    std::string shownProgress(int row) { return cellAt(row)->musicInfoView()->downloadBtn()->label()->text(); }
};

TEST_F(DownloadListTest, TheFinishedListPlaysWhollyFromTheTappedRowAndMarksThePlayingSong) {
    writeSongs(1);
    launchAndScan();
    fetch({0, 1, 2});
    // Stores the three fetched downloads together with one waiting task. The count label then
    // reads 3 + 1 = 4, while the finished table has 3 rows and the play list 3 songs.
    archiveDownloads(MusicDownloadManager::getInstance().getFinishTasks(),
                     {downloadTask("900", "Waiting", DownloadTask::kWaiting)});
    openTile("下载歌曲");
    ASSERT_TRUE(downloadPage());
    EXPECT_EQ(downloadPage()->getDownloadListType(), 0);
    EXPECT_EQ(downloadPage()->listInfo()->text(), "4首") << "finished and unfinished";
    const auto& finished = MusicDownloadManager::getInstance().getFinishTasks();
    ASSERT_EQ(table().numberOfRowsInSection(0), 3);
    ASSERT_TRUE(driver.tap(cellAt(1)));
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->playListType(), 2);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("下载歌曲"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("105"));
    const auto list = engine->getPlayMusicInfoList();
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]->musicId(), finished[i]->dlId()) << "in stored order";
        EXPECT_EQ(list[i]->filePath(), finished[i]->getAbsFilePath());
        EXPECT_EQ(list[i]->musicType(), 1);
    }
    ASSERT_TRUE(engine->getPlayItem());
    EXPECT_EQ(engine->getPlayItem()->musicId(), finished[1]->dlId());
    EXPECT_TRUE(tile("下载歌曲")->iPlayBtnHL()) << "the tile's list plays";
    // The mark follows the player.
    ASSERT_TRUE(drive([&] { return engine->isPlaying(); }));
    NotificationCenter::defaultCenter().post("ASStatusChangedNotification");
    EXPECT_TRUE(finished[1]->isPlaying());
    EXPECT_FALSE(finished[0]->isPlaying());
    EXPECT_TRUE(cellAt(1)->musicInfoView()->isShowIcon());
    EXPECT_FALSE(cellAt(0)->musicInfoView()->isShowIcon());
    // The engine is shared, so playback is ended here rather than left running past the test.
    engine->stop();
}

TEST_F(DownloadListTest, AnUnfinishedRowStartsOrPausesItsTask) {
    auto task = serviceTask(catalogueSong(3));
    task->setDownloadState(DownloadTask::kPaused);
    archiveDownloads({}, {task});
    // The song's answer waits, so the task stays running until paused.
    lirvo::service::Fault stall;
    stall.pathPrefix = "/music/";
    stall.stall = true;
    // Added before the first tap, so the request that the tap starts already meets the stall.
    // Without it the song could finish before the second tap, and there would be nothing left to
    // pause.
    lirvo::test::testService().addFault(stall);
    writeSongs(1);
    launchAndScan();
    openTile("下载歌曲");
    ASSERT_TRUE(driver.tap(downloadPage()->dlUnFinishButton()->self()));
    EXPECT_EQ(downloadPage()->getDownloadListType(), 1);
    // The state is read from the task the manager holds after launch, not from the one archived
    // above. The first tap takes it from paused to running, the second back to paused.
    auto running = MusicDownloadManager::getInstance().getUnFinishTasks().front();
    ASSERT_TRUE(driver.tap(cellAt(0)));
    EXPECT_EQ(running->downloadState(), DownloadTask::kRunning);
    ASSERT_TRUE(driver.tap(cellAt(0)));
    EXPECT_EQ(running->downloadState(), DownloadTask::kPaused);
}

TEST_F(DownloadListTest, StateIconsAndProgressThatEditModeHoldsBack) {
    // The state value goes into both id and name, which gives the four tasks distinct ids.
    std::vector<DownloadTaskPtr> unfinished;
    for (int32_t state : {DownloadTask::kRunning, DownloadTask::kWaiting, DownloadTask::kFailed, DownloadTask::kPaused})
        unfinished.push_back(downloadTask("70" + std::to_string(state), "Task " + std::to_string(state), state));
    archiveDownloads({}, unfinished);
    writeSongs(1);
    launchAndScan();
    openTile("下载歌曲");
    downloadPage()->showUnfinishTask();
    // The states as the manager holds them now.
    const auto& tasks = MusicDownloadManager::getInstance().getUnFinishTasks();
    ASSERT_EQ(tasks.size(), 4u);
    const int32_t states[] = {DownloadTask::kRunning, DownloadTask::kWaiting, DownloadTask::kFailed, DownloadTask::kPaused};
    // States are set again by index after launch, so that row i must show icons[i] whatever the
    // launch did to the archived states. The list is then refreshed to draw them.
    for (size_t i = 0; i < 4; ++i) tasks[i]->setDownloadState(states[i]);
    downloadPage()->refreshSongList();
    const char* icons[] = {"list_down_ing.png", "list_down_wait.png", "list_down_error.png", "list_down_pause.png"};
    for (int i = 0; i < 4; ++i) {
        auto view = cellAt(i)->musicInfoView();
        EXPECT_TRUE(view->isShowIcon()) << i;
        EXPECT_EQ(view->iconImage(), Image::named(icons[i])) << i;
        EXPECT_EQ(shownProgress(i), "0%");
    }
    // Progress while editing does not reload the rows; after editing it does.
    tasks[0]->setFileSize(100 * 1024);
    // 42 * 1024 of 100 * 1024 bytes is 42%. The task holds this before editing starts, so a label
    // still at 0% after the first notification means the row was not redrawn, not that the value
    // was missing.
    tasks[0]->setDownloadSize(42 * 1024);
    ASSERT_TRUE(driver.tap(downloadPage()->editButton()->self()));
    EXPECT_TRUE(table().isEditing());
    EXPECT_FALSE(downloadPage()->doneButton()->isHidden());
    NotificationCenter::defaultCenter().post(kDlTaskFileSizeChange, std::any(tasks[0]));
    EXPECT_EQ(shownProgress(0), "0%");
    ASSERT_TRUE(driver.tap(downloadPage()->doneButton()->self()));
    EXPECT_FALSE(table().isEditing());
    // The same notification is posted again because the first one was passed over during editing.
    // What the label reads between Done and this post is not checked.
    NotificationCenter::defaultCenter().post(kDlTaskFileSizeChange, std::any(tasks[0]));
    EXPECT_EQ(shownProgress(0), "42%");
}

TEST_F(DownloadListTest, DeletingAFinishedDownloadTellsTheEngineAndAnUnfinishedOneNothing) {
    auto done = downloadTask("801", "Done", DownloadTask::kFinished);
    archiveDownloads({done}, {downloadTask("802", "Pending", DownloadTask::kPaused)});
    writeSongs(1);
    launchAndScan();
    openTile("下载歌曲");
    EXPECT_EQ(downloadPage()->listInfo()->text(), "2首");
    std::vector<std::shared_ptr<PlayNotificationCell>> deleted;
    // The observer writes into `deleted` by reference. The vector is declared first and so
    // outlives `obs`.
    auto obs = NotificationCenter::defaultCenter().addObserver(kPlayItemFileDelete, [&](const Notification& n) {
        deleted.push_back(n.objectAs<PlayNotificationCell>());
    });
    // The path is taken, and the file seen to exist, before the deletion; otherwise the later
    // check that it is gone would prove nothing.
    const std::string file = done->getAbsFilePath();
    ASSERT_TRUE(Files::exists(file));
    table().swipeRowAtIndexPath({0, 0});
    ASSERT_TRUE(cellAt(0)->deleteConfirmationButton());
    EXPECT_EQ(cellAt(0)->deleteConfirmationButton()->visibleText(), " 删除 ");
    ASSERT_TRUE(driver.tap(cellAt(0)->deleteConfirmationButton()));
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->type(), 2);
    EXPECT_EQ(deleted[0]->title(), std::optional<std::string>("下载歌曲"));
    EXPECT_EQ(deleted[0]->song()->musicId(), std::optional<std::string>("801"));
    EXPECT_EQ(deleted[0]->song()->filePath(), file);
    EXPECT_FALSE(Files::exists(file));
    EXPECT_EQ(table().numberOfRowsInSection(0), 0);
    // The label counts both lists: 2 at the start, 1 once the finished task is gone although its
    // table is empty, and 0 after the unfinished one goes too.
    EXPECT_EQ(downloadPage()->listInfo()->text(), "1首");

    downloadPage()->showUnfinishTask();
    table().swipeRowAtIndexPath({0, 0});
    table().commitDeleteConfirmation();
    // The one entry is still that of the finished download, so the second deletion posted nothing.
    EXPECT_EQ(deleted.size(), 1u) << "an unfinished download plays nowhere";
    EXPECT_TRUE(MusicDownloadManager::getInstance().getUnFinishTasks().empty());
    EXPECT_EQ(downloadPage()->listInfo()->text(), "0首");
}

TEST_F(DownloadListTest, GoldensOfBothListsInBothOrientations) {
    writeSongs(3);
    launchAndScan();
    // The finished songs are fetched before any fault is added, since the faults below match the
    // same path prefix and could hit these downloads.
    fetch({0, 1, 2, 4});
    // Unfinished, from the service as well: one cut off after its first part, one whose answer
    // never comes (running at 0%), one waiting behind it.
    auto& svc = lirvo::test::testService();
    auto cut = serviceTask(lirvo::test::testCatalogue()["longSongs"][0]);
    lirvo::service::Fault drop;
    drop.pathPrefix = "/music/";
    drop.dropAfterBytes = 1000;
    drop.count = 1;
    drop.startAt = 3;
    svc.addFault(drop);
    ASSERT_EQ(MusicDownloadManager::getInstance().add2DownloadTaskQueue(cut), 0);
    // The cut task must have failed before the stall is added, or its own request could be held
    // instead of dropped.
    ASSERT_TRUE(drive([&] { return cut->downloadState() == DownloadTask::kFailed; }));
    lirvo::service::Fault stall;
    stall.pathPrefix = "/music/";
    stall.stall = true;
    svc.addFault(stall);
    auto stalled = serviceTask(catalogueSong(5));
    auto waiting = serviceTask(catalogueSong(6));
    ASSERT_EQ(MusicDownloadManager::getInstance().add2DownloadTaskQueue(stalled), 0);
    ASSERT_EQ(MusicDownloadManager::getInstance().add2DownloadTaskQueue(waiting), 0);
    // The stalled task, queued first, keeps the queue busy, so this one has to wait. The
    // unfinished pictures thus hold a failed, a running and a waiting row.
    ASSERT_EQ(waiting->downloadState(), DownloadTask::kWaiting);
    driver.settle();

    openTile("下载歌曲");
    ASSERT_TRUE(downloadPage());
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_downloads_finished_landscape"));
    ASSERT_TRUE(driver.tap(downloadPage()->dlUnFinishButton()->self()));
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_downloads_unfinished_landscape"));
    driver.turn(orientation::Portrait);
    // Gives the turn half a second on the test clock before the picture is taken, so that it shows
    // the settled layout.
    driver.advance(0.5);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_downloads_unfinished_portrait"));
    // Going back to the finished list while still in portrait gives the fourth picture without a
    // second turn.
    ASSERT_TRUE(driver.tap(downloadPage()->dlFinishButton()->self()));
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_downloads_finished_portrait"));
}
