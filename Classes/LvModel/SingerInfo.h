#pragma once
// Singer and album records of the second model layer: an id (0 when not given), the number of
// songs kept offline and the addresses of the large and small pictures, with the local picture
// paths and the service's picture addresses built from the id. Shared through SongInfoManager.
// Any thread: the record's lock guards its fields (see ClusterInfo).
#include <cstdint>
#include <memory>
#include <string>

#include "LvModel/ClusterInfo.h"

class ContentValues;

// What singers and albums share; each names its picture folders and address paths.
class PictureClusterInfo : public ClusterInfo {
public:
    // Option 3 the small picture, any other the large one.
    static constexpr int32_t kSmallPicture = 3;

    // The local picture "<id>.png" in the small or large picture folder; "" for id 0.
    std::string getImageByImageOption(int32_t option) const override;
    // The stored address of the option's size, else the service's address built from the id.
    std::string getImageUrlByImageOption(int32_t option) const override;

    int32_t offlineCount() const;
    void setOfflineCount(int32_t v);
    std::string bigImageUrl() const;
    void setBigImageUrl(std::string v);
    std::string smallImageUrl() const;
    void setSmallImageUrl(std::string v);

    // "%lu" of an id.
    static std::string getKey(uint32_t id) { return std::to_string(id); }
    // The singer's or the album's id.
    uint32_t recordId() const;
    void setRecordId(uint32_t id);

protected:
    virtual std::string smallFolder() const = 0;
    virtual std::string bigFolder() const = 0;
    // "singer" or "album": the address paths are "/music/photo/<kind>_300/…/300_<kind>pic_…".
    virtual const char* pictureKind() const = 0;
    void encodePictureFields(kit::Coder& coder) const;
    void decodePictureFields(const kit::Decoder& d);

    uint32_t id_ = 0;
    int32_t offlineCount_ = 0;
    std::string bigImageUrl_;
    std::string smallImageUrl_;
};

class SingerInfo : public PictureClusterInfo {
public:
    static constexpr const char* kArchiveClassName = "SingerInfo";

    static std::shared_ptr<SingerInfo> initWithID(uint32_t singerId);
    // The shared singer of a database row ("K_SONG_RESERVE11", "singer", "singerindex").
    static std::shared_ptr<SingerInfo> translateData(const ContentValues& row);

    uint32_t singerId() const { return recordId(); }
    void setSingerId(uint32_t id) { setRecordId(id); }
    int32_t count() const;
    void setCount(int32_t v);

    std::string description() const override;
    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static void registerArchiveClass();

protected:
    std::string smallFolder() const override;
    std::string bigFolder() const override;
    const char* pictureKind() const override { return "singer"; }

private:
    int32_t count_ = 0;
};

class AlbumInfo : public PictureClusterInfo {
public:
    static constexpr const char* kArchiveClassName = "AlbumInfo";

    static std::shared_ptr<AlbumInfo> initWithID(uint32_t albumId);
    // The shared album of a database row ("K_SONG_RESERVE10", "album", "albumindex"; a
    // non-empty "singer" becomes its singer name).
    static std::shared_ptr<AlbumInfo> translateData(const ContentValues& row);

    uint32_t albumId() const { return recordId(); }
    void setAlbumId(uint32_t id) { setRecordId(id); }
    std::string albumURL() const;
    void setAlbumURL(std::string v);
    std::string singer_name() const;
    void setSinger_name(std::string v);

    std::string description() const override;
    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static void registerArchiveClass();

protected:
    std::string smallFolder() const override;
    std::string bigFolder() const override;
    const char* pictureKind() const override { return "album"; }

private:
    std::string albumURL_;
    std::string singer_name_;
};
