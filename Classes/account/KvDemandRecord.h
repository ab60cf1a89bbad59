#pragma once
// One row of the dedication history: a history entry and how its row shows it. The row texts
// are shared by the row's drawing and the history's row heights, so both measure the same text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/OrderSongRecord.h"
#include "kit/ui/Image.h"

class KvDemandRecord {
public:
    // A "more" row in place of a record.
    bool isMore() const { return isMore_; }
    void setIsMore(bool v) { isMore_ = v; }
    // The face picture is being fetched (a more row: the next page is).
    bool isPulling() const { return isPulling_; }
    void setIsPulling(bool v) { isPulling_ = v; }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    // The user sent the dedication.
    bool isFromMe() const { return isFromMe_; }
    void setIsFromMe(bool v) { isFromMe_ = v; }
    // The row shows its delete mask.
    bool isEditing() const { return isEditing_; }
    void setIsEditing(bool v) { isEditing_ = v; }
    uint32_t height() const { return height_; }
    void setHeight(uint32_t v) { height_ = v; }
    // The other party's face, the user's own for a sent record.
    const kit::ImagePtr& iconImage() const { return iconImage_; }
    void setIconImage(kit::ImagePtr v) { iconImage_ = std::move(v); }
    const OrderSongRecordPtr& songRecord() const { return songRecord_; }
    void setSongRecord(OrderSongRecordPtr v) { songRecord_ = std::move(v); }

    // "点给<buddy>：<message>" for a sent record, "TA说：<message>" for a received one.
    std::string messageText() const { return prefixText() + message(); }
    // The part before the message, drawn again in its own colour.
    std::string prefixText() const {
        if (!isFromMe_) return "TA说：";
        const auto& buddy = songRecord_ ? songRecord_->buddy() : nullptr;
        return "点给" + (buddy && buddy->kivoName() ? *buddy->kivoName() : std::string()) + "：";
    }
    // "hh:mm" from the date's fourth and fifth "-"-separated parts; "00-00-00" with fewer.
    std::string timeText() const {
        auto parts = dateParts();
        return parts.size() >= 5 ? parts[3] + ":" + parts[4] : "00-00-00";
    }
    // The date's parts, none without a date.
    std::vector<std::string> dateParts() const { return splitDate(songRecord_ ? songRecord_->date() : std::nullopt); }
    // A date's "-"-separated parts (year, month, day, hour, minute), none without a date.
    static std::vector<std::string> splitDate(const std::optional<std::string>& date) {
        std::vector<std::string> parts;
        if (!date) return parts;
        const std::string& d = *date;
        size_t start = 0;
        for (size_t dash; (dash = d.find('-', start)) != std::string::npos; start = dash + 1)
            parts.push_back(d.substr(start, dash - start));
        parts.push_back(d.substr(start));
        return parts;
    }

private:
    std::string message() const {
        return songRecord_ && songRecord_->message() ? *songRecord_->message() : std::string();
    }

    bool isMore_ = false;
    bool isPulling_ = false;
    bool isPlaying_ = false;
    bool isFromMe_ = false;
    bool isEditing_ = false;
    uint32_t height_ = 0;
    kit::ImagePtr iconImage_;
    OrderSongRecordPtr songRecord_;
};

using KvDemandRecordPtr = std::shared_ptr<KvDemandRecord>;
