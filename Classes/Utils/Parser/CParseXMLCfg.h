#pragma once
// Parser of the session reply; when several sessions come, the last value of each field wins.
#include "Utils/Parser/CParseXMLBase.h"

class CParseXMLCfg : public CParseXMLBase {
public:
    CParseXMLCfg() = default;
    ~CParseXMLCfg() override;

    std::optional<std::string> uid;
    std::optional<std::string> sid;
    std::optional<std::string> mt;
    std::optional<std::string> pds;  // the picture host
    std::optional<std::string> mds;
    std::optional<std::string> utyp;  // the update offer: its kind, text and address
    std::optional<std::string> utxt;  // decoded from Base64
    std::optional<std::string> uurl;

protected:
    void Walk(const tinyxml2::XMLElement& root) override;
};
