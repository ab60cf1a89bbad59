/*
 * Shows the user's favourite lists as a grid of tiles and either opens a tile's songs in a dialog
 * or plays them at once. List requests leave through three requesters (sync_, dialogSongs_,
 * quickPlay_), and the notification handlers accept only answers that belong to one of them.
 * _itemsArray feeds the grid, so a change to it or to a tile has to be followed by reloadGrid.
 * _openedItem is the tile behind a dialog, _playedItem the one last chosen for playing, and
 * _imageLimitArray lists the tiles holding fetched covers, oldest first.
 */
#include "library/FavoriteViewController.h"

#include <algorithm>
#include <cstdio>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/DemandHistoryVC.h"
#include "account/KivoLoginViewController.h"
#include "account/UserManager.h"
#include "kit/ui/Image.h"
#include "kit/ui/Window.h"
#include "online/NetSongListViewController.h"
#include "player/LvPlayEngine.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionFavoList.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";
constexpr const char* kLoadingTip = "正在获取歌曲列表";
constexpr const char* kTimeoutText = "连接超时，请稍候重试。";
constexpr const char* kNetworkText = "网络连接异常，请检查网络后重试。";
constexpr const char* kUnknownListTitle = "未知列表";
constexpr const char* kEmptyTileCaption = "0首歌曲";
// The online kind of a picture request.
constexpr int32_t kOnlinePicture = 3;

// In each pair the landscape frame comes first and the portrait frame second.
const Place kRootPlace{{0, 0, 1024, 546}, {0, 0, 768, 806}};
const Place kGridPlace{{18, 40, 988, 506}, {12, 40, 744, 766}};
const Place kNamePlace{{856, 5, 141, 30}, {600, 5, 141, 30}};
const Place kSpinnerPlace{{430, 230, 30, 30}, {300, 330, 30, 30}};
const Place kSyncingTipPlace{{470, 230, 300, 30}, {340, 330, 300, 30}};
const Place kNoticePlace{{239, 66, 546, 441}, {122, 166, 546, 441}};
const Place kNoticeButtonPlace{{365, 420, 302, 46}, {248, 520, 302, 46}};

// A failed list answer's text.
const char* listFailureText(int32_t code) {
    switch (code) {
        case kResultTimeout: return kTimeoutText;
        case kResultNoSession:
        case kResultNetError: return kNetworkText;
        default: return FavoriteViewController::kListFailedText;
    }
}

// A reply that is missing counts the same as one without items, so callers may pass the pointer
// unchecked.
bool holdsLists(const CCmdNormalList* reply) { return reply && !reply->items().empty(); }

// A button of the account strip: white bold title with a dark shadow over its two pictures.
std::shared_ptr<Button> stripButton(const Rect& frame, ImagePtr normal, ImagePtr highlighted, const std::string& label) {
    auto b = std::make_shared<Button>(ButtonType::Custom, frame);
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel(label);
    b->setBackgroundImage(std::move(normal), control_state::Normal);
    b->setBackgroundImage(std::move(highlighted), control_state::Highlighted);
    b->setTitleColor(Color::white(), control_state::Normal);
    b->setTitleShadowColor(Color::rgb255(25, 73, 98), control_state::Normal);
    b->titleLabel()->setShadowOffset({0, 2});
    b->titleLabel()->setFont(Font::boldSystem(16));
    // Starts hidden like the grid; setAccountViewsHidden switches the grid and both buttons
    // together.
    b->setHidden(true);
    return b;
}

}  // namespace

// ---- Building and layout ----

void FavoriteViewController::loadView() {
    auto v = makeClearView({0, 0, 1024, 627});
    setView(v);
    // Below everything else.
    if (kivoLoginViewController_) v->addSubview(kivoLoginViewController_->view());
    buildAccountViews();
    // reLayout sets the frames of the notice and its button without a null check whenever the grid
    // exists, so they have to be there before the first layout.
    addForbiddenView();
    // The new views carry the frames they were built with, so an orientation remembered from an
    // earlier load no longer describes them.
    orientation_ = 0;
}

void FavoriteViewController::buildAccountViews() {
    auto v = view();
    // The views are added from bottom to top: the grid, the strip picture over its upper edge,
    // then the buttons on the strip. Their frames are the landscape ones until reLayout runs.
    _contentTable = makeTileGridTable(Rect{0, 0, 1024, 627}, me());
    _contentTable->setHidden(true);
    v->addSubview(_contentTable);

    strip_ = std::make_shared<ImageView>(Rect{0, 0, 1024, 42});
    strip_->setTag(kStripTag);
    strip_->setImage(pictureByPath("ipad_music_black_bg"));
    v->addSubview(strip_);

    // The controller owns the button, so a strong pointer in the button's action would keep both
    // alive for good.
    std::weak_ptr<FavoriteViewController> weak = me();
    syncbutton_ = stripButton({22, 5, 110, 30}, pictureByPath("favorite_sync"), pictureByPath("favorite_sync_hl"),
                              "dcFavoriteViewControllersyncbutton");
    syncbutton_->setTitle("同步收藏", control_state::Normal);
    syncbutton_->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    syncbutton_->addTarget(weak, [weak](Control* c) {
        if (auto s = weak.lock()) s->onSyncFavro(c);
    }, control_event::TouchUpInside);
    v->addSubview(syncbutton_);

    nickNameButton_ = stripButton({856, 5, 140, 30}, Image::named("favorite_nickname.png"),
                                  Image::named("favorite_nickname_hl.png"),
                                  "dcFavoriteViewControllernickNameButton");
    nickNameButton_->titleLabel()->setTextAlignment(TextAlignment::Center);
    // Shows the account number for now; setNickNameOnlogin replaces it once a nickname is known.
    nickNameButton_->setTitle("用户: " + account(), control_state::Normal);
    v->addSubview(nickNameButton_);

    activityView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    activityView_->setFrame({430, 230, 30, 30});
    v->addSubview(activityView_);

    activityTip_ = std::make_shared<Label>(Rect{470, 230, 300, 30});
    activityTip_->setTextColor(Color::white());
    activityTip_->setBackgroundColor(Color::clear());
    activityTip_->setTextAlignment(TextAlignment::Left);
    // The platform's tenth font family stands behind this label; the system family serves here.
    activityTip_->setFont(Font::system(16));
    activityTip_->setAdjustsFontSizeToFitWidth(true);
    activityTip_->setNumberOfLines(0);
    activityTip_->setText(kSyncingTip);
    activityTip_->setHidden(true);
    v->addSubview(activityTip_);
}

void FavoriteViewController::viewDidLoad() {
    if (auto user = UserManager::shareUserManager().getLoginUser()) {
        setNickNameOnlogin(user->nickName().empty() ? std::nullopt : std::optional(user->nickName()), user->kivoNum());
        if (kivoLoginViewController_) kivoLoginViewController_->setLoginKivoID(user->kivoNum());
        // The tiles stored with the user fill the grid without waiting for a server answer.
        _itemsArray = user->userListArray();
        loginSuccess();
    }
    // Comes after the tiles are loaded because it writes to the first tile and does nothing while
    // there is none.
    updateDemandNum();
}

void FavoriteViewController::viewDidUnload() {
    if (_contentTable) {
        // The view tree may hold the table longer than this member does, so it is detached first
        // and cannot ask for rows while the tiles are being cleared.
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
    _contentTable.reset();
    strip_.reset();
    syncbutton_.reset();
    nickNameButton_.reset();
    activityView_.reset();
    activityTip_.reset();
    iForbiddenIPView_.reset();
    forbiddenbutton_.reset();
    // The tiles are dropped with the views; viewDidLoad takes them from the logged-in user again.
    _itemsArray.clear();
    _imageLimitArray.clear();
}

void FavoriteViewController::viewWillAppear(bool animated) {
    // The device may have been turned and another list started while the view was away, so the
    // layout and the playing mark are both brought up to date.
    reLayout(Display::shared().statusBarOrientation(), 0);
    calculateSelected();
    if (kivoLoginViewController_) kivoLoginViewController_->viewWillAppear(animated);
    if (_mediaDetailVC) _mediaDetailVC->viewWillAppear(animated);
    if (demandHistoryVC_) demandHistoryVC_->viewWillAppear(animated);
}

void FavoriteViewController::viewDidAppear(bool animated) {
    if (kivoLoginViewController_) kivoLoginViewController_->viewDidAppear(animated);
}

void FavoriteViewController::viewDidDisappear(bool) {
    if (!_contentTable) return;
    // Only the covers on screen are kept while the tab is away.
    std::vector<KvFolderPtr> shown;
    // A hidden grid counts as showing nothing, so then the server lists all lose their covers.
    if (!_contentTable->isHidden())
        for (const auto& cell : _contentTable->visibleCells())
            if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell))
                for (const auto& tile : row->getFolderArray()) shown.push_back(tile);
    for (const auto& tile : _itemsArray) {
        // Tiles of other types keep their pictures, since only server lists are cleared here.
        if (tile->itemType() != kKvFolderServerList || std::find(shown.begin(), shown.end(), tile) != shown.end()) continue;
        tile->setIconImage(nullptr);
        // Keeps the list in step with the covers really held, as its length is what kCoverLimit is
        // checked against. requestCover can fetch the picture again later, because it skips only
        // tiles that have one.
        std::erase(_imageLimitArray, tile);
    }
    reloadGrid();
}

void FavoriteViewController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    if (kivoLoginViewController_) kivoLoginViewController_->willRotateToInterfaceOrientation(o, duration);
    if (_mediaDetailVC) _mediaDetailVC->willRotateToInterfaceOrientation(o, duration);
    if (demandHistoryVC_) demandHistoryVC_->willRotateToInterfaceOrientation(o, duration);
}

void FavoriteViewController::reLayout(int o, double) {
    // Frames, pictures and rows are redone only when orientationClassChanges reports a change,
    // while the orientation itself is stored in every case.
    if (isViewLoaded() && _contentTable && orientationClassChanges(orientation_, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kRootPlace.of(portrait));
        _contentTable->setFrame(kGridPlace.of(portrait));
        // Has to be set before the reload below, as numberOfRowsInSection divides by it.
        itemCountPerLine_ = portrait ? 4 : 5;
        strip_->setFrame({0, 0, portrait ? 768.0 : 1024.0, 42});
        strip_->setImage(pictureByPath(portrait ? "ipad_music_black_bg_sp" : "ipad_music_black_bg"));
        nickNameButton_->setFrame(kNamePlace.of(portrait));
        activityView_->setFrame(kSpinnerPlace.of(portrait));
        activityTip_->setFrame(kSyncingTipPlace.of(portrait));
        iForbiddenIPView_->setFrame(kNoticePlace.of(portrait));
        forbiddenbutton_->setFrame(kNoticeButtonPlace.of(portrait));
        // The rows are filled for the orientation they are laid out in.
        orientation_ = o;
        reloadGrid();
    }
    orientation_ = o;
}

void FavoriteViewController::setAccountViewsHidden(bool hidden) {
    // The casts give the three pointers one common type for the loop; each can be null once the
    // view is unloaded. The strip picture is left as it is.
    for (View* v : {static_cast<View*>(_contentTable.get()), static_cast<View*>(syncbutton_.get()),
                    static_cast<View*>(nickNameButton_.get())})
        if (v) v->setHidden(hidden);
}

void FavoriteViewController::stopSyncing() {
    // A sync answer can arrive after the views are unloaded, hence the checks.
    if (activityView_) activityView_->stopAnimating();
    if (activityTip_) activityTip_->setHidden(true);
}

void FavoriteViewController::reloadGrid() {
    if (_contentTable) _contentTable->reloadData();
}

std::string FavoriteViewController::account() const {
    return kivoLoginViewController_ ? kivoLoginViewController_->loginKivoID() : std::string();
}

// ---- The tiles ----

void FavoriteViewController::reloadFavouriteListData(const CCmdNormalList* reply) {
    // A reply with lists replaces the tiles. One without lists leaves the present tiles standing,
    // so a failed sync does not empty the grid; only when there are none does the dedications tile
    // stand in alone.
    if (holdsLists(reply)) {
        _itemsArray = UserManager::tilesFromReply(*reply);
        // The entries refer to the tiles just replaced and would otherwise use up places under the
        // cover limit.
        _imageLimitArray.clear();
    } else if (_itemsArray.empty()) {
        _itemsArray = {UserManager::dedicationsTile()};
        _imageLimitArray.clear();
    }
    loginSuccess();
    reloadGrid();
    // The tiles may be new objects, so the demand count has to be written to the first one again.
    updateDemandNum();
}

void FavoriteViewController::setNickNameOnlogin(const std::optional<std::string>& nickName,
                                                const std::optional<std::string>& account) {
    if (!nickNameButton_) return;
    // The nickname is preferred, then the account number; with neither, the bare caption remains.
    std::string title = "用户:";
    if (nickName && !nickName->empty()) title = "用户: " + *nickName;
    else if (account && !account->empty()) title = "用户: " + *account;
    nickNameButton_->setTitle(title, control_state::Normal);
}

void FavoriteViewController::calculateSelected() {
    auto engine = LvPlayEngine::sharePlayEngine();
    const int32_t playingType = engine->playListType();
    const std::optional<std::string> playingTitle = engine->getListTitle();
    bool changed = false;
    for (const auto& tile : _itemsArray) {
        // Type and title must both match, so a list of another kind with the same name stays
        // unmarked. Tiles are not compared by identity, which lets the mark survive a sync that
        // replaces them.
        const bool playing = tile->itemType() == playingType && playingTitle == tile->line1String();
        changed = changed || playing != tile->isSelected();
        tile->setIsSelected(playing);
    }
    // The grid is reloaded only if some mark really changed, as this runs each time the view
    // appears.
    if (changed) reloadGrid();
}

void FavoriteViewController::updateDemandNum() {
    const int32_t count = UserManager::shareUserManager().orderSongNum();
    // The count belongs to the first tile. A count of 0 does not clear an old one; that happens in
    // handleFolderOpened when the tile is opened.
    if (!_contentTable || _itemsArray.empty() || count <= 0) return;
    _itemsArray.front()->setDemandCount(count);
    reloadGrid();
}

void FavoriteViewController::onDemandNumUpdate(const Notification& n) {
    int64_t count = 0;
    // any_cast matches the exact type only, so both integer widths are tried; any other content
    // leaves 0 and is ignored below.
    if (const auto* i = std::any_cast<int>(&n.object)) count = *i;
    else if (const auto* l = std::any_cast<int64_t>(&n.object)) count = *l;
    if (!_contentTable || _itemsArray.empty() || count <= 0) return;
    _itemsArray.front()->setDemandCount(int32_t(count));
    reloadGrid();
}

int FavoriteViewController::numberOfRowsInSection(TableView*, int) {
    if (itemCountPerLine_ <= 0) return 0;
    // Rounds up so that a partly filled last row counts: 21 tiles give (21 + 4) / 5 = 5 rows in
    // landscape and (21 + 3) / 4 = 6 in portrait.
    return (int(_itemsArray.size()) + itemCountPerLine_ - 1) / itemCountPerLine_;
}

TableViewCellPtr FavoriteViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // With no cell to reuse, or one of another class, the cast gives null and a new cell is made.
    auto cell = std::dynamic_pointer_cast<KvFolderCell>(table->dequeueReusableCellWithIdentifier(KvFolderCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, KvFolderCell::kReuseIdentifier);
    // The cell gets the whole tile array with its row number and picks its own tiles, so the
    // orientation passed here has to agree with itemCountPerLine_.
    cell->setCellWithData(&_itemsArray, ip.row, orientation_, std::weak_ptr<FolderCellViewDelegate>(me()));
    return cell;
}

// ---- Sync ----

void FavoriteViewController::onSyncFavro(Control*) {
    if (!isViewLoaded()) return;
    // The grid makes room for the spinner and the tip, which stay until responseToRequestDir
    // accepts the answer and calls stopSyncing.
    _contentTable->setHidden(true);
    activityView_->startAnimating();
    activityTip_->setHidden(false);
    sync_.send(CActionFavoList::kServerLists, FacadeFavoRequest{account(), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

void FavoriteViewController::responseToRequestDir(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    // Answers to other requests are left alone; done is called only for the one sync_ is waiting
    // for.
    if (!answer || !sync_.isFor(*answer)) return;
    sync_.done();
    const auto* reply = answer->dataAs<CCmdNormalList>();
    const bool lists = holdsLists(reply);
    auto form = kivoLoginViewController_;
    // Stays null when a login or sync brings lists, and then no message is shown.
    const char* text = nullptr;
    switch (answer->actionCmdId()) {
        case CActionFavoList::kLogin:
        case CActionFavoList::kServerLists:
            // The login counts as successful even if the account has no lists; that case only adds
            // the empty-list message.
            if (form) form->onLoginSuccess();
            if (!lists) text = kEmptyListText;
            break;
        case kResultTimeout: text = kTimeoutText; break;
        case kResultNoSession:
        case kResultNetError: text = kNetworkText; break;
        case kResultEmpty: text = kEmptyListText; break;
        default: text = lists ? kNetworkText : kEmptyListText; break;
    }
    if (text && form) form->showPopDialog(text);
    // Runs after failures too: without lists in the reply the present tiles are kept.
    reloadFavouriteListData(reply);
    stopSyncing();
}

// ---- The lists ----

void FavoriteViewController::requestListSongs(FacadeRequester& purpose, const KvFolderPtr& tile) {
    // The dialog and quick play send the same command, so the requester passed in is what later
    // tells responseFavorSong whom the songs are for.
    purpose.send(CActionFavoList::kListSongs,
                 FacadeFavoRequest{account(), std::nullopt, std::nullopt, std::nullopt, tile->dirID()});
}

void FavoriteViewController::requestCover(const KvFolderPtr& tile, const LvMediaInfoPtr& firstSong) {
    if (!tile || tile->iconImage() || !firstSong) return;
    // The picture answer carries only a song id, so the tile remembers its first song's id;
    // responseToRequestPic finds the tile by it.
    tile->setIdentification(firstSong->musicId().value_or(""));
    FacadePictureRequest record;
    record.kind = kOnlinePicture;
    record.musicId = firstSong->musicId();
    record.songName = firstSong->songName();
    record.singerName = firstSong->singerName();
    record.albumName = firstSong->albumName();
    record.listType = tile->itemType();
    const FacadeRequest request = std::move(record);
    LvFacade::sendMessage(CActionAlbumImage::kMessage, selfPtr(), &request);
}

void FavoriteViewController::handleFolderOpened(const KvFolderPtr& folder) {
    if (!folder || !_contentTable) return;
    if (folder->itemType() == kKvFolderServerList) {
        _openedItem = folder;
        // An answer for a list opened earlier must not fill the new dialog.
        dialogSongs_.drop();
        _mediaDetailVC = NetSongListViewController::create();
        _mediaDetailVC->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
        _mediaDetailVC->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me()));
        _mediaDetailVC->setKvFolder(folder);
        showSongList(_mediaDetailVC, folder);
        _mediaDetailVC->setActivity(true, kLoadingTip);
        _mediaDetailVC->setSongListName(folder->line1String());
        _mediaDetailVC->setListIcon(folder->iconImage());
        _mediaDetailVC->setListInfo(folder->line2String());
        // Sent once the dialog is set up, since responseFavorSong puts the songs straight into it.
        requestListSongs(dialogSongs_, folder);
        return;
    }
    // Only a tile that opens something becomes the opened one: the list dialog keeps its own.
    if (folder->itemType() != kKvFolderDedicationInbox || _mediaDetailVC) return;
    _openedItem = folder;
    demandHistoryVC_ = DemandHistoryVC::create();
    demandHistoryVC_->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    demandHistoryVC_->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me()));
    // Opening the tile counts as having seen the new dedications, so its number goes away.
    if (folder->demandCount() > 0) {
        folder->setDemandCount(0);
        reloadGrid();
    }
    demandHistoryVC_->setKvFolder(folder);
    showSongList(demandHistoryVC_, folder);
    demandHistoryVC_->setActivity(true, kLoadingTip);
    demandHistoryVC_->setSongListName("我的点歌");
    demandHistoryVC_->setListIcon(Image::named("favorite_diange_cover.png"));
    // This dialog is told to load its own songs, whereas a server list is requested above through
    // dialogSongs_.
    demandHistoryVC_->refreshSongList();
}

void FavoriteViewController::handleFolderSelected(const KvFolderPtr& folder) {
    if (!folder) return;
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
    folder->setIsSelected(true);
    reloadGrid();
    // The tile played last is unmarked even when it is this one: its mark comes back with its list.
    if (_playedItem) _playedItem->setIsSelected(false);
    _playedItem = folder;
    // Other tiles are marked as played, but no songs are requested for them here.
    if (folder->itemType() != kKvFolderServerList) return;
    // Tells responseFavorSong that a quick play is waiting; without it the songs that arrive are
    // not played.
    _isFastPlay = true;
    requestListSongs(quickPlay_, folder);
}

void FavoriteViewController::responseFavorSong(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer) return;
    // One handler serves both purposes, and the requester that recognises the answer decides where
    // it goes. If both did, the dialog would take it.
    const bool forDialog = dialogSongs_.isFor(*answer);
    const bool forQuickPlay = quickPlay_.isFor(*answer);
    if (!forDialog && !forQuickPlay) return;
    (forDialog ? dialogSongs_ : quickPlay_).done();
    const int32_t code = answer->actionCmdId();

    // A successful answer repeats the command that was sent; any other code is treated as a
    // failure.
    if (code != CActionFavoList::kListSongs) {
        const std::string text = listFailureText(code);
        if (forDialog) {
            if (_mediaDetailVC) {
                // Hands the dialog an empty result before the message, as the branch for an answer
                // without songs does too.
                _mediaDetailVC->appendSongListArray(std::nullopt);
                _mediaDetailVC->requestFailure(text);
            }
            return;
        }
        if (_playedItem) {
            // handleFolderSelected marked the tile before the songs were there, so the mark is
            // taken back.
            _playedItem->setIsSelected(false);
            reloadGrid();
        }
        if (_isFastPlay) ToastView::popToastWithText(text);
        _isFastPlay = false;
        return;
    }

    // A reply that cannot be converted becomes an empty list and is handled like one without
    // songs.
    const auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(answer->dataAs<CCmdNormalList>())
                           .value_or(std::vector<LvMediaInfoPtr>{});
    if (forDialog) {
        if (!_mediaDetailVC) return;
        if (songs.empty()) {
            _mediaDetailVC->appendSongListArray(std::nullopt);
            // The tile's caption tells two cases apart: if it already says "0首歌曲" the list is
            // known to be empty, otherwise songs were expected and their absence is reported as a
            // failure.
            if (_openedItem && _openedItem->line2String() == kEmptyTileCaption) _mediaDetailVC->requestNoMusicList(kEmptyListText);
            else _mediaDetailVC->requestFailure(kListFailedText);
            return;
        }
        // The whole list comes at once: the dialog never asks for a further page.
        _mediaDetailVC->setSongSum(int32_t(songs.size()));
        _mediaDetailVC->appendSongListArray(songs);
        _mediaDetailVC->setDirID(kServerListDirID);
        // The first song supplies the cover for a tile that has none yet.
        requestCover(_mediaDetailVC->kvFolder(), songs.front());
        return;
    }
    if (!_isFastPlay) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    engine->setPlayList(songs, _playedItem ? _playedItem->itemType() : kKvFolderServerList,
                        _playedItem ? _playedItem->line1String() : kUnknownListTitle, kServerListDirID);
    engine->play();
    // Reads the type and title from the engine, so it has to follow setPlayList. It also restores
    // the mark of a tile that was chosen twice in a row.
    calculateSelected();
    _isFastPlay = false;
    // front must not be called on an empty list.
    if (!songs.empty()) requestCover(_playedItem, songs.front());
}

void FavoriteViewController::requestNextPage() {
    if (!_openedItem) {
        if (_mediaDetailVC) _mediaDetailVC->requestFailure(kEmptyListText);
        return;
    }
    // Asks for the complete list again, as the request names only the list and no page.
    requestListSongs(dialogSongs_, _openedItem);
}

// ---- Covers ----

void FavoriteViewController::responseToRequestPic(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    // Picture answers are matched by the receiving controller and the command type, not by a
    // requester as the song lists are.
    if (!answer || !answer->isForDelegate(selfPtr())) return;
    if (answer->cmdId() != int32_t(CActionAlbumImage::kCmdType)) return;
    const auto* reply = answer->dataAs<CCmdAlbum>();
    if (!reply || !reply->picture()) return;
    const std::string songId = reply->musicId().value_or("");
    auto picture = Image::withData(*reply->picture());
    bool changed = false;
    for (const auto& tile : _itemsArray) {
        // Tiles whose lists begin with the same song share an id, so the loop goes on and one
        // picture can serve several of them. A tile that already has a cover keeps it.
        if (tile->iconImage() || tile->identification() != songId) continue;
        tile->setIconImage(picture);
        // Erasing before appending keeps each tile in the list once and makes it the newest.
        std::erase(_imageLimitArray, tile);
        _imageLimitArray.push_back(tile);
        // The oldest cover gives way: if the limit were 3 with A, B and C listed, adding D would
        // clear A's picture and leave B, C, D.
        if (_imageLimitArray.size() > kCoverLimit) {
            _imageLimitArray.front()->setIconImage(nullptr);
            _imageLimitArray.erase(_imageLimitArray.begin());
        }
        changed = true;
        // The dialog was opened with the tile's picture of that moment, so a cover that arrives
        // later is passed on to it.
        if (tile == _openedItem && _mediaDetailVC) _mediaDetailVC->setListIcon(picture);
    }
    if (changed) reloadGrid();
}

// ---- The dialogs ----

void FavoriteViewController::releaseDialogs() {
    // Dropped first, so that songs still on their way find no dialog waiting for them.
    dialogSongs_.drop();
    demandHistoryVC_.reset();
    _mediaDetailVC.reset();
    _openedItem.reset();
}

void FavoriteViewController::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    // A null argument would equal a dialog member that is empty and be taken for that dialog
    // closing.
    if (!dialog) return;
    if (dialog == std::static_pointer_cast<Rotate3dAnimationView>(demandHistoryVC_)) {
        demandHistoryVC_.reset();
    } else if (dialog == std::static_pointer_cast<Rotate3dAnimationView>(_mediaDetailVC)) {
        // A list still on its way belongs to no dialog any more.
        dialogSongs_.drop();
        _openedItem.reset();
        _mediaDetailVC.reset();
    }
}
