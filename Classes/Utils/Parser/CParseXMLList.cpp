#include "Utils/Parser/CParseXMLList.h"

#include <tinyxml2.h>

#include <cstring>
#include <optional>
#include <string>

#include "Utils/Parser/CParseXML.h"
#include "Utils/Parser/CParseXMLSearch.h"

using namespace xmlreply;

namespace {

constexpr uint32_t kCommonFields = kType | kAct | kCid | kGt | kHq5 | kGl | kDur | kHref3 | kHref5 | kInfo3 |
                                   kSize1 | kSize2 | kSize5 | kHref1 | kHref2 | kInfo1 | kInfo2 | kTxt;

// Well below the document parser's own nesting limit, so a part read under a stand-in body
// meets no limit the whole document would not.
constexpr int kMaxDepth = 32;

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

enum class TagKind { Open, Close, Empty };

struct Tag {
    TagKind kind;
    std::string_view name;
    size_t end;  // just past the '>'
};

// The tag at `lt` when it is a bare one: "<name>", "</name>" or "<name/>" with an ASCII name and
// nothing else. Such a tag reads the same to the document parser wherever it stands; everything
// else (attributes, blanks, comments, CDATA, declarations) is left to the whole document.
std::optional<Tag> bareTag(std::string_view text, size_t lt) {
    size_t i = lt + 1;
    const bool close = i < text.size() && text[i] == '/';
    if (close) ++i;
    const size_t nameStart = i;
    if (i >= text.size() || !isNameStart(text[i])) return std::nullopt;
    while (++i < text.size() && isNameChar(text[i])) {}
    const std::string_view name = text.substr(nameStart, i - nameStart);
    if (i < text.size() && text[i] == '>') return Tag{close ? TagKind::Close : TagKind::Open, name, i + 1};
    if (!close && i + 1 < text.size() && text[i] == '/' && text[i + 1] == '>') return Tag{TagKind::Empty, name, i + 2};
    return std::nullopt;
}

// Where the root's first `body` element holds its children, and where that content may be cut
// into parts: only between two children of the body, which is where the document parser is
// between two nodes of the body too.
struct BodyLayout {
    size_t begin = 0;          // just past the body's start tag
    size_t end = 0;            // at the body's end tag
    std::vector<size_t> cuts;  // where the second and later parts start
    size_t rows = 0;           // `item` children of the body
};

std::optional<BodyLayout> scanBody(std::string_view text, size_t partBytes) {
    size_t pos = 0;
    int depth = 0;
    bool rooted = false;
    // Up to the body's start tag: declarations before the root, then bare tags only.
    for (;;) {
        const size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) return std::nullopt;
        if (!rooted && text.compare(lt, 2, "<?") == 0) {
            const size_t close = text.find("?>", lt + 2);
            if (close == std::string_view::npos) return std::nullopt;
            pos = close + 2;
            continue;
        }
        const auto tag = bareTag(text, lt);
        if (!tag) return std::nullopt;
        pos = tag->end;
        if (tag->kind == TagKind::Close) {
            if (depth <= 1) return std::nullopt;  // the root ends without a body
            --depth;
            continue;
        }
        if (depth == 0) {
            if (tag->kind == TagKind::Empty) return std::nullopt;
            rooted = true;
            depth = 1;
            continue;
        }
        if (depth == 1 && tag->name == "body") {
            if (tag->kind == TagKind::Empty) return std::nullopt;
            break;
        }
        if (tag->kind == TagKind::Empty) continue;
        if (++depth > kMaxDepth) return std::nullopt;
    }
    BodyLayout layout;
    layout.begin = pos;
    size_t partStart = pos;
    int below = 0;  // elements open inside the body
    for (;;) {
        const size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) return std::nullopt;
        const auto tag = bareTag(text, lt);
        if (!tag) return std::nullopt;
        pos = tag->end;
        if (tag->kind == TagKind::Close) {
            if (below == 0) {
                layout.end = lt;
                return layout;
            }
            if (--below > 0) continue;
        } else {
            if (below == 0 && tag->name == "item") ++layout.rows;
            if (tag->kind == TagKind::Open) {
                if (++below + 2 > kMaxDepth) return std::nullopt;
                continue;
            }
            if (below > 0) continue;
        }
        // A child of the body ends here.
        if (pos - partStart >= partBytes) {
            layout.cuts.push_back(pos);
            partStart = pos;
        }
    }
}

}  // namespace

CParseXMLList::~CParseXMLList() = default;

bool CParseXMLList::ReadInParts(std::string_view text) {
    // The document parser takes a NUL for the end of its text.
    text = text.substr(0, text.find('\0'));
    const auto layout = scanBody(text, partBytes_);
    if (!layout) return false;

    // Each part is read under a stand-in body, so its text reads as it does inside the reply.
    // A part that does not parse hands the reply to the whole document, which has the last word
    // on what a broken reply leaves behind.
    tinyxml2::XMLDocument& doc = document();
    std::string piece;
    std::vector<ItemInfo> rows;
    rows.reserve(layout->rows);
    size_t from = layout->begin;
    auto readPart = [&](size_t to) {
        piece.assign("<body>");
        piece.append(text.substr(from, to - from));
        piece.append("</body>");
        from = to;
        doc.Parse(piece.data(), piece.size());
        const tinyxml2::XMLElement* body = doc.RootElement();
        if (doc.Error() || !body) return false;
        for (const auto* item = body->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
            fillItem(rows.emplace_back(), *item, itemFields_);
        }
        doc.Clear();
        return true;
    };
    bool parsed = true;
    for (size_t cut : layout->cuts) {
        if (!(parsed = readPart(cut))) break;
    }
    parsed = parsed && readPart(layout->end) && rows.size() == layout->rows;
    if (parsed) {
        // The rest of the reply with the body emptied: its meta, and whether it is well-formed.
        piece.assign(text.substr(0, layout->begin));
        piece.append(text.substr(layout->end));
        doc.Parse(piece.data(), piece.size());
        const tinyxml2::XMLElement* root = doc.RootElement();
        parsed = !doc.Error() && root;
        if (parsed) {
            Walk(*root);
            items = std::move(rows);
        }
    }
    doc.Clear();
    return parsed;
}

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
