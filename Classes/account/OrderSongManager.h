#pragma once
// The dedication manager: the only sender of the dedication requests (messages 81 to 87) and the
// only receiver of their answers. It fills each request from the logged-in account, keeps the
// user's buddy groups and the buddies of each opened group for the current login (answering a
// repeated group request from them inside the call), completes each answer's state from the
// request layer's result code, toasts the outcome of sending a dedication and hands every answer
// to its listeners in registration order.
//
// Main thread only: the facade's notifications, the listeners and the caches are all used on the
// main run loop.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/KivoGroup.h"
#include "account/OrderSongDelegateHolder.h"
#include "account/OrderSongInfo.h"
#include "account/UserLoginDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/SharedInstance.h"
#include "protocol/FacadeRequest.h"

class OrderSongManager : public UserLoginDelegate, public std::enable_shared_from_this<OrderSongManager> {
public:
    // The cache key of the buddies the user dedicated songs to recently.
    static constexpr const char* kTempGroupId = "TempGroupId";

    // Made on first use; registered then as a login listener of the user manager.
    static OrderSongManager& sharedInstance();
    static std::shared_ptr<OrderSongManager> sharedInstanceShared();
    static void resetForTesting();

    // Message 81: the song, the buddy's account number and the message.
    void orderSong(const std::string& musicId, const std::string& buddyKivoNum,
                   const std::optional<std::string>& message);
    // Message 82: how many dedications came in.
    void requestNewOrders();
    // Message 83: a history page; any non-zero first-page flag is sent as 1.
    void requestOrderHistoryFromIndex(int32_t from, int32_t to, int32_t isNew);
    // Message 84, unless the group's buddies are cached: then answered inside the call.
    void requestBuddyByGroup(const std::string& groupId);
    // Message 85, always asked; its answer is cached under kTempGroupId.
    void requestBudyyHadOrdered();
    // Message 86, unless groups are cached: then answered inside the call.
    void requestGroups();
    // Message 87, with the user's Sarnic flag.
    void requestAvaliableOrders();
    // Nothing asks for all buddies at once.
    void requestAllBuddy() {}

    // Listeners, not retained: a listener registered twice hears every answer twice;
    // unregistering removes its first registration; a gone listener is skipped.
    void registerService(std::weak_ptr<OrderSongDelegate> listener);
    void unregisterService(const OrderSongDelegate* listener);
    void removeAllService() { _registerList.clear(); }
    // Hands the record to every listener, in registration order.
    void processResult(const OrderSongInfoPtr& info);

    // The caches of the current login.
    bool isGroupsExist() const { return !_groupArray.empty(); }
    const std::vector<KivoGroupPtr>& groupArray() const { return _groupArray; }
    bool isBuddyGroupExistByGroupId(const std::string& groupId) const;
    KivoGroupPtr buddyGroupByGroupId(const std::string& groupId) const;
    // A missing list, or the one already cached, changes nothing.
    void cacheGroups(const LazyList<KivoGroupPtr>& groups);
    void cacheBuddyGroup(KivoGroupPtr group, const std::string& groupId);
    void clearGroupsAndBuddys();
    void refresh() { clearGroupsAndBuddys(); }
    bool hasSend() const { return _hasSend; }

    // A logout forgets the caches; a login result leaves them.
    void handleUserLogout() override { clearGroupsAndBuddys(); }
    void handleUserLoginResult(const kit::Notification&, int32_t) override {}

    // The account number and the credential of the logged-in user, empty when nobody is logged
    // in; its Sarnic flag, NO then. The credential is a secret: never logged.
    std::string userKivo() const;
    std::string A8CRT() const;
    bool userSarnicFlag() const;

private:
    template <class>
    friend class kit::SharedInstance;
    OrderSongManager();

    // Adds the account and the credential to the record and sends it with the manager as delegate.
    void send(int32_t message, FacadeOrderSongRequest request);
    void responseToOrderSongRequest(const kit::Notification& n);

    std::vector<OrderSongDelegateHolder> _registerList;
    std::vector<KivoGroupPtr> _groupArray;
    std::map<std::string, KivoGroupPtr> _buddyGroupDictionary;
    bool _hasSend = false;
    bool registered_ = false;
    kit::Observation observation_;
};
