/*
 * Carries two strings, a sender name and a music name, behind plain getters and setters. Each
 * starts as nullopt, so a reader can tell a name never set from an empty one.
 */
#pragma once
// A notice of one dedication received since the user last looked.
#include <memory>
#include <optional>
#include <string>

class OrderSongTip {
public:
    const std::optional<std::string>& senderName() const { return senderName_; }
    void setSenderName(std::optional<std::string> v) { senderName_ = std::move(v); }
    const std::optional<std::string>& musicName() const { return musicName_; }
    void setMusicName(std::optional<std::string> v) { musicName_ = std::move(v); }

private:
    std::optional<std::string> senderName_;
    std::optional<std::string> musicName_;
};

using OrderSongTipPtr = std::shared_ptr<OrderSongTip>;
