#pragma once
// The envelope of every result of the XML protocol: which action answered, with what result
// code, for which requester, and the action's result holder.
#include <any>
#include <cstdint>
#include <memory>

class CCmdBase;
class OrderSongInfo;

// Shared result codes of every request action.
enum : int32_t {
    kResultTimeout = 72,    // the action's timer fired before the exchange ended
    kResultNoSession = 73,  // no session to be had (or the request was cancelled by message 69)
    kResultNetError = 74,   // the request layer reported a failed load
    kResultEmpty = 75,      // no reply object, or a reply without usable content
};

class MsgResponseData {
public:
    MsgResponseData() = default;
    MsgResponseData(int32_t cmdId, int32_t actionCmdId, std::weak_ptr<void> delegate, CCmdBase* pData) {
        setData(cmdId, actionCmdId, std::move(delegate), pData);
    }

    void setData(int32_t cmdId, int32_t actionCmdId, std::weak_ptr<void> delegate, CCmdBase* pData) {
        cmdId_ = cmdId;
        actionCmdId_ = actionCmdId;
        delegate_ = std::move(delegate);
        pData_ = pData;
    }

    // The action type number of the answering action.
    int32_t cmdId() const { return cmdId_; }
    // The result code: the message number on success, else one of the shared codes.
    int32_t actionCmdId() const { return actionCmdId_; }
    // The requester; not retained.
    std::shared_ptr<void> delegate() const { return delegate_.lock(); }
    // Whether the result is for this requester. A requester that is gone matches nothing, and a
    // new object made where an old one lived is a different requester.
    bool isForDelegate(const std::shared_ptr<const void>& who) const {
        if (!who || delegate_.expired()) return false;
        return !delegate_.owner_before(who) && !who.owner_before(delegate_);
    }
    // The action's result holder, owned by the action: read it during the notification and copy
    // what is to be kept.
    CCmdBase* pData() const { return pData_; }
    template <class T>
    T* dataAs() const {
        return dynamic_cast<T*>(pData_);
    }
    // A result that is an object of its own rather than a holder (the music-video list): shared,
    // so a requester keeps it, or its items, simply by holding a reference.
    void setObject(std::any object) { pObject_ = std::move(object); }
    template <class T>
    std::shared_ptr<T> objectAs() const {
        const auto* held = std::any_cast<std::shared_ptr<T>>(&pObject_);
        return held ? *held : nullptr;
    }
    // The dedication requests carry their record as that object: the request's own record for
    // 72 to 75, the parsed answer otherwise (nil when the answer had none).
    std::shared_ptr<OrderSongInfo> orderSongInfo() const { return objectAs<OrderSongInfo>(); }
    void setOrderSongInfo(std::shared_ptr<OrderSongInfo> info) { setObject(std::move(info)); }

private:
    int32_t cmdId_ = 0;
    int32_t actionCmdId_ = 0;
    std::weak_ptr<void> delegate_;
    CCmdBase* pData_ = nullptr;
    std::any pObject_;
};

using MsgResponseDataPtr = std::shared_ptr<MsgResponseData>;
