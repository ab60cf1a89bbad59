/*
 * Keeps a song's texts, codes and addresses in plain fields and answers a few questions from them.
 * Nothing here locks, and the text getters return references into the record, so a setter on
 * another thread must not run while such a reference is in use. Identity rests on musicId,
 * musicType and hqType1; the other fields can change without affecting equality.
 */
#pragma once
// The one song record of the system: online, downloaded and device-library songs alike.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class LvMediaInfo;
using LvMediaInfoPtr = std::shared_ptr<LvMediaInfo>;

// A new record has no music id, so it equals only itself, and its netMediaAction of 0 makes
// hasCopyRight false until a setter changes that.
class LvMediaInfo {
public:
    LvMediaInfo() = default;
    virtual ~LvMediaInfo() = default;

    // nil-able texts: a record without a music id is never equal to another record.
    const std::optional<std::string>& musicId() const { return musicId_; }
    // An empty text is still an id: two records holding "" can be equal, two holding nullopt
    // cannot. Changing the id changes the hash, so a record must not sit in a hash container keyed
    // by it at that moment.
    void setMusicId(std::optional<std::string> v) { musicId_ = std::move(v); }
    int32_t musicType() const { return musicType_; }
    // Takes part in equality and hash. Only types 0 and 1 can pass hasCopyRight.
    void setMusicType(int32_t v) { musicType_ = v; }
    const std::string& songName() const { return songName_; }
    // KvFolder shows this as the first line of a singer's tile, so it does not always hold a
    // song's name.
    void setSongName(std::string v) { songName_ = std::move(v); }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string v) { albumName_ = std::move(v); }
    const std::string& singerName() const { return singerName_; }
    void setSingerName(std::string v) { singerName_ = std::move(v); }
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }
    int32_t trackStatus() const { return trackStatus_; }
    void setTrackStatus(int32_t v) { trackStatus_ = v; }
    int32_t fileSize() const { return fileSize_; }
    void setFileSize(int32_t v) { fileSize_ = v; }
    int32_t netMediaAction() const { return netMediaAction_; }
    // hasCopyRight accepts only the values 1 and 3.
    void setNetMediaAction(int32_t v) { netMediaAction_ = v; }
    const std::string& url() const { return url_; }
    void setUrl(std::string v) { url_ = std::move(v); }
    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string v) { filePath_ = std::move(v); }
    const std::string& hqUrl1() const { return hqUrl1_; }
    // Counts as a link only while hqType1 is nonzero as well; see hasHighQuality1Link.
    void setHqUrl1(std::string v) { hqUrl1_ = std::move(v); }
    // Asset address of a device-library song.
    const std::string& iPodURL() const { return iPodURL_; }
    void setIPodURL(std::string v) { iPodURL_ = std::move(v); }
    const std::string& iAlbumURL() const { return iAlbumURL_; }
    // For a singer row, KvFolder uses this both as the tile's identification and as its picture
    // address.
    void setIAlbumURL(std::string v) { iAlbumURL_ = std::move(v); }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    int32_t iCid() const { return iCid_; }
    void setICid(int32_t v) { iCid_ = v; }
    int32_t iGT() const { return iGT_; }
    void setIGT(int32_t v) { iGT_ = v; }
    const std::string& iGL() const { return iGL_; }
    void setIGL(std::string v) { iGL_ = std::move(v); }
    int32_t iTagL() const { return iTagL_; }
    // The value 1 makes hasCopyRight false whatever the other codes say.
    void setITagL(int32_t v) { iTagL_ = v; }
    int32_t iTagO() const { return iTagO_; }
    void setITagO(int32_t v) { iTagO_ = v; }
    int32_t hqType1() const { return hqType1_; }
    // Part of isEqual but not of hash: one song with two different values here makes two unequal
    // records.
    void setHqType1(int32_t v) { hqType1_ = v; }
    int32_t hqSize1() const { return hqSize1_; }
    void setHqSize1(int32_t v) { hqSize1_ = v; }
    // Folder id of the list the song is played from; nil until a list stamps it.
    const std::optional<std::string>& dirID() const { return dirID_; }
    // Left out of isEqual, so the same song stamped by two lists still compares equal.
    void setDirID(std::optional<std::string> v) { dirID_ = std::move(v); }
    const std::string& lrcUrl() const { return lrcUrl_; }
    void setLrcUrl(std::string v) { lrcUrl_ = std::move(v); }
    const std::string& qrcUrl() const { return qrcUrl_; }
    void setQrcUrl(std::string v) { qrcUrl_ = std::move(v); }
    int32_t albumCount() const { return albumCount_; }
    // Becomes the number in the second line of a searched singer's tile.
    void setAlbumCount(int32_t v) { albumCount_ = v; }
    int32_t sortNum() const { return sortNum_; }
    void setSortNum(int32_t v) { sortNum_ = v; }

    bool isEqual(const LvMediaInfo* other) const;
    // An empty pointer is passed on as null and gives false.
    bool isEqual(const LvMediaInfoPtr& other) const { return isEqual(other.get()); }
    uint32_t hash() const;
    // Whether the song may be downloaded and dedicated.
    bool hasCopyRight() const;
    bool hasHighQuality1Link() const;
    // The record is never archived: its coding writes and reads nothing.
    std::string encode() const { return std::string(); }
    // Never returns null, but the result has no music id and so is unequal to the record that was
    // encoded.
    static LvMediaInfoPtr decode(const std::string&) { return std::make_shared<LvMediaInfo>(); }

    // Gives sortNum as decimal text; the song name itself is not looked at.
    std::string getTheSongNameFirstCharNum() const;

private:
    std::optional<std::string> musicId_;
    int32_t musicType_ = 0;
    std::string songName_;
    std::string albumName_;
    std::string singerName_;
    double duration_ = 0;
    int32_t trackStatus_ = 0;
    int32_t fileSize_ = 0;
    int32_t netMediaAction_ = 0;
    std::string url_;
    std::string filePath_;
    std::string hqUrl1_;
    std::string iPodURL_;
    int32_t sortNum_ = 0;
    std::string iAlbumURL_;
    bool isPlaying_ = false;
    int32_t iCid_ = 0;
    int32_t iGT_ = 0;
    std::string iGL_;
    int32_t iTagL_ = 0;
    int32_t iTagO_ = 0;
    int32_t hqType1_ = 0;
    int32_t hqSize1_ = 0;
    std::optional<std::string> dirID_;
    std::string lrcUrl_;
    std::string qrcUrl_;
    int32_t albumCount_ = 0;
};
