#pragma once
// Reads the download-key reply: body/super with the answer code, the count of keys left and
// the key.
#include <cstdint>
#include <optional>
#include <string>

#include "Utils/Parser/CParseXMLBase.h"

class CParseXMLDownloadKey : public CParseXMLBase {
public:
    explicit CParseXMLDownloadKey(int32_t requestType) : requestType(requestType) {}

    int32_t requestType;
    int32_t ret = -1;
    int32_t left = 0;
    std::optional<std::string> ltk;

protected:
    void Walk(const tinyxml2::XMLElement& root) override;
};
