#pragma once
// The owner of the second model layer's identity maps: one shared record per song (song id and
// type), singer, album (each by name and, apart from the names, by id) and folder (account
// number and folder id), and a small picture cache of at most 40 entries. Songs are held
// weakly: a song lives while something outside holds it, and leaves the map when it goes.
// Singers, albums and folders stay for the process (folders until removeFolder).
// Any thread: mutex_ (re-entrant) guards every map; while holding it the manager creates records
// and sets their fields (taking each record's own lock), and calls nothing else.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kit {
class Image;
template <class>
class SharedInstance;
}  // namespace kit
class SongInfo;
class SingerInfo;
class AlbumInfo;
class FolderInfo;
class PictureClusterInfo;

class SongInfoManager {
public:
    static constexpr size_t kMaxImages = 40;

    static std::shared_ptr<SongInfoManager> sharedSongInfoManager();
    static void resetForTesting();

    // The host of the service's singer and album pictures ("name" or "name:port"); follows the
    // protocol server's host unless set.
    static std::string pictureHost();
    static void setPictureHost(std::optional<std::string> host);

    // "%lld-%d" of the song id and type.
    static std::string keyWithSongId(int64_t songId, int32_t type);
    static std::string keyWithSong(const SongInfo& song);

    // The stored song or nullptr; creates nothing.
    std::shared_ptr<SongInfo> getSongWithId(int64_t songId, int32_t type);
    // The shared song, made when missing with the name and the index letter (given, else the
    // name's); an existing record keeps its own.
    std::shared_ptr<SongInfo> getSongWithId(int64_t songId, int32_t type, const std::optional<std::string>& name,
                                            const std::optional<std::string>& nameIndex);
    // The shared singer or album of an id (0 when not known) and a name; see the .cpp.
    std::shared_ptr<SingerInfo> getSingerWithId(uint32_t singerId, const std::string& name,
                                                const std::optional<std::string>& nameIndex);
    std::shared_ptr<AlbumInfo> getAlbumWithId(uint32_t albumId, const std::string& name,
                                              const std::optional<std::string>& nameIndex);
    std::shared_ptr<FolderInfo> getFolderInfoWithKivo(uint32_t kivo, int32_t folderId);

    // Removes the entry when the map holds that very record under its key.
    void removeSong(const std::shared_ptr<SongInfo>& song);
    void removeFolder(const std::shared_ptr<FolderInfo>& folder);
    // Singers and albums stay.
    void removeSinger(const std::shared_ptr<SingerInfo>&) {}
    void removeAlbum(const std::shared_ptr<AlbumInfo>&) {}

    std::shared_ptr<kit::Image> getImageByKey(const std::string& key);
    // At 40 entries one other entry goes first.
    void setImage(std::shared_ptr<kit::Image> image, const std::string& key);
    void removeImageByKey(const std::string& key);
    void removeAllImg();
    size_t imageCount();
    // Songs whose entries are live.
    size_t songCount();

private:
    template <class>
    friend class kit::SharedInstance;
    friend class SongInfo;
    SongInfoManager() = default;

    template <class T>
    std::shared_ptr<T> pictureRecord(std::map<std::string, std::shared_ptr<T>>& byName,
                                     std::map<uint32_t, std::shared_ptr<T>>& byId, uint32_t id,
                                     const std::string& name, const std::optional<std::string>& nameIndex,
                                     bool dropIdOfInvalidName);
    // A song going away: its entry leaves unless it already names a newer record.
    static void songReleased(const std::string& key);

    std::recursive_mutex mutex_;
    std::map<std::string, std::weak_ptr<SongInfo>> songs_;
    std::map<std::string, std::shared_ptr<SingerInfo>> singersByName_;
    std::map<uint32_t, std::shared_ptr<SingerInfo>> singersById_;
    std::map<std::string, std::shared_ptr<AlbumInfo>> albumsByName_;
    std::map<uint32_t, std::shared_ptr<AlbumInfo>> albumsById_;
    std::map<std::string, std::shared_ptr<FolderInfo>> folders_;
    std::map<std::string, std::shared_ptr<kit::Image>> images_;
};
