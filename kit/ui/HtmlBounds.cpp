#include "kit/ui/HtmlBounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>
#include <vector>

namespace kit::web {
namespace {

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isVoid(std::string_view n) {
    return oneOf(n, {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta", "param",
                     "source", "track", "wbr", "basefont", "bgsound", "frame", "image"});
}

// Elements whose content is text up to their own end tag.
bool isRawText(std::string_view n) {
    return oneOf(n, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"});
}

bool isTablePart(std::string_view n) {
    return oneOf(n, {"tbody", "thead", "tfoot", "tr", "td", "th", "caption", "colgroup", "col"});
}

// Elements an end tag does not look past for its match (the parser's scope boundaries).
bool isScopeBoundary(std::string_view n) {
    return oneOf(n, {"html", "table", "td", "th", "caption", "template", "applet", "object", "marquee"});
}

// Start tags that close an open paragraph.
bool closesParagraph(std::string_view n) {
    return oneOf(n, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
                     "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
                     "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre", "section", "summary", "ul",
                     "li", "dd", "dt", "listing", "plaintext"});
}

// How far a search for an open element walks down: a match buried deeper under unclosed
// elements is taken as absent, so a page cannot make each tag cost its whole depth.
constexpr size_t kSearchReach = 1024;

class Bounder {
public:
    Bounder(std::string_view html, const HtmlBounds& b) : in_(html), b_(b) { out_.html.reserve(html.size()); }

    BoundedHtml run() {
        size_t i = 0;
        while (i < in_.size()) {
            const size_t lt = in_.find('<', i);
            if (lt == std::string_view::npos) {
                text(in_.substr(i));
                break;
            }
            text(in_.substr(i, lt - i));
            i = markup(lt);
        }
        return std::move(out_);
    }

private:
    struct Open {
        std::string name;
        bool kept;
    };

    void text(std::string_view t) { out_.html.append(t); }

    // The markup at `at` (a '<'); answers where reading goes on.
    size_t markup(size_t at) {
        const std::string_view rest = in_.substr(at);
        if (rest.substr(0, 4) == "<!--") {
            const size_t end = in_.find("-->", at + 4);
            const size_t stop = end == std::string_view::npos ? in_.size() : end + 3;
            out_.html.append(in_.substr(at, stop - at));
            return stop;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            const size_t end = in_.find('>', at);
            const size_t stop = end == std::string_view::npos ? in_.size() : end + 1;
            out_.html.append(in_.substr(at, stop - at));
            return stop;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        const size_t nameAt = at + (closing ? 2 : 1);
        if (nameAt >= in_.size() || !std::isalpha(static_cast<unsigned char>(in_[nameAt]))) {
            out_.html.push_back('<');
            return at + 1;
        }
        size_t p = nameAt;
        std::string name;
        while (p < in_.size() && (std::isalnum(static_cast<unsigned char>(in_[p])) || in_[p] == '-' || in_[p] == ':'))
            name.push_back(char(std::tolower(static_cast<unsigned char>(in_[p++]))));
        const size_t end = tagEnd(p);
        // A tag cut off by the end of the page is no tag at all.
        if (end == std::string_view::npos) return in_.size();
        const std::string_view tag = in_.substr(at, end + 1 - at);
        if (closing) endTag(name, tag);
        else return startTag(name, tag, end + 1);
        return end + 1;
    }

    // The '>' that ends a tag begun before `from`, past quoted attribute values.
    size_t tagEnd(size_t from) const {
        char lastNonSpace = 0;
        for (size_t p = from; p < in_.size(); ++p) {
            const char c = in_[p];
            if ((c == '"' || c == '\'') && lastNonSpace == '=') {
                const size_t q = in_.find(c, p + 1);
                if (q == std::string_view::npos) return std::string_view::npos;
                p = q;
                lastNonSpace = c;
                continue;
            }
            if (c == '>') return p;
            if (!std::isspace(static_cast<unsigned char>(c))) lastNonSpace = c;
        }
        return std::string_view::npos;
    }

    // The index of the topmost open element of that name, not looking past a scope boundary
    // unless stopAt allows it; -1 when there is none.
    template <class Stop>
    long find(std::string_view name, Stop stop) const {
        if (counts_.count(std::string(name)) == 0 || counts_.at(std::string(name)) == 0) return -1;
        size_t walked = 0;
        for (size_t k = stack_.size(); k-- > 0 && walked++ < kSearchReach;) {
            if (stack_[k].name == name) return long(k);
            if (stop(stack_[k].name)) return -1;
        }
        return -1;
    }

    void popTo(size_t index, bool writeEnd) {
        while (stack_.size() > index) {
            Open top = std::move(stack_.back());
            stack_.pop_back();
            --counts_[top.name];
            if (top.kept && top.name == "table") --keptTables_;
            const bool last = stack_.size() == index;
            if (last && writeEnd && top.kept) out_.html.append("</" + top.name + ">");
        }
    }

    // Closes the open element of one of these names, as the parser does before the new tag.
    template <class Stop>
    void closeOpen(std::initializer_list<std::string_view> names, Stop stop) {
        for (std::string_view n : names) {
            const long k = find(n, stop);
            if (k >= 0) {
                popTo(size_t(k), false);
                return;
            }
        }
    }

    void impliedEnds(std::string_view n) {
        auto scope = [](std::string_view s) { return isScopeBoundary(s) || s == "button"; };
        if (closesParagraph(n)) closeOpen({"p"}, scope);
        if (n == "li") closeOpen({"li"}, [](std::string_view s) { return isScopeBoundary(s) || s == "ul" || s == "ol"; });
        if (n == "dd" || n == "dt") closeOpen({"dd", "dt"}, [](std::string_view s) { return isScopeBoundary(s) || s == "dl"; });
        if (n == "option" || n == "optgroup") closeOpen({"option"}, [](std::string_view s) { return s == "select"; });
        auto inTable = [](std::string_view s) { return s == "table" || s == "html"; };
        if (n == "td" || n == "th") closeOpen({"td", "th"}, [](std::string_view s) { return s == "tr" || s == "table" || s == "html"; });
        if (n == "tr") closeOpen({"tr"}, [](std::string_view s) {
            return s == "tbody" || s == "thead" || s == "tfoot" || s == "table" || s == "html";
        });
        if (n == "tbody" || n == "thead" || n == "tfoot" || n == "caption" || n == "colgroup")
            closeOpen({"tbody", "thead", "tfoot", "caption", "colgroup"}, inTable);
    }

    // Whether the nearest open table, if any, was kept.
    bool enclosingTableKept() const {
        size_t walked = 0;
        for (size_t k = stack_.size(); k-- > 0 && walked++ < kSearchReach;)
            if (stack_[k].name == "table") return stack_[k].kept;
        return true;
    }

    size_t startTag(const std::string& name, std::string_view tag, size_t after) {
        impliedEnds(name);
        bool keep = int(stack_.size()) < b_.maxDepth && kept_ < b_.maxElements;
        if (keep && name == "table") keep = keptTables_ < b_.maxTableNesting && enclosingTableKept();
        if (keep && isTablePart(name)) keep = enclosingTableKept();
        if (keep) {
            ++kept_;
            out_.html.append(tag);
        } else {
            ++out_.dropped;
        }
        if (isRawText(name)) {
            // The content runs to the element's own end tag (any case); a dropped element's
            // content goes with it, so no script or style shows as text.
            size_t close = after;
            for (;;) {
                close = in_.find("</", close);
                if (close == std::string_view::npos) break;
                std::string candidate(in_.substr(close + 2, name.size()));
                std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                if (candidate == name) break;
                close += 2;
            }
            if (close == std::string_view::npos) {
                if (keep) out_.html.append(in_.substr(after));
                return in_.size();
            }
            const size_t end = in_.find('>', close);
            const size_t stop = end == std::string_view::npos ? in_.size() : end + 1;
            if (keep) out_.html.append(in_.substr(after, stop - after));
            return stop;
        }
        const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        if (isVoid(name) || (selfClosing && inForeignContent())) return after;
        stack_.push_back({name, keep});
        ++counts_[name];
        if (keep && name == "table") ++keptTables_;
        return after;
    }

    bool inForeignContent() const { return find("svg", [](std::string_view) { return false; }) >= 0 || find("math", [](std::string_view) { return false; }) >= 0; }

    void endTag(const std::string& name, std::string_view tag) {
        // A table's end tags close the cells and rows still open inside it, as the parser does;
        // other end tags do not look past a table, a cell or the like.
        const bool tableStructure = name == "table" || isTablePart(name);
        const long k = find(name, [&](std::string_view s) {
            if (s == name) return false;
            return tableStructure ? s == "table" || s == "html" : isScopeBoundary(s);
        });
        if (k < 0) {
            // A stray end tag the parser would ignore or turn into an empty element; a line
            // break's and a paragraph's are kept for what they show.
            if (name == "br" || name == "p") out_.html.append(tag);
            return;
        }
        popTo(size_t(k), true);
    }

    std::string_view in_;
    HtmlBounds b_;
    BoundedHtml out_;
    std::vector<Open> stack_;
    std::unordered_map<std::string, int> counts_;
    int keptTables_ = 0;
    size_t kept_ = 0;
};

}  // namespace

BoundedHtml boundHtml(std::string_view html, const HtmlBounds& bounds) { return Bounder(html, bounds).run(); }

}  // namespace kit::web
