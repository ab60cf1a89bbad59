#pragma once
// Result of a home-page request.
#include <memory>
#include <vector>

#include "Utils/Parser/CCmdBase.h"
#include "Utils/Parser/CNetMusicItem.h"

class CCmdMusicPage : public CCmdBase {
public:
    // The message number (5 or 6) of the page asked for.
    explicit CCmdMusicPage(int32_t message) : message_(message) {}
    ~CCmdMusicPage() override;

    int32_t message() const { return message_; }
    std::vector<std::unique_ptr<CNetMusicItem>>& items() { return items_; }
    const std::vector<std::unique_ptr<CNetMusicItem>>& items() const { return items_; }

private:
    int32_t message_;
    std::vector<std::unique_ptr<CNetMusicItem>> items_;
};
