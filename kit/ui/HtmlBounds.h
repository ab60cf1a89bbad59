#pragma once
// Bounds on a web page's document before the HTML parser and the layout see it. A page from
// outside can nest elements so deeply that parsing takes quadratic time and building and laying
// out the tree recurses past the stack, and can nest tables so that table layout takes time
// exponential in the nesting. The page's markup is read once, as a tag stream with the
// parser's commonest implied ends (a new paragraph, list item, cell or row closes the open one),
// and every element past a bound is dropped while its text stays, flattened into its nearest
// kept ancestor. Pure function; any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace kit::web {

// Chosen by measuring the parser and layout on this project's build machine (sanitized build,
// loaded): building and laying out costs about a millisecond per element, nested tables about
// three times more for each level past ten (eleven levels took half a second, twelve 1.7 s), and
// parsing grows with the square of the depth (5,000 nested elements took 1.5 s). Pages of this
// system's service hold a few dozen elements.
struct HtmlBounds {
    // Elements open at once (the tree's depth).
    int maxDepth = 128;
    // Tables inside tables.
    int maxTableNesting = 6;
    // Elements in all.
    size_t maxElements = 2000;
};

struct BoundedHtml {
    std::string html;
    // Start tags dropped for being past a bound.
    size_t dropped = 0;
};

BoundedHtml boundHtml(std::string_view html, const HtmlBounds& bounds = {});

}  // namespace kit::web
