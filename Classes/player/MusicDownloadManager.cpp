/*
 * Runs a download queue that starts one task at a time. The finished and unfinished lists are the
 * record that is saved to disk, while the waiting and downloading queues hold only the order of
 * work. A new task enters the unfinished list and goes through startTask into one of the queues;
 * its reports come back to taskCallback, which updates the lists, saves them and starts the next
 * waiting task. Lack of space is posted as a notification that the manager itself observes, and
 * its handler pauses everything. Changes of a task are broadcast to the screens by name.
 */
#include "player/MusicDownloadManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "LvUtils/FileManager.h"
#include "LvUtils/LvUtil.h"
#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "kit/ui/Image.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"
#include "shell/PopDialog.h"
#include "shell/ToastView.h"

namespace {

constexpr const char* kVersion = "171";
constexpr const char* kAddFailedMessage = "添加失败。";
constexpr const char* kDuplicateMessage = "此歌曲已下载";
constexpr const char* kDownloadsTitle = "下载歌曲";
constexpr int32_t kDownloadsListType = 2;
// Of the finished list, an older copy of a finished task is looked for among this many.
constexpr size_t kFinishedLookup = 1000;

// The process-wide lock "Managerlock".
std::recursive_mutex& managerLock() {
    // Recursive, because forceDownload broadcasts while holding it and a listener may call
    // forceDownload again on the same thread.
    static std::recursive_mutex m;
    return m;
}

// Entries that are not download tasks are skipped, and a root that is not an array gives an empty
// list.
std::vector<DownloadTaskPtr> loadTasks(const std::string& path) {
    std::vector<DownloadTaskPtr> tasks;
    kit::Value root = kit::KeyedUnarchiver::unarchiveObjectWithFile(path);
    if (const kit::Array* items = root.array())
        for (const kit::Value& v : *items)
            if (auto t = v.objectAs<DownloadTask>()) tasks.push_back(std::move(t));
    return tasks;
}

// Compares pointers, not contents: it removes this very task object wherever it occurs, and a task
// that is not in the list changes nothing.
void erase(std::vector<DownloadTaskPtr>& list, const DownloadTaskPtr& task) {
    list.erase(std::remove(list.begin(), list.end(), task), list.end());
}

// Unlike erase, this compares by isEqual, so another object for the same download counts as held.
bool holdsEqual(const std::vector<DownloadTaskPtr>& list, const DownloadTask& task) {
    return std::any_of(list.begin(), list.end(), [&](const DownloadTaskPtr& t) { return t && t->isEqual(&task); });
}

void popDialog(const std::string& message) {
    std::make_shared<PopDialog>("", message, "确定", std::weak_ptr<PopDialogDelegate>{})->show();
}

// Divided as a double to keep the fraction: a clock reading of 1500 is passed on as 1.5, not 1.
std::string nowMilliseconds() { return LvUtil::millisecond(static_cast<double>(kit::Clock::wallNow()) / 1000.0); }

}  // namespace

MusicDownloadManager& MusicDownloadManager::getInstance() { return *getInstanceShared(); }

std::shared_ptr<MusicDownloadManager> MusicDownloadManager::getInstanceShared() {
    return kit::SharedInstance<MusicDownloadManager>::get();
}

void MusicDownloadManager::resetForTesting() { kit::SharedInstance<MusicDownloadManager>::reset(); }

MusicDownloadManager::MusicDownloadManager() {
    // Fills only the two saved lists. No queue is filled, so a restored unfinished task rests
    // until it is handed to startTask or forceDownload.
    loadHistoryTask();
    // The observation is a member: it ends with the manager.
    noSpaceObservation_ =
        kit::NotificationCenter::defaultCenter().addObserver(kHasNoFreeSpace, [this](const kit::Notification&) {
            onNoFreeSpace();
        });
}

void MusicDownloadManager::loadHistoryTask() {
    // Must come before the loads below, which need the class to turn archived entries back into
    // tasks.
    DownloadTask::registerArchiveClass();
    const std::string dir = FileManager::sharedFileManager()->getConfigFileDir();
    // A save cut short leaves its temporary file behind; nothing will ever finish it.
    for (const char* name : {kFinishFile, kUnFinishFile}) kit::Files::removeStaleTemporaries(dir + name);
    mFinishDLTaskArray = loadTasks(dir + kFinishFile);
    mUnfinishDLTaskArray = loadTasks(dir + kUnFinishFile);
}

// ---- queries ----

bool MusicDownloadManager::canDownloadAble(const std::string& musicId, int32_t hq) const {
    // Both lists count, so a download still under way blocks a second one. With only a standard
    // copy listed, hq 1 gives true and hq 0 gives false; with both qualities listed the answer is
    // false. While no standard copy is listed it is true for any hq.
    bool standard = false, high = false;
    for (const auto* list : {&mFinishDLTaskArray, &mUnfinishDLTaskArray})
        for (const auto& t : *list)
            if (t->dlId() == musicId) (t->qualityType() > 0 ? high : standard) = true;
    if (!standard) return true;
    return hq > 0 && !high;
}

bool MusicDownloadManager::containsTask(const std::string& musicId, int32_t qualityType) const {
    for (const auto* list : {&mFinishDLTaskArray, &mUnfinishDLTaskArray})
        for (const auto& t : *list)
            if (t->dlId() == musicId && t->qualityType() == qualityType) return true;
    return false;
}

bool MusicDownloadManager::containsTask(const std::string& musicId) const {
    for (const auto* list : {&mFinishDLTaskArray, &mUnfinishDLTaskArray})
        for (const auto& t : *list)
            if (t->dlId() == musicId) return true;
    return false;
}

std::optional<std::string> MusicDownloadManager::getContainsFinishTaskQueueFileName(const std::string& musicId,
                                                                                    int32_t qualityType) {
    // Only finished tasks are searched, as the file of an unfinished one is not complete; the
    // quality must match exactly.
    for (auto& t : mFinishDLTaskArray)
        if (t->dlId() == musicId && t->qualityType() == qualityType) return t->getAbsFilePath();
    return std::nullopt;
}

// The climb to an existing folder ends at the root at the latest, since the root is its own
// parent.
int64_t MusicDownloadManager::getFreeSpace() const {
    // The files land in the media folder: its own file system counts, as far as the user may
    // fill it. A folder not made yet is counted on the nearest one that exists.
    std::filesystem::path dir = FileManager::sharedFileManager()->getMediaFileDir();
    while (!dir.empty() && !kit::Files::exists(dir.string()) && dir != dir.parent_path()) dir = dir.parent_path();
    const auto free = kit::Files::freeSpace(dir.empty() ? "/" : dir.string());
    // A failed query counts as no space at all. The value is capped before the cast, because a
    // larger unsigned number would turn negative.
    const int64_t bytes = free ? static_cast<int64_t>(std::min<uint64_t>(*free, INT64_MAX)) : 0;
    kit::log::debug("FreeSpace:=%lld", static_cast<long long>(bytes));
    return bytes;
}

// ---- queuing and starting ----

int32_t MusicDownloadManager::add2DownloadTaskQueue(const DownloadTaskPtr& task) {
    // Returns 0 when the task was taken, 1 for a duplicate, 2 when the list is full, and 3 for a
    // null task or a start that reports failure. The limit is tested first, so a duplicate offered
    // to a full list gives 2.
    if (!task) return 3;
    if (getTaskCount() >= kMaxTasks) {
        popDialog(kTooManyMessage);
        return 2;
    }
    if (holdsEqual(mUnfinishDLTaskArray, *task) || holdsEqual(mFinishDLTaskArray, *task)) {
        ToastView::popToastWithIcon(kit::Image::named("tips_add_fail.png"), std::string(kDuplicateMessage));
        return 1;
    }
    ++newTaskNum_;
    // Newest first in the list, although the waiting queue is served oldest first. The list is
    // saved before the start, so the task is on record whatever the start leads to.
    mUnfinishDLTaskArray.insert(mUnfinishDLTaskArray.begin(), task);
    sendBroadCast(kDlTaskAdd, task);
    saveUnFinishTasks();
    if (startTask(task) != 0) {
        popDialog(kAddFailedMessage);
        return 3;
    }
    return 0;
}

int32_t MusicDownloadManager::startTask(const DownloadTaskPtr& task) {
    if (!task) return -1;
    auto self = shared_from_this();
    // While anything is downloading, the task waits; this keeps downloads to one at a time. The
    // search below stops a repeated call from queuing the task twice. The result is 0 whether the
    // task starts, waits or finds no room, and -1 only for null.
    if (!mDownloadingQueue.empty()) {
        task->setDownloadState(DownloadTask::kWaiting);
        task->setTaskDelgate(self);
        if (std::find(mWaitingQueue.begin(), mWaitingQueue.end(), task) == mWaitingQueue.end())
            mWaitingQueue.push_back(task);
    } else if (!hasRoom()) {
        kit::NotificationCenter::defaultCenter().post(kHasNoFreeSpace);
    } else {
        // A task leaves the waiting queue when it starts: once it fails or is deleted, nothing
        // starts it again from there.
        erase(mWaitingQueue, task);
        task->setDownloadState(DownloadTask::kRunning);
        task->setTaskDelgate(self);
        // Delegate and queue entry are set before the start, so a report made during the start
        // reaches taskCallback and finds the task in the queue to erase.
        mDownloadingQueue.push_back(task);
        task->startDownloadWithUserId(CSessionMgr::SharedInstance().GetUserID());
    }
    sendBroadCast(kDlTaskStateChange, task);
    return 0;
}

bool MusicDownloadManager::startNextWaitingTask() {
    // Room is tested before the queue, so the notification goes out even when nothing waits.
    if (!hasRoom()) {
        kit::NotificationCenter::defaultCenter().post(kHasNoFreeSpace);
        return false;
    }
    if (mWaitingQueue.empty()) return false;
    // Copied out first, as the erase drops the queue's own reference. A true result means that a
    // task was handed to startTask, not that it is running.
    DownloadTaskPtr next = mWaitingQueue.front();
    mWaitingQueue.erase(mWaitingQueue.begin());
    next->setTaskDelgate(shared_from_this());
    startTask(next);
    return true;
}

// Acts as a switch on the task's state: a running task is paused and the next one starts, a
// waiting task takes the place of the running one, and a task in any other state starts or joins
// the waiting queue.
void MusicDownloadManager::forceDownload(const DownloadTaskPtr& task) {
    if (!task) return;
    std::lock_guard lock(managerLock());
    auto self = shared_from_this();
    switch (task->downloadState()) {
        case DownloadTask::kRunning:
            if (mDownloadingQueue.empty()) return;
            task->stopDownload();
            // Detached so that later reports of the stopped task no longer reach taskCallback;
            // startTask attaches the manager again.
            task->setTaskDelgate({});
            task->setDownloadState(DownloadTask::kPaused);
            erase(mWaitingQueue, task);
            erase(mDownloadingQueue, task);
            sendBroadCast(kDlTaskStateChange, task);
            startNextWaitingTask();
            break;
        case DownloadTask::kWaiting:
            if (!hasRoom()) {
                kit::NotificationCenter::defaultCenter().post(kHasNoFreeSpace);
                return;
            }
            if (!mDownloadingQueue.empty()) {
                // The displaced task goes to the end of the waiting queue. With A running and B, C
                // waiting, forcing C leaves C running and B, A waiting.
                DownloadTaskPtr running = mDownloadingQueue.front();
                running->stopDownload();
                running->setTaskDelgate({});
                running->setDownloadState(DownloadTask::kWaiting);
                sendBroadCast(kDlTaskStateChange, running);
                erase(mWaitingQueue, running);
                mWaitingQueue.push_back(running);
                // Must be empty before startTask, which would otherwise only put the forced task
                // in the waiting queue.
                mDownloadingQueue.clear();
            }
            startTask(task);
            break;
        default:
            startTask(task);
            break;
    }
}

// ---- reports of the tasks ----

void MusicDownloadManager::taskCallback(const DownloadTaskPtr& task, int32_t downloadState) {
    if (!task) return;
    // Keeps the manager alive while listeners of the broadcasts below run.
    auto self = shared_from_this();
    switch (downloadState) {
        case DownloadTask::kRunning:
            // A running report is progress: it is broadcast as a change of size and nothing is
            // saved.
            sendBroadCast(kDlTaskFileSizeChange, task);
            break;
        case DownloadTask::kPaused:
        case DownloadTask::kWaiting:
            saveUnFinishTasks();
            sendBroadCast(kDlTaskStateChange, task);
            break;
        case DownloadTask::kFinished: {
            task->setTaskDelgate({});
            // The task has to leave the downloading queue before startNextWaitingTask, since
            // startTask starts nothing while that queue holds a task.
            erase(mDownloadingQueue, task);
            erase(mWaitingQueue, task);
            // A repeated download replaces its older equal entry instead of standing twice in the
            // list. With 1500 finished tasks only the first 1000, the newest, are compared.
            const size_t lookup = std::min(mFinishDLTaskArray.size(), kFinishedLookup);
            auto older = std::find_if(mFinishDLTaskArray.begin(), mFinishDLTaskArray.begin() + lookup,
                                      [&](const DownloadTaskPtr& t) { return t->isEqual(task.get()); });
            if (older != mFinishDLTaskArray.begin() + lookup) mFinishDLTaskArray.erase(older);
            mFinishDLTaskArray.insert(mFinishDLTaskArray.begin(), task);
            erase(mUnfinishDLTaskArray, task);
            // Broadcast once the task has changed lists, so listeners that query the manager find
            // it among the finished ones.
            sendBroadCast(kDlTaskFinish, task);
            saveUnFinishTasks();
            saveFinishTasks();
            startNextWaitingTask();
            break;
        }
        case DownloadTask::kFailed:
            // The failed task leaves both queues but stays in the unfinished list, so it can be
            // started again later.
            erase(mDownloadingQueue, task);
            erase(mWaitingQueue, task);
            sendBroadCast(kDlTaskStateChange, task);
            startNextWaitingTask();
            saveUnFinishTasks();
            recordError(*task);
            break;
        default:
            break;
    }
}

void MusicDownloadManager::sendBroadCast(const char* name, const DownloadTaskPtr& task) {
    // Compared as text, because equal names need not be the same pointer. A finish is announced
    // first, so the song has been handed to the media manager before listeners of the broadcast
    // run.
    if (task && std::string(name) == kDlTaskFinish) announceFinished(task);
    kit::NotificationCenter::defaultCenter().post(name, task);
}

void MusicDownloadManager::announceFinished(const DownloadTaskPtr& task) {
    LvIPodMediaMgr::shareLvIPodMediaMgr()->addDLMusic(task);

    // A playing list of the downloaded songs grows by this one.
    auto song = std::make_shared<LvMediaInfo>();
    song->setSongName(task->name().value_or(""));
    song->setSingerName(task->singer().value_or(""));
    song->setAlbumName(task->album().value_or(""));
    song->setDuration(task->duration());
    // The music type that LyricTask::sourceOfSong treats as a downloaded song.
    song->setMusicType(1);
    song->setMusicId(task->dlId());
    song->setFilePath(task->getAbsFilePath());
    song->setHqType1(task->qualityType());
    song->setNetMediaAction(task->netMediaAction());
    auto cell = std::make_shared<PlayNotificationCell>();
    cell->setTitle(std::string(kDownloadsTitle));
    cell->setType(kDownloadsListType);
    cell->setSong(song);
    kit::NotificationCenter::defaultCenter().post(kPlayItemAdded, cell);

    auto item = std::make_shared<DownloadStatisticItem>();
    item->setUID(CSessionMgr::SharedInstance().GetUserID());
    item->setVersion(std::string(kVersion));
    item->setKivo(task->kivonum());
    item->setVip(std::to_string(task->vipflag()));
    item->setMusicid(task->dlId());
    item->setDir(task->dirID());
    item->setQuality(std::to_string(task->qualityType()));
    item->setFinishtime(nowMilliseconds());
    StatisticManager::shareStatisticManager().addDownloadStatisticItem(item);
}

// Records which song failed, when, and on what network; the cause of the failure is not part of
// the item. The time and network are those of this call, so it belongs right after the failure.
void MusicDownloadManager::recordError(const DownloadTask& task) {
    auto item = std::make_shared<DownloadErrorStatisticItem>();
    item->setUID(CSessionMgr::SharedInstance().GetUserID());
    item->setVersion(std::string(kVersion));
    item->setKivo(task.kivonum());
    item->setMusicid(task.dlId());
    item->setOccurTime(nowMilliseconds());
    item->setNetenv(ReachabilityManager::sharedInstance().currentNetEnvirentName());
    StatisticManager::shareStatisticManager().addDownloadErrorStatisticItem(item);
}

// ---- deleting, pausing all, saving ----

bool MusicDownloadManager::deleteTask(const DownloadTaskPtr& task, bool containFile) {
    // The lists change even if the file cannot be removed; the result tells only about the file,
    // apart from false for a null task.
    if (!task) return false;
    auto self = shared_from_this();
    // Posted before anything is changed, while the file still exists.
    kit::NotificationCenter::defaultCenter().post(kFileDelete, task->dlId().value_or(""));
    switch (task->downloadState()) {
        case DownloadTask::kRunning:
            task->stopDownload();
            task->setTaskDelgate({});
            erase(mWaitingQueue, task);
            erase(mDownloadingQueue, task);
            erase(mUnfinishDLTaskArray, task);
            // Comes after the erases: the downloading queue must be free for the next task to
            // start, and the deleted one must not be picked from the waiting queue.
            startNextWaitingTask();
            saveUnFinishTasks();
            break;
        case DownloadTask::kWaiting:
            // A waiting task occupies no download, so nothing needs to be started in its place.
            erase(mWaitingQueue, task);
            erase(mUnfinishDLTaskArray, task);
            saveUnFinishTasks();
            break;
        case DownloadTask::kFinished:
            erase(mFinishDLTaskArray, task);
            saveFinishTasks();
            break;
        case DownloadTask::kFailed:
            erase(mWaitingQueue, task);
            erase(mUnfinishDLTaskArray, task);
            saveUnFinishTasks();
            saveFinishTasks();
            break;
        default:
            // The remaining states, such as paused, do not tell which list holds the task, so it
            // is erased from each; erasing where it is absent does no harm.
            erase(mWaitingQueue, task);
            erase(mUnfinishDLTaskArray, task);
            erase(mFinishDLTaskArray, task);
            saveUnFinishTasks();
            saveFinishTasks();
            break;
    }
    // Stays true when no file removal was asked for or the task has no path.
    bool removed = true;
    if (containFile) {
        const std::string path = task->getAbsFilePath();
        if (!path.empty()) removed = DownloadTask::removeMediaFile(path);
    }
    sendBroadCast(kDlTaskRomve, task);
    return removed;
}

// Reached through the notification from each place that finds no room. Everything is paused before
// the dialog is shown, and no waiting task is started.
void MusicDownloadManager::onNoFreeSpace() {
    stopDownloadAllTask();
    popDialog(kNoSpaceMessage);
}

void MusicDownloadManager::stopDownloadAllTask() {
    auto self = shared_from_this();
    // The queue is emptied before the loop, so listeners see it empty, and a task they start
    // meanwhile cannot disturb the iteration over this copy.
    const auto running = std::exchange(mDownloadingQueue, {});
    for (const auto& t : running) {
        t->setDownloadState(DownloadTask::kPaused);
        t->stopDownload();
        sendBroadCast(kDlTaskStateChange, t);
    }
    const auto waiting = std::exchange(mWaitingQueue, {});
    for (const auto& t : waiting) {
        // Waiting tasks are paused as well and leave the queue, so each has to be started again by
        // hand. They remain in the unfinished list.
        t->setDownloadState(DownloadTask::kPaused);
        sendBroadCast(kDlTaskStateChange, t);
    }
}

namespace {
// Writes the whole list on each call, creating the folder first for the very first save. The
// backup attribute is set after each successful save, because the rename puts a new file in place
// of the one that carried it.
void saveTasks(const std::vector<DownloadTaskPtr>& tasks, const char* name) {
    auto files = FileManager::sharedFileManager();
    const std::string dir = files->getConfigFileDir();
    kit::Files::createDirectories(dir);
    kit::Array list;
    for (const auto& t : tasks) list.emplace_back(std::static_pointer_cast<kit::Codable>(t));
    // Written to a temporary file and renamed: a failed save keeps the previous list whole.
    if (kit::KeyedArchiver::archiveRootObject(kit::Value(list), dir + name))
        files->addSkipBackupAttributeToItemAtURL(dir + name);
    else
        kit::log::warn("download list not saved: %s", name);
}
}  // namespace

// The order in memory, newest first, is the order in the file, and loadHistoryTask restores it
// unchanged.
void MusicDownloadManager::saveFinishTasks() { saveTasks(mFinishDLTaskArray, kFinishFile); }

// Includes waiting, paused and failed tasks as well as the running one, since each stays in this
// list until it finishes or is deleted.
void MusicDownloadManager::saveUnFinishTasks() { saveTasks(mUnfinishDLTaskArray, kUnFinishFile); }
