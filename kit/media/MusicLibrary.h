#pragma once
// The device's music library: a folder of music files (by default the user's XDG music folder,
// or the folder given with --music). Every MP3 file under it is a music item; its title, album,
// artist and duration come from its tags. An item's persistent id and asset address are derived
// from its path relative to the folder, so they stay the same across scans and restarts, and an
// asset address leads back to its file without a scan.
//
// A missing or unreadable folder is "unavailable", which is never the same as an empty library:
// defaultQuery() answers nullptr for it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// Posted on the main thread (object: the library) once a burst of changes in the folder has
// settled, after beginGeneratingLibraryChangeNotifications().
inline constexpr const char* kMusicLibraryDidChangeNotification = "MusicLibraryDidChangeNotification";

// The media-type property of an item.
enum MediaType : int32_t {
    kMediaTypeMusic = 1,
};

struct MediaItem {
    uint64_t persistentID = 0;
    int32_t mediaType = kMediaTypeMusic;
    // Absent when the file carries no such tag (or an empty one).
    std::optional<std::string> title;
    std::optional<std::string> albumTitle;
    std::optional<std::string> artist;
    // Seconds; 0 when the file cannot be read as audio.
    double playbackDuration = 0;
    std::string assetURL;
    // Relative to the library folder, '/'-separated, UTF-8 as stored on disk.
    std::string relativePath;
    // The file's whole path.
    std::string filePath;
};
using MediaItemPtr = std::shared_ptr<const MediaItem>;

struct MediaItemCollection {
    std::vector<MediaItemPtr> items;
};

// What a default query over the whole library gives: every music item, and the items grouped
// by title, one collection per item.
class MediaQuery {
public:
    explicit MediaQuery(std::vector<MediaItemPtr> items);
    const std::vector<MediaItemPtr>& items() const { return items_; }
    const std::vector<MediaItemCollection>& collections() const { return collections_; }

private:
    std::vector<MediaItemPtr> items_;
    std::vector<MediaItemCollection> collections_;
};

enum class LibraryAvailability {
    Available,
    Missing,     // the folder does not exist
    NotAFolder,  // the path names something other than a folder
    Unreadable,  // the folder cannot be listed
};
const char* describe(LibraryAvailability a);

class MusicLibrary : public std::enable_shared_from_this<MusicLibrary> {
public:
    // The library over the default folder; made on first use.
    static std::shared_ptr<MusicLibrary> defaultLibrary();
    // The folder the default library reads (from --music); an empty path restores the standard
    // folder. Takes effect for the next defaultLibrary() made.
    static void setDefaultFolder(std::filesystem::path folder);
    // The user's XDG music folder: XDG_MUSIC_DIR of user-dirs.dirs, else $HOME/Music.
    static std::filesystem::path standardMusicFolder();
    static void resetForTesting();

    static std::shared_ptr<MusicLibrary> make(std::filesystem::path folder);
    ~MusicLibrary();
    MusicLibrary(const MusicLibrary&) = delete;
    MusicLibrary& operator=(const MusicLibrary&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    LibraryAvailability availability() const;
    bool isAvailable() const { return availability() == LibraryAvailability::Available; }

    // Scans the folder and reads the tags of every item that is new or changed since the last
    // scan (an index in the data root's caches keeps what earlier scans read): slow on a large
    // new library, so callers run it off the main thread (any thread may). nullptr when the
    // folder is unavailable; `why` then tells the reason.
    std::shared_ptr<MediaQuery> defaultQuery(LibraryAvailability* why = nullptr) const;

    // Milliseconds since 1970 of the newest change in the folder (a file or a folder written,
    // added, removed or renamed); 0 when the folder is unavailable.
    int64_t lastModifiedDate() const;

    // The file an asset address of this library names, when it still exists; no scan.
    std::optional<std::filesystem::path> fileForAssetURL(const std::string& assetURL) const;
    static std::string assetURLForRelativePath(const std::string& relativePath);
    static uint64_t persistentIDForRelativePath(const std::string& relativePath);
    // One file's item (tags read now); nullopt when it is not a music file of this library.
    std::optional<MediaItem> itemForRelativePath(const std::string& relativePath) const;

    // Change notices: counted; the folder is watched while the count is above 0. Main thread.
    void beginGeneratingLibraryChangeNotifications();
    void endGeneratingLibraryChangeNotifications();
    // Whether a change has been seen and its notice is waiting for the burst to settle.
    bool changeNoticePending() const;

    // A burst of changes is announced once it has been quiet this long, or at the latest this
    // long after its first change.
    static constexpr double kQuietPeriod = 1.0;
    static constexpr double kMaxDelay = 5.0;

private:
    explicit MusicLibrary(std::filesystem::path folder);
    struct Watcher;
    std::filesystem::path folder_;
    std::unique_ptr<Watcher> watcher_;
    int notifyCount_ = 0;
};

}  // namespace kit
