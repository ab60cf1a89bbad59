/*
 * Unwraps a reply frame, parses its XML and turns elements into records. Parse offers the text to
 * ReadInParts first; when that returns false, it builds a tinyxml2 document and hands the root to
 * Walk. The xmlreply helpers fill records from elements: a child's name is looked up in a rule
 * table, and its text is stored through a member pointer as a number, plain text or decoded
 * Base64. The document owns the text it hands out and is cleared after the walk, so records keep
 * copies.
 */
#include "Utils/Parser/CParseXMLBase.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "Utils/Parser/Base64.h"
#include "kit/core/Utf16.h"
#include "Utils/Parser/ReplyFrame.h"

// Entities are decoded, and whitespace is trimmed at the ends and collapsed to single blanks
// inside, so line breaks and indentation around a value do not reach the records.
CParseXMLBase::CParseXMLBase()
    : doc_(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::COLLAPSE_WHITESPACE)) {}

CParseXMLBase::~CParseXMLBase() = default;

// On entry size is the number of bytes in body; on success it becomes the length unwrap reports.
// With a null body or one that does not unwrap, the answer is 0 and size stays as it was. An
// answer of 1 means a frame was unwrapped, not that records were found: a document without a root
// is not walked.
int CParseXMLBase::Parse(const char* body, size_t& size) {
    if (!body) return 0;
    auto unwrapped = ReplyFrame::unwrap(std::string_view(body, size));
    if (!unwrapped) return 0;
    doc_->Clear();
    if (!ReadInParts(unwrapped->text)) {
        doc_->Parse(unwrapped->text.data(), unwrapped->text.size());
        // The document keeps a copy of its own: let go of the text before the rows are made.
        std::string().swap(unwrapped->text);
        if (const tinyxml2::XMLElement* root = doc_->RootElement()) Walk(*root);
        // Frees the tree at once; pointers obtained from textOf during the walk are invalid from
        // here on.
        doc_->Clear();
    }
    length = unwrapped->length;
    size = unwrapped->length;
    return 1;
}

namespace xmlreply {

// Answers null for an empty element and for one whose first child is not text, such as a nested
// element. The pointer stays valid only while the document keeps that node unchanged.
const char* textOf(const tinyxml2::XMLElement& e) {
    const tinyxml2::XMLNode* first = e.FirstChild();
    if (!first || !first->ToText()) return nullptr;
    // Text that is not UTF-8 (raw bytes or a character reference to a surrogate) is mended in
    // the parser's own document before anyone reads it, so records, screens and the database
    // only ever see well-formed text.
    if (!kit::isValidUtf8(first->Value())) const_cast<tinyxml2::XMLNode*>(first)->SetValue(kit::toValidUtf8(first->Value()).c_str());
    return first->Value();
}

// Text that does not start with a number gives 0, "12ab" gives 12, and values out of range stop at
// the limit: "3000000000" gives 2147483647.
int32_t toInt(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The decoded bytes need their own mending, because textOf has only checked the encoded text.
std::string fromBase64(const char* text) { return kit::toValidUtf8(base64DecodeString(text)); }

namespace {

enum class Kind { Int, Text, Base64 };

// Exactly one of the two member pointers is set, number for Kind::Int and text for the other
// kinds. The apply template follows the one that kind selects without testing it, so a row with
// the wrong pair would go through a null member pointer.
struct FieldRule {
    const char* name;
    uint32_t flag;
    Kind kind;
    int32_t ItemInfo::*number;
    std::optional<std::string> ItemInfo::*text;
};

// Names are matched exactly, case included, and an element without a row here is ignored.
constexpr FieldRule kItemRules[] = {
    {"type", kType, Kind::Int, &ItemInfo::type, nullptr},
    {"act", kAct, Kind::Int, &ItemInfo::act, nullptr},
    {"cid", kCid, Kind::Int, &ItemInfo::cid, nullptr},
    {"hq5", kHq5, Kind::Int, &ItemInfo::hq5, nullptr},
    {"gl", kGl, Kind::Text, nullptr, &ItemInfo::gl},
    {"gt", kGt, Kind::Int, &ItemInfo::gt, nullptr},
    {"href1", kHref1, Kind::Text, nullptr, &ItemInfo::href1},
    {"href2", kHref2, Kind::Text, nullptr, &ItemInfo::href2},
    {"href3", kHref3, Kind::Text, nullptr, &ItemInfo::href3},
    {"href5", kHref5, Kind::Text, nullptr, &ItemInfo::href5},
    {"info1", kInfo1, Kind::Base64, nullptr, &ItemInfo::info1},
    {"info2", kInfo2, Kind::Base64, nullptr, &ItemInfo::info2},
    {"info3", kInfo3, Kind::Base64, nullptr, &ItemInfo::info3},
    {"txt", kTxt, Kind::Base64, nullptr, &ItemInfo::txt},
    {"size1", kSize1, Kind::Int, &ItemInfo::size1, nullptr},
    {"size2", kSize2, Kind::Int, &ItemInfo::size2, nullptr},
    {"size5", kSize5, Kind::Int, &ItemInfo::size5, nullptr},
    {"dur", kDur, Kind::Int, &ItemInfo::dur, nullptr},
    {"icon", kIcon, Kind::Text, nullptr, &ItemInfo::icon},
    {"o", kO, Kind::Int, &ItemInfo::o, nullptr},
    {"l", kL, Kind::Int, &ItemInfo::l, nullptr},
    {"mark", kMark, Kind::Base64, nullptr, &ItemInfo::mark},
    {"txtType", kTxtType, Kind::Int, &ItemInfo::txtType, nullptr},
    {"lrc", kLrc, Kind::Text, nullptr, &ItemInfo::lrc},
    {"qrc", kQrc, Kind::Text, nullptr, &ItemInfo::qrc},
};

// Like FieldRule but without a flag: a group item takes every field that has a row, whatever the
// caller of fillItem selected.
struct GroupRule {
    const char* name;
    Kind kind;
    int32_t GroupItemInfo::*number;
    std::optional<std::string> GroupItemInfo::*text;
};

constexpr GroupRule kGroupRules[] = {
    {"type", Kind::Int, &GroupItemInfo::type, nullptr},
    {"act", Kind::Int, &GroupItemInfo::act, nullptr},
    {"cid", Kind::Int, &GroupItemInfo::cid, nullptr},
    {"gt", Kind::Int, &GroupItemInfo::gt, nullptr},
    {"dir", Kind::Text, nullptr, &GroupItemInfo::dir},
    {"href1", Kind::Text, nullptr, &GroupItemInfo::href1},
    {"href2", Kind::Text, nullptr, &GroupItemInfo::href2},
    {"href3", Kind::Text, nullptr, &GroupItemInfo::href3},
    {"href4", Kind::Text, nullptr, &GroupItemInfo::href4},
    {"href6", Kind::Text, nullptr, &GroupItemInfo::href6},
    {"gl", Kind::Text, nullptr, &GroupItemInfo::gl},
    {"size", Kind::Text, nullptr, &GroupItemInfo::size},
    {"sec", Kind::Text, nullptr, &GroupItemInfo::sec},
    {"icon", Kind::Text, nullptr, &GroupItemInfo::icon},
    {"info1", Kind::Base64, nullptr, &GroupItemInfo::info1},
    {"info2", Kind::Base64, nullptr, &GroupItemInfo::info2},
    {"info3", Kind::Base64, nullptr, &GroupItemInfo::info3},
};

// Serves both rule tables, as their rules use the same member names. The text must not be null,
// which both callers check first.
template <class Record, class Rule>
void apply(Record& record, const Rule& rule, const char* text) {
    switch (rule.kind) {
        case Kind::Int: record.*rule.number = toInt(text); break;
        case Kind::Text: record.*rule.text = std::string(text); break;
        case Kind::Base64: record.*rule.text = fromBase64(text); break;
    }
}

GroupItemInfo readGroupItem(const tinyxml2::XMLElement& item) {
    GroupItemInfo g;
    for (const auto* c = item.FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = textOf(*c);
        // An element without text leaves its field at the default; if a name comes twice, the
        // later text wins.
        if (!text) continue;
        for (const auto& rule : kGroupRules) {
            if (std::strcmp(c->Name(), rule.name) == 0) {
                apply(g, rule, text);
                break;
            }
        }
    }
    return g;
}

}  // namespace

// The fields argument is a set of flag bits, and an element whose bit is missing is skipped even
// if it has a rule. The record is not reset first: fields the item lacks keep their values, and
// group items are appended to those already there.
void fillItem(ItemInfo& info, const tinyxml2::XMLElement& item, uint32_t fields) {
    for (const auto* c = item.FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        // Handled before the text lookup because a group holds item elements, for which textOf
        // would answer null and the group would be skipped.
        if ((fields & kGroup) && std::strcmp(name, "group") == 0) {
            for (const auto* g = c->FirstChildElement("item"); g; g = g->NextSiblingElement("item")) {
                info.group.push_back(readGroupItem(*g));
            }
            continue;
        }
        const char* text = textOf(*c);
        if (!text) continue;
        for (const auto& rule : kItemRules) {
            if ((fields & rule.flag) && std::strcmp(name, rule.name) == 0) {
                apply(info, rule, text);
                break;
            }
        }
    }
}

}  // namespace xmlreply
