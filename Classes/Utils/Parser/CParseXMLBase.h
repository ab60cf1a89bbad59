#pragma once
// What every reply parser shares: unwrapping the frame into a TinyXML document, and reading
// elements that carry text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Utils/Parser/ItemInfo.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CParseXMLBase {
public:
    CParseXMLBase();
    virtual ~CParseXMLBase();
    CParseXMLBase(const CParseXMLBase&) = delete;
    CParseXMLBase& operator=(const CParseXMLBase&) = delete;

    // `body` is the whole reply and `length` its size. Answers 1 when the frame was unwrapped and
    // the document walked, with `length` then holding the frame's length field; 0 otherwise.
    int Parse(const char* body, size_t& length);
    int Parse(std::string_view body) {
        size_t n = body.size();
        return Parse(body.data(), n);
    }

    // The frame's length field of the last reply parsed.
    uint32_t length = 0;

protected:
    // Called with the document element; replaces the results of an earlier reply.
    virtual void Walk(const tinyxml2::XMLElement& root) = 0;
    // Offered the inflated text before the whole document is built. A parser that can read its
    // reply a part at a time answers true once it has replaced its results from it; false leaves
    // the reply to the whole document and Walk, with nothing changed.
    virtual bool ReadInParts(std::string_view /*text*/) { return false; }
    // The parser's document, for parsing parts of a reply; to be left cleared after use.
    tinyxml2::XMLDocument& document() { return *doc_; }

private:
    std::unique_ptr<tinyxml2::XMLDocument> doc_;
};

// Reading reply elements. An element is read only when its first child is text: an empty
// element keeps the field's default.
namespace xmlreply {

// The element's text, or null when it has none; always well-formed UTF-8 (invalid sequences
// read as U+FFFD).
const char* textOf(const tinyxml2::XMLElement& e);
// A number as the C integer conversion reads it (blanks, sign, digits; other text gives 0),
// held within 32 bits.
int32_t toInt(const char* text);
// The bytes of the leading Base64 run of the text, as well-formed UTF-8 like every text.
std::string fromBase64(const char* text);

// Each flag names one child element of an `item` that a parser reads into its ItemInfo.
enum ItemField : uint32_t {
    kType = 1u << 0, kAct = 1u << 1, kCid = 1u << 2, kHq5 = 1u << 3, kGl = 1u << 4,
    kGt = 1u << 5, kHref1 = 1u << 6, kHref2 = 1u << 7, kHref3 = 1u << 8, kHref5 = 1u << 9,
    kInfo1 = 1u << 10, kInfo2 = 1u << 11, kInfo3 = 1u << 12, kTxt = 1u << 13, kSize1 = 1u << 14,
    kSize2 = 1u << 15, kSize5 = 1u << 16, kDur = 1u << 17, kIcon = 1u << 18, kO = 1u << 19,
    kL = 1u << 20, kMark = 1u << 21, kTxtType = 1u << 22, kLrc = 1u << 23, kQrc = 1u << 24,
    kGroup = 1u << 25,
};

// Fills `info` from the child elements of `item` that `fields` names; a later repeat of an
// element replaces an earlier one.
void fillItem(ItemInfo& info, const tinyxml2::XMLElement& item, uint32_t fields);

}  // namespace xmlreply
