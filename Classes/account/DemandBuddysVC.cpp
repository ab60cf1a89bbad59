/*
 * Shows the buddy groups as sections that open and close, and lets the user pick the buddy who
 * receives a song. Requests go to OrderSongManager and answers arrive in handleResut, which
 * updates groups_ and then the parallel sectionInfoArray_ that the table reads. Groups start with
 * one placeholder row and get their buddies when first opened. Faces are requested separately
 * through LvFacade and return as notifications. A picked buddy, or the wish to close, is passed to
 * the parent.
 */
#include "account/DemandBuddysVC.h"

#include "Utils/Parser/CCmdHeaderIcon.h"
#include "account/KvBuddyCell.h"
#include "account/OrderSongManager.h"
#include "account/OrderSongStateText.h"
#include "account/UserManager.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {
// The reply kinds handled here, compared with requestType; handleResut ignores all others.
constexpr int32_t kKindBuddies = 5;
constexpr int32_t kKindRecentBuddies = 6;
constexpr int32_t kKindGroups = 7;
constexpr int32_t kKindAvaliable = 8;
constexpr double kRowHeight = 60;
const char* const kPulling = "正在拉取好友列表...";

// Gives a group a single row without a buddy, just a waiting text. The missing buddy is what makes
// cellForRowAtIndexPath choose a loading cell, so a group opened before its answer arrives still
// shows something.
KvGroupPtr placeholderGroup(KivoGroupPtr info) {
    auto waiting = std::make_shared<KvBuddy>();
    waiting->setStatusStr(std::string(kPulling));
    auto group = std::make_shared<KvGroup>();
    group->setGroupInfo(std::move(info));
    group->buddies().push_back(std::move(waiting));
    return group;
}

// Keeps one height per buddy row, so it must run again whenever a section gets a different group.
void fillRowHeights(SectionInfo& section, const KvGroup& group) {
    section.removeAllObjectsFromRowHeights();
    for (size_t i = 0; i < group.buddies().size(); ++i) section.insertObject(kRowHeight, i);
}
}  // namespace

std::shared_ptr<DemandBuddysVC> DemandBuddysVC::create() {
    std::shared_ptr<DemandBuddysVC> vc(new DemandBuddysVC());
    // Done after construction because makeCloseButton calls me(), which needs a shared_ptr that
    // already owns the controller.
    vc->makeCloseButton();
    return vc;
}

std::shared_ptr<DemandBuddysVC> DemandBuddysVC::create(const LvMediaInfoPtr& media) {
    auto vc = create();
    vc->musicInfo_ = media;
    if (media) vc->setTitle(media->songName());
    // Registers even when media is null. The overload without media does not register, so a
    // controller made through it alone is not signed up for the manager's answers.
    OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(vc));
    return vc;
}

// Passes the raw pointer because weak pointers to this object have already expired when its
// destructor runs.
DemandBuddysVC::~DemandBuddysVC() { OrderSongManager::sharedInstance().unregisterService(this); }

void DemandBuddysVC::makeCloseButton() {
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 76, 32});
    button->setAccessibilityLabel("dcDemandBuddysVCcloseButton");
    button->setBackgroundImage(pictureByPath("dlg_close"), control_state::Normal);
    button->setBackgroundImage(pictureByPath("dlg_close_hl"), control_state::Highlighted);
    button->setTitle("关闭", control_state::Normal);
    button->setTitle("关闭", control_state::Highlighted);
    // The controller holds the button through its navigation item, so a strong capture here would
    // keep both alive forever.
    std::weak_ptr<DemandBuddysVC> weak = me();
    button->addAction([weak](Control*) {
        if (auto vc = weak.lock()) vc->close();
    }, control_event::TouchUpInside);
    navigationItem().rightItem = button;
}

void DemandBuddysVC::loadView() {
    auto root = View::make(Rect{0, 0, 540, 576});
    root->setBackgroundColor(Color::clear());
    setView(root);

    _buddyTableView = std::make_shared<TableView>(Rect{0, 0, 540, 576}, TableViewStyle::Plain);
    _buddyTableView->setAccessibilityLabel("dcDemandBuddysVC_buddyTableView");
    _buddyTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    _buddyTableView->setBackgroundColor(Color::clear());
    auto ground = std::make_shared<ImageView>(Rect{0, 0, 540, 576});
    ground->setImage(pictureByPath("diange_bg"));
    _buddyTableView->setBackgroundView(ground);
    _buddyTableView->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _buddyTableView->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    _buddyTableView->setSectionHeaderHeight(42);
    _buddyTableView->setRowHeight(kRowHeight);
    root->addSubview(_buddyTableView);

    _activityView = std::make_shared<IndicatorView>(Rect{130, 210, 550, 127}, "");
    _activityView->setAccessibilityLabel("dcDemandBuddysVC_activityView");
    _activityView->setHidden(true);
    _activityView->setActivityTipColor(Color::black(), Font::system(16));
    _activityView->hideTip(false);
    root->addSubview(_activityView);

    _connectErrorView = std::make_shared<ConnectErrorView>(Rect{95, 198, 354, 109});
    _connectErrorView->setAccessibilityLabel("dcDemandBuddysVC_connectErrorView");
    std::weak_ptr<DemandBuddysVC> weak = me();
    // Retrying starts with the count of available orders and not with the groups; handleResut asks
    // for the groups once that count is at least 1.
    _connectErrorView->setDelegate(weak, [weak] {
        if (auto vc = weak.lock()) vc->requestAvailable();
    });
    _connectErrorView->setHidden(true);
    root->addSubview(_connectErrorView);
}

void DemandBuddysVC::viewDidLoad() {
    rowHeight_ = int(kRowHeight);
    openSectionIndex_ = kNoOpenSection;
    std::weak_ptr<DemandBuddysVC> weak = me();
    iconObservation_ = NotificationCenter::defaultCenter().addObserver(kIconNotification, [weak](const Notification& n) {
        if (auto vc = weak.lock()) vc->responseHeaderIcon(n);
    });
}

void DemandBuddysVC::viewDidUnload() {
    // The three views are created and dropped together, so other methods test just the table
    // before using any of them. The groups in groups_ are kept, although their section records are
    // cleared.
    _buddyTableView.reset();
    _activityView.reset();
    _connectErrorView.reset();
    sectionInfoArray_.clear();
    iconObservation_ = {};
}

void DemandBuddysVC::viewWillAppear(bool) {
    requestGroups();
    // Lets the user pick again each time the page comes back; didSelectRowAtIndexPath sets this
    // flag to block a second pick.
    _isHaveClickSelected = false;
}

void DemandBuddysVC::requestGroups() {
    if (_isHaveRequest) return;
    // The manager may answer from its cache inside this call; the flag is set after it all the same.
    OrderSongManager::sharedInstance().requestGroups();
    _isHaveRequest = true;
    showRequestWaiting();
}

void DemandBuddysVC::requestAvailable() {
    // This flag is shared with requestGroups, so either request holds back the other until
    // handleResut clears it. The requests for a single group's buddies neither test nor set it.
    if (_isHaveRequest) return;
    OrderSongManager::sharedInstance().requestAvaliableOrders();
    _isHaveRequest = true;
    showRequestWaiting();
}

void DemandBuddysVC::showRequestWaiting() {
    // With sections already on screen the old list stays visible during the request, and no
    // waiting view covers it.
    if (!_buddyTableView || _buddyTableView->numberOfSections() > 0) return;
    _activityView->startActivity();
    _activityView->hideTip(false);
    Rect f = _activityView->frame();
    // Puts x back to 130, since an answer without groups moves the waiting view to 150.
    _activityView->setFrame({130, f.y(), f.width(), f.height()});
    _activityView->setActivityTip("正在获取好友列表...");
    _connectErrorView->setHidden(true);
}

// Turns an answered group into display rows and starts loading the faces of the first ones. A null
// answer, or one without a buddy array, gives a group with no rows.
KvGroupPtr DemandBuddysVC::groupOfAnswer(const KivoGroupPtr& answered, size_t faces) {
    auto group = std::make_shared<KvGroup>();
    group->setGroupInfo(answered);
    if (answered && answered->buddyArray()) {
        for (const auto& b : *answered->buddyArray()) {
            auto row = std::make_shared<KvBuddy>();
            row->setBuddy(b);
            group->buddies().push_back(row);
            // The size is read after the row was added, so with faces = 2 the sizes 1 and 2 pass
            // and the third row waits until scrolling ends. The row needs its buddy set first, or
            // the request would be skipped.
            if (group->buddies().size() <= faces) requestHeaderIconByBuddy(row);
        }
    }
    return group;
}

bool DemandBuddysVC::replaceGroup(const std::string& groupId, const KvGroupPtr& group) {
    // Replaces the first group with this id in place, which keeps groups_ in the same order as the
    // sections.
    for (auto& g : groups_)
        if (g->groupInfo() && g->groupInfo()->groupId() == groupId) {
            g = group;
            return true;
        }
    return false;
}

void DemandBuddysVC::handleResut(const OrderSongInfoPtr& info) {
    if (!info) return;
    const int32_t kind = info->requestType();
    // Must come before the flag is cleared: an answer of another kind says nothing about the
    // requests made by this page.
    if (kind != kKindBuddies && kind != kKindRecentBuddies && kind != kKindGroups && kind != kKindAvaliable) return;
    _isHaveRequest = false;
    const int32_t state = info->responseState();
    if (state != OrderSongInfo::kStateSuccess) {
        // A state without a text fails silently; the page then stays as it was.
        if (const char* text = orderSongStateText(state)) showErrorTip(std::string(text));
        return;
    }
    switch (kind) {
        case kKindGroups: {
            const auto& answered = info->buddyGroupArray();
            if (!answered || answered->empty()) {
                if (_activityView) {
                    Rect f = _activityView->frame();
                    _activityView->setFrame({150, f.y(), f.width(), f.height()});
                }
                showErrorTip(std::string("您还没有好友。"));
            }
            groups_.clear();
            // The group of recent orders goes in front of all others. Opening that section relies
            // on this, as it reads groups_.front().
            if (info->hasSend()) {
                auto recent = std::make_shared<KivoGroup>();
                recent->setGroupId(std::string(kRecentGroupId));
                recent->setGroupName(std::string("最近点歌"));
                recent->setCount(0);
                groups_.push_back(placeholderGroup(recent));
            }
            if (answered)
                for (const auto& g : *answered) groups_.push_back(placeholderGroup(g));
            refreshGroups();
            break;
        }
        case kKindBuddies: {
            const auto& answered = info->group();
            if (!answered) return;
            const auto id = answered->groupId();
            // An answer for a group that is no longer listed is dropped here, before groupOfAnswer
            // would send face requests for rows nobody can see.
            if (std::none_of(groups_.begin(), groups_.end(),
                             [&](const KvGroupPtr& g) { return g->groupInfo() && g->groupInfo()->groupId() == id; }))
                return;
            auto group = groupOfAnswer(answered, kFirstFaces);
            // Marks the buddies as loaded, so opening the section again shows them without another
            // request.
            group->setIsUpdateAlready(true);
            replaceGroup(id.value_or(std::string()), group);
            refreshGroupById(group);
            break;
        }
        case kKindRecentBuddies: {
            const auto& answered = info->group();
            if (!answered) return;
            if (std::none_of(groups_.begin(), groups_.end(),
                             [](const KvGroupPtr& g) { return g->groupId() == kRecentGroupId; }))
                return;
            auto group = groupOfAnswer(answered, kFirstRecentFaces);
            // The answer is filed under the local id of the recent group. This has to happen
            // before refreshGroupById, which finds the section by comparing ids.
            answered->setGroupId(std::string(kRecentGroupId));
            // Asked again each time the group opens.
            group->setIsUpdateAlready(false);
            replaceGroup(kRecentGroupId, group);
            refreshGroupById(group);
            break;
        }
        case kKindAvaliable:
            if (info->avaliableCount() < 1)
                showErrorTip(std::string("很抱歉，您今天的点歌数已用完，明天再给好友点歌吧。"));
            else
                OrderSongManager::sharedInstance().requestGroups();
            break;
    }
}

void DemandBuddysVC::refreshGroups() {
    // Builds new section records, all closed and without header views, so viewForHeaderInSection
    // creates the headers again with the new names.
    std::vector<SectionInfoPtr> sections;
    for (const auto& g : groups_) {
        auto s = std::make_shared<SectionInfo>();
        s->setGroup(g);
        s->setOpen(false);
        fillRowHeights(*s, *g);
        sections.push_back(std::move(s));
    }
    // Must be in place before reloadData, because the data source methods read rows and headers
    // from it. It is also done without a table, so the sections are ready when a view exists
    // again.
    sectionInfoArray_ = std::move(sections);
    if (!_buddyTableView) return;
    _buddyTableView->reloadData();
    _activityView->stopActivity();
    if (_buddyTableView->numberOfSections() > 0) {
        _activityView->setActivityTip("");
        _activityView->setHidden(true);
    } else {
        _activityView->setActivityTip("获取好友列表为空.");
        _activityView->setHidden(false);
    }
}

void DemandBuddysVC::refreshGroupById(const KvGroupPtr& group) {
    if (!group) return;
    for (auto& s : sectionInfoArray_)
        if (s->group() && s->group()->groupId() == group->groupId() && group->groupInfo()) {
            // Just the group and its heights change; the section keeps its open state and its
            // header view, so the user's place in the list is not lost.
            s->setGroup(group);
            fillRowHeights(*s, *group);
        }
    if (_buddyTableView) _buddyTableView->reloadData();
}

// Pass rows of open sections only: a closed section reports no rows, so its index paths would not
// exist in the table.
void DemandBuddysVC::updateGroups(const std::vector<IndexPath>& rows) {
    if (!_buddyTableView) return;
    _buddyTableView->beginUpdates();
    _buddyTableView->reloadRowsAtIndexPaths(rows, TableViewRowAnimation::Fade);
    _buddyTableView->endUpdates();
}

void DemandBuddysVC::toast(const std::string& text) {
    auto t = std::make_shared<ToastView>();
    t->initToastWithText(text);
    t->showAppendView(view(), 80, 200, 2000);
}

void DemandBuddysVC::showErrorTip(const std::optional<std::string>& text) {
    if (!text || !_buddyTableView) return;
    // With no list to show, the error takes the place of the waiting view and offers the retry.
    // With a list on screen it becomes a toast, and the rows still waiting are changed to a
    // failure text.
    if (_buddyTableView->numberOfSections() == 0) {
        _connectErrorView->setErrorInfo(*text);
        _connectErrorView->setHidden(false);
        _activityView->setHidden(true);
        return;
    }
    toast(*text);
    for (const auto& cell : _buddyTableView->visibleCells())
        if (auto* loading = dynamic_cast<KvLoadingCell*>(cell.get()))
            if (const auto& k = loading->getBuddy(); k && !k->buddy()) {
                k->setStatusStr(std::string("拉取列表失败..."));
                // The cell is told to redraw because changing the text in the row's record does
                // not by itself call it.
                loading->setDisplay();
            }
}

int DemandBuddysVC::numberOfSectionsInTableView(TableView*) { return int(groups_.size()); }

int DemandBuddysVC::numberOfRowsInSection(TableView*, int section) {
    // The section count comes from groups_ but the rows come from sectionInfoArray_, which
    // viewDidUnload clears on its own, so an index valid for one may be out of range for the
    // other.
    if (section < 0 || section >= int(sectionInfoArray_.size())) return 0;
    const auto& s = sectionInfoArray_[section];
    return s->open() && s->group() ? int(s->group()->buddies().size()) : 0;
}

ViewPtr DemandBuddysVC::viewForHeaderInSection(TableView* table, int section) {
    if (section < 0 || section >= int(sectionInfoArray_.size())) return nullptr;
    const auto& s = sectionInfoArray_[section];
    // The header is made once per section record and kept there, so table reloads reuse the same
    // view.
    if (!s->headerView()) {
        const auto& info = s->group() ? s->group()->groupInfo() : nullptr;
        const std::string title = info ? info->groupName().value_or(std::string()) : std::string();
        s->setHeaderView(std::make_shared<SectionHeaderView>(Rect{0, 0, table->bounds().width(), 42}, title, section,
                                                             std::weak_ptr<SectionHeaderViewDelegate>(me())));
    }
    return s->headerView();
}

TableViewCellPtr DemandBuddysVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (ip.section < 0 || ip.section >= int(sectionInfoArray_.size())) return nullptr;
    const auto& group = sectionInfoArray_[ip.section]->group();
    if (!group || ip.row < 0 || ip.row >= int(group->buddies().size())) return nullptr;
    const KvBuddyPtr& k = group->buddies()[ip.row];
    // A row with a buddy gets a buddy cell and a placeholder gets a loading cell. Each kind has
    // its own reuse identifier, and the cast guards against a cell of the other type.
    if (k->buddy()) {
        auto cell = std::dynamic_pointer_cast<KvBuddyCell>(table->dequeueReusableCellWithIdentifier(KvBuddyCell::kIdentifier));
        if (!cell) cell = std::make_shared<KvBuddyCell>();
        cell->setBuddy(k);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KvLoadingCell>(table->dequeueReusableCellWithIdentifier(KvLoadingCell::kIdentifier));
    if (!cell) cell = std::make_shared<KvLoadingCell>();
    cell->setBuddy(k);
    return cell;
}

void DemandBuddysVC::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    table->deselectRowAtIndexPath(ip, true);
    if (ip.section < 0 || ip.section >= int(sectionInfoArray_.size())) return;
    const auto& group = sectionInfoArray_[ip.section]->group();
    if (!group || ip.row < 0 || ip.row >= int(group->buddies().size())) return;
    const KivoBuddyPtr buddy = group->buddies()[ip.row]->buddy();
    // Placeholder rows can be tapped but have no buddy to choose.
    if (!buddy) return;
    auto user = UserManager::shareUserManager().getLoginUser();
    // Tested before the selection flag is set, so tapping oneself shows the toast and still leaves
    // the user free to pick someone else.
    if (user && buddy->kivoNum() == user->kivoNum()) {
        toast("很抱歉，无法给自己点歌。");
        return;
    }
    if (_isHaveClickSelected) return;
    // Set before the parent is told, so further taps are ignored until viewWillAppear clears it.
    _isHaveClickSelected = true;
    if (auto p = parent()) p->demandBuddyDidFinishWithBuddy(buddy, musicInfo_);
}

void DemandBuddysVC::askVisibleFaces() {
    if (!_buddyTableView) return;
    // Asks for every visible buddy row; requestHeaderIconByBuddy drops those that already have a
    // picture or are waiting for one.
    for (const auto& cell : _buddyTableView->visibleCells())
        if (auto* row = dynamic_cast<KvBuddyCell*>(cell.get())) requestHeaderIconByBuddy(row->buddyView()->buddy());
}

void DemandBuddysVC::scrollViewDidEndDragging(ScrollView&, bool decelerate) {
    // If the list is still gliding, scrollViewDidEndDecelerating asks later, when the rows that
    // remain visible are known.
    if (!decelerate) askVisibleFaces();
}

void DemandBuddysVC::scrollViewDidEndDecelerating(ScrollView&) { askVisibleFaces(); }

void DemandBuddysVC::sectionHeaderViewSectionOpened(SectionHeaderView*, int section) {
    if (section < 0 || section >= int(sectionInfoArray_.size()) || !_buddyTableView) return;
    // A copy of the shared pointer, not a reference, so the record stays alive even if a refresh
    // replaces sectionInfoArray_ during the calls below.
    auto info = sectionInfoArray_[section];
    info->setOpen(true);
    openSectionIndex_ = section;
    // Comes before the row count and the scroll, so that the table knows the rows of the section
    // just opened.
    _buddyTableView->reloadData();
    if (_buddyTableView->numberOfRowsInSection(section) > 0)
        _buddyTableView->scrollToRowAtIndexPath({section, 0}, TableViewScrollPosition::Top, false);
    auto& manager = OrderSongManager::sharedInstance();
    const auto& group = info->group();
    if (!group) return;
    if (group->groupId() == kRecentGroupId) {
        if (!groups_.empty()) {
            auto waiting = std::make_shared<KvBuddy>();
            waiting->setStatusStr(std::string(kPulling));
            // Old recent buddies give way to one waiting row, as this group is requested on each
            // opening.
            groups_.front()->setBuddies({waiting});
            refreshGroupById(groups_.front());
        }
        manager.requestBudyyHadOrdered();
        return;
    }
    if (group->isUpdateAlready()) return;
    if (!group->buddies().empty()) {
        // An earlier failure may have left its error text on the placeholder row, so the waiting
        // text is put back before asking again.
        group->buddies().front()->setStatusStr(std::string(kPulling));
        _buddyTableView->reloadData();
    }
    manager.requestBuddyByGroup(group->groupId());
}

void DemandBuddysVC::sectionHeaderViewSectionClosed(SectionHeaderView*, int section) {
    if (section < 0 || section >= int(sectionInfoArray_.size()) || !_buddyTableView) return;
    sectionInfoArray_[section]->setOpen(false);
    if (_buddyTableView->numberOfRowsInSection(section) > 0) _buddyTableView->reloadData();
    openSectionIndex_ = kNoOpenSection;
}

void DemandBuddysVC::requestHeaderIconByBuddy(const KvBuddyPtr& k) {
    if (!k || k->iconImage() || k->isPulling() || !k->buddy()) return;
    // Set before sending, so the same row is not requested twice. It also marks the rows that
    // responseHeaderIcon may fill.
    k->setIsPulling(true);
    FacadeRequest record = FacadeFaceIconRequest{k->buddy()->faceUrl(), k->buddy()->kivoNum()};
    LvFacade::sendMessage(CActionHeaderIcon::kMessage, me(), &record);
}

void DemandBuddysVC::responseHeaderIcon(const Notification& n) {
    auto reply = n.objectAs<MsgResponseData>();
    // The notification reaches every observer, so replies meant for another delegate or belonging
    // to another command are filtered out.
    if (!reply || !reply->isForDelegate(me()) || reply->actionCmdId() != CActionHeaderIcon::kMessage) return;
    auto* holder = reply->dataAs<CCmdHeaderIcon>();
    if (!holder || !holder->picture() || !holder->account()) return;
    auto picture = Image::withData(*holder->picture());
    const std::string& account = *holder->account();
    std::vector<IndexPath> rows;
    bool matched = false;
    // The search does not stop at the first match, because one account can appear both among the
    // recent buddies and in its own group, with each row waiting for the picture.
    for (size_t i = 0; i < groups_.size(); ++i) {
        const auto& buddies = groups_[i]->buddies();
        for (size_t j = 0; j < buddies.size(); ++j) {
            const auto& k = buddies[j];
            if (!k->isPulling() || !k->buddy() || k->buddy()->kivoNum() != account) continue;
            k->setIconImage(picture);
            k->setIsPulling(false);
            matched = true;
            // The index in groups_ is also the section index. Rows in closed sections keep the
            // picture but are not reloaded; they show it when the section opens.
            if (_buddyTableView && int(i) < _buddyTableView->numberOfSections() && i < sectionInfoArray_.size() &&
                sectionInfoArray_[i]->open())
                rows.push_back({int(i), int(j)});
        }
    }
    if (matched) updateGroups(rows);
}

void DemandBuddysVC::close() {
    // The page does not dismiss itself; without a parent nothing happens.
    if (auto p = parent()) p->demandSongDidCancel();
}
