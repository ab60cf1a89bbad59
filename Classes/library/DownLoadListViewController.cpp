/*
 * Shows the download manager's finished or unfinished tasks in a table and turns finished ones
 * into song records for the play engine. The value set by setDownloadListType decides which
 * manager list the table callbacks read, and a reload must follow it before the rows change.
 * Manager and engine notifications lead to the same reload, so what the user does and what the
 * downloads do meet in refreshSongList. The playing mark lives on the tasks:
 * handlePlayingChangeNotify writes it from the engine's state and updateDownloadCell reads it when
 * a row is drawn.
 */
#include "library/DownLoadListViewController.h"

#include "kit/ui/Window.h"
#include "library/CFolderItem.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "player/PlayNotificationCell.h"
#include "shell/DialogWidgets.h"
#include "shell/MusicInfoCell.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace {

constexpr const char* kCellIdentifier = "MusicInfoList";
// The two frames differ only in x, 928 against 672; reLayout picks one for both the edit and the
// done button.
const Place kEditPlace{{928, 8, 81, 35}, {672, 8, 81, 35}};
const Rect kFinishTabPlace{0, 311, 191, 44}, kUnFinishTabPlace{0, 358, 191, 44};

// Icon for a row of the unfinished list. Every state other than running, waiting and failed falls
// to the pause picture.
const char* stateIcon(int32_t state) {
    switch (state) {
        case DownloadTask::kRunning: return "list_down_ing.png";
        case DownloadTask::kWaiting: return "list_down_wait.png";
        case DownloadTask::kFailed: return "list_down_error.png";
        default: return "list_down_pause.png";
    }
}

}  // namespace

// Observing starts here, before loadView has made the buttons, so a handler can run without them;
// hence the null checks in refreshNewTaskLable and setDownloadListType.
DownLoadListViewController::DownLoadListViewController() { registerNotification(); }

DownLoadListViewController::~DownLoadListViewController() { unRegisterNotification(); }

void DownLoadListViewController::registerNotification() {
    auto& center = NotificationCenter::defaultCenter();
    // The observations go with the dialog, so the handlers may hold it by pointer.
    for (const char* name : {kDlTaskAdd, kDlTaskStateChange, kDlTaskFileSizeChange})
        observations_.push_back(center.addObserver(name, [this](const Notification& n) { refreshDownloadingList(n); }));
    observations_.push_back(center.addObserver(kDlTaskFinish, [this](const Notification& n) {
        refreshDownloadList_finishEvent(n);
    }));
    observations_.push_back(center.addObserver(kDlTaskRomve, [this](const Notification& n) {
        refreshDownloadList_deleteEvent(n);
    }));
    observations_.push_back(center.addObserver(kASStatusChangedNotification, [this](const Notification& n) {
        handlePlayingChangeNotify(n);
    }));
}

void DownLoadListViewController::unRegisterNotification() { observations_.clear(); }

// ---- Building ----

void DownLoadListViewController::loadView() {
    // Must come first: the code below uses _bgImageView and _contentTable without checking them.
    SongListDialog::loadView();
    std::weak_ptr<DownLoadListViewController> weak = me();
    // Wraps a member function as a button action. The dialog owns the buttons, so a strong pointer
    // in the action would form a cycle and keep the dialog alive; with the weak one, a press after
    // the dialog has gone does nothing.
    auto action = [weak](void (DownLoadListViewController::*method)()) {
        return [weak, method](Control*) {
            if (auto d = weak.lock()) ((*d).*method)();
        };
    };
    editButton_ = dialog::makeListButton({254, 14, 76, 32}, "编辑", "dlg_close", "dlg_close_hl",
                                         "dcDownLoadListViewControllereditButton");
    editButton_->addAction(action(&DownLoadListViewController::onEdit), control_event::TouchUpInside);
    _bgImageView->addSubview(editButton_);
    // Same frame as the edit button. Only one of the two shows at a time, and onEdit and onDone
    // swap them.
    doneButton_ = dialog::makeListButton({254, 14, 76, 32}, "完成", "btn_complete", "btn_complete_hl",
                                         "dcDownLoadListViewControllerdoneButton");
    doneButton_->addAction(action(&DownLoadListViewController::onDone), control_event::TouchUpInside);
    doneButton_->setHidden(true);
    _bgImageView->addSubview(doneButton_);

    // Captures by reference, which is sound because it is called only inside loadView; the action
    // it attaches holds its own copies of the weak pointer and the method.
    auto makeTab = [&](const Rect& frame, const char* title, const char* label, void (DownLoadListViewController::*method)()) {
        auto tab = std::make_shared<DownloadLabel>(frame);
        for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
            tab->setTitle(title, state);
            tab->setTitleColor(Color::black(), state);
        }
        tab->titleLabel()->setFont(Font::system(16));
        tab->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
        tab->setIsAccessibilityElement(true);
        tab->setAccessibilityLabel(label);
        tab->addAction(action(method), control_event::TouchUpInside);
        _bgImageView->addSubview(tab);
        return tab;
    };
    // These starting frames hold until reLayout first sees a change of orientation class, which
    // moves both tabs to the frames named at the top.
    dlFinishButton_ = makeTab({33, 257, 191, 44}, "已下载", "dcDownLoadListViewControllerdlFinishButton",
                              &DownLoadListViewController::showFinishTask);
    dlUnFinishButton_ = makeTab({33, 300, 191, 44}, "下载中", "dcDownLoadListViewControllerdlUnFinishButton",
                                &DownLoadListViewController::showUnfinishTask);

    _contentTable->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _contentTable->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    _contentTable->setRowHeight(kRowHeight);
    setListInfo(std::to_string(MusicDownloadManager::getInstance().getTaskCount()) + "首");
    // A view loaded again has fresh default frames, so the orientation stored for the previous
    // view must not make reLayout think they are already placed.
    _orientation = 0;
    // Needs the tab buttons made above, and must precede the next call, which returns at once
    // unless the type is 0.
    setDownloadListType(0);
    handlePlayingChangeNotify({});
    stopActivity();
}

void DownLoadListViewController::viewDidLoad() {
    SongListDialog::viewDidLoad();
    // The tile that opened the dialog supplies picture and title; without a tile, or where its
    // picture or name is empty, what the base class set stays.
    if (const auto& tile = folder()) {
        if (auto picture = tile->iImage()->image()) setListIcon(picture);
        if (!tile->name().empty()) setSongListName(tile->name());
    }
}

// The notifications stay registered after this, so the released buttons must read as null for the
// checks in the handlers to hold.
void DownLoadListViewController::viewDidUnload() {
    dlFinishButton_.reset();
    dlUnFinishButton_.reset();
    editButton_.reset();
    doneButton_.reset();
    SongListDialog::viewDidUnload();
}

// ---- Layout ----

void DownLoadListViewController::viewWillAppear(bool animated) {
    SongListDialog::viewWillAppear(animated);
    reLayout(Display::shared().statusBarOrientation(), 0);
}

void DownLoadListViewController::willRotateToInterfaceOrientation(int o, double duration) {
    SongListDialog::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void DownLoadListViewController::reLayout(int o, double duration) {
    reLayoutSL(o, duration);
    // Compared before the new value is stored; the other way round no change would ever be seen.
    const bool changed = orientationClassChanges(_orientation, o);
    _orientation = o;
    // The orientation is stored even when this returns early, so cells made later still get the
    // current one.
    if (!editButton_ || !changed) return;
    const bool portrait = orientation::isPortrait(o);
    editButton_->setFrame(kEditPlace.of(portrait));
    doneButton_->setFrame(kEditPlace.of(portrait));
    dlFinishButton_->setFrame(kFinishTabPlace);
    dlUnFinishButton_->setFrame(kUnFinishTabPlace);
    // The rows are laid out for the orientation now stored.
    refreshSongList();
}

// ---- The two lists ----

const std::vector<DownloadTaskPtr>& DownLoadListViewController::shownTasks() const {
    auto& manager = MusicDownloadManager::getInstance();
    // A reference into the manager, not a copy: callers that change the manager's lists must copy
    // first, as commitEditingStyle does. Any type other than 1 means the finished list.
    return dlListType_ == 1 ? manager.getUnFinishTasks() : manager.getFinishTasks();
}

void DownLoadListViewController::setDownloadListType(int32_t type) {
    dlListType_ = type;
    if (!dlFinishButton_) return;
    for (auto& [tab, shown] : {std::pair{dlFinishButton_.get(), type == 0}, std::pair{dlUnFinishButton_.get(), type == 1}}) {
        // The shown tab wears the highlighted picture in its normal state too, so it looks the
        // same pressed or not.
        tab->setBackgroundImage(pictureByPath(shown ? "download_button_hl" : "download_button"), control_state::Normal);
        tab->setBackgroundImage(pictureByPath("download_button_hl"), control_state::Highlighted);
    }
}

void DownLoadListViewController::showFinishTask() {
    setDownloadListType(0);
    refreshSongList();
}

void DownLoadListViewController::showUnfinishTask() {
    // Zeroed before refreshNewTaskLable, which passes the count to the tile: with 3 new tasks the
    // tile's badge would otherwise still get 3.
    MusicDownloadManager::getInstance().setNewTaskNum(0);
    setDownloadListType(1);
    refreshNewTaskLable();
    refreshSongList();
}

void DownLoadListViewController::refreshNewTaskLable() {
    auto& manager = MusicDownloadManager::getInstance();
    if (dlUnFinishButton_) dlUnFinishButton_->setTipNum(0);
    if (const auto& tile = folder()) tile->setTipNum(manager.newTaskNum());
    setListInfo(std::to_string(manager.getTaskCount()) + "首");
    // Tasks added while the unfinished list shows count as seen; while the finished list shows,
    // the count stays until showUnfinishTask.
    if (dlListType_ == 1) manager.setNewTaskNum(0);
}

// ---- Records ----

LvMediaInfoPtr DownLoadListViewController::getMediaInfoWithDownloadTask(const DownloadTaskPtr& task) {
    if (!task) return nullptr;
    auto song = std::make_shared<LvMediaInfo>();
    song->setSongName(task->name().value_or(""));
    song->setSingerName(task->singer().value_or(""));
    song->setAlbumName(task->album().value_or(""));
    song->setDuration(double(task->duration()));
    song->setMusicType(1);
    // The id here and the quality type below are what handlePlayingChangeNotify compares with the
    // engine's current song, so both must be copied unchanged for a row to be marked.
    song->setMusicId(task->dlId());
    song->setFilePath(task->getAbsFilePath());
    song->setHqType1(task->qualityType());
    song->setNetMediaAction(task->netMediaAction());
    return song;
}

LvMediaInfoPtr DownLoadListViewController::getPlayableMediaInfo(const DownloadTaskPtr& task) {
    auto song = getMediaInfoWithDownloadTask(task);
    if (!song) return nullptr;
    song->setUrl(task->url());
    song->setFileSize(task->fileSize());
    return song;
}

// didSelectRowAtIndexPath passes a row number as an index into this list, so it must keep the
// order of the manager's finished tasks.
std::vector<LvMediaInfoPtr> DownLoadListViewController::finishedDownloadsList() {
    std::vector<LvMediaInfoPtr> list;
    for (const auto& task : MusicDownloadManager::getInstance().getFinishTasks())
        if (auto song = getPlayableMediaInfo(task)) list.push_back(song);
    return list;
}

// ---- Notifications ----

void DownLoadListViewController::refreshDownloadingList(const Notification&) {
    refreshNewTaskLable();
    // Skipped while the table is editing, so that progress changes do not rebuild rows during a
    // deletion. The finish and delete handlers reload regardless.
    if (dlListType_ == 1 && _contentTable && !_contentTable->isEditing()) refreshSongList();
}

void DownLoadListViewController::refreshDownloadList_finishEvent(const Notification&) { refreshSongList(); }

void DownLoadListViewController::refreshDownloadList_deleteEvent(const Notification& n) {
    refreshNewTaskLable();
    refreshSongList();
    auto task = n.objectAs<DownloadTask>();
    // Only finished downloads are in the list handed to the engine, so the removal of an
    // unfinished one is not announced to the player.
    if (!task || task->downloadState() != DownloadTask::kFinished) return;
    auto cell = std::make_shared<PlayNotificationCell>();
    cell->setTitle(std::string(kListTitle));
    cell->setType(kListType);
    cell->setSong(getMediaInfoWithDownloadTask(task));
    NotificationCenter::defaultCenter().post(kPlayItemFileDelete, std::any(cell));
}

void DownLoadListViewController::handlePlayingChangeNotify(const Notification&) {
    const auto& finished = MusicDownloadManager::getInstance().getFinishTasks();
    if (dlListType_ != 0 || finished.empty()) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    auto song = engine->getPlayItem();
    // The engine may be playing another list that contains the same song, so list type and title
    // must both match. The test for a song comes last and guards the comparisons in the loop.
    const bool listPlays = engine->playListType() == kListType && engine->getListTitle() == std::string(kListTitle) &&
                           engine->isPlaying() && song;
    // Writes every task, not just the match, which also clears the mark of the previous song.
    // Quality is part of the match: if one id was downloaded in qualities 0 and 1 and the engine
    // plays 1, only the second row lights.
    for (const auto& task : finished)
        task->setIsPlaying(listPlays && task->dlId() == song->musicId() && task->qualityType() == song->hqType1());
    refreshSongList();
}

// ---- Table ----

int DownLoadListViewController::numberOfRowsInSection(TableView*, int) { return int(shownTasks().size()); }

TableViewCellPtr DownLoadListViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MusicInfoCell>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, kCellIdentifier, false);
    // A reused cell still carries its former row's state, so icon, buttons and attached task are
    // reset before the new task is filled in.
    cell->setIconViewHidden(true);
    cell->setHasDownloadButton(false);
    cell->setDownloadButtonEnable(false);
    cell->setDemandButtonHidden(true);
    cell->setExtrData({});
    cell->setCellBackgroundColor(ip.row % 2 ? Color::rgb255(228, 228, 228) : Color::rgb255(232, 232, 232));
    cell->reLayout(_orientation);
    cell->setNeedsDisplay();
    const auto& tasks = shownTasks();
    // The manager's list can be shorter than when the table last counted its rows; such a row
    // stays blank instead of reading past the end.
    if (ip.row >= 0 && size_t(ip.row) < tasks.size()) updateDownloadCell(*cell, tasks[size_t(ip.row)]);
    table->deselectRowAtIndexPath(ip, true);
    return cell;
}

void DownLoadListViewController::updateDownloadCell(MusicInfoCell& cell, const DownloadTaskPtr& task) {
    if (!task) return;
    const bool finished = task->downloadState() == DownloadTask::kFinished;
    cell.setMusicName(task->name().value_or(""), task->singer().value_or(""), task->album().value_or(""),
                      finished ? std::string() : task->getDownloadProgress());
    cell.setHQ(task->qualityType() > 0);
    const auto& id = task->dlId();
    // An id such as "-12" sets this flag; a missing or empty id does not, and the order of the
    // tests keeps front() off an empty string.
    cell.setPELTO(id && !id->empty() && id->front() == '-');
    cell.setExtrData(task);
    // The icon follows the list shown: download state for unfinished rows, the play picture for a
    // marked finished row, otherwise none.
    if (dlListType_ == 1) cell.setIconView(Image::named(stateIcon(task->downloadState())), false);
    else if (task->isPlaying()) cell.setIconView(Image::named("list_play.png"), false);
    else cell.setIconViewHidden(true);
}

void DownLoadListViewController::didSelectRowAtIndexPath(TableView*, const IndexPath& ip) {
    auto& manager = MusicDownloadManager::getInstance();
    if (dlListType_ == 1) {
        const auto& tasks = manager.getUnFinishTasks();
        if (ip.row >= 0 && size_t(ip.row) < tasks.size()) manager.forceDownload(tasks[size_t(ip.row)]);
        return;
    }
    if (manager.getFinishTasks().empty()) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    // The list must be set before playIndex, whose index refers to it: a tap on row 2 plays the
    // third song. Type and title are the ones handlePlayingChangeNotify looks for when it marks
    // the row.
    engine->setPlayList(finishedDownloadsList(), kListType, std::string(kListTitle), std::string(kListId));
    engine->playIndex(ip.row);
    if (const auto& tile = folder()) tile->playInList();
}

void DownLoadListViewController::willBeginEditingRowAtIndexPath(TableView* table, const IndexPath&) {
    // The swipe has put the table into editing for its row already; entering editing mode again
    // would take the swipe's button away.
    if (!table->deleteConfirmationRow()) table->setEditing(true, true);
}

void DownLoadListViewController::commitEditingStyle(TableView*, TableViewCellEditingStyle style, const IndexPath& ip) {
    if (style != TableViewCellEditingStyle::Delete) return;
    // Copied on purpose: deleteTask may change the manager's own list, and the copy keeps the task
    // alive and its pointer valid during the call.
    const auto tasks = shownTasks();
    if (ip.row < 0 || size_t(ip.row) >= tasks.size()) return;
    MusicDownloadManager::getInstance().deleteTask(tasks[size_t(ip.row)], true);
    refreshSongList();
}

void DownLoadListViewController::onEdit() {
    if (!_contentTable) return;
    if (auto selected = _contentTable->indexPathForSelectedRow()) _contentTable->deselectRowAtIndexPath(*selected, true);
    // From here until onDone, refreshDownloadingList leaves the rows alone.
    _contentTable->setEditing(true, true);
    editButton_->setHidden(true);
    doneButton_->setHidden(false);
}

void DownLoadListViewController::onDone() {
    if (!_contentTable) return;
    _contentTable->setEditing(false, true);
    editButton_->setHidden(false);
    doneButton_->setHidden(true);
}
