#pragma once
// Row models: what a song row of the local song page, the song picker and the current-list
// pop-up shows. Tables make them when they load and drop them with their arrays.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/store/KeyedArchive.h"
#include "kit/ui/Image.h"
#include "player/IPodMusicInfoItem.h"

namespace kit {
struct MediaItem;
}
class CNetMusicItem;
class CNormalListItem;
class CSearchItem;
class DownloadTask;
class LvMediaInfo;

class SongDetail : public kit::Codable {
public:
    static constexpr const char* kArchiveClassName = "SongDetail";

    SongDetail() = default;
    // A device-library item's title, album title, artist and duration.
    static std::shared_ptr<SongDetail> initWithMPMediaItem(const kit::MediaItem& item);
    // A home-page entry: names, id, kind and whole-second duration.
    static std::shared_ptr<SongDetail> initWithNetMusicItem(const CNetMusicItem& item);

    // The section letter of the song name; "" when it has none.
    std::string getTheSongName() const;

    const std::string& songName() const { return songName_; }
    void setSongName(std::string v) { songName_ = std::move(v); }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string v) { albumName_ = std::move(v); }
    const std::string& singerName() const { return singerName_; }
    void setSingerName(std::string v) { singerName_ = std::move(v); }
    // The persistent id or download id of the item.
    const std::optional<std::string>& musicID() const { return musicID_; }
    void setMusicID(std::optional<std::string> v) { musicID_ = std::move(v); }
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }
    int32_t type() const { return type_; }
    void setType(int32_t v) { type_ = v; }
    // The device-library or user-list item the row was made from; the song picker hands it on.
    const IPodMusicInfoItemPtr& song() const { return song_; }
    void setSong(IPodMusicInfoItemPtr v) { song_ = std::move(v); }
    int32_t sectionNum() const { return sectionNum_; }
    void setSectionNum(int32_t v) { sectionNum_ = v; }

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    // Restores the texts, kind, duration and item; not the section.
    static std::shared_ptr<SongDetail> initWithCoder(const kit::Decoder& decoder);
    static void registerArchiveClass();

protected:
    void decodeFields(const kit::Decoder& decoder);

private:
    std::string songName_;
    std::string albumName_;
    std::string singerName_;
    std::optional<std::string> musicID_;
    double duration_ = 0;
    int32_t type_ = 0;
    IPodMusicInfoItemPtr song_;
    int32_t sectionNum_ = 0;
};

class SongDetailWithImage;
using SongDetailWithImagePtr = std::shared_ptr<SongDetailWithImage>;

class SongDetailWithImage : public SongDetail {
public:
    static constexpr const char* kArchiveClassName = "SongDetailWithImage";

    SongDetailWithImage() = default;
    // A device song, a finished download or a user-list item.
    static SongDetailWithImagePtr initWithLvMusicInfoItem(const IPodMusicInfoItemPtr& item);
    // A song of the play list; nil gives an empty row.
    static SongDetailWithImagePtr initWithMediaInfoItem(const std::shared_ptr<LvMediaInfo>& info);
    static SongDetailWithImagePtr initWithTitle(const std::optional<std::string>& title,
                                                const std::optional<std::string>& albumTitle,
                                                const std::optional<std::string>& artist, double duration);
    // nullptr when the item has no title.
    static SongDetailWithImagePtr initWithMPMediaItem(const kit::MediaItem& item);
    static SongDetailWithImagePtr initWithNetMusicItem(const CNetMusicItem& item);
    static SongDetailWithImagePtr initWithNormalListItem(const CNormalListItem& item);
    static SongDetailWithImagePtr initWithSearchItem(const CSearchItem& item);
    static SongDetailWithImagePtr initWithDownloadTask(const DownloadTask& task);

    // Always nil: rows show no picture.
    const kit::ImagePtr& image() const { return image_; }
    void setImage(kit::ImagePtr v) { image_ = std::move(v); }
    int32_t indexInPlayList() const { return indexInPlayList_; }
    void setIndexInPlayList(int32_t v) { indexInPlayList_ = v; }
    int32_t indexInImageList() const { return indexInImageList_; }
    void setIndexInImageList(int32_t v) { indexInImageList_ = v; }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    // The song failed to play; the local song page shows the row as unplayable.
    bool isBroken() const { return isBroken_; }
    void setIsBroken(bool v) { isBroken_ = v; }
    bool isDownloadFile() const { return isDownloadFile_; }
    void setIsDownloadFile(bool v) { isDownloadFile_ = v; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool v) { isSelected_ = v; }
    bool isDefaultSelected() const { return isDefaultSelected_; }
    void setIsDefaultSelected(bool v) { isDefaultSelected_ = v; }
    const std::optional<std::string>& persistentID() const { return persistentID_; }
    void setPersistentID(std::optional<std::string> v) { persistentID_ = std::move(v); }
    // 0 online, 1 downloaded, 2 device library.
    int32_t sourceType() const { return sourceType_; }
    void setSourceType(int32_t v) { sourceType_ = v; }
    int32_t iSubItemNum() const { return iSubItemNum_; }
    void setISubItemNum(int32_t v) { iSubItemNum_ = v; }
    int32_t iGT() const { return iGT_; }
    void setIGT(int32_t v) { iGT_ = v; }
    const std::optional<std::string>& iGL() const { return iGL_; }
    void setIGL(std::optional<std::string> v) { iGL_ = std::move(v); }
    int32_t qualitType() const { return qualitType_; }
    void setQualitType(int32_t v) { qualitType_ = v; }

    std::string archiveClassName() const override { return kArchiveClassName; }

private:
    kit::ImagePtr image_;
    int32_t indexInPlayList_ = 0;
    int32_t indexInImageList_ = 0;
    bool isPlaying_ = false;
    bool isBroken_ = false;
    bool isDownloadFile_ = false;
    bool isSelected_ = false;
    bool isDefaultSelected_ = false;
    std::optional<std::string> persistentID_;
    int32_t sourceType_ = 0;
    int32_t iSubItemNum_ = 0;
    int32_t iGT_ = 0;
    std::optional<std::string> iGL_;
    int32_t qualitType_ = 0;
};
