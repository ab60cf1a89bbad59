/*
 * Shows the play engine's current list in a table, marks the row that is playing and starts the
 * row the user taps. Loading the view builds the table, then copies the engine's list into row
 * objects, and the table callbacks read from that copy. A status notification from the engine
 * changes the marks and reloads the table, but does not fetch the list again. Row order has to
 * stay the engine's order, because a tapped row's number is passed back as the play index.
 */
#include "playerui/PLPopoverViewController.h"

#include "LvUtils/LvUtil.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "playerui/PlayListCell.h"

using namespace kit;

namespace {
constexpr const char* kRowId = "LvMediaItem";
}

PLPopoverViewController::~PLPopoverViewController() { unregisteNotification(); }

// Builds the views without any data; viewDidLoad then sets the real title and the rows.
void PLPopoverViewController::loadView() {
    auto root = View::make(Rect{0, 0, viewRect_.width(), viewRect_.height()});
    setView(root);
    auto bg = View::make<ImageView>(viewRect_);
    bg->setImage(Image::withContentsOfFile(Image::pathForResource("panel_playlist_bg", "png")));
    root->addSubview(bg);
    titleLabel_ = View::make<Label>(Rect{20, 25, 330, 20});
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setText("播放列表");
    titleLabel_->setTextAlignment(TextAlignment::Left);
    titleLabel_->setFont(Font::system(16));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setNumberOfLines(0);
    root->addSubview(titleLabel_);
    contentTable_ = View::make<TableView>(Rect{9, 56, 353, 484}, TableViewStyle::Plain);
    contentTable_->setAllowsSelection(true);
    contentTable_->setBackgroundColor(Color::clear());
    // The table gets weak pointers because the controller owns it; strong ones would form a cycle.
    auto me = std::static_pointer_cast<PLPopoverViewController>(shared_from_this());
    contentTable_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
    contentTable_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    contentTable_->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    contentTable_->setSeparatorColor(Color::rgb255(202, 212, 221));
    root->addSubview(contentTable_);
}

// Decides whether a row stands for the playing item. For source type 1 the quality must agree too,
// so a row of quality 2 stays unmarked while the same id plays at quality 1. Types 0 and 2 go by
// id alone, and a row of any other type is not marked.
bool PLPopoverViewController::matches(const SongDetailWithImage& row, const LvMediaInfo& playing) {
    bool sameId = playing.musicId() == row.musicID();
    switch (row.sourceType()) {
        case 1: return sameId && playing.hqType1() == row.qualitType();
        case 0:
        case 2: return sameId;
        default: return false;
    }
}

void PLPopoverViewController::viewDidLoad() {
    auto engine = LvPlayEngine::sharePlayEngine();
    titleLabel_->setText(engine->getListTitle().value_or(""));
    auto list = engine->getPlayMusicInfoList();
    if (!list.empty()) {
        LvMediaInfoPtr playing = engine->getPlayItem();
        bool isPlaying = engine->getPlaybackState() == kStatePlaying;
        // Stays -1 when no row matches; when several do, it ends as the last of them, though all
        // of them are marked.
        int last = -1;
        std::vector<SongDetailWithImagePtr> rows;
        for (size_t i = 0; i < list.size(); ++i) {
            auto row = SongDetailWithImage::initWithMediaInfoItem(list[i]);
            row->setIndexInPlayList(int32_t(i));
            bool mark = isPlaying && playing && matches(*row, *playing);
            row->setIsPlaying(mark);
            if (mark) last = int(i);
            rows.push_back(row);
        }
        songsArray_ = std::move(rows);
        contentTable_->reloadData();
        // Comes after reloadData, so the table already knows the row it is sent to. Row 0 needs no
        // scrolling, as a new table starts there.
        if (last > 0) contentTable_->scrollToRowAtIndexPath({0, last}, TableViewScrollPosition::Top, false);
    } else {
        songsArray_.clear();
    }
    // Registered in both branches, even for an empty list, where the handler returns at once.
    registeNotification();
}

// Stops the notifications before letting go of the rows and the table that their handler uses.
void PLPopoverViewController::viewDidUnload() {
    ViewController::viewDidUnload();
    unregisteNotification();
    songsArray_.clear();
    contentTable_.reset();
}

void PLPopoverViewController::registeNotification() {
    // Held weakly so that the observation, itself a member of the controller, does not keep the
    // controller alive.
    std::weak_ptr<PLPopoverViewController> weak = std::static_pointer_cast<PLPopoverViewController>(shared_from_this());
    stateObservation_ = NotificationCenter::defaultCenter().addObserver(
        kASStatusChangedNotification, [weak](const Notification& n) {
            if (auto me = weak.lock()) me->handle_PlayingChangeNotify(n);
        });
}

void PLPopoverViewController::unregisteNotification() { stateObservation_.remove(); }

// Without rows or a play item the marks stay as they were. The playing state works out each mark
// afresh, states 0, 7, 8 and 9 clear them all, and any other state returns without a reload.
void PLPopoverViewController::handle_PlayingChangeNotify(const Notification&) {
    if (songsArray_.empty()) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    LvMediaInfoPtr playing = engine->getPlayItem();
    if (!playing) return;
    int state = engine->getPlaybackState();
    if (state == kStatePlaying) {
        for (auto& row : songsArray_) row->setIsPlaying(matches(*row, *playing));
    } else if (state == 0 || state == 7 || state == 8 || state == 9) {
        for (auto& row : songsArray_) row->setIsPlaying(false);
    } else {
        return;
    }
    if (contentTable_) contentTable_->reloadData();
}

// Answers only for this controller's own table; any other table gets no sections.
int PLPopoverViewController::numberOfSectionsInTableView(TableView* table) {
    return table == contentTable_.get() ? 1 : 0;
}

int PLPopoverViewController::numberOfRowsInSection(TableView* table, int) {
    return table == contentTable_.get() ? int(songsArray_.size()) : 0;
}

TableViewCellPtr PLPopoverViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // The row is checked against the current copy of the list, as it is used below as an index
    // into songsArray_.
    if (table != contentTable_.get() || ip.row < 0 || ip.row >= int(songsArray_.size())) return nullptr;
    auto cell = std::dynamic_pointer_cast<PlayListCell>(table->dequeueReusableCellWithIdentifier(kRowId));
    if (!cell) cell = View::make<PlayListCell>(TableViewCellStyle::Default, kRowId, false);
    // A reused cell still carries the look of its earlier row, so the icon is hidden and the extra
    // data emptied first. The icon is shown again further down for a playing row only.
    cell->setIconViewHidden(true);
    cell->setExtrData({});
    cell->setCellBackgroundColor(ip.row % 2 ? Color::rgb255(228, 228, 228) : Color::rgb255(233, 233, 233));
    const SongDetailWithImage& row = *songsArray_[ip.row];
    // A duration of 0 counts as not known and shows a text in place of a time.
    cell->setMusicName(row.songName(), row.singerName(),
                       row.duration() == 0 ? "未知" : LvUtil::formainterval(row.duration()));
    cell->setHQ(row.qualitType() > 0);
    // Set for ids that start with a minus sign, such as "-12". The tests for a missing and an
    // empty id come first because front() needs at least one character.
    cell->setPELTO(row.musicID() && !row.musicID()->empty() && row.musicID()->front() == '-');
    if (row.isPlaying()) cell->setIconView(Image::named("list_play.png"), false);
    table->deselectRowAtIndexPath(ip, true);
    return cell;
}

void PLPopoverViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (table != contentTable_.get()) return;
    table->deselectRowAtIndexPath(ip, true);
    if (ip.section != 0) return;
    // The row number serves directly as the play index. No mark is set here; the playing icon
    // moves when the engine's status notification arrives.
    if (ip.row < int(songsArray_.size())) LvPlayEngine::sharePlayEngine()->playIndex(ip.row);
}
