/*
 * A mutable record that carries one dedication exchange from the request to the listeners. A
 * reader looks at requestType() first, to learn which reply fields matter, and then at
 * responseState(). Optional texts tell absent from empty, and the setters store what they are
 * given without checking it. OrderSongManager also builds such records itself when it answers from
 * its caches, filling in the type, the state and the cached data.
 */
#pragma once
// The request and the reply of every dedication message: the request part is filled from the
// caller's request record, the reply part from the server's answer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/KivoGroup.h"
#include "account/LazyList.h"
#include "account/OrderSongRecord.h"
#include "account/OrderSongTip.h"

// Passed around through a shared pointer: all listeners get the same object, so a change made by
// one is seen by those told after it.
class OrderSongInfo {
public:
    // Response states: 0 success; 1 not logged in; 2 server busy; 3, 4 song not found; 5 the
    // receiver is no buddy; 6 any other answer; 7 time-out; 9 empty reply; 10 network failure.
    enum : int32_t {
        kStateSuccess = 0,
        kStateOther = 6,
        kStateTimeout = 7,
        kStateEmpty = 9,
        kStateNetError = 10,
    };

    // 1 to 9 for messages 80 to 88.
    int32_t requestType() const { return requestType_; }
    // The message number less 79: sending is message 81 and so type 2, the groups are message 86
    // and so type 7. The default 0 belongs to no message, so a record without a type matches no
    // listener that tests for one.
    void setRequestType(int32_t v) { requestType_ = v; }

    // The request texts: a null C text keeps the field, an empty one stores an empty text.
    const std::optional<std::string>& requestSponsorKivoNum() const { return requestSponsorKivoNum_; }
    void setRequestSponsorKivoNumWithCString(const char* v) { keep(requestSponsorKivoNum_, v); }
    // The login credential. Never logged.
    const std::optional<std::string>& requestA8Str() const { return requestA8Str_; }
    void setRequestA8StrWithCString(const char* v) { keep(requestA8Str_, v); }
    // The song to dedicate; for a deletion the history entry's id.
    const std::optional<std::string>& requestMusicId() const { return requestMusicId_; }
    void setRequestMusicIdWithCString(const char* v) { keep(requestMusicId_, v); }
    const std::optional<std::string>& requestReceiverKivoNum() const { return requestReceiverKivoNum_; }
    void setRequestReceiverKivoNumWithCString(const char* v) { keep(requestReceiverKivoNum_, v); }
    // Replacing the message invalidates a pointer obtained earlier from
    // requestMessageUTF8String(), which points into this field; the pointer also dies with the
    // record.
    void setRequestMessageWithCString(const char* v) { keep(_requestMessage, v); }
    // The dedication message's UTF-8 bytes, null when there is none.
    const char* requestMessageUTF8String() const { return _requestMessage ? _requestMessage->c_str() : nullptr; }
    int32_t requestStartIndex() const { return requestStartIndex_; }
    // The range asked for. It is stored apart from startIndex() and endIndex() of the reply, so
    // setting one pair leaves the other as it was.
    void setRequestStartIndex(int32_t v) { requestStartIndex_ = v; }
    int32_t requestEndIndex() const { return requestEndIndex_; }
    void setRequestEndIndex(int32_t v) { requestEndIndex_ = v; }
    bool requestNewFlag() const { return requestNewFlag_; }
    void setRequestNewFlag(bool v) { requestNewFlag_ = v; }
    const std::optional<std::string>& requestGroupId() const { return requestGroupId_; }
    // The manager fills this in for an answer from its cache too, so the listener can see which
    // group was asked for.
    void setRequestGroupIdWithCString(const char* v) { keep(requestGroupId_, v); }
    bool requestSarnicFlag() const { return requestSarnicFlag_; }
    void setRequestSarnicFlag(bool v) { requestSarnicFlag_ = v; }

    int32_t responseState() const { return responseState_; }
    // OrderSongManager writes this again before it tells the listeners of a reply. A time-out, an
    // empty reply or a network failure in the request layer replaces the server's state; otherwise
    // the state set here stays.
    void setResponseState(int32_t v) { responseState_ = v; }
    const std::optional<std::string>& sponsorKivoNum() const { return sponsorKivoNum_; }
    void setSponsorKivoNum(std::optional<std::string> v) { sponsorKivoNum_ = std::move(v); }
    // The credential echoed by the server. Never logged.
    const std::optional<std::string>& sponsorA8() const { return sponsorA8_; }
    void setSponsorA8(std::optional<std::string> v) { sponsorA8_ = std::move(v); }
    int32_t groupCount() const { return groupCount_; }
    // Stored as given: nothing here ties it to the number of entries in buddyGroupArray().
    void setGroupCount(int32_t v) { groupCount_ = v; }
    // Groups keep the order in which they are added. A later addGroups() discards those appended
    // here.
    void addGroup(KivoGroupPtr group) { lazyAppend(buddyGroupArray_, std::move(group)); }
    // Replaces the group list's content.
    void addGroups(std::vector<KivoGroupPtr> groups) { buddyGroupArray_ = std::move(groups); }
    // The list can be absent, so test it before dereferencing it, as OrderSongManager::cacheGroups
    // does. Copying the list copies pointers, so the manager's cache and this record refer to the
    // same group objects.
    const LazyList<KivoGroupPtr>& buddyGroupArray() const { return buddyGroupArray_; }
    int32_t newOrders() const { return newOrders_; }
    void setNewOrders(int32_t v) { newOrders_ = v; }
    void addOrderSongTip(OrderSongTipPtr tip) { lazyAppend(newOrderTipArray_, std::move(tip)); }
    const LazyList<OrderSongTipPtr>& orderSongTipArray() const { return newOrderTipArray_; }
    void addOrderSongRecord(OrderSongRecordPtr record) { lazyAppend(orderSongRecordArray_, std::move(record)); }
    const LazyList<OrderSongRecordPtr>& orderSongRecordArray() const { return orderSongRecordArray_; }
    int32_t sum() const { return sum_; }
    void setSum(int32_t v) { sum_ = v; }
    int32_t startIndex() const { return startIndex_; }
    void setStartIndex(int32_t v) { startIndex_ = v; }
    int32_t endIndex() const { return endIndex_; }
    void setEndIndex(int32_t v) { endIndex_ = v; }
    const KivoGroupPtr& group() const { return group_; }
    // The single group of a buddies answer, types 5 and 6, while type 7 uses the list above. It
    // may be null, and its group id may be absent as well, so the manager checks both before
    // caching a type 5 answer.
    void setGroup(KivoGroupPtr v) { group_ = std::move(v); }
    bool hasSend() const { return hasSend_; }
    // Travels with the groups answer: the manager takes it over when it caches the groups and puts
    // it back into a record it builds from that cache.
    void setHasSend(bool v) { hasSend_ = v; }
    int32_t avaliableCount() const { return avaliableCount_; }
    // Signed and not clamped. OrderSongController treats zero and anything below as none left, so
    // 1 is the smallest value that opens the buddy list.
    void setAvaliableCount(int32_t v) { avaliableCount_ = v; }
    const std::optional<std::string>& noAvaliableTip() const { return noAvaliableTip_; }
    void setNoAvaliableTip(std::optional<std::string> v) { noAvaliableTip_ = std::move(v); }
    const std::optional<std::string>& sarnicServiceUrl() const { return sarnicServiceUrl_; }
    void setSarnicServiceUrl(std::optional<std::string> v) { sarnicServiceUrl_ = std::move(v); }
    // A deletion: 1 the entry was sent by the user, 2 received.
    int32_t mf() const { return mf_; }
    void setMf(int32_t v) { mf_ = v; }
    const std::optional<std::string>& msgid() const { return msgid_; }
    void setMsgid(std::optional<std::string> v) { msgid_ = std::move(v); }
    const std::optional<std::string>& msg() const { return msg_; }
    void setMsg(std::optional<std::string> v) { msg_ = std::move(v); }

private:
    // Copies the text, so the caller's buffer need not outlive the call. With "12" stored, a null
    // pointer leaves "12" and "" leaves an empty text. No input brings a field back to absent, so
    // a record reused for another request still carries the texts that are not set again.
    static void keep(std::optional<std::string>& field, const char* v) {
        if (v) field = std::string(v);
    }

    int32_t requestType_ = 0;
    std::optional<std::string> requestSponsorKivoNum_;
    std::optional<std::string> requestA8Str_;
    std::optional<std::string> requestMusicId_;
    std::optional<std::string> requestReceiverKivoNum_;
    std::optional<std::string> _requestMessage;
    int32_t requestStartIndex_ = 0;
    int32_t requestEndIndex_ = 0;
    bool requestNewFlag_ = false;
    std::optional<std::string> requestGroupId_;
    bool requestSarnicFlag_ = false;
    // The default equals kStateSuccess, so a record whose state is never set reads as a success;
    // code that builds a failure must set the state itself.
    int32_t responseState_ = 0;
    std::optional<std::string> sponsorKivoNum_;
    std::optional<std::string> sponsorA8_;
    int32_t groupCount_ = 0;
    LazyList<KivoGroupPtr> buddyGroupArray_;
    int32_t newOrders_ = 0;
    LazyList<OrderSongTipPtr> newOrderTipArray_;
    LazyList<OrderSongRecordPtr> orderSongRecordArray_;
    int32_t sum_ = 0;
    int32_t startIndex_ = 0;
    int32_t endIndex_ = 0;
    KivoGroupPtr group_;
    bool hasSend_ = false;
    int32_t avaliableCount_ = 0;
    std::optional<std::string> noAvaliableTip_;
    std::optional<std::string> sarnicServiceUrl_;
    int32_t mf_ = 0;
    std::optional<std::string> msgid_;
    std::optional<std::string> msg_;
};

using OrderSongInfoPtr = std::shared_ptr<OrderSongInfo>;
