/*
 * Builds and runs a single tile: the constructor lays out picture, buttons and labels, and the
 * setters change the badge, the playing mark and the delete button. Touches and button presses
 * pass through checks on edit mode and playing state and end in post, which sends the tile itself
 * to its observers. The play paths first stop the shared engine and give it an empty list under
 * the tile's name, then notify, so the receiver can fill that list. Covers come from memory or
 * from a picture request and fade in through showCover.
 */
#include "library/CFolderItem.h"

#include <cmath>

#include "Utils/Parser/CCmdAlbum.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Timer.h"
#include "kit/ui/ScrollView.h"
#include "player/LvPlayEngine.h"
#include "player/MusicData.h"
#include "player/MusicDownloadManager.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

// The same name schedules the delayed tap in touchesEnded and cancels it in touchesBegan, so both
// must use this constant.
constexpr const char* kSingleTouchSelector = "SingleTouch";
constexpr int32_t kPictureMessage = 63;
constexpr int32_t kRadioListType = 9;
// The badge is anchored by its right edge, at the tile's full width of 180, and grows to the left.
constexpr double kBadgeRight = 180, kBadgeTop = 16, kBadgeLabelTop = 13;

// The look shared by the name and count labels of a list tile; the radio tile sets its label up by
// itself, without a shadow.
std::shared_ptr<Label> captionLabel(const Rect& frame, const Font& font, const Color& color) {
    auto label = View::make<Label>(frame);
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(font);
    label->setTextColor(color);
    label->setShadowColor(Color::white().withAlpha(0.2));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(Color::clear());
    return label;
}

// The tile is the buttons' target: reached through the button's superview, so a button taken out
// of its tile calls nothing.
template <void (CFolderItem::*Action)()>
void addTileAction(Button& button) {
    // The method is a template argument, so the lambda captures nothing and the button, which the
    // tile owns, holds no reference back to the tile.
    button.addAction(
        [](Control* sender) {
            if (auto* tile = sender ? dynamic_cast<CFolderItem*>(sender->superview()) : nullptr) (tile->*Action)();
        },
        control_event::TouchUpInside);
}

}  // namespace

// Subviews are added from back to front: the frame, the cover over it, then the buttons and
// captions. Moving an addSubview call changes what covers what.
CFolderItem::CFolderItem(const Rect& frame, int32_t itemType) : View(frame), iItemType_(itemType) {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(true);

    iFolderFrame_ = View::make<ImageView>(Rect{3, 15, 174, 175});
    iFolderFrame_->setImage(Image::named("ipad_music_zhuanji_Default.png"));
    addSubview(iFolderFrame_);

    iImage_ = View::make<ImageView>(Rect{12, 24, 156, 156});
    iImage_->setBackgroundColor(Color::clear());
    // Types outside these four start with an empty cover view, whose clear background lets the
    // frame picture show through until a cover is set.
    const char* cover = itemType == 1   ? "ipad_music_zhuanji_bendi.png"
                        : itemType == 2 ? "ipad_music_zhuanji_huancun.png"
                        : itemType == 8 ? "favorite_cover.png"
                        : itemType == 11 ? "favorite_diange_cover.png"
                                         : nullptr;
    if (cover) iImage_->setImage(Image::named(cover));
    addSubview(iImage_);

    iDeleteBtn_ = Button::create();
    iDeleteBtn_->setFrame({151, 8, 34, 34});
    iDeleteBtn_->setBackgroundColor(Color::clear());
    iDeleteBtn_->setImage(Image::named("delete.png"), control_state::Normal);
    iDeleteBtn_->setImage(Image::named("delete_hl.png"), control_state::Highlighted);
    iDeleteBtn_->setIsAccessibilityElement(true);
    iDeleteBtn_->setAccessibilityLabel("dccfolderitemiDeleteBtn");
    // A visible delete button is what deleteButtonShown takes for edit mode, so the tile has to
    // start with it hidden.
    iDeleteBtn_->setHidden(true);
    addTileAction<&CFolderItem::OnDeleteFolder>(*iDeleteBtn_);
    addSubview(iDeleteBtn_);

    iPlayBtn_ = Button::create();
    iPlayBtn_->setFrame({128, 140, 40, 40});
    iPlayBtn_->setBackgroundColor(Color::clear());
    // Both states get the same picture because the button shows whether the list plays, not
    // whether it is pressed; SetPlayButtonHL and SetPlayButtonNormal swap both together.
    for (unsigned state : {control_state::Normal, control_state::Highlighted})
        iPlayBtn_->setImage(Image::named("ipad_music_zhuanji_on.png"), state);
    iPlayBtn_->setIsAccessibilityElement(true);
    iPlayBtn_->setAccessibilityLabel("dccfolderitemiPlayBtn");
    addTileAction<&CFolderItem::OnPlayFolder>(*iPlayBtn_);
    addSubview(iPlayBtn_);

    iItemNameLabel_ = captionLabel({12, 193, 156, 20}, Font::boldSystem(16), Color::rgb255(43, 43, 43));
    addSubview(iItemNameLabel_);
    iSongNumLabel_ = captionLabel({12, 214, 156, 20}, Font::system(14), Color::rgb255(71, 71, 72));
    addSubview(iSongNumLabel_);

    // Other types keep null badge pointers, and setTipNum relies on that to ignore them.
    if (itemType == 2 || itemType == 11) {
        tipBg_ = View::make<ImageView>(Rect{kBadgeRight, 15, 0, 0});
        tipBg_->setHidden(true);
        addSubview(tipBg_);
        tipLable_ = View::make<Label>(Rect{kBadgeRight, kBadgeLabelTop, 0, 0});
        tipLable_->setTextAlignment(TextAlignment::Center);
        tipLable_->setFont(Font::boldSystem(16));
        tipLable_->setTextColor(Color::white());
        tipLable_->setBackgroundColor(Color::clear());
        tipLable_->setHidden(true);
        addSubview(tipLable_);
    }
}

// Lays out the radio tile. It makes no play, delete or badge views, so iPlayBtn_, iDeleteBtn_ and
// tipBg_ stay null and code shared by both kinds must test isFM_ or the pointer first.
CFolderItem::CFolderItem(const Rect& frame, int32_t itemType, FM) : View(frame), iItemType_(itemType), isFM_(true) {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(true);
    iFolderFrame_ = View::make<ImageView>(Rect{0, 15, 157, 115});
    iFolderFrame_->setImage(Image::named("net_radio_bg.png"));
    addSubview(iFolderFrame_);
    iImage_ = View::make<ImageView>(Rect{11, 25, 136, 68});
    iImage_->setImage(Image::named("net_radio_default.png"));
    addSubview(iImage_);
    iItemNameLabel_ = View::make<Label>(Rect{11, 98, 136, 20});
    iItemNameLabel_->setTextAlignment(TextAlignment::Center);
    iItemNameLabel_->setFont(Font::system(16));
    iItemNameLabel_->setTextColor(Color::rgb255(11, 59, 77));
    iItemNameLabel_->setBackgroundColor(Color::clear());
    addSubview(iItemNameLabel_);
    // Never visible, but iSongNumLabel() and playFolder use the label without a null test, so it
    // has to exist.
    iSongNumLabel_ = View::make<Label>(Rect{});
    iSongNumLabel_->setHidden(true);
    addSubview(iSongNumLabel_);
    // Same frame as the background and added last, so the mark lies over the whole tile when
    // shown.
    onAirMark_ = View::make<ImageView>(Rect{0, 15, 157, 115});
    onAirMark_->setImage(Image::named("net_radio_onair.png"));
    onAirMark_->setHidden(true);
    addSubview(onAirMark_);
}

std::shared_ptr<CFolderItem> CFolderItem::initFMItemWithFrame(const Rect& frame, int32_t itemType) {
    // This constructor is private, which std::make_shared could not reach, hence the plain new.
    return std::shared_ptr<CFolderItem>(new CFolderItem(frame, itemType, FM{}));
}

// Drops a single tap that is still waiting out its delay.
CFolderItem::~CFolderItem() { cancelPerforms(this); }

// The tile travels as a shared pointer of its own type, which is how the grid's delete handler
// gets it back, so the tile has to be owned by one.
void CFolderItem::post(const char* name) { NotificationCenter::defaultCenter().post(name, std::any(me())); }

// ---- Badge ----

void CFolderItem::setTipNum(int32_t n) {
    if (!tipBg_ || !tipLable_) return;
    if (n < 1) {
        tipBg_->setHidden(true);
        tipLable_->setHidden(true);
        return;
    }
    // The number picks the picture and is then capped: 7 gives the small one with "7", 42 the
    // large one with "42", 150 the large one with "99".
    ImagePtr picture = Image::named(n < 10 ? "list_down_tips1.png" : "list_down_tips2.png");
    // Without a picture the size is zero, and both badge views collapse to nothing instead of
    // failing.
    Size s = picture ? picture->size() : Size{};
    tipBg_->setImage(picture);
    // The left edge follows from the picture: one 30 wide starts at 180 - 30 = 150.
    tipBg_->setFrame({kBadgeRight - s.width, kBadgeTop, s.width, s.height});
    tipLable_->setFrame({kBadgeRight - s.width, kBadgeLabelTop, s.width, s.height});
    tipLable_->setText(std::to_string(n >= 100 ? 99 : n));
    tipBg_->setHidden(false);
    tipLable_->setHidden(false);
    bringSubviewToFront(tipBg_.get());
    bringSubviewToFront(tipLable_.get());
}

// ---- Playing mark ----

void CFolderItem::SetPlayButtonHL() {
    // Set before the post below, so observers that ask iPlayBtnHL() already see the tile as lit.
    iPlayBtnHL_ = true;
    if (isFM_) {
        iFolderFrame_->setImage(Image::named("net_radio_hl.png"));
        onAirMark_->setHidden(false);
    } else {
        for (unsigned state : {control_state::Normal, control_state::Highlighted})
            iPlayBtn_->setImage(Image::named("ipad_music_zhuanji_down.png"), state);
    }
    // Sent for both kinds of tile. SetPlayButtonNormal posts nothing, so an observer can darken
    // other tiles without setting off another round.
    post(kNotificationMarkPlayIcon);
}

void CFolderItem::SetPlayButtonNormal() {
    iPlayBtnHL_ = false;
    if (isFM_) {
        iFolderFrame_->setImage(Image::named("net_radio_bg.png"));
        onAirMark_->setHidden(true);
        return;
    }
    for (unsigned state : {control_state::Normal, control_state::Highlighted})
        iPlayBtn_->setImage(Image::named("ipad_music_zhuanji_on.png"), state);
}

void CFolderItem::HideDeleteBtn(bool hidden) {
    // As types 1 and 2 never show the button, they never count as being in edit mode and their
    // taps keep working.
    if (!iDeleteBtn_ || iItemType_ == 1 || iItemType_ == 2) return;
    iDeleteBtn_->setHidden(hidden);
}

void CFolderItem::playInList() {
    if (deleteButtonShown() || iPlayBtnHL_) return;
    post(kNotificationPlayList);
}

// ---- Buttons ----

void CFolderItem::playFolder() {
    // Compares the shown text, so kEmptyListText must stay equal to what the grid's songCount
    // gives for 0. Any other text, such as the one shown while syncing, passes as a list with
    // songs.
    if (iSongNumLabel_->text() == kEmptyListText) {
        ToastView::popToastWithText(std::string("此目录没有歌曲。"));
        return;
    }
    // The grid's label for this tile counts all tasks, so it can read "3首歌曲" while none of the
    // three has finished; the finished tasks are therefore checked on their own.
    if (iItemType_ == 2 && MusicDownloadManager::getInstance().getFinishTasks().empty()) {
        ToastView::popToastWithText(std::string("已下载中没有歌曲。"));
        return;
    }
    if (deleteButtonShown() || iPlayBtnHL_) return;
    // The engine announces the new list at once; the tab fills it on the notification below.
    auto engine = LvPlayEngine::sharePlayEngine();
    // The old song stops before the list is replaced, and the notification goes last because its
    // receiver fills the list set here.
    engine->stop();
    engine->setPlayList({}, iItemType_, name(), std::nullopt);
    post(kNotificationPlayFolder);
}

void CFolderItem::OnDeleteFolder() {
    // The tile only takes itself off the screen; the grid that holds it removes the stored list
    // and closes the gap when it gets the notification.
    FadeOut();
    post(kNotificationDeleteFolder);
}

// ---- Taps ----

// The touches go on to the grid as well, so that a drag that starts on a tile scrolls it; a touch
// that moved as far as a drag is no tap.
void CFolderItem::touchesBegan(const TouchSet& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (touches.empty()) return;
    // Window coordinates, because the tile moves along with the grid: measured inside the tile, a
    // scrolling drag could look like a finger that stood still.
    touchStart_ = touches.front()->windowLocation();
    // The second touch of a double tap calls off the opening that the first one scheduled.
    if (!isFM_ && touches.front()->tapCount() == 2) cancelPerforms(this, kSingleTouchSelector);
}

void CFolderItem::touchesEnded(const TouchSet& touches, const Event& event) {
    View::touchesEnded(touches, event);
    if (touches.empty()) return;
    const Point end = touches.front()->windowLocation();
    // Straight-line distance: 3 across and 4 down count as 5. A move of exactly kDragSlop is still
    // a tap.
    if (std::hypot(end.x - touchStart_.x, end.y - touchStart_.y) > ScrollView::kDragSlop) return;
    if (isFM_) {
        // A radio tile starts its channel at once; the screen showing it fills the list.
        auto engine = LvPlayEngine::sharePlayEngine();
        engine->stop();
        engine->setPlayList({}, kRadioListType, name(), std::nullopt);
        post(kNotificationPlayFolder);
        return;
    }
    const int taps = touches.front()->tapCount();
    if (taps == 1) {
        // Held weakly, so the waiting block does not keep a removed tile alive.
        std::weak_ptr<CFolderItem> weak = me();
        performAfter(me(), kSingleTouchSelector, kSingleTouchDelay, [weak] {
            if (auto tile = weak.lock()) tile->SingleTouch();
        });
    } else if (taps == 2) {
        MultipleTouch();
    }
}

void CFolderItem::SingleTouch() {
    // Tested when the delay ends, so a tile that entered edit mode in the meantime does not open
    // either.
    if (deleteButtonShown()) return;
    post(kNotificationSingleTouch);
}

// ---- Animations ----

void CFolderItem::FadeIn() {
    View::beginAnimations();
    View::setAnimationDuration(kFadeDuration);
    setAlpha(1);
    View::commitAnimations();
}

void CFolderItem::FadeOut() {
    // The superview may let go of the tile before the fade ends, so the completion locks a weak
    // pointer first.
    std::weak_ptr<CFolderItem> weak = me();
    View::animate(kFadeDuration, [this] { setAlpha(0); },
                  [weak](bool) {
                      if (auto tile = weak.lock()) tile->removeFromSuperview();
                  });
}

// Raises only the cover's alpha; the caller has to set it to 0 beforehand or there is nothing to
// see.
void CFolderItem::AlbumFadeIn() {
    View::beginAnimations();
    View::setAnimationDuration(kAlbumFadeDuration);
    iImage_->setAlpha(1);
    View::commitAnimations();
}

// ---- Covers of its own ----

void CFolderItem::showCover(ImagePtr picture) {
    // A missing picture leaves the current cover and iHasImage_ as they are.
    if (!picture) return;
    iImage_->setAlpha(0);
    iImage_->setImage(std::move(picture));
    AlbumFadeIn();
    iHasImage_ = true;
}

void CFolderItem::RequestPicInItemSync(const std::optional<std::string>& song, const std::optional<std::string>& singer,
                                       const std::optional<std::string>& album) {
    // The parts are joined as song, singer, album, with a missing one as empty text: "A", "B", "C"
    // give "ABC". RequestPicInItemSyncCallBack must build its key in the same order or the entry
    // it stores is never found here.
    const std::string key = song.value_or("") + singer.value_or("") + album.value_or("");
    // An entry without picture data does not count as a hit and falls through to the request.
    if (auto cached = MusicData::getInstance().findItemByKey(key); cached && cached->songImage) {
        showCover(Image::withData(*cached->songImage));
        return;
    }
    FacadePictureRequest request;
    request.kind = 1;
    request.songName = song;
    request.singerName = singer;
    request.albumName = album;
    request.listType = iItemType_;
    request.cacheOnly = true;
    std::weak_ptr<CFolderItem> weak = me();
    request.syncCallBack = [weak](CCmdAlbum& holder) {
        if (auto tile = weak.lock()) tile->RequestPicInItemSyncCallBack(holder);
    };
    FacadeRequest record = request;
    LvFacade::sendMessage(kPictureMessage, me(), &record);
}

void CFolderItem::RequestPicInItemSyncCallBack(CCmdAlbum& holder) {
    // With no result or no picture the tile keeps its cover, and nothing is stored, so a later
    // call asks again.
    if (!holder.found() || !holder.picture()) return;
    const std::string key = holder.songName().value_or("") + holder.singerName().value_or("") +
                            holder.albumName().value_or("");
    auto entry = MusicItem::initWithKey(key);
    entry->songImage = holder.picture();
    // Stored so that the next tile with the same names is served from memory without a request.
    MusicData::getInstance().addMusicItem(entry);
    showCover(Image::withData(*holder.picture()));
}
