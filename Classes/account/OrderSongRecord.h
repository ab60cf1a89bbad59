#pragma once
// One entry of the dedication history: the song, the other party, the message and when.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LvModel/LvMediaInfo.h"
#include "account/KivoBuddy.h"

class OrderSongRecord {
public:
    // The entry's id; deleting the entry names it.
    const std::optional<std::string>& messageId() const { return messageId_; }
    void setMessageId(std::optional<std::string> v) { messageId_ = std::move(v); }
    // The other party.
    const KivoBuddyPtr& buddy() const { return buddy_; }
    void setBuddy(KivoBuddyPtr v) { buddy_ = std::move(v); }
    // 0 the user sent it, 1 the user received it.
    int32_t type() const { return type_; }
    void setType(int32_t v) { type_ = v; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> v) { message_ = std::move(v); }
    // As the server writes it: year, month, day, hour and minute separated by "-".
    const std::optional<std::string>& date() const { return date_; }
    void setDate(std::optional<std::string> v) { date_ = std::move(v); }
    // The dedicated song.
    const LvMediaInfoPtr& mediaInfo() const { return mediaInfo_; }
    void setMediaInfo(LvMediaInfoPtr v) { mediaInfo_ = std::move(v); }

private:
    std::optional<std::string> messageId_;
    KivoBuddyPtr buddy_;
    int32_t type_ = 0;
    std::optional<std::string> message_;
    std::optional<std::string> date_;
    LvMediaInfoPtr mediaInfo_;
};

using OrderSongRecordPtr = std::shared_ptr<OrderSongRecord>;
