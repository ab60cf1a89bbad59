// The bounds a web page's markup is held to before the parser sees it.
#include "kit/ui/HtmlBounds.h"

#include <gtest/gtest.h>

#include <algorithm>

using kit::web::boundHtml;
using kit::web::HtmlBounds;

namespace {

// Builds long runs of markup such as forty open divs, so the cases can go well past a bound
// without spelling the page out.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The search moves on by one character after each hit, so overlapping matches count too. Tags are
// matched as plain text: "<b>" does not match "</b>", and a start tag with attributes needs a
// piece like "<a ".
size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

}  // namespace

// The bounds are small so that each case can reach one of them while staying under the others. The
// cell case shows the margin: 1 table, 15 rows and 30 cells make 46 elements, under the 50
// allowed, so all 30 cells must stay.
TEST(HtmlBounds, WhatLiesPastABoundIsDroppedAndItsTextKept) {
    const HtmlBounds small{.maxDepth = 10, .maxTableNesting = 2, .maxElements = 50};
    struct Case {
        const char* what;
        std::string html;
        std::string tag;  // counted in the result
        size_t kept;
        std::string text;  // still there, as often as the page has it
    } cases[] = {
        {"deep elements", repeated("<div>", 40) + "深处", "<div>", 10, "深处"},
        {"deep elements closed", repeated("<b>", 40) + "x" + repeated("</b>", 40), "<b>", 10, "x"},
        {"nested tables", repeated("<table><tr><td>", 5) + "格", "<table>", 2, "格"},
        {"many elements", repeated("<span>词</span>", 80), "<span>", 50, "词"},
        // Siblings the parser closes by themselves are no nesting at all.
        {"paragraphs without ends", repeated("<p>段", 30), "<p>", 30, "段"},
        {"list items without ends", "<ul>" + repeated("<li>项", 30) + "</ul>", "<li>", 30, "项"},
        {"rows and cells without ends", "<table>" + repeated("<tr><td>a<td>b", 15) + "</table>", "<td>", 30, "b"},
        {"a quoted > in an attribute", repeated("<a title=\"1>2\">", 3) + "t", "<a ", 3, "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = boundHtml(c.html, small);
        EXPECT_EQ(count(out.html, c.tag), c.kept);
        // The text is compared with the page's own count, because it may outnumber the tags kept:
        // 80 words stay though just 50 spans do. In the attribute case the letter "t" also occurs
        // in "title", so losing an attribute would show here as well.
        EXPECT_EQ(count(out.html, c.text), count(c.html, c.text));
    }
}

TEST(HtmlBounds, ADroppedTablesPartsGoWithItAndADroppedScriptTakesItsText) {
    const HtmlBounds one{.maxDepth = 100, .maxTableNesting = 1, .maxElements = 100};
    const auto tables = boundHtml("<table><tr><td>外<table><tr><td>内</td></tr></table></td><td>旁</td></tr></table>", one);
    EXPECT_EQ(tables.html, "<table><tr><td>外内</td><td>旁</td></tr></table>")
        << "the inner cell would otherwise close the outer one";
    // The two divs use up both levels, so the script and the style would be a third. Their
    // contents must vanish with them, or code and style rules would turn up as page text, while 文
    // stays because it belongs to the inner div.
    const HtmlBounds shallow{.maxDepth = 2, .maxTableNesting = 6, .maxElements = 100};
    const auto script = boundHtml("<div><div><script>var x = '<b>';</script><style>p{}</style>文</div></div>", shallow);
    EXPECT_EQ(script.html, "<div><div>文</div></div>");
    // Elements are counted, not tags: script and style make two, though four tags went.
    EXPECT_EQ(script.dropped, 2u);
    // Comments, declarations and a plain "<" pass as they are.
    const std::string plain = "<!DOCTYPE html><!-- <div> --><p>1 < 2</p>";
    EXPECT_EQ(boundHtml(plain, shallow).html, plain);
}

TEST(HtmlBounds, HugeNestingIsReadInOnePassWithinTheDefaults) {
    const auto out = boundHtml("<html><body>" + repeated("<div>", 150000) + "底</body></html>");
    // The html and body elements take two of the allowed levels, and the divs fill the rest.
    EXPECT_EQ(int(count(out.html, "<div>")) + 2, HtmlBounds{}.maxDepth);
    EXPECT_NE(out.html.find("底"), std::string::npos);
    // The input holds 750,000 characters of div tags alone, so a short result shows that the
    // excess was left out and not merely closed.
    EXPECT_LT(out.html.size(), size_t(1000));
}
