#pragma once
// One tile of the local-music tab's grid: the picture frame with the list's cover, its name and
// song count, the play button, the delete button a user list shows in edit mode, and on the
// downloads tile a badge of new downloads. A tile changes no list itself: it reports a tap (0.3 s
// late, so that a double tap opens nothing), its play button and its delete button through the
// tile notifications, which the tab and the grid act on, and it lights its play button while its
// list plays. The pages opened from a tile keep it, to update its count and badge and to report
// that they started one of its songs.
// The class also makes the radio-channel tile, and carries the fields the tiles of other screens
// use (names of a first song, picture address, list keys); the grid of this tab sets none of them.
// Main thread only.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

class CCmdAlbum;

// The tile notifications; each carries the tile as its object.
inline constexpr const char* kNotificationSingleTouch = "Notification_Single_Touch";
inline constexpr const char* kNotificationPlayFolder = "Notification_Play_Folder";
inline constexpr const char* kNotificationPlayList = "Notification_Play_List";
inline constexpr const char* kNotificationDeleteFolder = "Notification_Delete_Folder";
inline constexpr const char* kNotificationMarkPlayIcon = "Notification_Mark_Play_Icon";
inline constexpr const char* kNotificationSetPlayingFolderItem = "Notification_Set_Playing_Folder_Item";
// Posted by the application delegate with the notification above as its object.
inline constexpr const char* kNotificationSetPlayingFolder = "Notification_Set_Playing_Folder";
// Posted when a list that is no local tile's starts playing.
inline constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";

class CFolderItem : public kit::View {
public:
    static constexpr double kWidth = 180, kHeight = 236;
    // How long a tap waits for a second one before it opens the tile.
    static constexpr double kSingleTouchDelay = 0.3;
    static constexpr double kFadeDuration = 0.5, kAlbumFadeDuration = 0.2;
    static constexpr const char* kEmptyListText = "0首歌曲";

    // A list tile: item type 1 the device's songs, 2 the downloads, 3 a user list.
    CFolderItem(const kit::Rect& frame, int32_t itemType);
    // A radio-channel tile (item type 9): frame, picture, name and the on-air mark when lit.
    static std::shared_ptr<CFolderItem> initFMItemWithFrame(const kit::Rect& frame, int32_t itemType);
    ~CFolderItem() override;

    std::shared_ptr<CFolderItem> me() { return std::static_pointer_cast<CFolderItem>(self()); }

    // The badge of the downloads tile (and of a dedications tile): nothing below 1, the number
    // on the small picture up to 9, on the large one from 10, and 99 from 100 on.
    void setTipNum(int32_t n);
    // The play button lit (this tile's list plays; announced with "Notification_Mark_Play_Icon")
    // or dark.
    void SetPlayButtonHL();
    void SetPlayButtonNormal();
    // Shows or hides the delete button; the two fixed tiles never show one.
    void HideDeleteBtn(bool hidden);
    // A page opened from the tile started one of its songs: "Notification_Play_List", unless the
    // tile is in edit mode or already lit.
    void playInList();
    void FadeIn();
    // Fades out, then leaves its superview.
    void FadeOut();
    void AlbumFadeIn();

    // The buttons' actions.
    void OnPlayFolder() { playFolder(); }
    void playFolder();
    void OnDeleteFolder();
    // The delayed end of a single tap: opens the tile unless it is in edit mode.
    void SingleTouch();
    void MultipleTouch() {}

    // A cover from the in-memory cover cache by the first song's names, else from the picture
    // cache database, answered at once to RequestPicInItemSyncCallBack.
    void RequestPicInItemSync(const std::optional<std::string>& song, const std::optional<std::string>& singer,
                              const std::optional<std::string>& album);
    void RequestPicInItemSyncCallBack(CCmdAlbum& holder);

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesEnded(const kit::TouchSet& touches, const kit::Event& event) override;

    int32_t iItemType() const { return iItemType_; }
    void setIItemType(int32_t v) { iItemType_ = v; }
    int32_t iPositionIndex() const { return iPositionIndex_; }
    void setIPositionIndex(int32_t v) { iPositionIndex_ = v; }
    kit::Label* iItemNameLabel() const { return iItemNameLabel_.get(); }
    kit::Label* iSongNumLabel() const { return iSongNumLabel_.get(); }
    kit::ImageView* iImage() const { return iImage_.get(); }
    kit::ImageView* iFolderFrame() const { return iFolderFrame_.get(); }
    kit::Button* iPlayBtn() const { return iPlayBtn_.get(); }
    kit::Button* iDeleteBtn() const { return iDeleteBtn_.get(); }
    kit::ImageView* tipBg() const { return tipBg_.get(); }
    kit::Label* tipLable() const { return tipLable_.get(); }
    bool iPlayBtnHL() const { return iPlayBtnHL_; }
    bool iHasImage() const { return iHasImage_; }
    void setIHasImage(bool v) { iHasImage_ = v; }
    const std::string& iStrData() const { return iStrData_; }
    void setIStrData(std::string v) { iStrData_ = std::move(v); }
    // The list's name, as the tab, the grid and the pages read it.
    std::string name() const { return iItemNameLabel_->text(); }
    bool isFM() const { return isFM_; }

    // Fields of the tiles of other screens.
    const std::optional<std::string>& iSongName() const { return iSongName_; }
    void setISongName(std::optional<std::string> v) { iSongName_ = std::move(v); }
    const std::optional<std::string>& iSingerName() const { return iSingerName_; }
    void setISingerName(std::optional<std::string> v) { iSingerName_ = std::move(v); }
    const std::optional<std::string>& iAlbumName() const { return iAlbumName_; }
    void setIAlbumName(std::optional<std::string> v) { iAlbumName_ = std::move(v); }
    const std::optional<std::string>& iAlbumURL() const { return iAlbumURL_; }
    void setIAlbumURL(std::optional<std::string> v) { iAlbumURL_ = std::move(v); }
    int32_t iGT() const { return iGT_; }
    void setIGT(int32_t v) { iGT_ = v; }
    int32_t iCid() const { return iCid_; }
    void setICid(int32_t v) { iCid_ = v; }
    const std::optional<std::string>& dirID() const { return dirID_; }
    void setDirID(std::optional<std::string> v) { dirID_ = std::move(v); }
    const std::optional<std::string>& dirVersion() const { return dirVersion_; }
    void setDirVersion(std::optional<std::string> v) { dirVersion_ = std::move(v); }
    bool newDir() const { return newDir_; }
    void setNewDir(bool v) { newDir_ = v; }
    double item_Y() const { return item_Y_; }
    void setItem_Y(double v) { item_Y_ = v; }
    const std::any& extraData() const { return extraData_; }
    void setExtraData(std::any v) { extraData_ = std::move(v); }

private:
    struct FM {};
    CFolderItem(const kit::Rect& frame, int32_t itemType, FM);
    void post(const char* name);
    // Whether the tile is in edit mode (a user list showing its delete button).
    bool deleteButtonShown() const { return iDeleteBtn_ && !iDeleteBtn_->isHidden(); }
    void showCover(kit::ImagePtr picture);

    int32_t iItemType_ = 0;
    int32_t iPositionIndex_ = 0;
    kit::Point touchStart_;
    std::shared_ptr<kit::Label> iItemNameLabel_, iSongNumLabel_, tipLable_;
    std::shared_ptr<kit::ImageView> iImage_, iFolderFrame_, tipBg_, onAirMark_;
    std::shared_ptr<kit::Button> iPlayBtn_, iDeleteBtn_;
    bool iPlayBtnHL_ = false;
    bool iHasImage_ = false;
    std::string iStrData_;
    bool isFM_ = false;

    std::optional<std::string> iSongName_, iSingerName_, iAlbumName_, iAlbumURL_;
    int32_t iGT_ = 0, iCid_ = 0;
    std::optional<std::string> dirID_, dirVersion_;
    bool newDir_ = false;
    double item_Y_ = 0;
    std::any extraData_;
};

using CFolderItemPtr = std::shared_ptr<CFolderItem>;
