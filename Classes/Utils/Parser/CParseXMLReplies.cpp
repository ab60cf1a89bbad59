// The single-record replies: picture lookup, session and lyric lookup.
#include <tinyxml2.h>

#include <cstring>

#include "Utils/Parser/CParseXMLAlbum.h"
#include "Utils/Parser/CParseXMLCfg.h"
#include "Utils/Parser/CParseXMLLyric.h"

using namespace xmlreply;

namespace {

// Calls `read(name, text)` for every child with text of every `childName` element of `body`.
template <class Read>
void eachFieldOf(const tinyxml2::XMLElement& root, const char* childName, Read read) {
    // A reply without a body makes no calls, so the caller is left with the fields it has just
    // cleared.
    const auto* body = root.FirstChildElement("body");
    if (!body) return;
    for (const auto* e = body->FirstChildElement(childName); e; e = e->NextSiblingElement(childName)) {
        for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // A child for which textOf gives null is skipped, so it cannot overwrite a value read
            // earlier.
            if (const char* text = textOf(*c)) read(c->Name(), text);
        }
    }
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

CParseXMLAlbum::~CParseXMLAlbum() = default;

void CParseXMLAlbum::Walk(const tinyxml2::XMLElement& root) {
    // Each reply starts from cleared fields; otherwise a value from an earlier walk would survive
    // when the new reply leaves it out.
    type = 0;
    gl.reset();
    href1.reset();
    href2.reset();
    info1.reset();
    info2.reset();
    // Items are merged into one record and a later text wins: a first item with gl "a" and href1
    // "x", then a second with just gl "b", ends as gl "b" and href1 "x".
    eachFieldOf(root, "item", [this](const char* name, const char* text) {
        if (is(name, "type")) type = toInt(text);
        else if (is(name, "gl")) gl = text;
        else if (is(name, "href1")) href1 = text;
        else if (is(name, "href2")) href2 = text;
        else if (is(name, "info1")) info1 = fromBase64(text);
        else if (is(name, "info2")) info2 = fromBase64(text);
    });
}

CParseXMLCfg::~CParseXMLCfg() = default;

void CParseXMLCfg::Walk(const tinyxml2::XMLElement& root) {
    std::optional<std::string>* const fields[] = {&uid, &sid, &mt, &pds, &mds, &utyp, &utxt, &uurl};
    for (auto* f : fields) f->reset();
    eachFieldOf(root, "session", [this](const char* name, const char* text) {
        struct Plain {
            const char* name;
            std::optional<std::string> CParseXMLCfg::*field;
        };
        // Maps element names to the members that take their text unchanged. The field utxt is left
        // out because it must go through fromBase64 first; names found in neither place are
        // ignored.
        static constexpr Plain kPlain[] = {{"uid", &CParseXMLCfg::uid},   {"sid", &CParseXMLCfg::sid},
                                           {"mt", &CParseXMLCfg::mt},     {"pds", &CParseXMLCfg::pds},
                                           {"mds", &CParseXMLCfg::mds},   {"utyp", &CParseXMLCfg::utyp},
                                           {"uurl", &CParseXMLCfg::uurl}};
        if (is(name, "utxt")) {
            utxt = fromBase64(text);
            return;
        }
        for (const auto& p : kPlain) {
            if (is(name, p.name)) {
                this->*p.field = text;
                return;
            }
        }
    });
}

CParseXMLLyric::~CParseXMLLyric() = default;

void CParseXMLLyric::Walk(const tinyxml2::XMLElement& root) {
    // Cleared before the body check, so a reply without a body leaves an empty list and not the
    // previous rows.
    items.clear();
    hasText = false;
    const auto* body = root.FirstChildElement("body");
    if (!body) return;
    for (const auto* item = body->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        // An item adds a row even if it carries no fields. The reference is used up before the
        // next row is added, when the container may grow.
        ItemInfo& info = items.emplace_back();
        fillItem(info, *item, kType | kAct | kHref1 | kHref2 | kInfo1 | kInfo2 | kTxt);
        // One item with a txt is enough, and later items without one do not turn the flag back.
        if (info.txt) hasText = true;
    }
}
