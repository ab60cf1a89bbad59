/*
 * Shows the songs of one local list and lets the user play, remove and add them. The type of the
 * tile or tile model picks a loader, which fills the captions and builds row models; the table
 * callbacks then read those rows. A tap hands the list to the play engine, whose notifications
 * come back here and refresh the marks. Edits go to AppData, are saved, and then the rows are
 * rebuilt from it. The folder item or tile model has to be set before the view loads, since
 * without either the type is 0 and no loader runs.
 */
#include "library/MediaDetailViewController.h"

#include "LvUtils/LvUtilMediaListConvert.h"
#include "kit/core/IndexedCollation.h"
#include "kit/ui/Window.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvIPodAudioPlayer.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/PlayNotificationCell.h"
#include "protocol/AppData.h"
#include "shell/DialogWidgets.h"
#include "library/LirvoPickerTableController.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MusicInfoCell.h"
#include "shell/OrientationLayout.h"
#include "shell/RootViewController.h"

using namespace kit;

namespace {

constexpr const char* kDeviceSongsTitle = "本地歌曲";
// Landscape frame first, portrait second, inside the background picture. The table fills what is
// right of the caption column and below the buttons: 192 + 832 = 1024 and 50 + 496 = 546 in
// landscape, 192 + 576 = 768 and 50 + 756 = 806 in portrait. A change to kBackgroundPlace has to
// be carried over here.
const Place kTablePlace{{192, 50, 832, 496}, {192, 50, 576, 756}};
const Place kBackgroundPlace{{0, 0, 1024, 546}, {0, 0, 768, 806}};
// The edit and done buttons share this frame; the add button stands 96 to its left in both
// orientations, which leaves a gap of 15 beside its width of 81.
const Place kEditPlace{{928, 8, 81, 35}, {672, 8, 81, 35}};
const Place kAddPlace{{832, 8, 81, 35}, {576, 8, 81, 35}};
const Place kTipPlace{{200, 240, 700, 20}, {100, 340, 700, 20}};

std::string songCount(size_t n) { return std::to_string(n) + "首歌曲"; }

// A caption of the list's picture.
std::shared_ptr<Label> captionLabel(const Rect& frame, const Color& color, double size) {
    auto label = View::make<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(Font::system(size));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setNumberOfLines(0);
    return label;
}

// The record the engine knows a list item by.
LvMediaInfoPtr mediaInfoOf(const IPodMusicInfoItem& item) {
    auto song = std::make_shared<LvMediaInfo>();
    song->setSongName(item.songName().value_or(""));
    song->setSingerName(item.singerName().value_or(""));
    song->setAlbumName(item.albumName().value_or(""));
    song->setDuration(item.duration());
    song->setNetMediaAction(item.netMediaAction());
    // A persistent ID makes the record type 2, known by that ID and its asset URL; without one it
    // is type 1, known by music ID, file path and quality. applyPlayingMark tells the two types
    // apart in the same way, so both have to change together.
    if (item.persistentID()) {
        song->setMusicType(2);
        song->setMusicId(item.persistentID());
        song->setIPodURL(item.assetURL().value_or(""));
    } else {
        song->setMusicType(1);
        song->setMusicId(item.musicid());
        song->setFilePath(item.filename().value_or(""));
        song->setHqType1(item.qualityType());
    }
    return song;
}

// The list of the engine made from a local list; nothing plays when an item lacks a name.
std::vector<LvMediaInfoPtr> playList(const std::vector<IPodMusicInfoItemPtr>& items) {
    return LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(items).value_or(std::vector<LvMediaInfoPtr>{});
}

// Looks a singer or album up with find, so an unknown key gives an empty list and adds nothing to
// the library's map. The answer is a copy, which callers may keep while the library changes.
template <class Groups>
std::vector<IPodMusicInfoItemPtr> groupOf(const Groups& groups, const std::string& key) {
    auto it = groups.find(key);
    return it == groups.end() ? std::vector<IPodMusicInfoItemPtr>{} : it->second;
}

}  // namespace

MediaDetailViewController::MediaDetailViewController() = default;

MediaDetailViewController::~MediaDetailViewController() {
    // The notification handlers hold a bare pointer to the page, so they are dropped before
    // anything else is torn down.
    UnregisteNotification();
    if (table_) {
        table_->setDataSource({});
        table_->setDelegate({});
    }
}

// ---- Building ----

void MediaDetailViewController::loadView() {
    Rotate3dAnimationView::loadView();
    // The page owns its buttons, so a strong pointer in their actions would keep the page alive
    // for good. Locking the weak one also holds the page until the method returns, which matters
    // when onClose takes it off the stack.
    std::weak_ptr<MediaDetailViewController> weak = me();
    auto action = [weak](void (MediaDetailViewController::*method)()) {
        return [weak, method](Control*) {
            if (auto page = weak.lock()) ((*page).*method)();
        };
    };

    bgImageView_ = View::make<ImageView>(kBackgroundPlace.land);
    bgImageView_->setImage(pictureByPath("content_bg"));
    bgImageView_->setTag(kBackgroundTag);
    // The buttons and the table are all subviews of this picture, so it has to let touches through
    // to them.
    bgImageView_->setUserInteractionEnabled(true);
    getRootView()->addSubview(bgImageView_);

    closeButton_ = dialog::makeListButton({15, 8, 65, 35}, "  返回", "dlg_back", "dlg_back_hl",
                                          "dcMediaDetailViewControllerkillButton");
    closeButton_->setTag(kCloseButtonTag);
    closeButton_->addAction(action(&MediaDetailViewController::onClose), control_event::TouchUpInside);
    bgImageView_->addSubview(closeButton_);

    editButton_ = dialog::makeListButton(kEditPlace.land, "编辑", "dlg_close", "dlg_close_hl",
                                         "dcMediaDetailViewControllereditButton");
    editButton_->addAction(action(&MediaDetailViewController::onEdit), control_event::TouchUpInside);
    // Stays hidden until loadUserSongsArray finds the page showing a user list; the done and add
    // buttons wait for onEdit.
    editButton_->setHidden(true);
    bgImageView_->addSubview(editButton_);
    doneButton_ = dialog::makeListButton(kEditPlace.land, "完成", "btn_complete", "btn_complete_hl",
                                         "dcMediaDetailViewControllerdoneButton");
    doneButton_->addAction(action(&MediaDetailViewController::onDone), control_event::TouchUpInside);
    doneButton_->setHidden(true);
    bgImageView_->addSubview(doneButton_);
    addButton_ = dialog::makeListButton(kAddPlace.land, "添加歌曲", "dlg_close", "dlg_close_hl",
                                        "dcMediaDetailViewControlleraddButton");
    addButton_->addAction(action(&MediaDetailViewController::onAdd), control_event::TouchUpInside);
    addButton_->setHidden(true);
    bgImageView_->addSubview(addButton_);

    iImage_ = View::make<ImageView>(Rect{21, 73, 147, 146});
    iImage_->setBackgroundColor(Color::clear());
    bgImageView_->addSubview(iImage_);
    listTitle_ = captionLabel({20, 239, 150, 24}, Color::rgb255(43, 43, 43), 16);
    bgImageView_->addSubview(listTitle_);
    listInfo_ = captionLabel({20, 260, 150, 20}, Color::rgb255(56, 92, 121), 14);
    bgImageView_->addSubview(listInfo_);

    table_ = View::make<TableView>(kTablePlace.land, TableViewStyle::Plain);
    table_->setBackgroundColor(Color::clear());
    table_->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    table_->setSeparatorColor(Color::rgb255(242, 242, 242));
    table_->setRowHeight(kRowHeight);
    table_->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    table_->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    bgImageView_->addSubview(table_);

    tipLabel_ = View::make<Label>(kTipPlace.land);
    tipLabel_->setBackgroundColor(Color::clear());
    tipLabel_->setTextColor(Color::black());
    tipLabel_->setTextAlignment(TextAlignment::Center);
    tipLabel_->setFont(Font::system(16));
    tipLabel_->setHidden(true);
    bgImageView_->addSubview(tipLabel_);
    // The frames above are the landscape ones and no orientation has been laid out yet; reLayout
    // stores the real one when the page appears.
    _orientation = 0;
}

void MediaDetailViewController::viewDidLoad() {
    Rotate3dAnimationView::viewDidLoad();
    loadSongsArray();
    RegisteNotification();
    // A scan may already be running when the page opens, so the tip is shown here as well as in
    // onSyncMedia.
    if (LvIPodMediaMgr::shareLvIPodMediaMgr()->isSyncronizing()) showSyncing(true);
    // The singer and album loaders leave their rows unmarked, so this gives them their marks. On a
    // user list it replaces the marks set by the loader with ones that also require this list to
    // be the one playing.
    applyPlayingMark();
}

// Drops the views but keeps the rows and the list they came from. The page can therefore live on
// without views, which is why the loaders and handlers test table_, listTitle_ or bgImageView_
// before they touch them.
void MediaDetailViewController::viewDidUnload() {
    UnregisteNotification();
    if (table_) {
        table_->setDataSource({});
        table_->setDelegate({});
    }
    bgImageView_.reset();
    iImage_.reset();
    listTitle_.reset();
    listInfo_.reset();
    tipLabel_.reset();
    table_.reset();
    closeButton_.reset();
    editButton_.reset();
    doneButton_.reset();
    addButton_.reset();
    Rotate3dAnimationView::viewDidUnload();
}

void MediaDetailViewController::RegisteNotification() {
    // viewDidLoad can run again after an unload; clearing first keeps one observer per
    // notification, so no event is handled twice.
    UnregisteNotification();
    auto& center = NotificationCenter::defaultCenter();
    // The observations go with the page (or its view), so the handlers may hold it by pointer.
    observations_.push_back(center.addObserver("IPodMediaNotification", [this](const Notification& n) { iPodMusicSyncFinish(n); }));
    observations_.push_back(center.addObserver(kASStatusChangedNotification, [this](const Notification& n) {
        handle_PlayingChangeNotify(n);
    }));
    observations_.push_back(center.addObserver(kNewAudioTrackPlayFailedNotification, [this](const Notification& n) {
        playFailedNotify(n);
    }));
}

// Reached from closing, unloading, the end of the animation and the destructor, often more than
// once for one page; clearing an empty vector does nothing.
void MediaDetailViewController::UnregisteNotification() { observations_.clear(); }

// ---- Layout ----

void MediaDetailViewController::viewWillAppear(bool animated) {
    Rotate3dAnimationView::viewWillAppear(animated);
    reLayout(Display::shared().statusBarOrientation(), 0);
}

void MediaDetailViewController::willRotateToInterfaceOrientation(int o, double duration) {
    Rotate3dAnimationView::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void MediaDetailViewController::reLayout(int o, double duration) {
    reLayoutRA(o, duration);
    // Before the view is loaded there is nothing to place, and _orientation is left alone so that
    // the first real layout still compares with the old value.
    if (!bgImageView_) return;
    // Needs the previous orientation, so it has to run before the new one is stored.
    const bool changed = orientationClassChanges(_orientation, o);
    _orientation = o;
    if (changed) {
        const bool portrait = orientation::isPortrait(o);
        bgImageView_->setFrame(kBackgroundPlace.of(portrait));
        bgImageView_->setImage(pictureByPath(portrait ? "content_bg_sp" : "content_bg"));
        table_->setFrame(kTablePlace.of(portrait));
        editButton_->setFrame(kEditPlace.of(portrait));
        doneButton_->setFrame(kEditPlace.of(portrait));
        addButton_->setFrame(kAddPlace.of(portrait));
        tipLabel_->setFrame(kTipPlace.of(portrait));
        // The rows are laid out for the orientation now stored.
        table_->reloadData();
    }
}

// ---- Loading ----

int32_t MediaDetailViewController::tileType() const {
    // The tile model wins when both sources are set, here as in listName. With neither, the type
    // is 0, which loadSongsArray and didSelectRowAtIndexPath both ignore.
    if (kvfolder_) return kvfolder_->itemType();
    return folderItem_ ? folderItem_->iItemType() : 0;
}

std::string MediaDetailViewController::listName() const {
    if (kvfolder_) return kvfolder_->line1String();
    return folderItem_ ? folderItem_->name() : std::string();
}

ImagePtr MediaDetailViewController::listPicture() const {
    // A tile model without an icon falls through to the tile's own picture, and with no tile the
    // page simply has none. A tile is expected to have its image view by now.
    if (kvfolder_ && kvfolder_->iconImage()) return kvfolder_->iconImage();
    return folderItem_ ? folderItem_->iImage()->image() : nullptr;
}

void MediaDetailViewController::loadSongsArray() {
    switch (tileType()) {
        case 1: loadLocalSongsArray(); break;
        case 3: loadUserSongsArray(); break;
        case 4: loadSingerCategoryArray(); break;
        case 5: loadAlbumCategoryArray(); break;
        default: break;
    }
}

void MediaDetailViewController::showList(const std::string& title, size_t count, ImagePtr picture) {
    // The two captions and the picture are made and released together, so one test covers all
    // three. Both texts are read back later: the title is compared with the engine's list title,
    // and the count is copied to the tile.
    if (!listTitle_) return;
    listInfo_->setText(songCount(count));
    listTitle_->setText(title);
    iImage_->setImage(std::move(picture));
}

// Always leaves a flat list, so buildSections has to run after it where sections are wanted.
void MediaDetailViewController::makeRows(const std::vector<IPodMusicInfoItemPtr>& items) {
    sectioned_ = false;
    sectionsArray_.clear();
    songsArray_.clear();
    songsArray_.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        auto row = SongDetailWithImage::initWithLvMusicInfoItem(items[i]);
        if (!row) continue;
        // The index counts the source items, not the rows: if the second of three items yields no
        // row, the remaining rows carry 0 and 2.
        row->setIndexInPlayList(int32_t(i));
        row->setIsPlaying(false);
        songsArray_.push_back(row);
    }
}

void MediaDetailViewController::loadLocalSongsArray() {
    const auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    showList(kDeviceSongsTitle, songs.size(), listPicture());
    makeRows(songs);
    // Sections hold the same row objects as songsArray_, so the marks set next through the flat
    // list show in the sections too.
    buildSections();
    applyPlayingMark();
}

void MediaDetailViewController::loadUserSongsArray() {
    if (editButton_) editButton_->setHidden(false);
    const std::string name = listName();
    UserListPtr list = AppData::getInstance().getUserListCache(name);
    // A name without a cached list is treated as an empty one instead of returning early, so rows
    // from an earlier load are cleared and the count shows 0.
    const std::vector<IPodMusicInfoItemPtr> items = list ? *list : std::vector<IPodMusicInfoItemPtr>{};
    showList(name, items.size(), listPicture());
    makeRows(items);
    // At load the mark follows the engine's current song, whichever list it plays.
    if (auto song = LvPlayEngine::sharePlayEngine()->getPlayItem()) {
        for (const auto& row : songsArray_) {
            const auto& item = row->song();
            // An equal persistent ID is enough on its own. Otherwise both the music ID and the
            // quality must agree, so the same ID in another quality stays unmarked.
            const bool same = item && ((item->persistentID() && item->persistentID() == song->musicId()) ||
                                       (item->musicid() == song->musicId() && item->qualityType() == song->hqType1()));
            row->setIsPlaying(same);
        }
    }
    if (table_) table_->reloadData();
}

void MediaDetailViewController::loadSingerCategoryArray() {
    // The singer is looked up by the tile model's caption, so a folder item alone loads nothing
    // here.
    if (!kvfolder_) return;
    const auto items = groupOf(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict(), kvfolder_->line1String());
    showList(kvfolder_->line1String(), items.size(), kvfolder_->iconImage());
    makeRows(items);
    if (table_) table_->reloadData();
}

void MediaDetailViewController::loadAlbumCategoryArray() {
    // Albums are keyed by identification, not by the caption shown as the title. Without a key the
    // page keeps its present rows.
    if (!kvfolder_ || kvfolder_->identification().empty()) return;
    const std::string key = kvfolder_->identification();
    const auto items = groupOf(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicAlbumDict(), key);
    showList(kvfolder_->line1String(), items.size(), kvfolder_->iconImage());
    makeRows(items);
    if (table_) table_->reloadData();
}

void MediaDetailViewController::buildSections() {
    sectionsArray_.clear();
    // Counts rows, not items: 30 songs of which one yields no row leave 29, and the list stays
    // flat.
    sectioned_ = songsArray_.size() >= kSectionedFrom;
    if (!sectioned_) return;
    const auto& collation = IndexedCollation::current();
    // One entry per collation title, empty ones included, so that a section number is also the
    // index of its title.
    sectionsArray_.resize(collation.sectionTitles().size());
    for (const auto& row : songsArray_) {
        // The number is used as an index unchecked, relying on the collation to answer within its
        // own titles. Rows keep their list order within a section, since they are appended as they
        // come.
        const int section = collation.sectionForString(row->getTheSongName());
        row->setSectionNum(section);
        sectionsArray_[size_t(section)].push_back(row);
    }
}

void MediaDetailViewController::applyPlayingMark() {
    if (songsArray_.empty()) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    auto song = engine->getPlayItem();
    // The title alone would not do, as lists of different types may share a name, so the type has
    // to match as well. When the engine is not playing, or plays another list, the loop below
    // still runs and clears the old marks.
    const bool listPlays = engine->isPlaying() && song && engine->playListType() == tileType() &&
                           listTitle_ && engine->getListTitle() == listTitle_->text();
    for (const auto& row : songsArray_) {
        bool playing = false;
        if (listPlays) {
            // Type 2 songs are compared by persistent ID and the others by music ID, and a row
            // lacking the ID it needs is never marked. The quality has to agree too, so one song
            // held in two qualities gets a single mark.
            const auto& id = row->sourceType() == 2 ? row->persistentID() : row->musicID();
            playing = row->sourceType() == song->musicType() && id && id == song->musicId() &&
                      song->hqType1() == row->qualitType();
        }
        row->setIsPlaying(playing);
    }
    if (table_) table_->reloadData();
}

void MediaDetailViewController::showSyncing(bool syncing) {
    // Stored even without views, so isSyncronizing answers correctly then; the table and the tip
    // are never shown together.
    isSyncronizing_ = syncing;
    if (!table_) return;
    table_->setHidden(syncing);
    tipLabel_->setText(kSyncingTip);
    tipLabel_->setHidden(!syncing);
}

// ---- Notifications ----

void MediaDetailViewController::iPodMusicSyncFinish(const Notification&) {
    showSyncing(false);
    // When the scan leaves the device library empty, the rows stay as they were.
    if (!LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray().empty()) loadSongsArray();
}

void MediaDetailViewController::handle_PlayingChangeNotify(const Notification&) { applyPlayingMark(); }

void MediaDetailViewController::playFailedNotify(const Notification& n) {
    // The object carries the URL of the song that failed; without it there is no song to look for.
    if (!n.hasObject()) return;
    const std::string url = n.objectString();
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    for (const auto& item : library->iPodMusicArray()) {
        if (item->assetURL() != url) continue;
        // Status 0 becomes 1 once, and the library is written only on that change, so repeated
        // failures of one song cost no further saves.
        if (item->trackStatus() == 0) {
            item->setTrackStatus(1);
            library->saveiPodMusicList();
        }
        break;
    }
    // A list may hold the very item of the library list marked above, so a list holding the
    // song is saved whether or not its item was still marked playable.
    auto& hub = AppData::getInstance();
    bool holds = false;
    if (const auto& lists = hub.customListDictionary()) {
        // Unlike the search above, this one does not stop at a match, because a song can stand in
        // several lists or more than once in one. The lists are saved a single time after the
        // loops.
        for (const auto& [name, list] : *lists) {
            if (!list) continue;
            for (const auto& item : *list) {
                if (item->assetURL() != url) continue;
                holds = true;
                if (item->trackStatus() == 0) item->setTrackStatus(1);
            }
        }
    }
    if (holds) hub.saveUserLists();
    // Rebuilds the rows from the items just marked, so the failure shows on this page at once.
    loadSongsArray();
}

// ---- Table ----

SongDetailWithImagePtr MediaDetailViewController::rowAt(const IndexPath& ip) const {
    const std::vector<SongDetailWithImagePtr>* rows = &songsArray_;
    if (sectioned_) {
        if (ip.section < 0 || size_t(ip.section) >= sectionsArray_.size()) return nullptr;
        rows = &sectionsArray_[size_t(ip.section)];
    }
    return ip.row >= 0 && size_t(ip.row) < rows->size() ? (*rows)[size_t(ip.row)] : nullptr;
}

int MediaDetailViewController::numberOfSectionsInTableView(TableView*) {
    // listType_ is set by the opener, apart from tileType(). For the device list both have to be
    // 1, or the table is told of one section while the rows stand in many.
    if (listType_ != 1) return 1;
    if (sectioned_) return int(sectionsArray_.size());
    return songsArray_.empty() ? 0 : 1;
}

int MediaDetailViewController::numberOfRowsInSection(TableView*, int section) {
    if (sectioned_) return section >= 0 && size_t(section) < sectionsArray_.size() ? int(sectionsArray_[size_t(section)].size()) : 0;
    return int(songsArray_.size());
}

std::optional<std::string> MediaDetailViewController::titleForHeaderInSection(TableView*, int section) {
    // An empty section has no title, so viewForHeaderInSection makes no header for it, in step
    // with the zero height from heightForHeaderInSection.
    if (!sectioned_ || section < 0 || size_t(section) >= sectionsArray_.size() || sectionsArray_[size_t(section)].empty())
        return std::nullopt;
    return IndexedCollation::current().sectionTitles()[size_t(section)];
}

std::vector<std::string> MediaDetailViewController::sectionIndexTitlesForTableView(TableView*) {
    if (!sectioned_) return {};
    return IndexedCollation::current().sectionIndexTitles();
}

int MediaDetailViewController::sectionForSectionIndexTitleAtIndex(TableView*, const std::string&, int index) {
    // The letters at the edge and the section titles are separate lists, so the touched position
    // is translated by the collation and not used as a section number.
    return IndexedCollation::current().sectionForSectionIndexTitleAtIndex(index);
}

std::optional<double> MediaDetailViewController::heightForHeaderInSection(TableView* table, int section) {
    if (!sectioned_) return 0.0;
    // Most collation titles may have no songs; without the zero, each would leave an empty band of
    // 26 in the list.
    return numberOfRowsInSection(table, section) > 0 ? kHeaderHeight : 0.0;
}

ViewPtr MediaDetailViewController::viewForHeaderInSection(TableView* table, int section) {
    auto title = titleForHeaderInSection(table, section);
    if (!title) return nullptr;
    auto header = View::make<ImageView>(Rect{0, 0, 824, kHeaderHeight});
    header->setImage(Image::named("list_header_bg.png"));
    header->setBackgroundColor(Color::clear());
    auto label = View::make<Label>(Rect{10, 5, 16, 16});
    label->setFont(Font::boldSystem(16));
    label->setTextColor(Color::white());
    label->setShadowColor(Color::black().withAlpha(0.5));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(Color::clear());
    label->setText(*title);
    header->addSubview(label);
    return header;
}

TableViewCellPtr MediaDetailViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MusicInfoCell>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, kCellIdentifier, false);
    // A reused cell still carries the look of its previous row, so whatever can differ between
    // rows is set again on every call, the default text colour included.
    cell->setIconViewHidden(true);
    cell->setHasDownloadButton(false);
    cell->setDownloadButtonEnable(false);
    cell->setDemandButtonHidden(true);
    cell->setExtrData({});
    // Alternates two greys, 233 / 255 for even rows and 228 / 255 for odd ones; the count starts
    // again in each section.
    cell->setCellBackgroundColor(Color::white(ip.row % 2 ? 228 / 255.0 : 233 / 255.0));
    cell->reLayout(_orientation);
    auto row = rowAt(ip);
    // The table needs a cell for any path it asks about, so a path outside the rows gets a
    // placeholder text instead of null.
    if (!row) {
        cell->setMusicName("out of bound error!", "", std::string(), "");
        return cell;
    }
    cell->setMusicName(row->songName(), row->singerName(), row->albumName(), "");
    if (row->isBroken()) cell->setTextColor(Color::red());
    else cell->resetDefaultTextColor();
    cell->setHQ(row->qualitType() > 0);
    // The emptiness test has to come before front(), which is undefined on an empty string.
    cell->setPELTO(row->musicID() && !row->musicID()->empty() && row->musicID()->front() == '-');
    // A song that could not be played gets no playing mark even if the engine names it as current;
    // it shows by its red text alone.
    const bool mark = row->isPlaying() && !row->isBroken();
    cell->setIconView(Image::named("list_play.png"), !mark);
    return cell;
}

void MediaDetailViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    table->deselectRowAtIndexPath(ip, true);
    auto row = rowAt(ip);
    if (!row) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    // The title given to the engine is the label's own text, because applyPlayingMark later
    // compares the two to decide whether this list is playing.
    const std::string title = listTitle_ ? listTitle_->text() : std::string();
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    switch (tileType()) {
        case 1: {
            if (!folderItem_) return;
            const auto& songs = library->iPodMusicArray();
            // The library may have changed since the rows were built, so the stored index is
            // checked against the list as it is now. A negative index turns huge in the cast and
            // is refused as well.
            if (size_t(row->indexInPlayList()) >= songs.size()) return;
            engine->setPlayList(playList(songs), folderItem_->iItemType(), title, std::string("101"));
            if (!sectioned_) {
                if (ip.section != 0) return;
                engine->playIndex(ip.row);
            } else {
                // A sectioned row stands elsewhere in the device list: it is found by id and quality.
                const auto& id = row->persistentID() ? row->persistentID() : row->musicID();
                engine->setPlayListIndex(id.value_or(""), row->qualitType());
                engine->play();
            }
            folderItem_->playInList();
            break;
        }
        case 3: {
            const std::string name = listName();
            if (!folderItem_ || name.empty()) return;
            // Fetched again instead of taken from the rows, so the engine gets the list's present
            // contents; the row is checked against that size.
            UserListPtr list = AppData::getInstance().getUserListCache(name);
            if (!list || size_t(ip.row) >= list->size()) return;
            engine->setPlayList(playList(*list), folderItem_->iItemType(), name, std::string("107"));
            engine->playIndex(ip.row);
            folderItem_->playInList();
            break;
        }
        case 4:
        case 5: {
            if (!kvfolder_) return;
            const bool singer = tileType() == 4;
            // Uses the same keys as the two loaders. If they differed, the tapped row and the song
            // at that index would come from different lists.
            const auto items = singer ? groupOf(library->iPodMusicSingerDict(), kvfolder_->line1String())
                                      : groupOf(library->iPodMusicAlbumDict(), kvfolder_->identification());
            if (size_t(ip.row) >= items.size()) return;
            engine->setPlayList(playList(items), kvfolder_->itemType(), title, std::string(singer ? "102" : "103"));
            engine->playIndex(ip.row);
            // Marks the tile straight away; localgrid::markPlayingTiles later sets the same flag
            // from the engine's state.
            kvfolder_->setIsSelected(true);
            break;
        }
        default: break;
    }
}

// ---- Edit mode, removing and adding ----

std::optional<TableViewCellEditingStyle> MediaDetailViewController::editingStyleForRowAtIndexPath(TableView*,
                                                                                                const IndexPath&) {
    // The page answers that it commits edits for every list, so this style is what keeps the other
    // lists from offering removal.
    return tileType() == 3 ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None;
}

void MediaDetailViewController::willBeginEditingRowAtIndexPath(TableView* table, const IndexPath&) {
    // The swipe has put the table into editing for its row already; entering editing mode again
    // would take the swipe's button away.
    if (!table->deleteConfirmationRow()) table->setEditing(true, true);
}

void MediaDetailViewController::onEdit() {
    if (tileType() != 3 || !table_) return;
    if (auto selected = table_->indexPathForSelectedRow()) table_->deselectRowAtIndexPath(*selected, true);
    table_->setEditing(true, true);
    // Both buttons occupy one frame, so they are swapped here and swapped back by onDone.
    editButton_->setHidden(true);
    doneButton_->setHidden(false);
    addButton_->setHidden(false);
}

void MediaDetailViewController::onDone() {
    if (!table_) return;
    table_->setEditing(false, true);
    editButton_->setHidden(false);
    doneButton_->setHidden(true);
    addButton_->setHidden(true);
}

void MediaDetailViewController::commitEditingStyle(TableView*, TableViewCellEditingStyle style, const IndexPath& ip) {
    if (style != TableViewCellEditingStyle::Delete || tileType() != 3) return;
    auto row = rowAt(ip);
    if (!row || row->songName().empty()) return;
    const std::string name = listName();
    auto& hub = AppData::getInstance();
    UserListPtr list = hub.getUserListCache(name);
    if (!list || size_t(ip.row) >= list->size()) return;
    const IPodMusicInfoItemPtr item = (*list)[size_t(ip.row)];
    if (item) {
        // The engine drops the song first, while the list still holds it.
        auto cell = std::make_shared<PlayNotificationCell>();
        cell->setTitle(name);
        cell->setType(tileType());
        cell->setSong(mediaInfoOf(*item));
        NotificationCenter::defaultCenter().post(kPlayItemRemoved, std::any(cell));
    }
    // The order matters: the cache is changed, then saved, then read again for the count on the
    // tile. Removing one of five songs makes the tile say 4首歌曲, and a list that is gone counts as
    // 0. The reload at the end gives the remaining rows their new indexes.
    hub.removeUserListItemFromCacheWithIndex(ip.row, name);
    hub.saveUserLists();
    list = hub.getUserListCache(name);
    if (folderItem_) folderItem_->iSongNumLabel()->setText(songCount(list ? list->size() : 0));
    loadSongsArray();
}

void MediaDetailViewController::onAdd() {
    if (!table_) return;
    showPicker(listName());
}

void MediaDetailViewController::showPicker(const std::string& name) {
    auto app = LirvoPadAppDelegate::shareInstance();
    if (!app || !app->iRootViewController()) return;
    auto page = LirvoPickerTableController::initWithTitle(name);
    UserListPtr list = AppData::getInstance().getUserListCache(name);
    // The picker starts from the songs already in the list; with no such list it opens without
    // defaults.
    if (list) page->setDefaultIPodArray(*list);
    auto picker = LirvoPickerNavController::initWithRootViewController(page);
    // A weak link, so an open picker does not keep the page alive.
    picker->setPickerDelegate(std::weak_ptr<ELirvoPickerNavControllerDelegate>(me()));
    app->iRootViewController()->presentViewController(picker, true);
}

void MediaDetailViewController::didFinishPickingMediaWithInfo(const std::vector<IPodMusicInfoItemPtr>& picked,
                                                              const std::string&) {
    // The picker was presented by the root controller, so that is also where it is dismissed, here
    // and on a cancel.
    if (auto app = LirvoPadAppDelegate::shareInstance(); app && app->iRootViewController())
        app->iRootViewController()->dismissViewControllerAnimated(true);
    const std::string name = listName();
    auto& hub = AppData::getInstance();
    hub.cacheUserList(picked, name);
    hub.saveUserLists();
    // Reads the cache that was just changed, so it has to follow cacheUserList; it also refreshes
    // the count text used below.
    loadUserSongsArray();
    auto engine = LvPlayEngine::sharePlayEngine();
    // The queue grows only when it was made from this very list, by type and name; otherwise the
    // picked songs would join whatever else is playing.
    if (engine->playListType() == tileType() && engine->getListTitle() == name)
        engine->addSongArrayToPlayList(playList(picked));
    // Taken from the label that loadUserSongsArray has just filled, so the tile and the page show
    // the same number.
    const std::string count = listInfo_ ? listInfo_->text() : std::string();
    if (folderItem_) folderItem_->iSongNumLabel()->setText(count);
    else if (kvfolder_) kvfolder_->setLine2String(count);
}

void MediaDetailViewController::lirvoPickerNavControllerDidCancel(LirvoPickerNavController*) {
    if (auto app = LirvoPadAppDelegate::shareInstance(); app && app->iRootViewController())
        app->iRootViewController()->dismissViewControllerAnimated(true);
}

void MediaDetailViewController::onSyncMedia() {
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    if (library->isSyncronizing()) return;
    // Shown before the scan starts, so that a finish notification, however early, comes after it
    // and can take the tip down again.
    showSyncing(true);
    library->synciPodLibrary();
    if (auto d = delegate_.lock()) d->setSyncState(true);
}

// ---- Closing ----

void MediaDetailViewController::onClose() {
    // Dropped before the pop, so that no notification reloads rows on a page that is leaving.
    UnregisteNotification();
    exitAndPopToRoot();
}

void MediaDetailViewController::animationStop() {
    // Does not count on onClose having run: the observers are gone by the end of the animation
    // either way.
    UnregisteNotification();
    Rotate3dAnimationView::animationStop();
}
