#pragma once
// Parsed rows of the XML list replies. A string field is nil until its element carried text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One `item` inside a `group` element (advert carousel and music-video entries).
struct GroupItemInfo {
    std::optional<std::string> href1;
    std::optional<std::string> href2;
    std::optional<std::string> href3;
    std::optional<std::string> href4;
    std::optional<std::string> href6;
    std::optional<std::string> icon;
    std::optional<std::string> size;  // text, as the reply gives it
    std::optional<std::string> sec;   // text, as the reply gives it
    std::optional<std::string> dir;
    int32_t type = 0;
    int32_t act = -1;
    int32_t cid = -1;
    std::optional<std::string> gl;
    int32_t gt = -1;
    std::optional<std::string> info1;  // decoded from Base64
    std::optional<std::string> info2;  // decoded from Base64
    std::optional<std::string> info3;  // decoded from Base64

    // Left empty by the parser: the home-page request copies the entry's "href2", "href4",
    // "gl", "info1" and "dir" texts here when it keeps the entry with its page.
    std::optional<std::string> href2Text;
    std::optional<std::string> href4Text;
    std::optional<std::string> glText;
    std::optional<std::string> info1Text;
    std::optional<std::string> dirText;

    bool operator==(const GroupItemInfo&) const = default;
};

// One `item` element of a list reply.
struct ItemInfo {
    int32_t type = 0;
    int32_t act = -1;
    int32_t cid = -1;
    int32_t hq5 = 0;
    std::optional<std::string> gl;
    int32_t gt = -1;
    std::optional<std::string> href1;
    std::optional<std::string> href2;
    std::optional<std::string> href3;
    std::optional<std::string> href5;
    std::optional<std::string> info1;  // decoded from Base64
    std::optional<std::string> info2;  // decoded from Base64
    std::optional<std::string> info3;  // decoded from Base64
    std::optional<std::string> txt;    // decoded from Base64
    int32_t size1 = 0;
    int32_t size2 = 0;
    int32_t size5 = 0;
    int32_t dur = 0;
    std::optional<std::string> icon;
    int32_t o = -1;
    int32_t l = 0;
    std::optional<std::string> mark;  // decoded from Base64
    int32_t txtType = 0;
    std::optional<std::string> lrc;
    std::optional<std::string> qrc;
    std::vector<GroupItemInfo> group;

    bool operator==(const ItemInfo&) const = default;
};
