#pragma once
// Parser of the lyric lookup reply.
#include <vector>

#include "Utils/Parser/CParseXMLBase.h"

class CParseXMLLyric : public CParseXMLBase {
public:
    CParseXMLLyric() = default;
    ~CParseXMLLyric() override;

    std::vector<ItemInfo> items;
    bool hasText = false;  // some item carried "txt"

protected:
    void Walk(const tinyxml2::XMLElement& root) override;
};
