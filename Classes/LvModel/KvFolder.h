#pragma once
// Tile models: what every tile of the tile grids shows (a list, a singer, an album, a chart, a
// radio channel, the dedication inbox). Screens make them when a grid loads and drop them with
// it; only the display flags change afterwards.
#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/Image.h"

class LvMediaInfo;

// Kinds of tile (itemType); the data hub's record of the playing folder uses the same codes.
enum KvFolderType : int32_t {
    kKvFolderDeviceSongs = 1,
    kKvFolderDownloads = 2,
    kKvFolderUserList = 3,
    kKvFolderDeviceSinger = 4,
    kKvFolderDeviceAlbum = 5,
    kKvFolderChart = 6,
    kKvFolderOnlineSinger = 7,
    kKvFolderServerList = 8,
    kKvFolderRadio = 9,
    kKvFolderDedicationInbox = 11,
};

class KvBaseFolder {
public:
    virtual ~KvBaseFolder() = default;

    int32_t itemIndex() const { return itemIndex_; }
    void setItemIndex(int32_t v) { itemIndex_ = v; }
    int32_t itemType() const { return itemType_; }
    void setItemType(int32_t v) { itemType_ = v; }
    // The album picture address of an online singer, the name of a device singer or album, a
    // chart's key.
    const std::string& identification() const { return identification_; }
    void setIdentification(std::string v) { identification_ = std::move(v); }
    const std::string& line1String() const { return line1String_; }
    void setLine1String(std::string v) { line1String_ = std::move(v); }
    // Nil until the cover has loaded.
    const kit::ImagePtr& iconImage() const { return iconImage_; }
    void setIconImage(kit::ImagePtr v) { iconImage_ = std::move(v); }
    int32_t gt() const { return gt_; }
    void setGt(int32_t v) { gt_ = v; }
    int32_t cid() const { return cid_; }
    void setCid(int32_t v) { cid_ = v; }
    const std::string& gl() const { return gl_; }
    void setGl(std::string v) { gl_ = std::move(v); }
    const std::string& albumURL() const { return albumURL_; }
    void setAlbumURL(std::string v) { albumURL_ = std::move(v); }

private:
    int32_t itemIndex_ = 0;
    int32_t itemType_ = 0;
    std::string identification_;
    std::string line1String_;
    kit::ImagePtr iconImage_;
    int32_t gt_ = 0;
    int32_t cid_ = 0;
    std::string gl_;
    std::string albumURL_;
};

class KvFolder;
using KvFolderPtr = std::shared_ptr<KvFolder>;

class KvFolder : public KvBaseFolder {
public:
    KvFolder() = default;
    // The tile of a hot singer (a row of the hot-singer list); nil gives a tile without texts.
    static KvFolderPtr initWithHotSinger(const std::shared_ptr<LvMediaInfo>& singer);
    // The tile of a searched singer: the same, with its album count as the second line.
    static KvFolderPtr initWithSearchSinger(const std::shared_ptr<LvMediaInfo>& singer);

    // The sort key of the local singer and album pages: the first line, "" when it has none.
    std::string getLine1Name() const { return line1String(); }
    // The section letter of the first line; "#" when it has none.
    std::string getLine1NameFirst() const;

    int32_t sectionNum() const { return sectionNum_; }
    void setSectionNum(int32_t v) { sectionNum_ = v; }
    const std::string& line2String() const { return line2String_; }
    void setLine2String(std::string v) { line2String_ = std::move(v); }
    int32_t itemCount() const { return itemCount_; }
    void setItemCount(int32_t v) { itemCount_ = v; }
    const std::string& dirID() const { return dirID_; }
    void setDirID(std::string v) { dirID_ = std::move(v); }
    const std::string& dirVersion() const { return dirVersion_; }
    void setDirVersion(std::string v) { dirVersion_ = std::move(v); }
    bool newDir() const { return newDir_; }
    void setNewDir(bool v) { newDir_ = v; }
    bool isShowDeleteBtn() const { return isShowDeleteBtn_; }
    void setIsShowDeleteBtn(bool v) { isShowDeleteBtn_ = v; }
    bool isSelectDeleteBtn() const { return isSelectDeleteBtn_; }
    void setIsSelectDeleteBtn(bool v) { isSelectDeleteBtn_ = v; }
    bool isShowDemandCount() const { return isShowDemandCount_; }
    void setIsShowDemandCount(bool v) { isShowDemandCount_ = v; }
    int32_t demandCount() const { return demandCount_; }
    void setDemandCount(int32_t v) { demandCount_ = v; }
    bool isShowSelected() const { return isShowSelected_; }
    void setIsShowSelected(bool v) { isShowSelected_ = v; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool v) { isSelected_ = v; }

private:
    static KvFolderPtr singerTile(const std::shared_ptr<LvMediaInfo>& singer);

    int32_t sectionNum_ = 0;
    std::string line2String_;
    int32_t itemCount_ = 0;
    std::string dirID_;
    std::string dirVersion_;
    bool newDir_ = false;
    bool isShowDeleteBtn_ = false;
    bool isSelectDeleteBtn_ = false;
    bool isShowDemandCount_ = false;
    int32_t demandCount_ = 0;
    bool isShowSelected_ = false;
    bool isSelected_ = false;
};

// The tile of a radio channel.
class KvRadioFolder : public KvBaseFolder {
public:
    int32_t itemCount() const { return itemCount_; }
    void setItemCount(int32_t v) { itemCount_ = v; }
    bool isShowSelected() const { return isShowSelected_; }
    void setIsShowSelected(bool v) { isShowSelected_ = v; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool v) { isSelected_ = v; }

private:
    int32_t itemCount_ = 0;
    bool isShowSelected_ = false;
    bool isSelected_ = false;
};
