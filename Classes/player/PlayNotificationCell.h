#pragma once
// The object of "PlayItemAdded", "PlayItemRemoved" and "PlayItemFileDelete": which list an
// edit is meant for and the song concerned.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LvModel/LvMediaInfo.h"

class PlayNotificationCell {
public:
    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    const LvMediaInfoPtr& song() const { return song_; }
    void setSong(LvMediaInfoPtr s) { song_ = std::move(s); }

private:
    int32_t type_ = 0;
    std::optional<std::string> title_;
    LvMediaInfoPtr song_;
};

using PlayNotificationCellPtr = std::shared_ptr<PlayNotificationCell>;
