#include "Utils/Parser/CParseXMLList.h"

#include <tinyxml2.h>

#include <cstring>

#include "Utils/Parser/CParseXML.h"
#include "Utils/Parser/CParseXMLSearch.h"

using namespace xmlreply;

namespace {

constexpr uint32_t kCommonFields = kType | kAct | kCid | kGt | kHq5 | kGl | kDur | kHref3 | kHref5 | kInfo3 |
                                   kSize1 | kSize2 | kSize5 | kHref1 | kHref2 | kInfo1 | kInfo2 | kTxt;

}  // namespace

CParseXMLList::~CParseXMLList() = default;

void CParseXMLList::Walk(const tinyxml2::XMLElement& root) {
    items.clear();
    sin = ein = sum = 0;
    path.reset();
    dir.reset();
    if (const auto* meta = root.FirstChildElement("meta")) {
        for (const auto* c = meta->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const char* text = textOf(*c);
            if (!text) continue;
            const char* name = c->Name();
            if (std::strcmp(name, "sin") == 0) sin = toInt(text);
            else if (std::strcmp(name, "ein") == 0) ein = toInt(text);
            else if (std::strcmp(name, "sum") == 0) sum = toInt(text);
            else if (std::strcmp(name, "path") == 0) path = fromBase64(text);
            else if (std::strcmp(name, "dir") == 0) dir = std::string(text);
            // "urlpre" and anything else: not used.
        }
    }
    if (const auto* body = root.FirstChildElement("body")) {
        // Counted first: a row is large, and a growing vector would hold two copies of them.
        size_t count = 0;
        for (const auto* item = body->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) ++count;
        items.reserve(count);
        for (const auto* item = body->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
            fillItem(items.emplace_back(), *item, itemFields_);
        }
    }
}

CParseXML::CParseXML() : CParseXMLList(kCommonFields | kGroup) {}
CParseXML::~CParseXML() = default;

CParseXMLSearch::CParseXMLSearch() : CParseXMLList(kCommonFields | kIcon | kTxtType | kLrc | kQrc) {}
CParseXMLSearch::~CParseXMLSearch() = default;
