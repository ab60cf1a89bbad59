#pragma once
// Parser of the picture lookup reply; when several items come, the last value of each wins.
#include "Utils/Parser/CParseXMLBase.h"

class CParseXMLAlbum : public CParseXMLBase {
public:
    CParseXMLAlbum() = default;
    ~CParseXMLAlbum() override;

    int32_t type = 0;
    std::optional<std::string> gl;
    std::optional<std::string> href1;
    std::optional<std::string> href2;
    std::optional<std::string> info1;  // decoded from Base64
    std::optional<std::string> info2;  // decoded from Base64

protected:
    void Walk(const tinyxml2::XMLElement& root) override;
};
