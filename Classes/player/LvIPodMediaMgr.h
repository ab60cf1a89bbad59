#pragma once
// The process-wide keeper of the songs the user can play without the network: the device
// library's music items and the finished downloads, as one sorted array of IPodMusicInfoItem
// grouped by singer and by album. It scans the device library on a thread of its own, saves
// the device part of the list so the next launch needs no scan, merges each finished download,
// and watches the library for changes. It also keeps the application music player.
//
// Threads: every member is called on the main thread. A scan runs on a thread of its own that
// never touches the manager: it reads the library and builds new collections from it and from
// the download records made on the main thread when the scan started, then hands them to the
// main thread, where the end step swaps them in whole. So a reader on the main thread never
// sees a half-built collection; it tests isSyncronizing() to know a newer one is coming. The
// scan thread reads one flag of the manager, the library's busy flag, which is atomic. No lock
// is held anywhere.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/SharedInstance.h"
#include "player/IPodMusicInfoItem.h"

namespace kit {
class MusicLibrary;
class MusicPlayerController;
class Timer;
}  // namespace kit
class DownloadTask;

// Posted (object nil) when the device library starts changing, and 20 s after a change with a
// newer modification date.
inline constexpr const char* kIPodLibraryChangedStart = "iPodLibraryChangedStart";
inline constexpr const char* kIPodLibraryChangedEnd = "iPodLibraryChangedEnd";
// User-defaults key: YES once the first scan has ended.
inline constexpr const char* kDidHaveSyncIPodBefore = "KVDIDHAVESYNCIPODBEFORE";

// A delegate slot that nothing sets or reads.
class IPodMusicDataDelegete {
public:
    virtual ~IPodMusicDataDelegete() = default;
};

class LvIPodMediaMgr : public std::enable_shared_from_this<LvIPodMediaMgr> {
public:
    using SongArray = std::vector<IPodMusicInfoItemPtr>;
    // Key → the records under it, in the order of the array.
    using SongGroups = std::map<std::string, SongArray>;

    static std::shared_ptr<LvIPodMediaMgr> shareLvIPodMediaMgr();
    // Stops a running scan (bounded real wait) and drops the instance.
    static void resetForTesting();
    ~LvIPodMediaMgr();

    // Keeps the application music player.
    void createLocalPlayer();
    // Launch: the saved list, or a scan when none is saved and none was ever done, or the
    // finished downloads alone; then sorted and grouped.
    void restoreiPodMusicList();
    // Starts a scan unless one runs.
    void synciPodLibrary();
    bool isSyncronizing() const { return isSyncronizing_.load(); }
    // Saves the device songs of the array (nil when there are none).
    void saveiPodMusicList();
    // Merges a finished download; nothing while a scan runs or when it is already listed.
    void addDLMusic(const std::shared_ptr<DownloadTask>& task);
    // Take one entry out by identity: of the song list, or of a singer or album group (a group
    // left empty goes). Answer whether it was there.
    bool removeSong(const std::shared_ptr<IPodMusicInfoItem>& item);
    bool removeFromGroup(bool singers, const std::string& key, const std::shared_ptr<IPodMusicInfoItem>& item);
    // Watches the device library for changes.
    void registerForMediaPlayerNotifications();

    // Device songs, then finished downloads, sorted by index key and name. Empty while nil.
    const std::vector<std::shared_ptr<IPodMusicInfoItem>>& iPodMusicArray() const { return iPodMusicArray_; }
    void setIPodMusicArray(std::optional<SongArray> songs);
    // Singer name ("未知歌手" when none) → songs.
    const SongGroups& iPodMusicSingerDict() const { return iPodMusicSingerDict_; }
    // Album name "+_+" singer name ("未知专辑+_+" when no album) → songs.
    const SongGroups& iPodMusicAlbumDict() const { return iPodMusicAlbumDict_; }
    const std::shared_ptr<kit::MusicPlayerController>& musicPlayer() const { return musicPlayer_; }
    void setMusicPlayer(std::shared_ptr<kit::MusicPlayerController> player) { musicPlayer_ = std::move(player); }

    // The device library is busy: a change is in progress.
    bool notAllowVisitMediaPlayer() const;
    // The number of waits the scans of this manager have begun, so a test can move the clock
    // in step with a scan.
    int scanWaitsForTesting() const;

    // Kept for completeness; nothing calls these.
    bool useiPodPlayer() const { return false; }
    void removeDLMusic(const std::shared_ptr<DownloadTask>&) {}
    void notifyDownloadListDeleteItemWithMusicID(const std::string&) {}
    bool ipodLibraryAvailable() const { return !notAllowVisitMediaPlayer(); }
    bool hasiPodLibrary() const { return hasArray_ && !iPodMusicArray_.empty(); }
    bool hasSynchronized() const { return false; }
    std::shared_ptr<IPodMusicDataDelegete> iPodMusicSyncdelegate() const { return iPodMusicSyncdelegate_.lock(); }
    void setIPodMusicSyncdelegate(std::weak_ptr<IPodMusicDataDelegete> d) { iPodMusicSyncdelegate_ = std::move(d); }

    // The singer and album keys of a record.
    static std::string singerKey(const IPodMusicInfoItem& item);
    static std::string albumKey(const IPodMusicInfoItem& item);
    // Sorted by index key, songs with one key in collation order of their names.
    static SongArray sortPodMusic(SongArray songs);

    // The scan's waits, in clock seconds: before the first query, between polls of the busy
    // flag (at most kBusyPolls), and before the retry when the library is not busy.
    static constexpr double kScanStartDelay = 0.4;
    static constexpr double kBusyPollInterval = 1.0;
    static constexpr int kBusyPolls = 20;
    static constexpr double kEmptyRetryDelay = 15.0;
    // A change with a newer modification date releases the busy flag this much later.
    static constexpr double kBusyReleaseDelay = 20.0;

private:
    friend class kit::SharedInstance<LvIPodMediaMgr>;
    LvIPodMediaMgr();

    struct ScanShared;
    struct ScanResult;
    static void processGenericMediaQuery(std::shared_ptr<ScanShared> shared, std::shared_ptr<kit::MusicLibrary> library,
                                         SongArray downloads, double startTime,
                                         std::weak_ptr<LvIPodMediaMgr> manager);
    void createGenericMediaQuery();
    void EndThreadOfCreateGenericMediaQuery(ScanResult result);
    // Records of the finished downloads not yet in `songs`.
    static SongArray unlistedDownloads(const SongArray& songs);
    static bool listsDownload(const SongArray& songs, const std::optional<std::string>& dlId, int32_t qualityType);
    static void groupSongs(const SongArray& songs, SongGroups& singers, SongGroups& albums);
    // Sorts the array and rebuilds both groupings.
    void sortAndGroup();
    void handle_iPodLibraryChanged();
    void delaySendAllowVisitIpodLibraryNotification();
    void stopScanThread();

    std::weak_ptr<IPodMusicDataDelegete> iPodMusicSyncdelegate_;
    std::atomic<bool> isSyncronizing_{false};
    SongArray iPodMusicArray_;
    bool hasArray_ = false;  // the array is not nil
    SongGroups iPodMusicSingerDict_;
    SongGroups iPodMusicAlbumDict_;
    std::optional<int64_t> lastIPodModifiedDate_;
    std::shared_ptr<kit::MusicPlayerController> musicPlayer_;

    std::shared_ptr<ScanShared> scanShared_;  // the busy flag and the scan's stop request
    std::thread scanThread_;
    std::shared_ptr<kit::MusicLibrary> watchedLibrary_;
    kit::Observation libraryChangeObservation_;
};
