#include "player/LvIPodMediaMgr.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "kit/core/Clock.h"
#include "kit/core/IndexedCollation.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/media/MusicLibrary.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/store/UserDefaults.h"
#include "player/DownloadTask.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"

namespace {

constexpr const char* kUnknownSinger = "未知歌手";
constexpr const char* kUnknownAlbum = "未知专辑";
constexpr const char* kKeySeparator = "+_+";
// Real seconds a reset waits for a scan thread to notice its stop request.
constexpr double kStopWaitReal = 10.0;
// Real seconds a waiting scan thread sleeps at most before it looks at its stop request again.
constexpr double kLongestSleepReal = 5.0;

// The manager whose scan started last: stopped at exit. Never destroyed, so exit can read it.
std::weak_ptr<LvIPodMediaMgr>& scanningAtExit() {
    static auto* manager = new std::weak_ptr<LvIPodMediaMgr>();
    return *manager;
}

}  // namespace

// Shared by the manager and its scan thread.
struct LvIPodMediaMgr::ScanShared {
    std::atomic<bool> busy{false};  // notAllowVisitMediaPlayer
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::atomic<int> waits{0};
};

// What a scan hands to the main thread.
struct LvIPodMediaMgr::ScanResult {
    // False when the library could not be read (missing, unreadable, or the query failed):
    // the current songs and the saved list then stay as they are.
    bool available = false;
    SongArray songs;  // device songs and the downloads known at the start, sorted
    SongGroups singers;
    SongGroups albums;
};

std::shared_ptr<LvIPodMediaMgr> LvIPodMediaMgr::shareLvIPodMediaMgr() {
    return kit::SharedInstance<LvIPodMediaMgr>::get();
}

void LvIPodMediaMgr::resetForTesting() {
    if (auto current = kit::SharedInstance<LvIPodMediaMgr>::get()) current->stopScanThread();
    kit::SharedInstance<LvIPodMediaMgr>::reset();
}

LvIPodMediaMgr::LvIPodMediaMgr() : scanShared_(std::make_shared<ScanShared>()) {}

LvIPodMediaMgr::~LvIPodMediaMgr() {
    stopScanThread();
    if (watchedLibrary_) watchedLibrary_->endGeneratingLibraryChangeNotifications();
}

void LvIPodMediaMgr::stopScanThread() {
    if (!scanThread_.joinable()) return;
    scanShared_->stop = true;
    kit::RunLoop::wakeAll();
    // The thread ends at its next wait; a query in progress (tag reading) is bounded by the
    // library's size, so the wait is bounded too, and after it the thread is let go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStopWaitReal);
    while (!scanShared_->ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (scanShared_->ended)
        scanThread_.join();
    else
        scanThread_.detach();
}

void LvIPodMediaMgr::createLocalPlayer() { musicPlayer_ = kit::MusicPlayerController::applicationMusicPlayer(); }

bool LvIPodMediaMgr::notAllowVisitMediaPlayer() const { return scanShared_->busy.load(); }

int LvIPodMediaMgr::scanWaitsForTesting() const { return scanShared_->waits.load(); }

void LvIPodMediaMgr::setIPodMusicArray(std::optional<SongArray> songs) {
    hasArray_ = songs.has_value();
    iPodMusicArray_ = songs ? std::move(*songs) : SongArray();
}

// ---- keys, sorting, grouping ----

std::string LvIPodMediaMgr::singerKey(const IPodMusicInfoItem& item) {
    const std::string singer = item.singerName().value_or(std::string());
    return singer.empty() ? kUnknownSinger : singer;
}

std::string LvIPodMediaMgr::albumKey(const IPodMusicInfoItem& item) {
    const std::string album = item.albumName().value_or(std::string());
    if (album.empty()) return std::string(kUnknownAlbum) + kKeySeparator;
    return album + kKeySeparator + item.singerName().value_or(std::string());
}

LvIPodMediaMgr::SongArray LvIPodMediaMgr::sortPodMusic(SongArray songs) {
    const auto& collation = kit::IndexedCollation::current();
    struct Keyed {
        std::string name, first;
        IPodMusicInfoItemPtr song;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(songs.size());
    for (auto& s : songs)
        if (s) keyed.push_back({s->getTheSongName(), s->getTheSongNameFirst(), std::move(s)});
    // By name, then (stable) by index key: songs with one key stay in name order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const Keyed& a, const Keyed& b) { return collation.less(a.name, b.name); });
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const Keyed& a, const Keyed& b) { return collation.less(a.first, b.first); });
    SongArray sorted;
    sorted.reserve(keyed.size());
    for (auto& k : keyed) sorted.push_back(std::move(k.song));
    return sorted;
}

void LvIPodMediaMgr::groupSongs(const SongArray& songs, SongGroups& singers, SongGroups& albums) {
    singers.clear();
    albums.clear();
    for (const auto& s : songs) {
        singers[singerKey(*s)].push_back(s);
        albums[albumKey(*s)].push_back(s);
    }
}

void LvIPodMediaMgr::sortAndGroup() {
    iPodMusicArray_ = sortPodMusic(std::move(iPodMusicArray_));
    groupSongs(iPodMusicArray_, iPodMusicSingerDict_, iPodMusicAlbumDict_);
}

bool LvIPodMediaMgr::listsDownload(const SongArray& songs, const std::optional<std::string>& dlId, int32_t qualityType) {
    return std::any_of(songs.begin(), songs.end(), [&](const IPodMusicInfoItemPtr& s) {
        return !s->persistentID() && s->musicid() && dlId && *s->musicid() == *dlId && s->qualityType() == qualityType;
    });
}

LvIPodMediaMgr::SongArray LvIPodMediaMgr::unlistedDownloads(const SongArray& songs) {
    SongArray added;
    for (const auto& task : MusicDownloadManager::getInstance().finishDlTaskArray()) {
        if (!task || listsDownload(songs, task->dlId(), task->qualityType()) ||
            listsDownload(added, task->dlId(), task->qualityType()))
            continue;
        added.push_back(IPodMusicInfoItem::initWithDownloadMusic(*task));
    }
    return added;
}

// ---- launch ----

void LvIPodMediaMgr::restoreiPodMusicList() {
    SongArray restored;
    kit::Value saved = FileManager::sharedFileManager()->loadUserMediaArray();
    bool read = false;
    if (const auto* list = saved.array()) {
        read = true;
        for (const auto& v : *list)
            if (auto item = v.objectAs<IPodMusicInfoItem>()) restored.push_back(std::move(item));
    }
    if (!read && !kit::UserDefaults::standard().boolForKey(kDidHaveSyncIPodBefore)) {
        synciPodLibrary();
        return;
    }
    setIPodMusicArray(std::move(restored));
    for (auto& item : unlistedDownloads({})) iPodMusicArray_.push_back(std::move(item));
    sortAndGroup();
}

// ---- scan ----

void LvIPodMediaMgr::synciPodLibrary() { createGenericMediaQuery(); }

void LvIPodMediaMgr::createGenericMediaQuery() {
    bool idle = false;
    if (!isSyncronizing_.compare_exchange_strong(idle, true)) return;
    // The shared manager is never destroyed, so a process that ends before a scan's result is
    // taken in would leave the scan's thread running or unjoined: at exit it is asked to stop
    // (it stops at its next wait) and joined.
    scanningAtExit() = weak_from_this();
    static std::once_flag stopAtExit;
    std::call_once(stopAtExit, [] {
        std::atexit([] {
            if (auto manager = scanningAtExit().lock()) manager->stopScanThread();
        });
    });
    if (scanThread_.joinable()) scanThread_.join();  // the last scan's thread, already past its end
    scanShared_->ended = false;
    // The downloads are read here, on the main thread that changes their list.
    SongArray downloads = unlistedDownloads({});
    scanThread_ = std::thread(processGenericMediaQuery, scanShared_, kit::MusicLibrary::defaultLibrary(),
                              std::move(downloads), kit::Clock::now(), weak_from_this());
}

namespace {

// Waits on the calling (scan) thread until the clock reaches `deadline`; false when asked to
// stop first. It sleeps until the deadline's timer, a move of the manual clock or the stop
// request wakes the loop (stopScanThread wakes every loop); each sleep is bounded all the same.
bool waitUntil(double deadline, const std::atomic<bool>& stop, std::atomic<int>& waits) {
    ++waits;
    auto& loop = kit::RunLoop::current();
    const auto timer = kit::Timer::scheduleOn(loop, deadline - kit::Clock::now(), false, [](kit::Timer&) {});
    while (!stop && kit::Clock::now() < deadline) loop.runOnceWaiting(kLongestSleepReal);
    timer->invalidate();
    return !stop;
}

bool hasItems(const std::shared_ptr<kit::MediaQuery>& q) { return q && !q->items().empty(); }

}  // namespace

void LvIPodMediaMgr::processGenericMediaQuery(std::shared_ptr<ScanShared> shared,
                                              std::shared_ptr<kit::MusicLibrary> library, SongArray downloads,
                                              double startTime, std::weak_ptr<LvIPodMediaMgr> manager) {
    ScanResult result;
    // Waits are counted from the planned wake-ups, not from when a query ends, so the steps
    // fall at fixed clock times after the start.
    double deadline = startTime + kScanStartDelay;
    bool stopped = !waitUntil(deadline, shared->stop, shared->waits);
    try {
        std::shared_ptr<kit::MediaQuery> query;
        if (!stopped) query = library->defaultQuery();
        if (!stopped && !hasItems(query)) {
            query = nullptr;
            if (shared->busy) {
                for (int i = 0; i < kBusyPolls && shared->busy && !stopped; ++i)
                    stopped = !waitUntil(deadline += kBusyPollInterval, shared->stop, shared->waits);
            } else {
                stopped = !waitUntil(deadline += kEmptyRetryDelay, shared->stop, shared->waits);
            }
            if (!stopped) query = library->defaultQuery();
        }
        if (query) {
            SongArray songs;
            songs.reserve(query->items().size() + downloads.size());
            for (const auto& collection : query->collections())
                for (const auto& item : collection.items)
                    if (item && item->mediaType == kit::kMediaTypeMusic)
                        songs.push_back(IPodMusicInfoItem::initWithMPMediaItem(*item));
            songs.insert(songs.end(), downloads.begin(), downloads.end());
            result.songs = sortPodMusic(std::move(songs));
            groupSongs(result.songs, result.singers, result.albums);
            result.available = true;
        } else if (!stopped) {
            kit::log::info("music library %s: songs kept as they are", kit::describe(library->availability()));
        }
    } catch (const std::exception& e) {
        kit::log::warn("onCreateGenericMediaQuery:%s", e.what());
        result = ScanResult{};
    }
    if (!stopped) {
        kit::RunLoop::main().post([manager, result = std::move(result)]() mutable {
            if (auto self = manager.lock()) self->EndThreadOfCreateGenericMediaQuery(std::move(result));
        });
    }
    shared->ended = true;
}

void LvIPodMediaMgr::EndThreadOfCreateGenericMediaQuery(ScanResult result) {
    // The scan thread handed its result over and only returns now: it is joined here rather
    // than left finished and unjoined until the next scan, which may never come (the manager
    // lives as long as the process).
    if (scanThread_.joinable()) scanThread_.join();
    if (result.available) {
        setIPodMusicArray(std::move(result.songs));
        iPodMusicSingerDict_ = std::move(result.singers);
        iPodMusicAlbumDict_ = std::move(result.albums);
    } else if (!hasArray_) {
        setIPodMusicArray(SongArray());
    }
    // Downloads that finished while the scan ran (addDLMusic ignored them meanwhile).
    SongArray finished = unlistedDownloads(iPodMusicArray_);
    if (!finished.empty() || !result.available) {
        for (auto& item : finished) iPodMusicArray_.push_back(std::move(item));
        sortAndGroup();
    }
    if (result.available) {
        AppData::getInstance().removeUserListItemNotInIPodArray(iPodMusicArray_);
        saveiPodMusicList();
    } else {
        // An unreadable library is not an empty one: no user list loses a song over it.
        AppData::getInstance().removeUserListItemNotInIPodArray(std::nullopt);
    }
    CMusicDB::SharedInstance()->SyncWithiPodLibInThread();
    isSyncronizing_ = false;
    auto& defaults = kit::UserDefaults::standard();
    defaults.setBool(kDidHaveSyncIPodBefore, true);
    defaults.synchronize();
}

void LvIPodMediaMgr::saveiPodMusicList() {
    auto files = FileManager::sharedFileManager();
    kit::Array deviceSongs;
    if (hasArray_)
        for (const auto& s : iPodMusicArray_)
            if (s->persistentID()) deviceSongs.push_back(kit::Value(s));
    if (deviceSongs.empty())
        files->saveUserMediaArray(nullptr);
    else
        files->saveUserMediaArray(deviceSongs);
}

// ---- downloads ----

void LvIPodMediaMgr::addDLMusic(const std::shared_ptr<DownloadTask>& task) {
    if (!task || isSyncronizing_) return;  // the scan reads the finished downloads itself
    if (listsDownload(iPodMusicArray_, task->dlId(), task->qualityType())) return;
    hasArray_ = true;
    iPodMusicArray_.push_back(IPodMusicInfoItem::initWithDownloadMusic(*task));
    sortAndGroup();
}

// ---- library changes ----

void LvIPodMediaMgr::registerForMediaPlayerNotifications() {
    if (watchedLibrary_) return;
    watchedLibrary_ = kit::MusicLibrary::defaultLibrary();
    std::weak_ptr<LvIPodMediaMgr> weakSelf = weak_from_this();
    libraryChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::kMusicLibraryDidChangeNotification, watchedLibrary_.get(), [weakSelf](const kit::Notification&) {
            if (auto self = weakSelf.lock()) self->handle_iPodLibraryChanged();
        });
    watchedLibrary_->beginGeneratingLibraryChangeNotifications();
}

void LvIPodMediaMgr::handle_iPodLibraryChanged() {
    auto& center = kit::NotificationCenter::defaultCenter();
    const int64_t modified = watchedLibrary_ ? watchedLibrary_->lastModifiedDate() : 0;
    if (!lastIPodModifiedDate_) {
        // The first change since launch: nothing releases the flag but a later change.
        scanShared_->busy = true;
        lastIPodModifiedDate_ = modified;
        center.post(kIPodLibraryChangedStart);
        return;
    }
    center.post(kIPodLibraryChangedStart);
    scanShared_->busy = true;
    if (modified > *lastIPodModifiedDate_) {
        lastIPodModifiedDate_ = modified;
        std::weak_ptr<LvIPodMediaMgr> weakSelf = weak_from_this();
        kit::Timer::scheduleOn(kit::RunLoop::main(), kBusyReleaseDelay, false, [weakSelf](kit::Timer&) {
            if (auto self = weakSelf.lock()) self->delaySendAllowVisitIpodLibraryNotification();
        });
    }
}

void LvIPodMediaMgr::delaySendAllowVisitIpodLibraryNotification() {
    scanShared_->busy = false;
    kit::NotificationCenter::defaultCenter().post(kIPodLibraryChangedEnd);
}

bool LvIPodMediaMgr::removeSong(const std::shared_ptr<IPodMusicInfoItem>& item) {
    auto it = std::find(iPodMusicArray_.begin(), iPodMusicArray_.end(), item);
    if (!item || it == iPodMusicArray_.end()) return false;
    iPodMusicArray_.erase(it);
    return true;
}

bool LvIPodMediaMgr::removeFromGroup(bool singers, const std::string& key, const std::shared_ptr<IPodMusicInfoItem>& item) {
    SongGroups& groups = singers ? iPodMusicSingerDict_ : iPodMusicAlbumDict_;
    auto group = groups.find(key);
    if (!item || group == groups.end()) return false;
    auto it = std::find(group->second.begin(), group->second.end(), item);
    if (it == group->second.end()) return false;
    group->second.erase(it);
    if (group->second.empty()) groups.erase(group);
    return true;
}
