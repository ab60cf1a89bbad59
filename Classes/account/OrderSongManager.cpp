/*
 * Sends the dedication requests, completes their answers and passes them to the listeners.
 * Requests go out through send(), which adds the account and the credential; a reply returns as a
 * notification to responseToOrderSongRequest, which settles the state, updates the caches and ends
 * in processResult. Cached groups and buddies take a shorter path: a success record reaches the
 * listeners before the request method returns, so a caller must be ready for an answer inside its
 * own call. A logout empties these caches through the registration made in sharedInstanceShared.
 */
#include "account/OrderSongManager.h"

#include "account/ListenerList.h"
#include "account/UserManager.h"
#include "kit/ui/Image.h"
#include "protocol/CActionOrderSong.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/ToastView.h"

namespace {
// Request kinds of the answers the manager completes.
constexpr int32_t kKindSend = 2;
// A kind is the message number less 79: message 84 gives 5, message 85 gives 6 and message 86
// gives 7.
constexpr int32_t kKindBuddies = 5;
constexpr int32_t kKindRecentBuddies = 6;
constexpr int32_t kKindGroups = 7;

// The dedication state a shared result code stands for; the answer's own state otherwise.
int32_t stateOf(int32_t code, int32_t answered) {
    // The request layer's code outranks the answer's own state: with kResultTimeout an answered 0
    // becomes 7. A missing session counts as a network failure, 10. Codes not listed leave the
    // answer alone, so a 3 stays 3.
    switch (code) {
        case kResultTimeout: return OrderSongInfo::kStateTimeout;
        case kResultEmpty: return OrderSongInfo::kStateEmpty;
        case kResultNoSession:
        case kResultNetError: return OrderSongInfo::kStateNetError;
        default: return answered;
    }
}
}  // namespace

OrderSongManager& OrderSongManager::sharedInstance() { return *sharedInstanceShared(); }

std::shared_ptr<OrderSongManager> OrderSongManager::sharedInstanceShared() {
    auto manager = kit::SharedInstance<OrderSongManager>::get();
    if (!manager->registered_) {
        // Registration needs a shared pointer to the manager, which its constructor cannot provide
        // yet, so it happens here, once for each instance.
        manager->registered_ = true;
        UserManager::shareUserManager().registerLoginService(std::weak_ptr<UserLoginDelegate>(manager));
    }
    return manager;
}

void OrderSongManager::resetForTesting() { kit::SharedInstance<OrderSongManager>::reset(); }

OrderSongManager::OrderSongManager() {
    // The observation dies with the manager, so the handler may hold it by pointer.
    observation_ = kit::NotificationCenter::defaultCenter().addObserver(
        CActionOrderSong::kNotification, [this](const kit::Notification& n) { responseToOrderSongRequest(n); });
}

std::string OrderSongManager::userKivo() const {
    auto user = UserManager::shareUserManager().getLoginUser();
    return user ? user->kivoNum() : std::string();
}

std::string OrderSongManager::A8CRT() const {
    // The credential of an earlier login is never sent for nobody.
    auto& users = UserManager::shareUserManager();
    return users.isLogin() ? users.a8CRT() : std::string();
}

bool OrderSongManager::userSarnicFlag() const {
    auto user = UserManager::shareUserManager().getLoginUser();
    return user && user->sarnic();
}

void OrderSongManager::send(int32_t message, FacadeOrderSongRequest request) {
    // Read at sending time, so the request carries whoever is logged in now. With nobody logged in
    // both texts are empty and the message is still sent.
    request.sponsorAccount = userKivo();
    request.credential = A8CRT();
    FacadeRequest record = std::move(request);
    // The manager names itself as delegate, and the reply is accepted later only if isForDelegate
    // matches this same object.
    LvFacade::sendMessage(message, shared_from_this(), &record);
}

void OrderSongManager::orderSong(const std::string& musicId, const std::string& buddyKivoNum,
                                 const std::optional<std::string>& message) {
    FacadeOrderSongRequest r;
    r.musicId = musicId;
    r.receiverAccount = buddyKivoNum;
    r.message = message;
    send(81, std::move(r));
}

void OrderSongManager::requestNewOrders() { send(82, {}); }

void OrderSongManager::requestOrderHistoryFromIndex(int32_t from, int32_t to, int32_t isNew) {
    FacadeOrderSongRequest r;
    r.startIndex = from;
    r.endIndex = to;
    r.newFlag = isNew != 0 ? 1 : 0;
    send(83, std::move(r));
}

void OrderSongManager::requestBuddyByGroup(const std::string& groupId) {
    if (auto cached = buddyGroupByGroupId(groupId)) {
        auto info = std::make_shared<OrderSongInfo>();
        info->setGroup(std::move(cached));
        // Listeners choose by type and state, so a record made from the cache needs both, just
        // like a server answer; without the type it would be ignored.
        info->setRequestType(kKindBuddies);
        info->setRequestGroupIdWithCString(groupId.c_str());
        info->setResponseState(OrderSongInfo::kStateSuccess);
        processResult(info);
        return;
    }
    FacadeOrderSongRequest r;
    r.groupId = groupId;
    send(84, std::move(r));
}

void OrderSongManager::requestBudyyHadOrdered() { send(85, {}); }

void OrderSongManager::requestGroups() {
    // An empty list counts as not cached, so a user without groups causes a new request each time.
    if (isGroupsExist()) {
        auto info = std::make_shared<OrderSongInfo>();
        info->addGroups(_groupArray);
        info->setHasSend(_hasSend);
        info->setRequestType(kKindGroups);
        info->setResponseState(OrderSongInfo::kStateSuccess);
        processResult(info);
        return;
    }
    send(86, {});
}

void OrderSongManager::requestAvaliableOrders() {
    FacadeOrderSongRequest r;
    r.sarnicFlag = userSarnicFlag() ? 1 : 0;
    send(87, std::move(r));
}

void OrderSongManager::responseToOrderSongRequest(const kit::Notification& n) {
    auto reply = n.objectAs<MsgResponseData>();
    // Replies to other commands or for other delegates are dropped here, and the listeners hear
    // nothing of them.
    if (!reply || reply->cmdId() != static_cast<int32_t>(CActionOrderSong::kCmdType) ||
        !reply->isForDelegate(shared_from_this()))
        return;
    OrderSongInfoPtr info = reply->orderSongInfo();
    if (info) {
        // This comes before the toast and the caching below, since both depend on the final state:
        // a timed-out request must neither report success nor overwrite a cache.
        info->setResponseState(stateOf(reply->actionCmdId(), info->responseState()));
        const bool ok = info->responseState() == OrderSongInfo::kStateSuccess;
        if (info->requestType() == kKindSend) {
            // Told even when no screen listens any more: the flow closes when the user sends.
            if (ok)
                ToastView::popToastWithImage(kit::Image::named("tips_suc_bg.png"), std::string("点播歌曲成功。"),
                                             kit::Rect{126, 0, 160, 90});
            else
                ToastView::popToastWithText(std::string("点播歌曲失败。"));
        }
        // A failed answer leaves the caches as they were, so data from an earlier success keeps
        // serving later requests.
        if (ok) {
            switch (info->requestType()) {
                case kKindGroups:
                    cacheGroups(info->buddyGroupArray());
                    _hasSend = info->hasSend();
                    break;
                case kKindBuddies:
                    if (info->group() && info->group()->groupId())
                        cacheBuddyGroup(info->group(), *info->group()->groupId());
                    break;
                case kKindRecentBuddies:
                    // Stored under the fixed key and not the group's own id, so the recent buddies
                    // cannot replace the cached buddies of a real group.
                    if (info->group()) cacheBuddyGroup(info->group(), kTempGroupId);
                    break;
                case kKindSend:
                    // One sent dedication settles this without asking for the groups again; the
                    // next answer from the group cache already reports it.
                    _hasSend = true;
                    break;
                default:
                    break;
            }
        }
    }
    // Comes after the caching, so a listener that reads the manager's caches finds the new data.
    // It also runs when the reply held no record, so listeners must accept null.
    processResult(info);
}

void OrderSongManager::registerService(std::weak_ptr<OrderSongDelegate> listener) {
    _registerList.emplace_back(std::move(listener));
}

void OrderSongManager::unregisterService(const OrderSongDelegate* listener) {
    removeFirstListener(_registerList, listener);
}

void OrderSongManager::processResult(const OrderSongInfoPtr& info) {
    // A copy: a listener may register or unregister while it is told.
    const auto holders = _registerList;
    // The locked pointer keeps each listener alive during its call. Because the loop walks the
    // copy, a listener unregistered during the round but still alive is told once more, and one
    // registered during it first hears the next answer.
    for (const auto& h : holders)
        if (auto l = h.delegate()) l->handleResut(info);
}

bool OrderSongManager::isBuddyGroupExistByGroupId(const std::string& groupId) const {
    return _buddyGroupDictionary.contains(groupId);
}

KivoGroupPtr OrderSongManager::buddyGroupByGroupId(const std::string& groupId) const {
    auto it = _buddyGroupDictionary.find(groupId);
    return it == _buddyGroupDictionary.end() ? nullptr : it->second;
}

void OrderSongManager::cacheGroups(const LazyList<KivoGroupPtr>& groups) {
    // An absent list keeps the cache, but a list that is present and empty replaces it, after
    // which isGroupsExist() is false and the next request goes to the server.
    if (!groups || *groups == _groupArray) return;
    _groupArray = *groups;
}

void OrderSongManager::cacheBuddyGroup(KivoGroupPtr group, const std::string& groupId) {
    // Null is never stored, so a null result from buddyGroupByGroupId means just that the group is
    // not cached, and requestBuddyByGroup can rely on it to decide whether to send.
    if (group) _buddyGroupDictionary[groupId] = std::move(group);
}

void OrderSongManager::clearGroupsAndBuddys() {
    _groupArray.clear();
    _buddyGroupDictionary.clear();
}
