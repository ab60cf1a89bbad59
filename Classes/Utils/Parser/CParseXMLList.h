#pragma once
// The list replies: a `meta` with the list's range and an item per row in `body`.
#include <vector>

#include "Utils/Parser/CParseXMLBase.h"

class CParseXMLList : public CParseXMLBase {
public:
    ~CParseXMLList() override;

    std::vector<ItemInfo> items;
    int32_t sin = 0;  // first index
    int32_t ein = 0;  // last index
    int32_t sum = 0;  // total count of the list
    std::optional<std::string> path;  // decoded from Base64
    std::optional<std::string> dir;

protected:
    explicit CParseXMLList(uint32_t itemFields) : itemFields_(itemFields) {}
    void Walk(const tinyxml2::XMLElement& root) override;
    // A reply of plain tags is read a few rows at a time: a long list never holds its whole
    // document beside its rows. Anything else goes to the whole document.
    bool ReadInParts(std::string_view text) override;

    // About how much of the body's text one part holds; a part ends with the child of the body
    // that reaches it.
    size_t partBytes_ = 64 * 1024;

private:
    uint32_t itemFields_;
};
