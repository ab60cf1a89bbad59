/*
 * Clears the earlier result, then copies the answer code, the remaining count and the key from the
 * children of body/super that carry text.
 */
#include "Utils/Parser/CParseXMLDownloadKey.h"

#include <tinyxml2.h>

#include <cstring>

void CParseXMLDownloadKey::Walk(const tinyxml2::XMLElement& root) {
    // Set before the early return, so a reply without `super` reads as -1, 0 and no key.
    ret = -1;
    left = 0;
    ltk.reset();
    const auto* body = root.FirstChildElement("body");
    const auto* super = body ? body->FirstChildElement("super") : nullptr;
    if (!super) return;
    for (const auto* c = super->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = xmlreply::textOf(*c);
        if (!text) continue;
        if (std::strcmp(c->Name(), "ret") == 0)
            ret = xmlreply::toInt(text);
        else if (std::strcmp(c->Name(), "left") == 0)
            left = xmlreply::toInt(text);
        else if (std::strcmp(c->Name(), "ltk") == 0)
            ltk = std::string(text);
    }
}
