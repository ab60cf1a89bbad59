#pragma once
// Parser of the search replies and the numbered list requests.
#include "Utils/Parser/CParseXMLList.h"

class CParseXMLSearch : public CParseXMLList {
public:
    CParseXMLSearch();
    ~CParseXMLSearch() override;
};
