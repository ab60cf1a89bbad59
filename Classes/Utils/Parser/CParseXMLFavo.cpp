/*
 * Turns the `favor` block of a reply into a login record, with one folder record per `d` element
 * and its songs inside. Walk starts a fresh record, takes the session id from `meta`, then goes
 * through the block's children in document order and hands each `d` to the folder reader. Names
 * sent as Base64 become well-formed text, while the picture stays raw bytes. A reply without
 * `favor` leaves an empty record, apart from the carried-over `leftday`.
 */
#include "Utils/Parser/CParseXMLFavo.h"

#include <tinyxml2.h>

#include <cstring>

#include "Utils/Parser/Base64.h"

using namespace xmlreply;

namespace {

constexpr uint32_t kFolderItemFields = kO | kHq5 | kType | kAct | kL | kDur | kSize1 | kSize2 | kSize5 | kGl | kHref1 |
                                       kHref2 | kHref3 | kHref5 | kLrc | kQrc | kInfo1 | kInfo2 | kInfo3 | kMark;

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

DirInfo readFolder(const tinyxml2::XMLElement& d) {
    DirInfo dir;
    for (const auto* c = d.FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        if (is(name, "item")) {
            // Handled before the text check: an `item` holds elements, so textOf would give null
            // and the song would be skipped. It is filled in place at the end of the vector.
            fillItem(dir.items.emplace_back(), *c, kFolderItemFields);
            continue;
        }
        const char* text = textOf(*c);
        if (!text) continue;
        if (is(name, "id")) dir.id = text;
        else if (is(name, "dv")) dir.dv = text;
        else if (is(name, "n")) dir.n = fromBase64(text);
        else if (is(name, "c")) dir.c = toInt(text);
        else if (is(name, "o")) dir.o = toInt(text);
    }
    return dir;
}

}  // namespace

CParseXMLFavo::CParseXMLFavo() = default;
CParseXMLFavo::~CParseXMLFavo() = default;

void CParseXMLFavo::Walk(const tinyxml2::XMLElement& root) {
    // Outlives the reset: after a reply with `leftday` 30, one that lacks the element still
    // reports 30.
    const int32_t leftday = loginInfo.leftday;
    loginInfo = LoginInfo{};
    loginInfo.leftday = leftday;
    sid.reset();
    if (const auto* meta = root.FirstChildElement("meta"))
        if (const auto* s = meta->FirstChildElement("sid"))
            if (const char* text = textOf(*s)) sid = text;
    const auto* body = root.FirstChildElement("body");
    const auto* favor = body ? body->FirstChildElement("favor") : nullptr;
    if (!favor) return;
    LoginInfo& info = loginInfo;
    for (const auto* c = favor->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        if (is(name, "d")) {
            info.dirs.push_back(readFolder(*c));
            continue;
        }
        const char* text = textOf(*c);
        if (!text) continue;
        // A `sid` in this block is read after the one in `meta` and replaces it; names outside
        // this chain are ignored.
        if (is(name, "seq")) info.seq = toInt(text);
        else if (is(name, "ret")) info.ret = toInt(text);
        else if (is(name, "dc")) info.dc = toInt(text);
        else if (is(name, "sarnic")) info.sarnic = toInt(text);
        else if (is(name, "leftday")) info.leftday = toInt(text);
        else if (is(name, "auth")) info.auth = text;
        else if (is(name, "kivo")) info.kivo = text;
        else if (is(name, "skey")) info.skey = text;
        else if (is(name, "a8crt")) info.a8crt = text;
        else if (is(name, "face")) info.face = text;
        else if (is(name, "sid")) sid = text;
        else if (is(name, "nickname")) info.nickname = fromBase64(text);
        else if (is(name, "img")) {
            // A picture: its bytes as sent, never mended as text.
            info.img = base64DecodeString(text);
            info.imgLength = static_cast<uint32_t>(info.img->size());
        }
    }
}
