/*
 * Lists the dedication records the server returns, in a table with one section per day, newest day
 * first. Pages come back through handleResut, which appends rows to groups_, marks the song now
 * playing, computes heights and reloads the table. Section numbers are positions in the sorted
 * result of dayKeys, so the data source, the face picture answers and deletion all go through that
 * order. _isHaveRequest keeps a second page from being asked while one is on its way, and
 * howManyCells_ remembers where the next one starts. A deletion is shown at once, before the
 * server answers; a refusal reloads the list from the first page.
 */
#include "account/DemandHistoryVC.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "Utils/Parser/CCmdHeaderIcon.h"
#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionOrderSong.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr int32_t kHistoryKind = 4;
// Sent when a row is deleted and compared again in requestDeleteOrderSongCallBack, so both ends
// must use the same number.
constexpr int32_t kDeleteMessage = 88;
constexpr int32_t kListType = 11;
constexpr const char* kListTitle = "我的点歌";
constexpr const char* kListDirId = "202";
constexpr const char* kNetworkError = "网络连接异常，请检查网络后重试。";
constexpr const char* kCellIdentifier = "RecordCellIdentifier";
// Measures for calCellHeight: a row is the base plus one line height per message line, but not
// lower than the minimum.
constexpr double kLineHeight = 37, kRowBase = 109, kRowMinimum = 126;

// Year, month and day of a day key when all three parse as numbers.
std::optional<std::array<long, 3>> dayNumbers(const std::string& key) {
    // "2012-05-07" gives {2012, 5, 7}, and "2012-5-7" gives the same, since leading zeros don't
    // count.
    std::array<long, 3> out{};
    const char* p = key.data();
    const char* end = key.data() + key.size();
    for (size_t i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, out[i]);
        // Also taken for an empty part or a number too large for long, so such a key counts as not
        // a date and is not cut short.
        if (ec != std::errc() || next == p) return std::nullopt;
        p = next;
        if (i < 2) {
            if (p == end || *p != '-') return std::nullopt;
            ++p;
        }
    }
    // Text left over after the day, such as a time, rejects the whole key.
    if (p != end) return std::nullopt;
    return out;
}

// A missing song on either side is never the same, so a row without media can't match. The id
// alone isn't enough: one song in two qualities counts as two.
bool sameSong(const LvMediaInfoPtr& a, const LvMediaInfoPtr& b) {
    return a && b && a->musicId() == b->musicId() && a->hqType1() == b->hqType1();
}

}  // namespace

std::shared_ptr<DemandHistoryVC> DemandHistoryVC::create() {
    auto dialog = std::shared_ptr<DemandHistoryVC>(new DemandHistoryVC());
    // Registration needs a weak pointer, which exists only once a shared_ptr owns the dialog, so
    // it can't happen in the constructor.
    OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(dialog));
    return dialog;
}

DemandHistoryVC::~DemandHistoryVC() {
    // The notification handlers hold a bare this, so they go first. The manager is then told by
    // raw pointer, because weak pointers to the dialog have already expired by the time the
    // destructor runs.
    observations_.clear();
    OrderSongManager::sharedInstance().unregisterService(this);
}

// A negative answer puts a before b, and the newer day comes first. Comparing numbers matters:
// "2012-10-2" goes before "2012-9-30" because 10 > 9, while plain text order would put the 9
// first. Keys that don't parse go after those that do. Two spellings of one day, such as
// "2012-5-7" and "2012-05-07", fall through to the text comparison, so different keys never tie
// and the section order stays fixed.
int DemandHistoryVC::timecompare(const std::string& a, const std::string& b) {
    auto na = dayNumbers(a), nb = dayNumbers(b);
    if (na && nb && *na != *nb) return *na > *nb ? -1 : 1;
    if (na.has_value() != nb.has_value()) return na ? -1 : 1;
    int literal = a.compare(b);
    return literal > 0 ? -1 : literal < 0 ? 1 : 0;
}

std::string DemandHistoryVC::dayKey(const std::optional<std::string>& date) {
    auto parts = KvDemandRecord::splitDate(date);
    // Anything after the third piece is ignored, so records of one day share a key whatever their
    // time. A date with fewer than three pieces goes to "00-00-00", which parses as zeros and
    // therefore sorts below real dates.
    return parts.size() >= 3 ? parts[0] + "-" + parts[1] + "-" + parts[2] : "00-00-00";
}

// Sorted afresh on each call, and the index in the result is the table's section number. An index
// is good only until groups_ gains or loses a day; fetch the keys again after such a change.
std::vector<std::string> DemandHistoryVC::dayKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, rows] : groups_) keys.push_back(key);
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return timecompare(a, b) < 0; });
    return keys;
}

// Turns a table position into its record. Positions out of range give null, so callers must check;
// at() is used because the method is const and may not insert a day.
KvDemandRecordPtr DemandHistoryVC::rowAt(const IndexPath& ip) const {
    auto keys = dayKeys();
    if (ip.section < 0 || ip.section >= int(keys.size())) return nullptr;
    const auto& rows = groups_.at(keys[size_t(ip.section)]);
    return ip.row >= 0 && ip.row < int(rows.size()) ? rows[size_t(ip.row)] : nullptr;
}

// ---- Building ----

void DemandHistoryVC::loadView() {
    SongListDialog::loadView();
    // The dialog owns the buttons and the buttons own their actions, so a shared pointer captured
    // here would form a cycle and the dialog would never be freed.
    std::weak_ptr<DemandHistoryVC> weak = me();
    auto makeButton = [&](const char* normal, const char* highlighted, const char* title, const char* label,
                          void (DemandHistoryVC::*action)()) {
        // Both buttons get the same frame, here and in reLayout. They take turns in one place, so
        // exactly one of them should be visible: onEdit and onDone swap them.
        auto b = View::make<Button>(ButtonType::Custom, Rect{254, 14, 76, 32});
        b->setBackgroundImage(pictureByPath(normal), control_state::Normal);
        b->setBackgroundImage(pictureByPath(highlighted), control_state::Highlighted);
        for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
            b->setTitle(title, state);
            b->setTitleColor(Color::white(), state);
            b->setTitleShadowColor(Color::black().withAlpha(0.5), state);
        }
        b->titleLabel()->setShadowOffset({0, 1});
        b->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
        b->titleLabel()->setFont(Font::system(16));
        b->setAccessibilityLabel(label);
        b->addAction(
            [weak, action](Control*) {
                if (auto d = weak.lock()) ((*d).*action)();
            },
            control_event::TouchUpInside);
        getRootView()->addSubview(b);
        return b;
    };
    editButton_ = makeButton("dlg_close", "dlg_close_hl", "编辑", "dcDownLoadListViewControllereditButton", &DemandHistoryVC::onEdit);
    doneButton_ = makeButton("btn_complete", "btn_complete_hl", "完成", "dcDownLoadListViewControllerdoneButton", &DemandHistoryVC::onDone);
    doneButton_->setHidden(true);
    _contentTable->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    _contentTable->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _contentTable->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    _contentTable->setAllowsSelection(false);
    _orientation = 0;
}

void DemandHistoryVC::viewDidLoad() {
    SongListDialog::viewDidLoad();
    auto& center = NotificationCenter::defaultCenter();
    // The observations die with the dialog (or its view), so the handlers may hold it by pointer.
    observations_.push_back(center.addObserver(kASStatusChangedNotification, [this](const Notification&) {
        handle_SP_PlaybackStateChanged();
    }));
    observations_.push_back(center.addObserver(kIconNotification, [this](const Notification& n) { responseHeaderIcon(n); }));
    observations_.push_back(center.addObserver(CActionOrderSong::kNotification, [this](const Notification& n) {
        requestDeleteOrderSongCallBack(n);
    }));
    // Built only when absent, so loading the view again after viewDidUnload makes a new footer,
    // while a repeated call doesn't stack a second one.
    if (!_refreshNextPageView) {
        _refreshNextPageView = std::make_shared<RefreshBottomView>(Rect{0, _contentTable->frame().height() + 100, 700, 50});
        _refreshNextPageView->setActivityIndicatorViewStyleWhite(2);
        _refreshNextPageView->setDelegate(std::weak_ptr<RefreshBottomDelegate>(me()));
        _refreshNextPageView->setTextColor(Color::rgb255(105, 5, 105));
        _refreshNextPageView->setTag(kFooterTag);
        _refreshNextPageView->setArrowImage(Image::named("list_refurbish_arrow_up.png"));
        _refreshNextPageView->setState(RefreshStatusView::kStateLoading);
        _refreshNextPageView->clearBackgroundImage();
        _refreshNextPageView->setBackgroundColor(Color::clear());
        _contentTable->addSubview(_refreshNextPageView);
        resizeBottomRefreshViewPos();
    }
    // The footer stays out of use until a page with records has arrived; handleResut turns it on.
    disableNextPageView(true);
    if (_kvFolder) {
        if (_kvFolder->iconImage()) setListIcon(_kvFolder->iconImage());
        if (!_kvFolder->line1String().empty()) setSongListName(_kvFolder->line1String());
    }
}

void DemandHistoryVC::viewDidUnload() {
    // viewDidLoad adds the observers again, so keeping the old ones would handle each notification
    // twice after a reload. The rows in groups_ are left alone here.
    observations_.clear();
    _refreshNextPageView.reset();
    editButton_.reset();
    doneButton_.reset();
    SongListDialog::viewDidUnload();
}

// Hiding alone isn't enough: the scroll methods keep passing events to the footer even while it is
// hidden. Taking its delegate away stops a hidden footer from asking for a page.
void DemandHistoryVC::disableNextPageView(bool disable) {
    if (!_refreshNextPageView) return;
    _refreshNextPageView->setHidden(disable);
    _refreshNextPageView->setDelegate(disable ? std::weak_ptr<RefreshBottomDelegate>() : std::weak_ptr<RefreshBottomDelegate>(me()));
}

void DemandHistoryVC::resizeBottomRefreshViewPos() {
    if (!_refreshNextPageView || !_contentTable) return;
    // The footer sits inside the table, below the rows, so it has to be moved whenever the content
    // height changes.
    _refreshNextPageView->followContentOf(*_contentTable);
}

// ---- Layout ----

void DemandHistoryVC::viewWillAppear(bool animated) {
    SongListDialog::viewWillAppear(animated);
    reLayout(Display::shared().statusBarOrientation(), 0);
    // Asks for the first page only when nothing is shown and nothing is on its way. After a failed
    // or empty answer, the next appearance therefore tries again; with rows present it asks for
    // nothing.
    if (!_isHaveRequest && groups_.empty()) {
        _contentIndicatorView->setHidden(false);
        _contentIndicatorView->startActivity();
        _contentIndicatorView->hideTip(false);
        _contentIndicatorView->setActivityTip("正在拉取点歌列表...");
        requestPage(0, kPageSize, true);
    }
}

void DemandHistoryVC::willRotateToInterfaceOrientation(int o, double duration) {
    SongListDialog::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void DemandHistoryVC::reLayout(int o, double duration) {
    reLayoutSL(o, duration);
    // Frames change only when the kind of orientation changes, but _orientation is stored on each
    // call, because cells and day headers take their layout from it.
    if (orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        const Rect buttons = portrait ? Rect{672, 8, 81, 35} : Rect{928, 8, 81, 35};
        editButton_->setFrame(buttons);
        doneButton_->setFrame(buttons);
        const double contentHeight = _contentTable->contentSize().height;
        if (_refreshNextPageView)
            _refreshNextPageView->setFrame(portrait ? Rect{-100, contentHeight + 40, 500, 50}
                                                    : Rect{0, contentHeight + 40, 700, 50});
    }
    _orientation = o;
}

// ---- Pages ----

void DemandHistoryVC::requestPage(int32_t from, int32_t to, bool isNew) {
    OrderSongManager::sharedInstance().requestOrderHistoryFromIndex(from, to, isNew ? 1 : 0);
    // Cleared by handleResut on success and failure alike. Until then pulling the footer and a
    // more row ask for nothing.
    _isHaveRequest = true;
}

void DemandHistoryVC::handleResut(const OrderSongInfoPtr& info) {
    // Answers to other kinds of request can arrive here too. They must be dropped before the flag
    // below is cleared, or a page still on its way would look finished.
    if (!info || info->requestType() != kHistoryKind) return;
    _isHaveRequest = false;
    // A failure leaves groups_ and howManyCells_ untouched, so the rows already shown stay and the
    // same page can be asked again.
    if (info->responseState() != OrderSongInfo::kStateSuccess) {
        _contentIndicatorView->setHidden(false);
        _contentIndicatorView->hideTip(false);
        _contentIndicatorView->stopActivity();
        ToastView::popToastWithText(std::string(kNetworkError));
        return;
    }
    UserManager::shareUserManager().setOrderSongNum(0);
    _contentIndicatorView->stopActivity();
    _contentIndicatorView->setHidden(true);
    const auto& records = info->orderSongRecordArray();
    if (records && !records->empty()) {
        // endIndex counts from zero, hence the + 1: with a sum of 40 and an endIndex of 19, 40 >
        // 20 means more to come; with a sum of 20, 20 > 20 is false and the footer says everything
        // is loaded.
        hasMore_ = info->sum() > info->endIndex() + 1;
        disableNextPageView(false);
        _refreshNextPageView->setState(hasMore_ ? int(RefreshStatusView::kStateNormal) : int(RefreshBottomView::kStateAllLoaded));
        howManyCells_ = info->endIndex();
        // The order matters: rows are added first, then marked as playing, then measured, and only
        // then shown, because the table reads stored heights. The footer moves last, once the
        // content has its new size. The playback step returns early when no song is current, so
        // the measuring and reloading after it are still needed.
        configureSections(*records);
        handle_SP_PlaybackStateChanged();
        calCellHeight();
        refreshSongList();
        resizeBottomRefreshViewPos();
    } else if (!groups_.empty()) {
        // Nothing more to show below the rows already there.
        hasMore_ = false;
        _refreshNextPageView->setState(RefreshBottomView::kStateAllLoaded);
    } else {
        _contentIndicatorView->setHidden(false);
        _contentIndicatorView->hideTip(false);
        _contentIndicatorView->setActivityTip("您还没有点歌纪录。");
    }
}

void DemandHistoryVC::refreshBottomDidTriggerRefresh(RefreshBottomView*) {
    // howManyCells_ moves only when an answer arrives, so a second request before that would ask
    // for the same range and its rows would be appended twice.
    if (_isHaveRequest) return;
    requestPage(howManyCells_, howManyCells_ + kPageSize, false);
}

// Appends and never replaces, so whoever asks for the first page must have an empty groups_;
// reloadFromFirstPage clears it for that reason. Within a day, rows keep the order in which the
// records came.
void DemandHistoryVC::configureSections(const std::vector<OrderSongRecordPtr>& records) {
    const bool loggedIn = UserManager::shareUserManager().isLogin();
    int asked = 0;
    for (const auto& entry : records) {
        auto row = std::make_shared<KvDemandRecord>();
        row->setSongRecord(entry);
        // Type 0 marks a record the user sent. Without a login the row keeps its default.
        if (loggedIn) row->setIsFromMe(entry && entry->type() == 0);
        groups_[dayKey(entry ? entry->date() : std::nullopt)].push_back(row);
        // Counts rows, not requests sent: faces are asked for the first kPageSize rows of the
        // answer, and later rows get theirs when scrolling stops.
        if (asked++ < kPageSize) requestHeaderIconByDRecord(row);
    }
}

// One message line gives 37 + 109 = 146 and three give 220. The minimum takes effect only for a
// row without lines, where 109 is raised to 126. heightForRowAtIndexPath just returns the stored
// value, so this must run before the table is reloaded with new rows.
void DemandHistoryVC::calCellHeight() {
    for (auto& [day, rows] : groups_)
        for (auto& row : rows) {
            const auto lines = KvDRecordCellView::messageLinesOf(*row);
            row->setHeight(uint32_t(std::max(kRowMinimum, kLineHeight * double(lines.size()) + kRowBase)));
        }
}

// The rows go before the table is refreshed, so it shows an empty list while waiting. The footer
// is disabled until the answer comes, and the position returns to 0 so later pages follow the new
// first one.
void DemandHistoryVC::reloadFromFirstPage() {
    groups_.clear();
    howManyCells_ = 0;
    refreshSongList();
    disableNextPageView(true);
    requestPage(0, kPageSize, true);
}

// ---- Playing ----

void DemandHistoryVC::handle_SP_PlaybackStateChanged() {
    auto engine = LvPlayEngine::sharePlayEngine();
    auto current = engine ? engine->getPlayItem() : nullptr;
    // With no current song, the marks, heights and table are left as they are.
    if (!current) return;
    const int32_t state = engine->getPlaybackState();
    const bool playing = state == 1 || state == 2 || state == 4 || state == 5;
    bool anyRows = false;
    for (auto& [day, rows] : groups_)
        for (auto& row : rows) {
            anyRows = true;
            // Each mark is cleared before it is set again, so the previous song loses its mark
            // when another starts. Several rows with the same song are marked together.
            row->setIsPlaying(false);
            if (sameSong(row->songRecord() ? row->songRecord()->mediaInfo() : nullptr, current)) row->setIsPlaying(playing);
        }
    if (anyRows) {
        calCellHeight();
        refreshSongList();
    }
}

// Pressing the song that is already current pauses or resumes it, depending on the engine's state,
// and leaves the play list alone. Another song replaces the play list with the songs of the whole
// history, in the order shown, and starts at the one pressed.
void DemandHistoryVC::handlePlayMedia(const LvMediaInfoPtr& media) {
    NotificationCenter::defaultCenter().post("Play_Not_FolderNotification", me());
    auto engine = LvPlayEngine::sharePlayEngine();
    if (!engine || !media) return;
    if (sameSong(engine->getPlayItem(), media)) {
        switch (engine->getPlaybackState()) {
            case 5: engine->pause(); break;
            case 8:
            case 9: engine->resume(); break;
            default: break;
        }
        return;
    }
    if (groups_.empty()) return;
    std::vector<LvMediaInfoPtr> list;
    for (const auto& day : dayKeys())
        for (const auto& row : groups_[day]) {
            auto song = row->songRecord() ? row->songRecord()->mediaInfo() : nullptr;
            if (!song) continue;
            // A song dedicated several times enters the list once. Rows A, B, A give the list A,
            // B, and pressing the last row plays index 0, so a row's position can't serve as the
            // play index.
            if (std::none_of(list.begin(), list.end(), [&](const LvMediaInfoPtr& s) { return sameSong(s, song); }))
                list.push_back(song);
        }
    engine->setPlayList(list, kListType, std::string(kListTitle), std::string(kListDirId));
    auto at = std::find_if(list.begin(), list.end(), [&](const LvMediaInfoPtr& s) { return s->isEqual(media); });
    if (at != list.end()) engine->playIndex(int32_t(at - list.begin()));
    else engine->setPlayListIndex(media->musicId().value_or(std::string()), media->hqType1());
    engine->play();
}

// ---- Face pictures ----

bool DemandHistoryVC::requestHeaderIconByDRecord(const KvDemandRecordPtr& row) {
    // Answers true only when the row got its picture on the spot, from the user's own face already
    // in memory; the caller should then redraw the cell. False also covers a request just sent,
    // whose picture arrives through responseHeaderIcon.
    if (!row) return false;
    auto& users = UserManager::shareUserManager();
    std::optional<std::string> address, number;
    if (row->isFromMe()) {
        if (users.userFaceImg()) {
            row->setIconImage(users.userFaceImg());
            return true;
        }
        // One download serves all of the user's own rows: the flag lives in the user manager, and
        // responseHeaderIcon gives the picture to each of them.
        if (users.downloadingUserFace()) return false;
        address = users.faceURL();
        number = users.getKivoNum();
        users.setDownloadingUserFace(true);
    } else if (const auto& buddy = row->songRecord() ? row->songRecord()->buddy() : nullptr) {
        address = buddy->faceUrl();
        number = buddy->kivoNum();
    }
    // A row that has its picture or is waiting for one asks for nothing, so scrolling back and
    // forth doesn't repeat requests.
    if (!address || !number || row->iconImage() || row->isPulling()) return false;
    row->setIsPulling(true);
    FacadeRequest request = FacadeFaceIconRequest{address, number};
    // Passing this dialog along is what lets responseHeaderIcon recognise the answer as its own.
    LvFacade::sendMessage(CActionHeaderIcon::kMessage, selfPtr(), &request);
    return false;
}

void DemandHistoryVC::scrollViewDidScroll(ScrollView& scrollView) {
    if (_refreshNextPageView) _refreshNextPageView->refreshScrollViewDidScroll(scrollView);
}

void DemandHistoryVC::scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {
    if (_refreshNextPageView) _refreshNextPageView->refreshScrollViewDidEndDragging(scrollView);
    // If the list keeps rolling, the faces wait for scrollViewDidEndDecelerating, so rows that
    // merely fly past ask for nothing.
    if (!decelerate) loadImagesForOnscreenRows();
}

void DemandHistoryVC::scrollViewDidEndDecelerating(ScrollView&) { loadImagesForOnscreenRows(); }

void DemandHistoryVC::loadImagesForOnscreenRows() {
    if (!_contentTable) return;
    for (int s = 0; s < _contentTable->numberOfSections(); ++s)
        for (int r = 0; r < _contentTable->numberOfRowsInSection(s); ++r) {
            auto cell = std::dynamic_pointer_cast<KvDRecordCell>(_contentTable->cellForRowAtIndexPath({s, r}));
            auto row = rowAt({s, r});
            // Walks the rows of all sections, but those for which the table has no cell are
            // skipped before a face is asked.
            if (!cell || !row || !row->songRecord()) continue;
            if (requestHeaderIconByDRecord(row)) cell->setRecord(row, _isEditBegin);
        }
}

void DemandHistoryVC::responseHeaderIcon(const Notification& n) {
    auto reply = n.objectAs<MsgResponseData>();
    // The notification is broadcast, so answers meant for other screens or other commands are
    // turned away here.
    if (!reply || !reply->isForDelegate(selfPtr()) || reply->actionCmdId() != CActionHeaderIcon::kMessage) return;
    const auto* holder = reply->dataAs<CCmdHeaderIcon>();
    if (!holder || !holder->picture()) return;
    auto picture = Image::withData(*holder->picture());
    auto& users = UserManager::shareUserManager();
    std::vector<IndexPath> changed;
    // Positions are counted in dayKeys order, not that of groups_, because they are handed to the
    // table as section numbers.
    auto keys = dayKeys();
    for (size_t d = 0; d < keys.size(); ++d) {
        auto& rows = groups_[keys[d]];
        for (size_t r = 0; r < rows.size(); ++r) {
            auto& row = rows[r];
            if (!row->isFromMe()) {
                const auto& buddy = row->songRecord() ? row->songRecord()->buddy() : nullptr;
                // Both sides may lack a number, and two absent values compare equal, so the
                // buddy's number must be present first. The search goes on after a match, since
                // one buddy may have several waiting rows.
                if (row->isPulling() && buddy && buddy->kivoNum() && buddy->kivoNum() == holder->account()) {
                    row->setIconImage(picture);
                    row->setIsPulling(false);
                    changed.push_back({int(d), int(r)});
                }
                continue;
            }
            users.setDownloadingUserFace(false);
            if (users.getKivoNum() && users.getKivoNum() == holder->account()) {
                users.setUserFaceImg(picture);
                row->setIconImage(picture);
                row->setIsPulling(false);
                changed.push_back({int(d), int(r)});
            }
        }
    }
    if (!changed.empty()) updateSongList(changed);
}

// ---- Editing ----

void DemandHistoryVC::onEdit() {
    if (auto selected = _contentTable->indexPathForSelectedRow()) _contentTable->deselectRowAtIndexPath(*selected, false);
    // Set before the refresh, because cellForRowAtIndexPath passes it to each cell it fills.
    _isEditBegin = true;
    refreshSongList();
    _contentTable->setEditing(true, true);
    disableNextPageView(true);
    editButton_->setHidden(true);
    doneButton_->setHidden(false);
}

void DemandHistoryVC::onDone() {
    _isEditBegin = false;
    refreshSongList();
    _contentTable->setEditing(false, true);
    // With no rows left after deleting, there is nothing for the footer to stand under, so it
    // stays hidden.
    if (!groups_.empty()) disableNextPageView(false);
    editButton_->setHidden(false);
    doneButton_->setHidden(true);
}

void DemandHistoryVC::willBeginEditingRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // A deletion committed in edit mode has no swipe end to forget it: this swipe's end must not
    // take it for its own and leave the row masked.
    _deleteIndexPath.reset();
    if (auto row = rowAt(ip)) {
        row->setIsEditing(true);
        table->reloadRowsAtIndexPaths({ip}, TableViewRowAnimation::None);
    }
}

void DemandHistoryVC::didEndEditingRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // The swipe ended because its row was deleted. The position now belongs to another row or to
    // none, so it must not be touched.
    if (_deleteIndexPath) {
        _deleteIndexPath.reset();
        return;
    }
    if (auto row = rowAt(ip)) {
        row->setIsEditing(false);
        table->reloadRowsAtIndexPaths({ip}, TableViewRowAnimation::None);
    }
}

void DemandHistoryVC::commitEditingStyle(TableView* table, TableViewCellEditingStyle style, const IndexPath& ip) {
    if (style != TableViewCellEditingStyle::Delete || table != _contentTable.get()) return;
    // Noted before the table changes, so that didEndEditingRowAtIndexPath can tell a deletion from
    // a cancelled swipe.
    _deleteIndexPath = ip;
    auto row = rowAt(ip);
    if (!row) return;
    row->setIsEditing(false);
    FacadeOrderSongRequest request;
    request.sponsorAccount = UserManager::shareUserManager().getKivoNum();
    // Despite its name, the field carries the id of the dedication message, so one record is
    // deleted and not others with the same song.
    request.musicId = row->songRecord() ? row->songRecord()->messageId() : std::nullopt;
    request.deleteDirection = row->isFromMe() ? 1 : 2;
    FacadeRequest record = std::move(request);
    LvFacade::sendMessage(kDeleteMessage, selfPtr(), &record);

    // Copied by value, because the vector from dayKeys is gone after this statement. The index is
    // in range, as rowAt has just found a row there.
    const std::string day = dayKeys()[size_t(ip.section)];
    auto& rows = groups_[day];
    // The data must shrink along with the table: when the updates end, the counts the data source
    // gives have to match the deletions announced.
    rows.erase(rows.begin() + ip.row);
    table->beginUpdates();
    // A day without rows is removed entirely and its section deleted in place of the row, which
    // keeps the rule that a section has at least one row. The reference rows is dead after the
    // erase.
    if (rows.empty()) {
        groups_.erase(day);
        table->deleteSections({ip.section}, TableViewRowAnimation::Fade);
    } else {
        table->deleteRowsAtIndexPaths({ip}, TableViewRowAnimation::Fade);
    }
    table->endUpdates();
}

void DemandHistoryVC::requestDeleteOrderSongCallBack(const Notification& n) {
    auto reply = n.objectAs<MsgResponseData>();
    if (!reply || !reply->isForDelegate(selfPtr()) || reply->cmdId() != int32_t(CActionOrderSong::kCmdType)) return;
    auto info = reply->orderSongInfo();
    // An answer that carries no order song info counts as accepted; only info with a state other
    // than success speaks against it.
    const bool taken = reply->actionCmdId() == kDeleteMessage && (!info || info->responseState() == OrderSongInfo::kStateSuccess);
    if (taken) return;
    // The record is still on the server: show the list as the server has it.
    ToastView::popToastWithText(std::string(kNetworkError));
    reloadFromFirstPage();
}

// ---- Table contents ----

int DemandHistoryVC::numberOfSectionsInTableView(TableView*) { return int(groups_.size()); }

int DemandHistoryVC::numberOfRowsInSection(TableView*, int section) {
    auto keys = dayKeys();
    // The key comes from dayKeys, so the lookup finds an existing day and never adds an empty one.
    return section >= 0 && section < int(keys.size()) ? int(groups_[keys[size_t(section)]].size()) : 0;
}

std::optional<double> DemandHistoryVC::heightForRowAtIndexPath(TableView*, const IndexPath& ip) {
    auto row = rowAt(ip);
    return row ? double(row->height()) : 0.0;
}

std::optional<double> DemandHistoryVC::heightForHeaderInSection(TableView* table, int) {
    return table->sectionHeaderHeight();
}

ViewPtr DemandHistoryVC::viewForHeaderInSection(TableView*, int section) {
    auto keys = dayKeys();
    // The title is looked up by position, so a section that no longer exists gets no header.
    if (section < 0 || section >= int(keys.size())) return nullptr;
    const bool narrow = orientation::isPortrait(_orientation);
    const double width = narrow ? KvDRecordCellView::kPortraitWidth : KvDRecordCellView::kLandscapeWidth;
    auto header = View::make(Rect{0, 0, width, 12});
    header->setBackgroundColor(Color::clear());
    auto line = View::make<ImageView>(Rect{5, 0, width - 10, 12});
    line->setImage(Image::named("diange_hist_dayline.png"));
    header->addSubview(line);
    auto label = View::make<Label>(Rect{narrow ? 238.0 : 358.0, 0, 68, 12});
    label->setText(keys[size_t(section)]);
    label->setFont(Font::system(12));
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::rgb255(70, 87, 102));
    label->setShadowColor(Color::white());
    label->setShadowOffset({0, 1});
    label->setTextAlignment(TextAlignment::Center);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    header->addSubview(label);
    return header;
}

TableViewCellPtr DemandHistoryVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KvDRecordCell>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = View::make<KvDRecordCell>(TableViewCellStyle::Default, kCellIdentifier);
        // Set once, at creation; a reused cell keeps its delegate.
        cell->setViewDelegate(std::weak_ptr<KvDRecordTouchDelegate>(me()));
    }
    auto row = rowAt(ip);
    // A more row about to show asks for the next page.
    if (row && row->isMore() && !_isHaveRequest) {
        requestPage(howManyCells_, howManyCells_ + kPageSize, false);
        row->setIsPulling(true);
    }
    // A reused cell may have been laid out before a rotation, so it is fitted to the current
    // orientation each time.
    cell->reLayout(_orientation);
    cell->setRecord(row, _isEditBegin);
    return cell;
}
