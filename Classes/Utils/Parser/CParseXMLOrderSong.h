#pragma once
// Parser of the dedication replies: builds the dedication record with its groups, buddies,
// history records and tips straight from the `o` block.
#include <cstdint>
#include <memory>

#include "Utils/Parser/CParseXMLBase.h"

class OrderSongInfo;

class CParseXMLOrderSong : public CParseXMLBase {
public:
    // The dedication request kind (1 to 9) whose reply is read.
    explicit CParseXMLOrderSong(int32_t requestType);
    ~CParseXMLOrderSong() override;

    // The record of the last reply; nil when it had no `o`.
    const std::shared_ptr<OrderSongInfo>& orderSongInfo() const { return result_; }

protected:
    void Walk(const tinyxml2::XMLElement& root) override;

private:
    int32_t requestType;
    std::shared_ptr<OrderSongInfo> result_;
};
