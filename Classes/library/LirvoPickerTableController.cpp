/*
 * Lists the songs of one source at a time, device songs or finished downloads, and collects the
 * ones to add to a named list. Ticks live in the row objects, which are rebuilt whenever the
 * source changes; so the choices of the source being left are first saved in its history array and
 * put back from there later. Finishing joins the visible source's choices with the other one's
 * saved choices and hands them to the navigation container. Songs the list already holds appear
 * ticked but are never returned.
 */
#include "library/LirvoPickerTableController.h"

#include <algorithm>

#include "LvUtils/LvUtil.h"
#include "kit/ui/Window.h"
#include "library/LirvoPickerNavController.h"
#include "library/PickerCell.h"
#include "player/LvIPodMediaMgr.h"
#include "player/MusicDownloadManager.h"

using namespace kit;

namespace {

constexpr const char* kEnterBackground = "MyEnterBackgroundNotification";

// Frames for one orientation class; title and buttons are relative to the bar, the rest to the
// page. The table takes what the 42-point bar leaves, 748 - 42 = 706 in landscape and 1004 - 42 =
// 962 in portrait, and the right button keeps the left one's 14-point margin: 1024 - 92 - 14 =
// 918, 768 - 92 - 14 = 662.
struct Places {
    Rect view, bar, title, left, right, table;
};
const Places kLandscape{{0, 0, 1024, 748}, {0, 0, 1024, 42}, {0, 5, 1024, 30},
                        {14, 3, 92, 35},   {918, 3, 92, 35}, {0, 42, 1024, 706}};
const Places kPortrait{{0, 0, 768, 1004}, {0, 0, 768, 42}, {0, 5, 768, 30},
                       {14, 3, 92, 35},   {662, 3, 92, 35}, {0, 42, 768, 962}};

// Comparing pointers alone would not do: refreshMusicList makes new objects for the downloads each
// time, so a remembered choice and its row are different objects for the same song. Two null
// pointers count as equal.
bool sameSong(const IPodMusicInfoItemPtr& a, const IPodMusicInfoItemPtr& b) { return a == b || (a && a->isEqual(b)); }

bool holds(const std::vector<IPodMusicInfoItemPtr>& songs, const IPodMusicInfoItemPtr& song) {
    return std::any_of(songs.begin(), songs.end(), [&](const auto& s) { return sameSong(s, song); });
}

// Whether the list's song is the row's: a download by its id at any quality, a device song by its
// persistent id.
bool alreadyInList(const SongDetailWithImage& row, const IPodMusicInfoItem& song) {
    // Both ids must be present, so two downloads without an id don't match each other. A download
    // is never matched with a device song, even if it is the same music.
    if (row.sourceType() == 1 && !song.persistentID())
        return row.musicID() && song.musicid() && *row.musicID() == *song.musicid();
    if (row.sourceType() == 2 && song.persistentID()) return row.persistentID() == song.persistentID();
    return false;
}

}  // namespace

std::shared_ptr<LirvoPickerTableController> LirvoPickerTableController::initWithTitle(const std::string& listName) {
    auto page = std::make_shared<LirvoPickerTableController>();
    page->listName_ = listName;
    return page;
}

// Takes an open chooser down with the page, so that it isn't left on screen without its owner.
LirvoPickerTableController::~LirvoPickerTableController() { closeChooser(false); }

// The picture is a base name: "dialog_finish" gives dialog_finish.png for the normal state and
// dialog_finish_down.png for the pressed one. The action receives the page as an argument, so
// callers need not capture it and can't create a cycle with the button.
std::shared_ptr<Button> LirvoPickerTableController::makeButton(const char* title, const char* picture, const char* label,
                                                               std::function<void(LirvoPickerTableController&)> action) {
    auto b = Button::create();
    for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
        b->setTitle(title, state);
        b->setTitleColor(Color::white(), state);
        b->setTitleShadowColor(Color{0, 0, 0, 0.5}, state);
    }
    b->titleLabel()->setShadowOffset({0, 1});
    b->titleLabel()->setFont(Font::system(16));
    b->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    b->setBackgroundImage(Image::named(std::string(picture) + ".png"), control_state::Normal);
    b->setBackgroundImage(Image::named(std::string(picture) + "_down.png"), control_state::Highlighted);
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel(label);
    std::weak_ptr<LirvoPickerTableController> weak = me();
    b->addAction(
        [weak, action](Control*) {
            if (auto page = weak.lock()) action(*page);
        },
        control_event::TouchUpInside);
    return b;
}

void LirvoPickerTableController::loadView() {
    auto v = View::make(kLandscape.view);
    v->setBackgroundColor(Color::rgb255(241, 241, 241));
    setView(v);
    navbar_ = View::make<ImageView>(kLandscape.bar);
    navbar_->setImage(Image::named("dialog_add_music_title_bg.png"));
    // Image views ignore touches by default, and the two buttons inside the bar would then get no
    // taps.
    navbar_->setUserInteractionEnabled(true);
    v->addSubview(navbar_);
    titleLbl_ = View::make<Label>(kLandscape.title);
    titleLbl_->setBackgroundColor(Color::clear());
    titleLbl_->setTextAlignment(TextAlignment::Center);
    titleLbl_->setTextColor(Color::white());
    titleLbl_->setShadowColor(Color::rgb255(28, 80, 107));
    titleLbl_->setShadowOffset({0, 1});
    titleLbl_->setFont(Font::system(18));
    titleLbl_->setText("将歌曲添加到“" + listName_ + "”");
    navbar_->addSubview(titleLbl_);
    leftButtonView_ = makeButton("来源", "dialog_Source", "dcLirvoPickerTableControllerleftButtonView",
                                 [](LirvoPickerTableController& page) { page.selectMusicList(); });
    navbar_->addSubview(leftButtonView_);
    rightButtonView_ = makeButton("完成", "dialog_finish", "dcLirvoPickerTableControllerrightButtonView",
                                  [](LirvoPickerTableController& page) { page.finishAddMusic(true); });
    navbar_->addSubview(rightButtonView_);
    _contentTable = View::make<TableView>(kLandscape.table, TableViewStyle::Plain);
    _contentTable->setBackgroundColor(Color::rgb255(241, 241, 241));
    _contentTable->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    _contentTable->setSeparatorColor(Color::rgb255(204, 204, 204));
    _contentTable->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _contentTable->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    v->addSubview(_contentTable);
    // The new views stand at the landscape frames, whatever the device's orientation. Forgetting
    // the stored one keeps reLayout from taking them for already placed when the page's view is
    // built a second time.
    _orientation = 0;
}

void LirvoPickerTableController::viewDidLoad() {
    refreshMusicList();
    std::weak_ptr<LirvoPickerTableController> weak = me();
    // When the app goes to the background the chooser is closed without animation and discarded;
    // the next tap on the source button builds another.
    backgroundObservation_ = NotificationCenter::defaultCenter().addObserver(kEnterBackground, [weak](const Notification&) {
        if (auto page = weak.lock()) page->closeChooser(false);
    });
}

void LirvoPickerTableController::viewDidUnload() {
    backgroundObservation_.remove();
    closeChooser(false);
    _contentTable.reset();
    navbar_.reset();
    titleLbl_.reset();
    leftButtonView_.reset();
    rightButtonView_.reset();
}

void LirvoPickerTableController::viewWillAppear(bool) { reLayout(Display::shared().statusBarOrientation(), 0); }

void LirvoPickerTableController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void LirvoPickerTableController::reLayout(int o, double) {
    // The table stands for all the views here, since they are created and released together. The
    // reload lets the rows take the new width.
    if (_contentTable && orientation::changesClass(_orientation, o)) {
        const Places& p = orientation::isPortrait(o) ? kPortrait : kLandscape;
        view()->setFrame(p.view);
        navbar_->setFrame(p.bar);
        titleLbl_->setFrame(p.title);
        leftButtonView_->setFrame(p.left);
        rightButtonView_->setFrame(p.right);
        _contentTable->setFrame(p.table);
        _contentTable->reloadData();
    }
    _orientation = o;
}

// ---- Rows ----

void LirvoPickerTableController::refreshMusicList() {
    // Discards the rows together with their ticks, so choices that should survive must be in the
    // history arrays before this runs; selectedNumber sees to that.
    songArray_.clear();
    std::vector<IPodMusicInfoItemPtr> songs;
    if (currSourceListType_ == kLocal) {
        songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    } else {
        for (const auto& task : MusicDownloadManager::getInstance().getFinishTasks())
            if (task) songs.push_back(IPodMusicInfoItem::initWithDownloadMusic(*task));
    }
    // Choices are remembered per source, and each source's rows are compared with its own array.
    const auto& chosen = currSourceListType_ == kLocal ? localHistroySelectArray_ : dlHistroySelectArray_;
    for (size_t i = 0; i < songs.size(); ++i) {
        auto row = SongDetailWithImage::initWithLvMusicInfoItem(songs[i]);
        row->setSong(songs[i]);
        row->setIndexInPlayList(int32_t(i));
        row->setIsPlaying(false);
        row->setIsSelected(holds(chosen, songs[i]));
        // Marks songs the target list already has. This is separate from the user's own tick: the
        // cell shows both alike, but newChoices leaves these rows out.
        row->setIsDefaultSelected(std::any_of(defaultIPodArray_.begin(), defaultIPodArray_.end(), [&](const auto& s) {
            return s && alreadyInList(*row, *s);
        }));
        songArray_.push_back(row);
    }
    if (_contentTable) _contentTable->reloadData();
}

int LirvoPickerTableController::numberOfRowsInSection(TableView*, int) { return int(songArray_.size()); }

TableViewCellPtr LirvoPickerTableController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<PickerCell>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = View::make<PickerCell>(TableViewCellStyle::Default, kCellIdentifier, false);
        auto highlight = View::make();
        highlight->setBackgroundColor(Color::rgb255(211, 237, 255));
        cell->setSelectedBackgroundView(highlight);
    }
    // An index outside the rows gets the bare cell instead of reading past the array.
    if (ip.row < 0 || ip.row >= int(songArray_.size())) return cell;
    const auto& row = songArray_[size_t(ip.row)];
    cell->setExtrData(row);
    // Set for ids that begin with a minus sign: "-15" sets it, "15" doesn't. The null and empty
    // checks must come first, as front() needs a character to read.
    cell->setPELTO(row->musicID() && !row->musicID()->empty() && row->musicID()->front() == '-');
    cell->setHQ(row->qualitType() > 0);
    cell->setMusicName(row->songName(), row->singerName() + "-" + row->albumName(), LvUtil::formainterval(row->duration()),
                       row->isSelected() || row->isDefaultSelected());
    return cell;
}

void LirvoPickerTableController::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (table) table->deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || ip.row >= int(songArray_.size())) return;
    // The tick is stored in the row, because cells are reused while scrolling and are filled from
    // it again. A tap sets it and never clears it, so a second tap on the same row changes
    // nothing.
    songArray_[size_t(ip.row)]->setIsSelected(true);
    if (table)
        if (auto cell = std::dynamic_pointer_cast<PickerCell>(table->cellForRowAtIndexPath(ip))) cell->setSelect(true);
}

// For example, with rows 0, 2 and 3 ticked and row 3 already in the list, the songs of rows 0 and
// 2 come back, in row order.
std::vector<IPodMusicInfoItemPtr> LirvoPickerTableController::newChoices() const {
    std::vector<IPodMusicInfoItemPtr> out;
    for (const auto& row : songArray_)
        if (row->isSelected() && !row->isDefaultSelected() && row->song()) out.push_back(row->song());
    return out;
}

// ---- The source chooser ----

void LirvoPickerTableController::selectMusicList() {
    // The button is the popover's anchor, and it is gone after the view was unloaded.
    if (!leftButtonView_) return;
    if (!popController_) {
        auto list = std::make_shared<PopTableController>();
        list->setContentSizeForViewInPopover(kChooserSize);
        list->setNameArray({"本地歌曲", "下载歌曲"});
        list->setDelegate(std::weak_ptr<PopTableViewDelegate>(me()));
        popController_ = std::make_shared<PopoverController>(list);
        popController_->setPopoverContentSize(kChooserSize);
    }
    Rect r = leftButtonView_->frame();
    r.origin.x -= 20;
    popController_->presentPopoverFromRect(r, leftButtonView_.get(), popoverArrow::Any, true);
}

void LirvoPickerTableController::selectedNumber(int index) {
    if (popController_) popController_->dismissPopoverAnimated(true);
    // The choices must be saved before the source changes, or they would be filed under the wrong
    // one. Replacing the array loses nothing still listed, since its songs were ticked again when
    // the rows were built. An index other than 0 or 1 keeps the source and just rebuilds the rows.
    auto& saved = currSourceListType_ == kLocal ? localHistroySelectArray_ : dlHistroySelectArray_;
    saved = newChoices();
    if (index == 1) currSourceListType_ = kDownloads;
    else if (index == 0) currSourceListType_ = kLocal;
    refreshMusicList();
}

// An animated close keeps the popover for the next time; an unanimated one also releases it, even
// if it wasn't showing.
void LirvoPickerTableController::closeChooser(bool animated) {
    if (popController_ && popController_->isPopoverVisible()) popController_->dismissPopoverAnimated(animated);
    if (!animated) popController_.reset();
}

// ---- Finishing ----

void LirvoPickerTableController::finishAddMusic(bool sender) {
    if (popController_ && popController_->isPopoverVisible()) popController_->dismissPopoverAnimated(true);
    std::vector<IPodMusicInfoItemPtr> result = newChoices();
    // Adds the saved choices of the source that isn't showing; those of the visible one are
    // already ticked in its rows. With A and B ticked among the device songs and C saved from the
    // downloads, the result is A, B, C. A song equal to one already taken is skipped.
    for (const auto& song : currSourceListType_ == kLocal ? dlHistroySelectArray_ : localHistroySelectArray_)
        if (!holds(result, song)) result.push_back(song);
    // Both memories are emptied before the result goes out, so these choices aren't ticked or
    // returned again the next time.
    dlHistroySelectArray_.clear();
    localHistroySelectArray_.clear();
    // If the container is already gone, the result is dropped. The list's name goes along so that
    // the delegate knows where the songs belong.
    if (auto nav = parent_.lock()) nav->selectedMedia(result, listName_, sender);
}
