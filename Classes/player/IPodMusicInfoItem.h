#pragma once
// A song the user can play without the network: a device-library song or a finished download.
// Also the song record of the user's own lists, which are kept as keyed archives.
// A record is made on one thread (the library scan's) and then handed over whole; from then on
// only the main thread reads or changes it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/store/KeyedArchive.h"

namespace kit {
struct MediaItem;
}
class DownloadTask;
class IPodMusicInfoItem;
using IPodMusicInfoItemPtr = std::shared_ptr<IPodMusicInfoItem>;

class IPodMusicInfoItem : public kit::Codable {
public:
    static constexpr const char* kArchiveClassName = "IPodMusicInfoItem";

    IPodMusicInfoItem() = default;
    // A device song: its tags (each "" when absent), asset address, duration and persistent id.
    static IPodMusicInfoItemPtr initWithMPMediaItem(const kit::MediaItem& item);
    // A finished download: its names as they are, its id, quality, rights and file.
    static IPodMusicInfoItemPtr initWithDownloadMusic(DownloadTask& task);

    // Names are empty for a device song without them; a record may also lack one (nil).
    const std::optional<std::string>& songName() const { return songName_; }
    void setSongName(std::optional<std::string> v) { songName_ = std::move(v); }
    const std::optional<std::string>& albumName() const { return albumName_; }
    void setAlbumName(std::optional<std::string> v) { albumName_ = std::move(v); }
    const std::optional<std::string>& singerName() const { return singerName_; }
    void setSingerName(std::optional<std::string> v) { singerName_ = std::move(v); }
    // The asset address of a device song; nil for downloads.
    const std::optional<std::string>& assetURL() const { return assetURL_; }
    void setAssetURL(std::optional<std::string> v) { assetURL_ = std::move(v); }
    // Decimal persistent id of a device song; nil for downloads (the two kinds are told apart by it).
    const std::optional<std::string>& persistentID() const { return persistentID_; }
    void setPersistentID(std::optional<std::string> v) { persistentID_ = std::move(v); }
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }
    // 0 playable, 1 failed to play.
    int32_t trackStatus() const { return trackStatus_; }
    void setTrackStatus(int32_t v) { trackStatus_ = v; }
    // A download's song id and the absolute path of its file; nil for device songs.
    const std::optional<std::string>& musicid() const { return musicid_; }
    void setMusicid(std::optional<std::string> v) { musicid_ = std::move(v); }
    const std::optional<std::string>& filename() const { return filename_; }
    void setFilename(std::optional<std::string> v) { filename_ = std::move(v); }
    // Index section of the song name; computed by the library when it makes or reads a record.
    int32_t sortNum() const { return sortNum_; }
    void setSortNum(int32_t v) { sortNum_ = v; }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    // Rights flags: -1 for device songs, the download's own for downloads. Not archived.
    int32_t netMediaAction() const { return netMediaAction_; }
    void setNetMediaAction(int32_t v) { netMediaAction_ = v; }
    // 0 standard quality, otherwise the bit rate in kbps of a high-quality download.
    int32_t qualityType() const { return qualityType_; }
    void setQualityType(int32_t v) { qualityType_ = v; }

    // The song name, or "" when it has none.
    std::string getTheSongName() const;
    // The index key the library sorts by: "" for no name, "ZZZ" for a name filed under "#" (so
    // those songs follow the ones under Z), else the name's upper-cased section letter.
    std::string getTheSongNameFirst() const;
    std::string getTheSongNameFirstCharNum() const { return std::to_string(sortNum_); }

    // Two records are equal when both have a download id and the ids, song names and quality
    // types agree; two device songs are equal only to themselves.
    bool isEqual(const IPodMusicInfoItem* other) const;
    bool isEqual(const IPodMusicInfoItemPtr& other) const { return isEqual(other.get()); }
    uint32_t hash() const;

    // Keyed archiving.
    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static IPodMusicInfoItemPtr initWithCoder(const kit::Decoder& decoder);
    // Lets archives name the class; safe to call more than once.
    static void registerArchiveClass();

private:
    // The section of the index key, taken while sortNum is still 0 (so of the first letter).
    void computeSortNum();

    std::optional<std::string> songName_;
    std::optional<std::string> albumName_;
    std::optional<std::string> singerName_;
    std::optional<std::string> assetURL_;
    std::optional<std::string> persistentID_;
    double duration_ = 0;
    int32_t trackStatus_ = 0;
    std::optional<std::string> musicid_;
    std::optional<std::string> filename_;
    int32_t sortNum_ = 0;
    bool isPlaying_ = false;
    int32_t netMediaAction_ = 0;
    int32_t qualityType_ = 0;
};
