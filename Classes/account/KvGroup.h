#pragma once
// The buddy list's own models: a buddy group as the list shows it, and one of its rows. A row
// without a messenger buddy is a placeholder, shown as a loading row with its status text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/KivoGroup.h"
#include "kit/ui/Image.h"

class KvBuddy {
public:
    // A face-picture request is outstanding.
    bool isPulling() const { return isPulling_; }
    void setIsPulling(bool v) { isPulling_ = v; }
    // The status a loading row shows.
    const std::optional<std::string>& statusStr() const { return statusStr_; }
    void setStatusStr(std::optional<std::string> v) { statusStr_ = std::move(v); }
    const kit::ImagePtr& iconImage() const { return iconImage_; }
    void setIconImage(kit::ImagePtr v) { iconImage_ = std::move(v); }
    const KivoBuddyPtr& buddy() const { return buddy_; }
    void setBuddy(KivoBuddyPtr v) { buddy_ = std::move(v); }

private:
    bool isPulling_ = false;
    std::optional<std::string> statusStr_;
    kit::ImagePtr iconImage_;
    KivoBuddyPtr buddy_;
};

using KvBuddyPtr = std::shared_ptr<KvBuddy>;

class KvGroup {
public:
    const KivoGroupPtr& groupInfo() const { return groupInfo_; }
    void setGroupInfo(KivoGroupPtr v) { groupInfo_ = std::move(v); }
    std::vector<KvBuddyPtr>& buddies() { return buddies_; }
    const std::vector<KvBuddyPtr>& buddies() const { return buddies_; }
    void setBuddies(std::vector<KvBuddyPtr> v) { buddies_ = std::move(v); }
    // The group's buddies have been loaded.
    bool isUpdateAlready() const { return isUpdateAlready_; }
    void setIsUpdateAlready(bool v) { isUpdateAlready_ = v; }
    // The group id of its messenger group; empty when it has none.
    std::string groupId() const {
        return groupInfo_ && groupInfo_->groupId() ? *groupInfo_->groupId() : std::string();
    }

private:
    KivoGroupPtr groupInfo_;
    std::vector<KvBuddyPtr> buddies_;
    bool isUpdateAlready_ = false;
};

using KvGroupPtr = std::shared_ptr<KvGroup>;
