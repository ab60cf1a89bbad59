#pragma once
// The result holders of the XML request protocol: each request action copies its caller's request
// into one, fills it from the parsed reply and hands it to the requester with the result.
#include <cstdint>
#include <memory>

#include "Utils/Parser/CmdProperty.h"

class CCmdBase;

// Told about a holder's result when the holder was made by a requester that asked to be called
// back directly instead of through the result notification.
class CCmdDelegate {
public:
    virtual ~CCmdDelegate() = default;
    virtual void ResponseCallBack(CCmdBase* /*holder*/) {}
    virtual void RequestPicInItemSyncCallBack(CCmdBase* /*holder*/) {}
};

class CCmdBase {
public:
    CCmdBase() = default;
    virtual ~CCmdBase();
    CCmdBase(const CCmdBase&) = delete;
    CCmdBase& operator=(const CCmdBase&) = delete;

    // The action type number of the action that fills the holder (3 picture, 4 lyric, 6 search,
    // 7 list, 8 favourites; 0 for home page, advert picture and face icon).
    CMD_VALUE_PROPERTY(int32_t, type, setType, 0)
    // Whether the reply gave content.
    CMD_VALUE_PROPERTY(bool, success, setSuccess, false)

public:
    // Not retained: a delegate that is gone is skipped.
    std::shared_ptr<CCmdDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CCmdDelegate>& d) { delegate_ = d; }

private:
    std::weak_ptr<CCmdDelegate> delegate_;
};
