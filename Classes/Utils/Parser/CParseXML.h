#pragma once
// Parser of the home-page and music-video list replies.
#include "Utils/Parser/CParseXMLList.h"

class CParseXML : public CParseXMLList {
public:
    CParseXML();
    ~CParseXML() override;
};
