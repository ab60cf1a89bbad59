// The list parsers read a reply of plain tags a few rows at a time instead of building its whole
// document. Whatever the reply, that must leave exactly what the whole document leaves: the same
// rows and meta, or, for a broken reply, the results of the reply before.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/ReplyFrameBuilder.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXML.h"
#include "Utils/Parser/CParseXMLSearch.h"

namespace {

// Refusing the parts route makes Parse build the whole document, so this type supplies the
// reference results that the InParts runs are measured against.
template <class Parser>
struct WholeDocument : Parser {
    bool ReadInParts(std::string_view) override { return false; }
};

// Leaves the decision to the parser and records it in taken. Equal results alone could not tell a
// reply read in parts from one that fell back to the whole document.
template <class Parser>
struct InParts : Parser {
    explicit InParts(size_t partBytes = 0) {
        // Zero keeps the parser's own part size. The this-> is needed because partBytes_ sits in a
        // base that depends on the template argument, where a bare name is not looked up.
        if (partBytes) this->partBytes_ = partBytes;
    }
    // Each call overwrites taken, so after two replies it speaks of the second.
    bool ReadInParts(std::string_view text) override { return taken = Parser::ReadInParts(text); }
    bool taken = false;
};

std::string b64(std::string_view s) { return base64EncodeString(s); }

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The group nests items with the same tag names as the row around them, so a reader that ended the
// row at the first closing item tag would cut it short.
std::string richItem() {
    return "<item><type>3</type><act>17</act><gl>10086</gl><info1>" + b64("七里香") + "</info1><icon>p.png</icon>"
           "<txtType>2</txtType><lrc>a.lrc</lrc><dur>241</dur><group><item><type>5</type><href4>first</href4>"
           "<info1>" + b64("广告") + "</info1></item><item><act>3</act></item></group></item>";
}

// The gl values count up from 100000, so a row lost, doubled or swapped where two parts meet shows
// in the comparison. The dur values run from 120 to 359 and start over at i = 240.
std::string manyRows(int n) {
    std::string rows;
    for (int i = 0; i < n; ++i) {
        rows += "<item><type>9</type><gl>" + std::to_string(100000 + i) + "</gl><info1>" + b64("歌曲 " + std::to_string(i)) +
                "</info1><dur>" + std::to_string(120 + i % 240) + "</dur></item>";
    }
    return rows;
}

struct Case {
    const char* what;
    std::string xml;
    bool inParts;  // whether the parts route reads it (else the whole document does)
};

std::vector<Case> cases() {
    const std::string meta = "<meta><sin>2</sin><ein>4</ein><sum>9</sum><path>" + b64("排行") + "</path><dir>d</dir></meta>";
    const std::string row = "<item><gl>1</gl></item>";
    // As deep as the document parser refuses, counting root and body: a row read under a
    // stand-in body alone would still pass.
    std::string deep = "<item><gl>deep</gl>";
    // With root, body and item above them, the 96 elements reach level 99; counted from the row
    // alone they would reach only 97.
    for (int i = 0; i < 96; ++i) deep += "<a>";
    for (int i = 0; i < 96; ++i) deep += "</a>";
    deep += "</item>";
    // False in the last column does not mean a broken reply: a comment, an attribute or a blank in
    // a tag is sound XML that merely takes the other route. The NULs are added as std::string(1,
    // '\0') because a plain literal would end at them.
    return {
        {"plain rows with groups", kDecl + "<root>" + meta + "<body>" + richItem() + row + richItem() + "</body></root>", true},
        {"meta after the body; text, entities and other elements among the rows",
         "<root><body>\r\n  <item><gl>  a&amp;b \r\n &#x4e2d;  </gl><icon>x&lt;y</icon></item> loose text <other><gl>no</gl>"
         "</other><item/>\n<item><info2>" + b64("周") + "</info2><type>4</type><type>5</type></item>\n</body>" + meta + "</root>",
         true},
        {"only the first body of the root is read",
         "<root><x><body>" + row + "</body></x><body><item><gl>2</gl></item></body><body>" + row + "</body></root>", true},
        {"an empty body", "<root>" + meta + "<body></body></root>", true},
        {"a body that closes itself", "<root><body/><body>" + row + "</body></root>", false},
        {"a mismatched end tag inside a row", "<root>" + meta + "<body>" + row + "<item><gl>1</type></item></body></root>", false},
        {"the body's end tag misspelt", "<root>" + meta + "<body>" + row + "</bodx></root>", false},
        {"a body that never ends", "<root>" + meta + "<body>" + row + "<item><gl>2</gl></item>", false},
        {"a stray end tag after the root ends the document", "<root><body>" + row + "</body></root></x><<junk", true},
        {"comment and CDATA in a row",
         "<root><body><item><gl><![CDATA[a<b]]></gl><!-- c --><dur>5</dur></item>" + row + "</body></root>", false},
        {"an attribute", "<root><body><item id=\"1\"><gl>1</gl></item>" + row + "</body></root>", false},
        {"blanks inside a tag", "<root><body><item ><gl>1</gl></item>" + row + "</body></root>", false},
        {"rows nested deeper than the document parser allows", "<root><body>" + row + deep + "</body></root>", false},
        {"a NUL inside the body", "<root><body>" + row + std::string(1, '\0') + row + "</body></root>", false},
        {"a NUL after the root", "<root><body>" + row + "</body></root>" + std::string(1, '\0') + "<x>", true},
        {"text that is not UTF-8", "<root><body><item><gl>caf\xE9</gl><info1>" + b64("\xE4\xB8") + "</info1></item></body></root>",
         true},
        {"a second root before any body", "<root>" + meta + "</root><root><body>" + row + "</body></root>", false},
        {"text before the declaration", "x" + kDecl + "<root><body>" + row + "</body></root>", false},
        {"a byte-order mark", "\xEF\xBB\xBF" + kDecl + "<root>" + meta + "<body>" + row + "</body></root>", true},
        {"thousands of rows over several parts", kDecl + "<root>" + meta + "<body>" + manyRows(3000) + "</body></root>", true},
    };
}

template <class Parser>
void expectSameResults(const Parser& got, const Parser& want) {
    EXPECT_EQ(got.items, want.items);
    EXPECT_EQ(got.sin, want.sin);
    EXPECT_EQ(got.ein, want.ein);
    EXPECT_EQ(got.sum, want.sum);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.dir, want.dir);
    EXPECT_EQ(got.length, want.length);
}

template <class Parser>
void checkEveryCase() {
    // Parsed first so that each parser already holds a row and a sum of 7. From a fresh parser,
    // results left alone by a broken reply would look the same as results cleared.
    const std::string before = testframe::frame("<root><meta><sum>7</sum></meta><body>" + richItem() + "</body></root>");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string reply = testframe::frame(c.xml);
        WholeDocument<Parser> whole;
        InParts<Parser> eachRow(1);  // a part per child of the body
        InParts<Parser> usual;
        for (CParseXMLList* p : {static_cast<CParseXMLList*>(&whole), static_cast<CParseXMLList*>(&eachRow),
                                 static_cast<CParseXMLList*>(&usual)}) {
            ASSERT_EQ(p->Parse(before), 1);
            // Parse answers 1 for the broken replies too, so only the fields compared below show
            // what became of them.
            ASSERT_EQ(p->Parse(reply), 1);
        }
        // Without these two checks, a parser that fell back to the whole document for each reply
        // would still pass. The choice of route must also not depend on the part size.
        EXPECT_EQ(eachRow.taken, c.inParts);
        EXPECT_EQ(usual.taken, c.inParts);
        // Parser is spelled out because deduction would find two different types, InParts<Parser>
        // and WholeDocument<Parser>, and the call would not compile.
        expectSameResults<Parser>(eachRow, whole);
        expectSameResults<Parser>(usual, whole);
    }
}

}  // namespace

TEST(ParseListParts, RowsAndMetaAreThoseOfTheWholeDocument) {
    checkEveryCase<CParseXML>();
    checkEveryCase<CParseXMLSearch>();
}
