#pragma once
// A buddy group of the messenger account, with the buddies the server listed in it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/KivoBuddy.h"
#include "account/LazyList.h"

class KivoGroup {
public:
    const std::optional<std::string>& groupId() const { return groupId_; }
    void setGroupId(std::optional<std::string> v) { groupId_ = std::move(v); }
    // The decoded display name.
    const std::optional<std::string>& groupName() const { return groupName_; }
    void setGroupName(std::optional<std::string> v) { groupName_ = std::move(v); }
    // The number of buddies the server says the group has.
    int32_t count() const { return count_; }
    void setCount(int32_t v) { count_ = v; }

    // Appends a buddy; nil is ignored. The list exists from the first buddy on.
    void addBuddy(KivoBuddyPtr buddy) {
        if (buddy) lazyAppend(buddyArray_, std::move(buddy));
    }
    // Nil until the first buddy.
    const LazyList<KivoBuddyPtr>& buddyArray() const { return buddyArray_; }

private:
    std::optional<std::string> groupId_;
    std::optional<std::string> groupName_;
    int32_t count_ = 0;
    LazyList<KivoBuddyPtr> buddyArray_;
};

using KivoGroupPtr = std::shared_ptr<KivoGroup>;
