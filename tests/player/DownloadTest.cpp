// Downloads against the local service: the ranged download of one file and the download
// manager's queue, lists, archives and announcements.
#include <gtest/gtest.h>

#include <chrono>

#include "LvUtils/FileManager.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioFile.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Window.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "player/SplitRequest.h"
#include "protocol/CSessionMgr.h"
#include "protocol/DownloadKeyManager.h"
#include "protocol/LvFacade.h"
#include "protocol/ProtocolSettings.h"
#include "shell/LirvoPadAppDelegate.h"
#include "protocol/Mini_TTURLRequestQueue.h"
#include "protocol/StatisticManager.h"
#include "shell/PopDialog.h"
#include "shell/ToastView.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

namespace {

using lirvo::test::catalogueFile;
using lirvo::test::testCatalogue;

// The long song is the catalogue entry that needs several parts to fetch, so the tests on ranges,
// resuming and stopping between parts use it.
const nlohmann::json& longSong() { return testCatalogue()["longSongs"][0]; }
// The index must stay below the number of catalogue songs, because the json operator[] does no
// range check.
const nlohmann::json& shortSong(size_t i) { return testCatalogue()["songs"][i]; }

// A missing or unreadable file reads as an empty string, so callers need no separate existence
// check before comparing contents.
std::string fileBytes(const std::string& path) { return kit::Files::readFile(path).value_or(""); }
// An empty part counts as a prefix, so a run that kept nothing still passes this check.
bool isPrefixOf(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}
// Both ends are inclusive, as in HTTP: rangeOf(0, 24) asks for 25 bytes. The blank after the
// equals sign is part of the text the requests carry, so the comparison needs it.
std::string rangeOf(int64_t first, int64_t last) {
    return "bytes= " + std::to_string(first) + "-" + std::to_string(last);
}

// Keeps the results in the order they arrive. Tests compare the whole vector with a single value,
// which fails on a wrong code and also if two reports have come in by then.
class Recorder : public SplitDownloadDelegate {
public:
    std::vector<int32_t> results;
    void onResult(int32_t r) override { results.push_back(r); }
};

// Requests travel over real sockets while timers follow a manual clock, so a test waits for the
// network but not for the pauses between parts. Files go to a temporary home, and the shared
// managers are reset on both sides of a test.
class DownloadTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        clock_ = std::make_unique<kit::ManualClock>();
        home_ = std::make_unique<testsupport::TempHome>();
        // The resets come after the temporary home is in place, so the managers built from here on
        // find their folders there.
        resetAll();
        // 2 to the power of 34 bytes is 16 GiB, far above the download floor, so disk space plays
        // no part unless a test lowers it. The cast is needed because the shift does not fit a
        // 32-bit int.
        kit::Files::setFreeSpaceForTesting(uint64_t(1) << 34);
        kit::Files::createDirectories(mediaDir());
        kit::Files::createDirectories(configDir());
        for (const char* name : {kDlTaskAdd, kDlTaskStateChange, kDlTaskFinish, kDlTaskRomve, kFileDelete,
                                 kHasNoFreeSpace, kPlayItemAdded})
            observations_.push_back(
                kit::NotificationCenter::defaultCenter().addObserver(name, [this, name](const kit::Notification& n) {
                    posted.emplace_back(name);
                    // Only notifications that carry a cell add one here, so positions in cells and
                    // posted do not correspond.
                    if (auto cell = n.objectAs<PlayNotificationCell>()) cells.push_back(cell);
                }));
    }
    void TearDown() override {
        // The callbacks write into this fixture, so the observations go first and the resets below
        // add nothing to the records.
        observations_.clear();
        clock_->advance(30);  // toasts run out
        resetAll();
        kit::Display::shared().resetForTesting();
        kit::Files::setFreeSpaceForTesting(std::nullopt);
        // The home and the clock go after resetAll, which still runs pending loop work that may
        // need both.
        home_.reset();
        clock_.reset();
        ServiceTest::TearDown();
    }
    // Used before and after each test. The pending loop work runs last, so callbacks queued by the
    // old objects or by the resets are used up here and do not reach the next test.
    void resetAll() {
        MusicDownloadManager::resetForTesting();
        LvIPodMediaMgr::resetForTesting();
        StatisticManager::resetForTesting();
        CSessionMgr::resetForTesting();
        Mini_TTURLRequestQueue::resetForTesting();
        kit::AlertView::resetForTesting();
        FileManager::resetSharedForTesting();
        kit::RunLoop::main().runPending();
    }
    // Runs the main loop; the gaps between parts pass on the manual clock.
    bool drive(const std::function<bool()>& done, double realSeconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < until) {
            // Sockets need real time, so the loop gets 10 ms per turn. The condition is tested
            // here before the clock moves, which lets a test stop exactly between two parts.
            if (kit::RunLoop::main().runUntil(done, 0.01)) return true;
            const double wait = kit::RunLoop::main().nextTimerTime() - kit::Clock::now();
            // Jumps only to a timer that is due within one part gap; one further off is not
            // skipped to. The tiny margin absorbs floating-point rounding, and an overdue timer
            // gives a negative wait that is raised to zero.
            if (wait <= SplitRequest::kPartGap + 1e-9) clock_->advance(std::max(wait, 0.0));
        }
        return done();
    }
    std::string mediaDir() { return FileManager::sharedFileManager()->getMediaFileDir(); }
    std::string configDir() { return FileManager::sharedFileManager()->getConfigFileDir(); }
    MusicDownloadManager& mgr() { return MusicDownloadManager::getInstance(); }

    // Builds a task as a caller of the manager would, not yet queued. A quality above 0 picks the
    // song's hqFile, so pass one only for a song that has that entry: the lookup in a const json
    // does not check for a missing key.
    DownloadTaskPtr taskFor(const nlohmann::json& s, int32_t quality = 0) {
        auto t = std::make_shared<DownloadTask>();
        t->setDlId(std::to_string(s["id"].get<int64_t>()));
        t->setName(s["name"].get<std::string>());
        t->setSinger(s["singer"].get<std::string>());
        t->setAlbum(s["album"].get<std::string>());
        t->setType(".mp3");
        t->setDuration(s["seconds"].get<int32_t>());
        t->setQualityType(quality);
        t->setUrl(url("/" + s[quality > 0 ? "hqFile" : "file"].get<std::string>()));
        // These fixed values come back in the download record, where the first test looks for
        // 10001, 1 and 401 around the song id.
        t->setKivonum(std::string("10001"));
        t->setVipflag(1);
        t->setDirID(std::string("401"));
        return t;
    }
    // Lists the Range headers in the order the service logged the requests. Clear the service log
    // first when only the requests of one step matter.
    std::vector<std::string> ranges() {
        std::vector<std::string> out;
        for (auto& r : svc().requestsTo("/music/")) out.push_back(r.header("Range"));
        return out;
    }
    size_t postedCount(const std::string& name) const { return std::count(posted.begin(), posted.end(), name); }
    std::vector<std::string> statLines(const std::string& code) {
        std::vector<std::string> out;
        // The separator is part of the match and the match is anchored at the start, so asking for
        // "D" does not pick up lines that begin with "ED|".
        for (auto& line : StatisticManager::shareStatisticManager().pendingLines())
            if (line.rfind(code + "|", 0) == 0) out.push_back(line);
        return out;
    }
    // Gives an empty string when no alert is visible or the visible one is not a PopDialog, so a
    // test can also expect that no dialog is up.
    std::string dialogText() {
        auto dialog = std::dynamic_pointer_cast<PopDialog>(kit::AlertView::visibleAlert());
        return dialog ? dialog->contentLabel()->text() : "";
    }
    // Writes a list where the manager will look for it. A running manager does not notice: reset
    // it afterwards so that the next mgr() call reads the file. A failed assertion leaves only
    // this helper, and the test carries on with the failure recorded.
    void saveTasks(const std::vector<DownloadTaskPtr>& tasks, const char* file) {
        DownloadTask::registerArchiveClass();
        kit::Array list;
        for (auto& t : tasks) list.emplace_back(std::static_pointer_cast<kit::Codable>(t));
        ASSERT_TRUE(kit::KeyedArchiver::archiveRootObject(kit::Value(list), configDir() + file));
    }
    // Runs one ranged download without the manager. Zero for both have and total is a fresh start,
    // which begins with the probe; otherwise the run continues at byte have of a file of total
    // bytes. Pass out to read the request's state after it has ended.
    std::shared_ptr<Recorder> runSplit(const std::string& path, int32_t have, int32_t total,
                                       std::shared_ptr<SplitRequest>* out = nullptr) {
        auto rec = std::make_shared<Recorder>();
        auto split = std::make_shared<SplitRequest>();
        split->setDownloadUrl(url("/" + longSong()["file"].get<std::string>()));
        split->setSaveFilePath(path);
        split->setCallbackDelgate(rec);
        split->setDownloadSize(have);
        split->setFileSize(total);
        split->onStart();
        // EXPECT is used because ASSERT would need a void function, and this one returns the
        // recorder.
        EXPECT_TRUE(drive([&] { return !rec->results.empty(); }));
        if (out) *out = split;
        return rec;
    }

    std::unique_ptr<kit::ManualClock> clock_;
    std::unique_ptr<testsupport::TempHome> home_;
    std::vector<kit::Observation> observations_;
    // Names of the watched notifications in posting order. They pile up over the whole test unless
    // it clears them.
    std::vector<std::string> posted;
    std::vector<PlayNotificationCellPtr> cells;
};

TEST_F(DownloadTest, ALongSongArrivesInPartsAndJoinsTheLibrary) {
    const std::string song = catalogueFile(longSong()["file"]);
    auto task = taskFor(longSong());
    EXPECT_EQ(mgr().add2DownloadTaskQueue(task), 0);
    EXPECT_EQ(task->downloadState(), DownloadTask::kRunning);
    ASSERT_TRUE(drive([&] { return task->downloadState() == DownloadTask::kFinished; }));

    // The probe takes 25 bytes. Each later part starts one past the previous end and ends 1048576
    // further on: 25 + 1048576 = 1048601, then 1048602 + 1048576 = 2097178. Four requests suffice,
    // so the song is longer than 2097179 bytes and at most 3145756.
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes= 0-24", "bytes= 25-1048601", "bytes= 1048602-2097178",
                                                  "bytes= 2097179-3145755"}));
    for (auto& r : svc().requestsTo("/music/")) {
        EXPECT_EQ(r.header("cookie"), "lirvo_fromtag=18");
        // No user id is set in this test, so the referer is the service's own address; with a user
        // id it is that id, as a later test shows.
        EXPECT_EQ(r.header("referer"), "127.0.0.1:" + std::to_string(svc().port()) + "/music");
    }
    const std::string path = task->getAbsFilePath();
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of audio.
    EXPECT_TRUE(fileBytes(path) == song);
    EXPECT_EQ(task->getDownloadProgress(), "100%");

    // Announced, listed, archived, recorded and merged into the library.
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.front(), kDlTaskAdd);
    // Only the end of the sequence is fixed: the library announces the song before the task is
    // announced as finished. The number of notifications in between is left open.
    EXPECT_EQ(std::vector<std::string>(posted.end() - 2, posted.end()),
              (std::vector<std::string>{kPlayItemAdded, kDlTaskFinish}));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->type(), 2);
    EXPECT_EQ(cells[0]->title(), "下载歌曲");
    EXPECT_EQ(cells[0]->song()->musicId(), task->dlId());
    EXPECT_EQ(cells[0]->song()->filePath(), path);
    EXPECT_EQ(cells[0]->song()->musicType(), 1);
    auto records = statLines("D");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("|171|10001|1|" + *task->dlId() + "|401|0|"), std::string::npos) << records[0];
    auto& library = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0]->musicid(), task->dlId());
    EXPECT_EQ(library[0]->filename(), path);
    EXPECT_TRUE(mgr().getUnFinishTasks().empty());
    ASSERT_EQ(mgr().getFinishTasks().size(), 1u);
    EXPECT_EQ(mgr().getContainsFinishTaskQueueFileName(*task->dlId(), 0), path);
    // Dropping the manager forces the next call to read the lists from disk, which shows that the
    // finished list was already saved.
    MusicDownloadManager::resetForTesting();
    ASSERT_EQ(mgr().getFinishTasks().size(), 1u);
    EXPECT_EQ(mgr().getFinishTasks()[0]->downloadState(), DownloadTask::kFinished);

    // The file player reads the whole song from it.
    auto file = kit::AudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_NEAR(file->estimatedDuration(), longSong()["seconds"].get<double>(), 1.0);
}

TEST_F(DownloadTest, APartIsWrittenOnlyWhenItHoldsTheAskedBytes) {
    const std::string song = catalogueFile(longSong()["file"]);
    const std::string path = mediaDir() + "/part.mp3";
    // The two numbers are the results expected when the fault hits the first request and when it
    // hits the third. A 200 with the whole file is usable at offset 0, so the probe completes with
    // it, but at a later offset its bytes would land in the wrong place, so that run fails.
    struct Case {
        const char* name;
        lirvo::service::Fault fault;
        int32_t onProbe, onPart2;
    } cases[] = {
        {"401 page", {.pathPrefix = "/music/", .status = 401, .htmlBody = true}, 6, 6},
        {"500 page", {.pathPrefix = "/music/", .status = 500, .htmlBody = true}, 7, 7},
        {"200 ignoring Range", {.pathPrefix = "/music/", .ignoreRange = true}, 4, 7},
        {"206 without Content-Range", {.pathPrefix = "/music/", .noContentRange = true}, 7, 7},
        {"206 at a wrong offset", {.pathPrefix = "/music/", .rangeShift = 100}, 7, 7},
        {"dropped", {.pathPrefix = "/music/", .dropAfterBytes = 10}, 7, 7},
    };
    // Request 1 is the probe for bytes 0-24, request 2 takes bytes 25-1048601 and request 3 starts
    // at 1048602. With a count of 1 just that request goes wrong.
    for (auto& c : cases)
        for (int startAt : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + (startAt == 1 ? " on the probe" : " on part 2"));
            svc().clearFaults();
            svc().clearLog();
            kit::Files::removeItem(path);
            lirvo::service::Fault f = c.fault;
            f.startAt = startAt;
            f.count = 1;
            fault(f);
            std::shared_ptr<SplitRequest> split;
            auto rec = runSplit(path, 0, 0, &split);
            const int32_t expected = startAt == 1 ? c.onProbe : c.onPart2;
            EXPECT_EQ(rec->results, (std::vector<int32_t>{expected}));
            const std::string kept = fileBytes(path);
            // A later run continues at the end of the file, so one byte of an error page or of a
            // wrong offset kept here would stay in the song for good.
            EXPECT_TRUE(isPrefixOf(kept, song)) << kept.size() << " bytes kept";
            if (expected == SplitRequest::kResultComplete) {
                EXPECT_TRUE(kept == song);
                continue;
            }
            // What was kept resumes to the whole song.
            svc().clearFaults();
            svc().clearLog();
            // The length of the file on disk is the resume point, not a number remembered by the
            // failed run.
            const auto have = static_cast<int32_t>(kept.size());
            // The total learned by the failed run goes into the new one. With nothing kept it is
            // passed as 0, and the download starts over with the probe.
            rec = runSplit(path, have, have ? split->fileSize() : 0);
            EXPECT_EQ(rec->results, (std::vector<int32_t>{SplitRequest::kResultComplete}));
            EXPECT_TRUE(fileBytes(path) == song);
            ASSERT_FALSE(ranges().empty());
            EXPECT_EQ(ranges()[0], have ? rangeOf(have, have + SplitRequest::kPartSpan) : "bytes= 0-24");
        }

    // A server that sends more than the total it names: the file never grows past that total.
    svc().clearFaults();
    kit::Files::removeItem(path);
    // The probe brings 25 bytes and leaves 975 to the claimed 1000. The following part delivers
    // more, but only those 975 are written, and the run still counts as complete.
    fault({.pathPrefix = "/music/", .claimedTotal = 1000});
    auto rec = runSplit(path, 0, 0);
    EXPECT_EQ(rec->results, (std::vector<int32_t>{SplitRequest::kResultComplete}));
    const std::string kept = fileBytes(path);
    EXPECT_EQ(kept.size(), 1000u);
    EXPECT_TRUE(isPrefixOf(kept, song));
}

TEST_F(DownloadTest, AFileThatCannotBeWrittenWithRoomLeftFailsTheRun) {
    const std::string path = mediaDir() + "/taken.mp3";
    // A directory in the file's place makes the write fail while 16 GiB are reported free, which
    // separates this failure from the one for lack of space.
    ASSERT_TRUE(kit::Files::createDirectories(path));
    auto rec = runSplit(path, 0, 0);
    EXPECT_EQ(rec->results, (std::vector<int32_t>{SplitRequest::kResultFailed}));
    EXPECT_TRUE(kit::Files::isDirectory(path));
}

TEST_F(DownloadTest, AFailedPartFailsTheTaskAndATapResumesIt) {
    const std::string song = catalogueFile(longSong()["file"]);
    // The third request is cut after 1000 bytes, when the probe and the first full part have
    // already put 1048602 bytes on disk.
    fault({.pathPrefix = "/music/", .dropAfterBytes = 1000, .count = 1, .startAt = 3});
    auto task = taskFor(longSong());
    ASSERT_EQ(mgr().add2DownloadTaskQueue(task), 0);
    ASSERT_TRUE(drive([&] { return task->downloadState() == DownloadTask::kFailed; }));
    const auto kept = static_cast<int32_t>(fileBytes(task->getAbsFilePath()).size());
    // The 1000 bytes that arrived before the cut are good and stay, giving 1049602.
    EXPECT_EQ(kept, 1048602 + 1000);
    EXPECT_TRUE(isPrefixOf(fileBytes(task->getAbsFilePath()), song));
    EXPECT_EQ(statLines("ED").size(), 1u);
    // A failed task leaves the running queue but stays in the unfinished list, which is what lets
    // a tap find and resume it.
    EXPECT_EQ(mgr().getUnFinishTasks().size(), 1u);
    EXPECT_TRUE(mgr().downloadingQueue().empty());

    svc().clearLog();
    mgr().forceDownload(task);
    ASSERT_TRUE(drive([&] { return task->downloadState() == DownloadTask::kFinished; }));
    // The resumed run skips the probe and asks for 1049602-2098178, starting right behind the kept
    // bytes.
    EXPECT_EQ(ranges()[0], rangeOf(kept, kept + SplitRequest::kPartSpan));
    EXPECT_TRUE(fileBytes(task->getAbsFilePath()) == song);
}

TEST_F(DownloadTest, ARestartReadsTasksBackAndResumesFromTheFile) {
    const std::string song = catalogueFile(longSong()["file"]);
    const auto total = static_cast<int32_t>(song.size());
    std::vector<DownloadTaskPtr> unfinished;
    // States 0 and 3 come back as 2 after the restart, while 2 and 6 come back unchanged.
    for (int32_t state : {0, 3, 2, 6}) {
        auto t = taskFor(longSong());
        // File names begin with the task's id, so separate ids give these copies of one song
        // separate files.
        t->setDlId("restart-" + std::to_string(state));
        t->setDownloadState(state);
        unfinished.push_back(t);
    }
    auto done = taskFor(shortSong(0));
    done->setDownloadState(4);
    saveTasks(unfinished, MusicDownloadManager::kUnFinishFile);
    saveTasks({done}, MusicDownloadManager::kFinishFile);
    // Saves cut short before their rename leave temporaries behind: the start removes them.
    const std::string leftovers[] = {configDir() + MusicDownloadManager::kFinishFile + ".tmpA1b2C3",
                                     configDir() + MusicDownloadManager::kUnFinishFile + ".tmpX9y8Z7"};
    for (const auto& path : leftovers) ASSERT_TRUE(kit::Files::createFile(path, "half a list"));
    MusicDownloadManager::resetForTesting();
    mgr();
    for (const auto& path : leftovers) EXPECT_FALSE(kit::Files::exists(path)) << path;
    std::vector<int32_t> states;
    for (auto& t : mgr().getUnFinishTasks()) states.push_back(t->downloadState());
    EXPECT_EQ(states, (std::vector<int32_t>{2, 2, 2, 6}));
    ASSERT_EQ(mgr().getFinishTasks().size(), 1u);
    EXPECT_EQ(mgr().getFinishTasks()[0]->downloadState(), 4);

    // The archived size and the real file disagree on purpose: the file decides. With 1000000
    // archived and 1500000 on disk the first range starts at 1500000, without a file the probe is
    // sent again, and a complete file needs no request.
    struct Case {
        const char* name;
        int32_t archivedSize;  // what the archive says was received
        int64_t fileHolds;     // -1: no file
        std::vector<std::string> firstRanges;
    } cases[] = {
        {"a partial file", 1000000, 1500000, {rangeOf(1500000, 1500000 + SplitRequest::kPartSpan)}},
        {"a removed file", 1000000, -1, {"bytes= 0-24"}},
        {"a complete file", total, total, {}},
    };
    // A copy of the list, because tasks leave the manager's own list as they finish and the
    // indices would shift.
    const auto back = mgr().getUnFinishTasks();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        svc().clearLog();
        const DownloadTaskPtr task = back[i];
        task->setFileSize(total);
        task->setDownloadSize(c.archivedSize);
        kit::Files::removeItem(task->getAbsFilePath());
        if (c.fileHolds >= 0) kit::Files::createFile(task->getAbsFilePath(), song.substr(0, size_t(c.fileHolds)));
        mgr().forceDownload(task);
        ASSERT_TRUE(drive([&] { return task->downloadState() == DownloadTask::kFinished; }));
        const auto asked = ranges();
        // Only the first requests are compared. The min keeps the slice inside the list when too
        // few were sent, so that shows as a mismatch instead of reading past the end.
        EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + std::min(asked.size(), c.firstRanges.size())),
                  c.firstRanges);
        // An empty expectation matches an empty slice whatever was sent, so the absence of
        // requests needs its own check.
        if (c.firstRanges.empty()) {
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_TRUE(fileBytes(task->getAbsFilePath()) == song);
    }
}

TEST_F(DownloadTest, OneSongRunsAndTheNextWaitsForItsTurn) {
    enum class Event { Finish, Fail, Pause };
    struct Case {
        const char* name;
        Event event;
        int32_t firstEnds;
    } cases[] = {
        {"finish", Event::Finish, DownloadTask::kFinished},
        {"failure", Event::Fail, DownloadTask::kFailed},
        {"pause", Event::Pause, DownloadTask::kPaused},
    };
    size_t next = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = taskFor(shortSong(next++));
        auto b = taskFor(shortSong(next++));
        // Pending statistic lines pile up across the cases, so each case counts only what it adds.
        const size_t errorsBefore = statLines("ED").size();
        // After the two increments next - 2 is the index of a and next - 1 that of b. The fault is
        // bound to the file of a, so b can still finish.
        if (c.event == Event::Fail)
            fault({.pathPrefix = "/" + shortSong(next - 2)["file"].get<std::string>(), .status = 401, .htmlBody = true});
        ASSERT_EQ(mgr().add2DownloadTaskQueue(a), 0);
        ASSERT_EQ(mgr().add2DownloadTaskQueue(b), 0);
        EXPECT_EQ(a->downloadState(), DownloadTask::kRunning);
        EXPECT_EQ(b->downloadState(), DownloadTask::kWaiting);
        EXPECT_EQ(mgr().downloadingQueue(), (std::vector<DownloadTaskPtr>{a}));
        EXPECT_EQ(mgr().waitingQueue(), (std::vector<DownloadTaskPtr>{b}));
        // A tap on the running song pauses it within the call, so no loop turn is needed before
        // the checks; the other two endings depend on the network.
        if (c.event == Event::Pause)
            mgr().forceDownload(a);
        else
            ASSERT_TRUE(drive([&] { return a->downloadState() == c.firstEnds; }));
        EXPECT_EQ(a->downloadState(), c.firstEnds);
        // Only a failure is recorded as a download error: a pause cancels the run as paused.
        EXPECT_EQ(statLines("ED").size() - errorsBefore, c.event == Event::Fail ? 1u : 0u);
        // The waiting song has already been started when the end of the first one becomes visible.
        EXPECT_EQ(b->downloadState(), DownloadTask::kRunning);
        EXPECT_EQ(mgr().downloadingQueue(), (std::vector<DownloadTaskPtr>{b}));
        EXPECT_TRUE(mgr().waitingQueue().empty());
        ASSERT_TRUE(drive([&] { return b->downloadState() == DownloadTask::kFinished; }));
        EXPECT_TRUE(fileBytes(b->getAbsFilePath()) == catalogueFile(shortSong(next - 1)["file"]));
        EXPECT_EQ(a->downloadState(), c.firstEnds) << "an ended task does not run again";
        svc().clearFaults();
    }
    // Three rounds queued two songs each, and the failed and the paused one count too.
    EXPECT_EQ(mgr().newTaskNum(), 6);

    // Three and more waiting songs start in the order they were queued.
    std::vector<DownloadTaskPtr> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(taskFor(shortSong(next++)));
        ASSERT_EQ(mgr().add2DownloadTaskQueue(queued.back()), 0);
    }
    // The first of the four runs at once, so only the other three wait.
    EXPECT_EQ(mgr().waitingQueue(), (std::vector<DownloadTaskPtr>(queued.begin() + 1, queued.end())));
    // When one song has finished, the next must already be running while those behind it still
    // wait.
    for (size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i]->downloadState(), DownloadTask::kRunning);
        for (size_t j = i + 1; j < queued.size(); ++j) EXPECT_EQ(queued[j]->downloadState(), DownloadTask::kWaiting);
        ASSERT_TRUE(drive([&] { return queued[i]->downloadState() == DownloadTask::kFinished; }));
    }
}

TEST_F(DownloadTest, ATapOnAWaitingSongSwapsItWithTheRunningOne) {
    auto a = taskFor(longSong());
    auto b = taskFor(shortSong(10));
    ASSERT_EQ(mgr().add2DownloadTaskQueue(a), 0);
    ASSERT_EQ(mgr().add2DownloadTaskQueue(b), 0);
    // More than the 25 probe bytes means that a real part is under way, so the swap interrupts a
    // download with a partial file behind it.
    ASSERT_TRUE(drive([&] { return a->downloadSize() > 25; }));
    mgr().forceDownload(b);
    EXPECT_EQ(b->downloadState(), DownloadTask::kRunning);
    // The interrupted song goes back to waiting rather than to paused, so it resumes by itself
    // once b has finished.
    EXPECT_EQ(a->downloadState(), DownloadTask::kWaiting);
    EXPECT_EQ(mgr().downloadingQueue(), (std::vector<DownloadTaskPtr>{b}));
    EXPECT_EQ(mgr().waitingQueue(), (std::vector<DownloadTaskPtr>{a}));
    ASSERT_TRUE(drive([&] { return a->downloadState() == DownloadTask::kFinished; }));
    EXPECT_EQ(b->downloadState(), DownloadTask::kFinished);
    EXPECT_TRUE(fileBytes(a->getAbsFilePath()) == catalogueFile(longSong()["file"]));
    EXPECT_TRUE(fileBytes(b->getAbsFilePath()) == catalogueFile(shortSong(10)["file"]));
}

TEST_F(DownloadTest, HeldSongsAreRefusedAndTheCapHolds) {
    auto window = kit::Window::create();
    auto root = kit::View::make();
    window->setRootView(root);
    window->makeKeyAndVisible();
    // Searches from the newest subview backwards, so an older toast that is still on screen does
    // not hide the latest text.
    auto lastToastText = [&]() -> std::string {
        for (auto it = root->subviews().rbegin(); it != root->subviews().rend(); ++it)
            if (auto t = std::dynamic_pointer_cast<ToastView>(*it)) return t->contentView()->text();
        return "";
    };
    const nlohmann::json* hqSong = nullptr;
    // The loop does not stop at the first match, so the last song with a high-quality file is
    // used.
    for (auto& s : testCatalogue()["songs"])
        if (s.contains("hqFile")) hqSong = &s;
    ASSERT_TRUE(hqSong);
    const std::string id = std::to_string((*hqSong)["id"].get<int64_t>());
    auto standard = taskFor(*hqSong);
    ASSERT_EQ(mgr().add2DownloadTaskQueue(standard), 0);
    ASSERT_TRUE(drive([&] { return standard->downloadState() == DownloadTask::kFinished; }));
    // A song counts as held by id and quality together: the standard file blocks quality 0 but not
    // 320.
    EXPECT_FALSE(mgr().canDownloadAble(id, 0));
    EXPECT_TRUE(mgr().canDownloadAble(id, 320));
    EXPECT_TRUE(mgr().canDownloadAble("42", 0));

    // The result 1 means already held. The task is not stored, so the count stays at 1.
    EXPECT_EQ(mgr().add2DownloadTaskQueue(taskFor(*hqSong)), 1);
    EXPECT_EQ(lastToastText(), "此歌曲已下载");
    EXPECT_EQ(mgr().getTaskCount(), 1u);

    // Another quality is another song; its address carries the escaped key, its referer the user.
    CSessionMgr::SharedInstance().setUserIDForTesting(std::string("uid-7"));
    svc().clearLog();
    auto high = taskFor(*hqSong, 320);
    const std::string key = lirvo::test::serviceDownloadKey(id);
    ASSERT_EQ(key.substr(key.size() - 2), "==") << "the service's keys need escaping";
    high->setTokenKey(key);
    svc().clearLog();
    ASSERT_EQ(mgr().add2DownloadTaskQueue(high), 0);
    ASSERT_TRUE(drive([&] { return high->downloadState() == DownloadTask::kFinished; }));
    auto log = svc().requestsTo("/music/");
    ASSERT_FALSE(log.empty());
    std::string escaped;
    // Builds the expected query value: "a+/=" becomes "a%2B%2F%3D". Unescaped, a plus sign could
    // be read as a blank in a query.
    for (char c : key) escaped += c == '=' ? std::string("%3D") : c == '+' ? std::string("%2B") : c == '/' ? std::string("%2F") : std::string(1, c);
    EXPECT_EQ(log[0].target, "/" + (*hqSong)["hqFile"].get<std::string>() + "?k=" + escaped);
    EXPECT_EQ(log[0].header("referer"), "uid-7");
    EXPECT_TRUE(fileBytes(high->getAbsFilePath()) == catalogueFile((*hqSong)["hqFile"]));
    // Both qualities share the song id, so separate paths are what keeps the second download from
    // overwriting the first.
    EXPECT_NE(high->getAbsFilePath(), standard->getAbsFilePath());
    EXPECT_FALSE(mgr().canDownloadAble(id, 320));
    EXPECT_EQ(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray().size(), 2u);
    LvIPodMediaMgr::shareLvIPodMediaMgr()->addDLMusic(high);
    EXPECT_EQ(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray().size(), 2u) << "merged once";

    // The cap: 1000 songs held in all.
    std::vector<DownloadTaskPtr> many(mgr().getFinishTasks());
    // Starts from the two songs already finished and fills the list to one below the cap. Each
    // filler needs its own id, since a song with the same id and quality would count as a
    // duplicate.
    for (int i = 0; many.size() < MusicDownloadManager::kMaxTasks - 1; ++i) {
        auto t = taskFor(shortSong(0));
        t->setDlId("cap-" + std::to_string(i));
        t->setDownloadState(4);
        many.push_back(t);
    }
    saveTasks(many, MusicDownloadManager::kFinishFile);
    MusicDownloadManager::resetForTesting();
    kit::Files::setFreeSpaceForTesting(0);  // the 1000th waits, paused, without a download
    EXPECT_EQ(mgr().add2DownloadTaskQueue(taskFor(shortSong(1))), 0);
    EXPECT_EQ(mgr().getTaskCount(), 1000u);
    // Removes the no-space dialog raised by the 1000th song, so the text read below belongs to the
    // refusal.
    kit::AlertView::resetForTesting();
    // The result 2 means that the cap is reached; the refused song is not added to the count.
    EXPECT_EQ(mgr().add2DownloadTaskQueue(taskFor(shortSong(2))), 2);
    EXPECT_EQ(dialogText(), MusicDownloadManager::kTooManyMessage);
    EXPECT_EQ(mgr().getTaskCount(), 1000u);
}

TEST_F(DownloadTest, BelowTheSpaceFloorASongIsHeldPaused) {
    // The floor is 52428800 bytes, which is 50 MiB. One byte less holds the song, and exactly the
    // floor lets it run.
    struct Case {
        uint64_t free;
        int32_t state;
    } cases[] = {{52428799, DownloadTask::kPaused}, {52428800, DownloadTask::kRunning}};
    size_t song = 20;
    for (auto& c : cases) {
        SCOPED_TRACE(c.free);
        kit::AlertView::resetForTesting();
        posted.clear();
        svc().clearLog();
        kit::Files::setFreeSpaceForTesting(c.free);
        auto task = taskFor(shortSong(song++));
        EXPECT_EQ(mgr().add2DownloadTaskQueue(task), 0);
        EXPECT_EQ(task->downloadState(), c.state);
        EXPECT_EQ(mgr().getUnFinishTasks().front(), task);
        const bool held = c.state == DownloadTask::kPaused;
        EXPECT_EQ(postedCount(kHasNoFreeSpace), held ? 1u : 0u);
        EXPECT_EQ(dialogText(), held ? MusicDownloadManager::kNoSpaceMessage : "");
        if (held) {
            // Gives the loop some time, so that a request sent by mistake would reach the service
            // log before it is checked.
            kit::RunLoop::main().runFor(0.05);
            EXPECT_TRUE(svc().requestsTo("/music/").empty());
        } else {
            EXPECT_TRUE(drive([&] { return !svc().requestsTo("/music/").empty(); }));
        }
        // Removes the task and its file, so the next case begins with an empty list and a free
        // running slot.
        mgr().deleteTask(task, true);
    }
}

TEST_F(DownloadTest, AStopBetweenPartsSendsNothingMore) {
    auto task = taskFor(longSong());
    ASSERT_EQ(mgr().add2DownloadTaskQueue(task), 0);
    // The probe has ended and the next part waits for its gap.
    ASSERT_TRUE(drive([&] {
        // 25 bytes alone would also hold while the probe is still closing, so the request must
        // have stopped loading too. The null checks cover moments without a run or a request.
        auto split = task->splitRequest();
        return task->downloadSize() == 25 && split && split->currentRequest() &&
               !split->currentRequest()->isLoading();
    }));
    kit::RunLoop::main().runPending();
    ASSERT_EQ(svc().requestsTo("/music/").size(), 1u);
    mgr().forceDownload(task);
    EXPECT_EQ(task->downloadState(), DownloadTask::kPaused);
    EXPECT_EQ(task->splitRequest(), nullptr) << "the run ended with the stop";
    // A gap timer left over from the stopped run would come due here and show up as a second
    // request.
    clock_->advance(2.0);
    kit::RunLoop::main().runFor(0.1);
    EXPECT_EQ(svc().requestsTo("/music/").size(), 1u);
}

TEST_F(DownloadTest, FileNamesStayInsideTheMediaFolder) {
    // Separators and control characters become underscores, a leading dot is replaced so that no
    // hidden file results, and an empty name becomes one underscore. UTF-8 text passes unchanged.
    struct Case {
        const char* text;
        std::string safe;
    } cases[] = {
        {"a/b\\c", "a_b_c"}, {"..", "__"}, {".hidden.mp3", "_hidden.mp3"}, {"tab\there\x7f", "tab_here_"},
        {"", "_"},           {"歌名", "歌名"},
    };
    for (auto& c : cases) EXPECT_EQ(DownloadTask::fileNameSafe(c.text), c.safe) << c.text;
    // The explicit length of 3 is needed because a plain C string would end at the zero byte.
    EXPECT_EQ(DownloadTask::fileNameSafe(std::string("x\0y", 3)), "x_y");

    auto named = [](std::optional<std::string> name) {
        DownloadTask t;
        t.setDlId(std::string("123"));
        t.setName(std::move(name));
        t.setSinger(std::string("B"));
        t.setType(".mp3");
        return t.createFileName();
    };
    EXPECT_EQ(named(std::nullopt), "123_未知_B.mp3");
    // Dots inside the name stay, because the id in front keeps them from forming a path step; only
    // the slash has to go.
    EXPECT_EQ(named(std::string("../x")), "123_.._x_B.mp3");
    std::string chinese;
    // Each of these characters takes three bytes in UTF-8, so the name is longer than the 255
    // bytes common file systems allow.
    for (int i = 0; i < 100; ++i) chinese += "歌";  // 300 bytes
    const std::string longName = named(chinese);
    EXPECT_LE(longName.size(), 255u);
    EXPECT_EQ(longName.substr(longName.size() - 4), ".mp3");
    const std::string stem = longName.substr(0, longName.size() - 4);
    EXPECT_EQ(stem.rfind("123_歌", 0), 0u);
    // Behind the four bytes of "123_" the rest must divide by three, or a character was split. At
    // most 82 characters fit: 4 + 246 + 4 = 254 bytes.
    EXPECT_EQ((stem.size() - 4) % 3, 0u) << "cut between characters";

    // A name read back from a crafted archive neither reaches nor deletes outside the folder.
    const std::string victim = home_->path() + "/victim.mp3";
    ASSERT_TRUE(kit::Files::createFile(victim, "keep"));
    kit::Files::createDirectories(mediaDir() + "/folder.mp3");
    std::vector<DownloadTaskPtr> crafted;
    for (const char* name : {"../../victim.mp3", "/victim.mp3", "..", "folder.mp3"}) {
        auto t = taskFor(shortSong(0));
        t->setDlId(std::string("crafted-") + name);
        // Sets the stored name directly, past createFileName, so the checks below test how a path
        // is built from whatever an archive holds.
        t->setFileName(std::string(name));
        t->setDownloadState(2);
        crafted.push_back(t);
    }
    saveTasks(crafted, MusicDownloadManager::kUnFinishFile);
    MusicDownloadManager::resetForTesting();
    const auto back = mgr().getUnFinishTasks();
    // The entries with such names are still loaded, so they remain visible and can be deleted by
    // the user.
    ASSERT_EQ(back.size(), crafted.size());
    for (auto& t : back) {
        const std::string path = t->getAbsFilePath();
        EXPECT_EQ(path.rfind(mediaDir(), 0), 0u) << path;
        // The search starts right behind the folder's path, so a further slash would mean that the
        // name reached into another directory.
        EXPECT_EQ(path.find('/', mediaDir().size()), std::string::npos) << path;
        mgr().deleteTask(t, true);
    }
    EXPECT_EQ(fileBytes(victim), "keep");
    EXPECT_TRUE(kit::Files::isDirectory(mediaDir() + "/folder.mp3")) << "a delete removes plain files only";
    EXPECT_TRUE(mgr().getUnFinishTasks().empty());
    // Each deletion is announced, including those that found no plain file to remove.
    EXPECT_EQ(postedCount(kFileDelete), crafted.size());
    EXPECT_EQ(postedCount(kDlTaskRomve), crafted.size());
}

}  // namespace

TEST_F(DownloadTest, AKeyFromTheServiceOpensTheHighQualityFile) {
    auto window = kit::Window::create();
    window->setRootView(kit::View::make());
    window->makeKeyAndVisible();
    // Sends the protocol requests, and with them the request for the key, to the local service.
    ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
    LirvoPadAppDelegate::setShareInstance(std::make_shared<LirvoPadAppDelegate>());
    DownloadKeyManager::resetForTesting();
    const nlohmann::json* hqSong = nullptr;
    for (auto& s : testCatalogue()["songs"])
        if (s.contains("hqFile")) hqSong = &s;
    ASSERT_TRUE(hqSong);
    auto song = std::make_shared<LvMediaInfo>();
    song->setMusicId(std::to_string((*hqSong)["id"].get<int64_t>()));
    song->setSongName((*hqSong)["name"].get<std::string>());
    song->setUrl(url("/" + (*hqSong)["file"].get<std::string>()));
    song->setHqUrl1(url("/" + (*hqSong)["hqFile"].get<std::string>()));

    // The service hands out keys only to an account logged in there; this logs it in.
    lirvo::test::serviceDownloadKey("0");
    svc().clearLog();
    // The task is not queued here by hand: the key manager fetches the key and the download
    // follows from its answer.
    DownloadKeyManager::sharedInstance()->getTokenKeyForMediaObject(song, 320, std::string("10001"));
    // Waits until the one task exists and has finished; before the key arrives the count is still
    // 0.
    ASSERT_TRUE(drive([&] { return mgr().getTaskCount() == 1 && !mgr().getFinishTasks().empty(); }));
    auto done = mgr().getFinishTasks().back();
    EXPECT_EQ(done->qualityType(), 320);
    ASSERT_TRUE(done->tokenKey());
    auto log = svc().requestsTo("/music/");
    ASSERT_FALSE(log.empty());
    // The key must be attached to the high-quality address, although the song carries the standard
    // one as well.
    EXPECT_NE(log[0].target.find("_hq.mp3?k="), std::string::npos) << log[0].target;
    EXPECT_EQ(log.back().status, 206);
    EXPECT_TRUE(fileBytes(done->getAbsFilePath()) == catalogueFile((*hqSong)["hqFile"]));
    // resetAll does not cover these objects, so the test puts them back itself; otherwise later
    // tests would inherit the local address and the delegate.
    LirvoPadAppDelegate::setShareInstance(nullptr);
    DownloadKeyManager::resetForTesting();
    LvFacade::resetForTesting();
    ProtocolSettings::resetForTesting();
}
