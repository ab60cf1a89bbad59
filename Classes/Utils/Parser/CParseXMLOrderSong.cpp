/*
 * Builds an OrderSongInfo from the `o` block of a reply. The request type given at construction
 * decides what the block's `is` list means: tips for 3, song records for 4, buddies for 5 and 6.
 * Walk drops the old result, fills a new object from the block's children in document order and
 * publishes it at the end. The list helpers share one pattern: they make an object per child
 * element, fill it from the children that carry text and add it to its owner. Without an `o` block
 * there is no result.
 */
#include "Utils/Parser/CParseXMLOrderSong.h"

#include <tinyxml2.h>

#include <cstring>
#include <optional>
#include <string>

#include "Utils/Parser/Base64.h"
#include "account/OrderSongInfo.h"
#include "kit/core/Utf16.h"

using namespace xmlreply;

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A Base64 field becomes a text only when its bytes are UTF-8.
std::optional<std::string> base64Text(const char* text) {
    std::string bytes = base64DecodeString(text);
    // Unlike fromBase64, which mends bad sequences, this gives up the whole field, so callers must
    // expect an empty optional.
    if (!kit::isValidUtf8(bytes)) return std::nullopt;
    return bytes;
}

// Calls `read(name, text)` for each child of `e` that has text.
template <class Read>
void eachText(const tinyxml2::XMLElement& e, Read read) {
    for (const auto* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
        if (const char* text = textOf(*c)) read(c->Name(), text);
}

// The fields of a buddy; false for other names.
bool readBuddyField(KivoBuddy& buddy, const char* name, const char* text) {
    if (is(name, "fkivo")) buddy.setKivoNum(std::string(text));
    else if (is(name, "n")) buddy.setKivoName(base64Text(text));
    else if (is(name, "f")) buddy.setFaceUrl(std::string(text));
    else if (is(name, "bg")) {
        const int32_t v = toInt(text);
        // 1 and 0 are kept and other numbers become 2, so 7 gives 2. Text that is no number reads
        // as 0 and therefore gives 0, not 2.
        buddy.setGender(v == 1 ? 1 : v == 0 ? 0 : 2);
    } else {
        return false;
    }
    return true;
}

// A child element becomes a buddy whatever its name, even when none of its fields is known.
void addBuddies(KivoGroup& group, const tinyxml2::XMLElement& list) {
    for (const auto* b = list.FirstChildElement(); b; b = b->NextSiblingElement()) {
        auto buddy = std::make_shared<KivoBuddy>();
        // The answer of readBuddyField is dropped here because unknown names are simply skipped;
        // readRecord is the caller that needs it.
        eachText(*b, [&](const char* name, const char* text) { readBuddyField(*buddy, name, text); });
        group.addBuddy(buddy);
    }
}

void addGroups(OrderSongInfo& info, const tinyxml2::XMLElement& gs) {
    for (const auto* g = gs.FirstChildElement(); g; g = g->NextSiblingElement()) {
        auto group = std::make_shared<KivoGroup>();
        for (const auto* c = g->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const char* name = c->Name();
            // The member list has to be caught before the text check: its first child is normally
            // an element, for which textOf gives null.
            if (is(name, "is")) {
                addBuddies(*group, *c);
                continue;
            }
            const char* text = textOf(*c);
            if (!text) continue;
            if (is(name, "gid")) group->setGroupId(std::string(text));
            else if (is(name, "gn")) group->setGroupName(base64Text(text));
            else if (is(name, "num")) group->setCount(toInt(text));
        }
        // Added even when no field was read, so the number of groups follows the elements in the
        // reply, not the `num` or `gnum` they state.
        info.addGroup(group);
    }
}

void addTips(OrderSongInfo& info, const tinyxml2::XMLElement& list) {
    for (const auto* t = list.FirstChildElement(); t; t = t->NextSiblingElement()) {
        auto tip = std::make_shared<OrderSongTip>();
        eachText(*t, [&](const char* name, const char* text) {
            if (is(name, "sn")) tip->setSenderName(base64Text(text));
            else if (is(name, "mn")) tip->setMusicName(base64Text(text));
        });
        info.addOrderSongTip(tip);
    }
}

OrderSongRecordPtr readRecord(const tinyxml2::XMLElement& r) {
    auto record = std::make_shared<OrderSongRecord>();
    // The buddy and the media info must be in place before the fields are read: `song` is a
    // reference into the record, and the callback dereferences the buddy.
    record->setBuddy(std::make_shared<KivoBuddy>());
    record->setMediaInfo(std::make_shared<LvMediaInfo>());
    LvMediaInfo& song = *record->mediaInfo();
    // Held back until all children are seen, so the choice between the two addresses does not
    // depend on their order in the reply.
    std::optional<std::string> href2, href3;
    eachText(r, [&](const char* name, const char* text) {
        // Buddy names get the first try and end the callback when they match, so `fkivo`, `n`, `f`
        // and `bg` describe the buddy and never reach the song chain below.
        if (readBuddyField(*record->buddy(), name, text)) return;
        // In this chain `tp` is mapped, not copied: 1 is stored as 0 and other values as 1.
        if (is(name, "msgid")) record->setMessageId(std::string(text));
        else if (is(name, "tp")) record->setType(toInt(text) == 1 ? 0 : 1);
        else if (is(name, "c")) record->setMessage(base64Text(text));
        else if (is(name, "t")) record->setDate(std::string(text));
        else if (is(name, "hq5")) song.setHqType1(toInt(text));
        else if (is(name, "act")) song.setNetMediaAction(toInt(text));
        else if (is(name, "gl")) song.setMusicId(std::string(text));
        else if (is(name, "href5")) song.setHqUrl1(text);
        else if (is(name, "size2")) song.setFileSize(toInt(text));
        else if (is(name, "size5")) song.setHqSize1(toInt(text));
        else if (is(name, "info1")) { if (auto v = base64Text(text)) song.setSongName(*v); }
        else if (is(name, "info2")) { if (auto v = base64Text(text)) song.setSingerName(*v); }
        else if (is(name, "info3")) { if (auto v = base64Text(text)) song.setAlbumName(*v); }
        else if (is(name, "dur")) song.setDuration(toInt(text));
        else if (is(name, "icon")) song.setIAlbumURL(text);
        else if (is(name, "href2")) href2 = text;
        else if (is(name, "href3")) href3 = text;
        // "type", "href1" and "size1" are read over.
    });
    // `href3` wins whenever it had text; `href2` is the fallback, and with neither the address is
    // left untouched.
    if (href3) song.setUrl(*href3);
    else if (href2) song.setUrl(*href2);
    // Covers a missing `info1` as well as one whose bytes were not UTF-8, since the setter is
    // skipped for those.
    if (song.songName().empty()) song.setSongName("未知歌曲");
    return record;
}

void addRecords(OrderSongInfo& info, const tinyxml2::XMLElement& list) {
    for (const auto* r = list.FirstChildElement(); r; r = r->NextSiblingElement()) info.addOrderSongRecord(readRecord(*r));
}

// Turns the answer codes 0 to -5 into the states 0 to 5: -3 gives 3. Codes outside that range,
// such as 1 or -6, give kStateOther. The range test comes first, so negating the lowest 32-bit
// value cannot happen.
int32_t responseStateOf(int32_t ret) { return ret <= 0 && ret >= -5 ? -ret : OrderSongInfo::kStateOther; }

}  // namespace

CParseXMLOrderSong::CParseXMLOrderSong(int32_t type) : requestType(type) {}
CParseXMLOrderSong::~CParseXMLOrderSong() = default;

void CParseXMLOrderSong::Walk(const tinyxml2::XMLElement& root) {
    // Dropped before the early return, so a reply without the block cannot pass off the previous
    // result as its own.
    result_.reset();
    const auto* body = root.FirstChildElement("body");
    const auto* o = body ? body->FirstChildElement("o") : nullptr;
    if (!o) return;
    auto info = std::make_shared<OrderSongInfo>();
    info->setRequestType(requestType);
    const bool buddyKind = requestType == 5 || requestType == 6;
    // Made up front because `gid` and `num` may stand before the `is` list; they are ignored when
    // there is no group to take them.
    if (buddyKind) info->setGroup(std::make_shared<KivoGroup>());
    for (const auto* c = o->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        // Read for all request types, unlike `is` below.
        if (is(name, "gs")) {
            addGroups(*info, *c);
            continue;
        }
        if (is(name, "is")) {
            if (requestType == 3) addTips(*info, *c);
            else if (requestType == 4) addRecords(*info, *c);
            else if (buddyKind) {
                if (!info->group()) info->setGroup(std::make_shared<KivoGroup>());
                addBuddies(*info->group(), *c);
            }
            // For other request types the list is passed over without being read as text.
            continue;
        }
        const char* text = textOf(*c);
        if (!text) continue;
        // The state is set only when `ret` carries text; otherwise the object's own default stays.
        // `a8crt` and `a8` fill the same field, so the later one in the document wins.
        if (is(name, "ret")) info->setResponseState(responseStateOf(toInt(text)));
        else if (is(name, "kivo")) info->setSponsorKivoNum(std::string(text));
        else if (is(name, "msgid")) info->setMsgid(std::string(text));
        else if (is(name, "msg")) info->setMsg(std::string(text));
        else if (is(name, "a8crt") || is(name, "a8")) info->setSponsorA8(std::string(text));
        else if (is(name, "send")) info->setHasSend(toInt(text) == 1);
        else if (is(name, "new")) info->setNewOrders(toInt(text));
        else if (is(name, "sum")) info->setSum(toInt(text));
        else if (is(name, "s")) info->setStartIndex(toInt(text));
        else if (is(name, "e")) info->setEndIndex(toInt(text));
        else if (is(name, "avail")) info->setAvaliableCount(toInt(text));
        else if (is(name, "tips")) info->setNoAvaliableTip(base64Text(text));
        else if (is(name, "url")) info->setSarnicServiceUrl(std::string(text));
        else if (is(name, "gnum")) info->setGroupCount(toInt(text));
        else if (is(name, "gid")) { if (info->group()) info->group()->setGroupId(std::string(text)); }
        else if (is(name, "num")) { if (info->group()) info->group()->setCount(toInt(text)); }
    }
    result_ = std::move(info);
}
