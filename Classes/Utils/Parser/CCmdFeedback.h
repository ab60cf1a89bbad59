#pragma once
// The command record of a feedback request: the user's text, kept as a copy of what the
// requester handed over.
#include <optional>
#include <string>

#include "Utils/Parser/CCmdBase.h"

class CCmdFeedback : public CCmdBase {
public:
    static constexpr int32_t kHolderType = 5;
    CCmdFeedback() { setType(kHolderType); }
    ~CCmdFeedback() override = default;

    const std::optional<std::string>& feedInfo() const { return feedInfo_; }
    void setFeedInfo(std::optional<std::string> text) { feedInfo_ = std::move(text); }

private:
    std::optional<std::string> feedInfo_;
};
