/*
 * Measures and draws text with Pango on cairo. makeLayout() turns a string, font, width and line
 * break mode into a Pango layout, and visibleLines() and usedSize() then decide how much of it
 * counts. Measuring and drawing share these helpers, so a measured size matches what is drawn.
 * One-shot calls build a layout and drop it, while Block keeps its layout between frames and
 * rebuilds it only when its inputs change. The measuring context and the metrics cache are
 * unguarded statics shared by all callers, so everything here belongs on one thread.
 */
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "kit/ui/Font.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextCaret.h"

namespace kit {
namespace {

// A layout is a GObject, so it is released by dropping a reference; LayoutPtr owns the one that
// creation returned.
struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A context used only for measuring, with the same font options as drawing.
cairo_t* measuringContext() {
    // Built on first use and kept for the life of the process. One pixel is enough, because
    // nothing is ever painted on it.
    static cairo_t* cr = [] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* c = cairo_create(s);
        // The context holds its own reference to the surface, so the surface lives on after ours
        // is dropped.
        cairo_surface_destroy(s);
        text::applyFontOptions(c);
        return c;
    }();
    return cr;
}

// The caller owns the result and must free it.
PangoFontDescription* describe(const Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, Font::kFamily);
    pango_font_description_set_weight(d, font.bold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // One point is one pixel at scale 1, as on the device.
    pango_font_description_set_absolute_size(d, std::max(1.0, font.pointSize()) * PANGO_SCALE);
    return d;
}

bool wraps(LineBreakMode m) { return m == LineBreakMode::WordWrap || m == LineBreakMode::CharacterWrap; }

// Modes that do not truncate give NONE, which makeLayout() also uses to tell that a layout of
// several lines needs no ellipsis.
PangoEllipsizeMode ellipsis(LineBreakMode m) {
    switch (m) {
        case LineBreakMode::TruncateHead: return PANGO_ELLIPSIZE_START;
        case LineBreakMode::TruncateMiddle: return PANGO_ELLIPSIZE_MIDDLE;
        case LineBreakMode::TruncateTail: return PANGO_ELLIPSIZE_END;
        default: return PANGO_ELLIPSIZE_NONE;
    }
}

// Builds a layout: width < 0 means unlimited; lines 1 keeps one line, 0 any number within
// maxHeight (< 0: unlimited). Several lines wrap at words; the mode's truncation applies to
// the last line, as labels did.
LayoutPtr makeLayout(cairo_t* cr, std::string_view str, const Font& font, double width, LineBreakMode mode,
                     int lines, double maxHeight) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    PangoContext* ctx = pango_layout_get_context(layout.get());
    pango_context_set_language(ctx, pango_language_from_string("zh-cn"));
    // The language was changed on the context after the layout was created, so the layout has to
    // be told to drop what it derived from the old one.
    pango_layout_context_changed(layout.get());
    PangoFontDescription* d = describe(font);
    pango_layout_set_font_description(layout.get(), d);
    // The layout took a copy, so the description can go.
    pango_font_description_free(d);
    // The length is passed because a string_view need not end in a zero byte.
    pango_layout_set_text(layout.get(), str.data(), static_cast<int>(str.size()));
    if (width >= 0) pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
    // WORD_CHAR breaks between words but falls back to breaking inside a word that is wider than
    // the line. This has an effect only once a width is set.
    pango_layout_set_wrap(layout.get(), mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (width < 0) return layout;
    if (lines == 1) {
        // One line: wrapping modes clip, truncating modes put the ellipsis in.
        pango_layout_set_ellipsize(layout.get(), wraps(mode) || mode == LineBreakMode::Clip ? PANGO_ELLIPSIZE_NONE
                                                                                           : ellipsis(mode));
        // Taking the width away again keeps the text from wrapping. It may then run past the
        // rectangle, where drawLayout() clips it and describeLayout() reports it as truncated.
        if (wraps(mode) || mode == LineBreakMode::Clip) pango_layout_set_width(layout.get(), -1);
        return layout;
    }
    PangoEllipsizeMode e = ellipsis(mode);
    if (e != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_ellipsize(layout.get(), e);
        if (lines > 1) {
            // Pango reads a negative height as a number of lines per paragraph and a positive one
            // as a height in its own units: 3 lines are passed as -3, a height of 50 as 51200.
            pango_layout_set_height(layout.get(), -lines);
        } else if (maxHeight >= 0) {
            pango_layout_set_height(layout.get(), static_cast<int>(maxHeight * PANGO_SCALE));
        }
    }
    return layout;
}

// Lines that fit: `lines` when given, else as many whole lines as maxHeight holds (at least one).
int visibleLines(PangoLayout* layout, int lines, double maxHeight, double lineHeight) {
    int count = pango_layout_get_line_count(layout);
    if (lines > 0) count = std::min(count, lines);
    // The height caps the count even when `lines` is given. With a line height of 20, a maxHeight
    // of 50 holds two lines, and one of 10 still gives one. The small addend keeps a height that
    // is an exact multiple from losing a line to rounding.
    if (maxHeight >= 0 && lineHeight > 0) count = std::min(count, std::max(1, int(std::floor(maxHeight / lineHeight + 1e-6))));
    return count;
}

// As wide as the widest of the first `lines` lines and as high as all of them stacked; later lines
// add nothing.
Size usedSize(PangoLayout* layout, int lines) {
    double w = 0, h = 0;
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        // Pango answers null past the last line, so asking for too many lines only ends the sum
        // early.
        if (!line) break;
        PangoRectangle logical;
        pango_layout_line_get_pixel_extents(line, nullptr, &logical);
        w = std::max(w, double(logical.width));
        h += logical.height;
    }
    return {std::ceil(w), std::ceil(h)};
}

}  // namespace

namespace {
struct Metrics {
    double lineHeight, ascent;
};
// Every label asks for these on each layout; they depend on size and weight only.
Metrics metricsOf(const Font& font) {
    static std::map<std::pair<double, bool>, Metrics> cache;
    auto key = std::make_pair(font.pointSize(), font.bold());
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // The sample mixes Latin and Chinese, so the height covers the fonts Pango picks for both
    // scripts.
    LayoutPtr l = makeLayout(measuringContext(), "Ag中", font, -1, LineBreakMode::Clip, 1, -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(l.get(), nullptr, &logical);
    Metrics m{double(logical.height), pango_layout_get_baseline(l.get()) / double(PANGO_SCALE)};
    // Once 256 size and weight pairs are stored, new ones are measured on each call instead, which
    // is slower but gives the same answer.
    if (cache.size() < 256) cache.emplace(key, m);
    return m;
}
}  // namespace

double Font::lineHeight() const { return metricsOf(*this).lineHeight; }

double Font::ascent() const { return metricsOf(*this).ascent; }

namespace text {

// Must run before a layout is created on the context or updated to it, since Pango takes the
// options over at that moment.
void applyFontOptions(cairo_t* cr) {
    cairo_font_options_t* o = cairo_font_options_create();
    // Metrics unhinted so layouts measure the same at every scale; outlines lightly hinted and
    // grey-antialiased so small Chinese glyphs stay sharp.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o);
    // cairo copied the options into the context.
    cairo_font_options_destroy(o);
}

// Only the first line counts: text after a line break adds neither width nor height.
Size sizeOf(std::string_view str, const Font& font) {
    if (str.empty()) return {0, 0};
    LayoutPtr l = makeLayout(measuringContext(), str, font, -1, LineBreakMode::Clip, 1, -1);
    return usedSize(l.get(), 1);
}

Size sizeOf(std::string_view str, const Font& font, Size constraint, LineBreakMode mode) {
    if (str.empty()) return {0, 0};
    LayoutPtr l = makeLayout(measuringContext(), str, font, constraint.width, LineBreakMode::WordWrap, 0, -1);
    if (mode == LineBreakMode::CharacterWrap) pango_layout_set_wrap(l.get(), PANGO_WRAP_CHAR);
    // The layout itself has no height limit; whole lines are counted off afterwards. A height of
    // 50 at a line height of 20 measures two lines.
    int lines = visibleLines(l.get(), 0, constraint.height, font.lineHeight());
    Size s = usedSize(l.get(), lines);
    // The constraint is rounded up like the size, so a width of 99.4 allows a result of up to 100.
    return {std::min(s.width, std::ceil(constraint.width)), s.height};
}

// Line breaks in the text count as well as wrapped lines.
int lineCount(std::string_view str, const Font& font, double width) {
    if (str.empty()) return 0;
    LayoutPtr l = makeLayout(measuringContext(), str, font, width, LineBreakMode::WordWrap, 0, -1);
    return pango_layout_get_line_count(l.get());
}

// `index` is a byte offset into the UTF-8 text, not a count of characters. The x is that of a
// left-aligned line, and the y is the top of the caret's line, found by adding up the heights of
// the lines above.
Point caretPoint(std::string_view str, const Font& font, double width, size_t index) {
    if (str.empty()) return {};
    LayoutPtr l = makeLayout(measuringContext(), str, font, width, LineBreakMode::WordWrap, 0, -1);
    int line = 0, x = 0;
    // An index past the end is pulled back to it, which puts the caret after the last character.
    // FALSE asks for the leading edge of the character.
    pango_layout_index_to_line_x(l.get(), static_cast<int>(std::min(index, str.size())), FALSE, &line, &x);
    double y = 0;
    for (int i = 0; i < line; ++i) {
        PangoRectangle logical;
        pango_layout_line_get_pixel_extents(pango_layout_get_line_readonly(l.get(), i), nullptr, &logical);
        y += logical.height;
    }
    return {double(x) / PANGO_SCALE, y};
}

namespace {

// Draws the lines of a layout made for `rect`'s size.
double drawLayout(cairo_t* cr, PangoLayout* layout, const Rect& rect, const Style& style, double yOffset, const Rect& clip) {
    int lines = visibleLines(layout, style.numberOfLines, rect.height(), style.font.lineHeight());
    // Save and restore keep the clip and the colour from leaking into the caller's later drawing.
    cairo_save(cr);
    // An empty clip stands for the text's own rectangle.
    Rect c = clip.isEmpty() ? rect : clip;
    cairo_rectangle(cr, c.x(), c.y(), c.width(), c.height());
    cairo_clip(cr);
    cairo_set_source_rgba(cr, style.color.r, style.color.g, style.color.b, style.color.a);
    double y = rect.y() + yOffset;
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        PangoRectangle logical;
        pango_layout_line_get_pixel_extents(line, nullptr, &logical);
        double x = rect.x();
        // Alignment is worked out here per line, not by Pango. In a rectangle 200 wide, a line of
        // 80 starts 60 in, and an overlong one of 240 starts 20 left of the edge, so both its ends
        // are clipped.
        if (style.alignment == TextAlignment::Center) x += (rect.width() - logical.width) / 2;
        if (style.alignment == TextAlignment::Right) x += rect.width() - logical.width;
        x -= logical.x;
        // Baseline of the line: its top plus its ascent.
        cairo_move_to(cr, x, y - logical.y);
        pango_cairo_show_layout_line(cr, line);
        y += logical.height;
    }
    cairo_restore(cr);
    return y - rect.y() - yOffset;
}

Info describeLayout(PangoLayout* l, const Style& style, double width, double maxHeight) {
    Info info;
    info.lines = visibleLines(l, style.numberOfLines, maxHeight, style.font.lineHeight());
    info.size = usedSize(l, info.lines);
    // Three ways to lose text: Pango put an ellipsis in, lines were left over, or a line without
    // wrapping runs past the width. The last test needs the width before it is capped below: at a
    // width of 100, a line of 130 is truncated and then reported as 100 wide.
    info.truncated = pango_layout_is_ellipsized(l) || pango_layout_get_line_count(l) > info.lines ||
                     (width >= 0 && info.size.width > std::ceil(width));
    if (width >= 0) info.size.width = std::min(info.size.width, std::ceil(width));
    return info;
}

}  // namespace

Info describe(std::string_view str, const Style& style, double width, double maxHeight) {
    if (str.empty()) return {};
    LayoutPtr l = makeLayout(measuringContext(), str, style.font, width, style.lineBreak, style.numberOfLines, maxHeight);
    return describeLayout(l.get(), style, width, maxHeight);
}

// Lays the text out afresh on the target context at each call. Text that is drawn again and again
// is cheaper through Block.
double draw(cairo_t* cr, std::string_view str, const Rect& rect, const Style& style, double yOffset, const Rect& clip) {
    if (str.empty() || rect.width() <= 0) return 0;
    applyFontOptions(cr);
    LayoutPtr l = makeLayout(cr, str, style.font, rect.width(), style.lineBreak, style.numberOfLines, rect.height());
    return drawLayout(cr, l.get(), rect, style, yOffset, clip);
}

// The first members are the inputs of the last set(), kept to tell whether a new call changes
// anything. The layout is null while the text is empty.
struct Block::Impl {
    std::string text;
    Font font;
    LineBreakMode lineBreak = LineBreakMode::TruncateTail;
    int numberOfLines = 1;
    double width = 0, maxHeight = 0;
    LayoutPtr layout;
    Info info;
    // The linear part of the transformation the layout was last brought up to date with.
    bool drawn = false;
    double xx = 0, yx = 0, xy = 0, yy = 0;
};

// These are defined here because unique_ptr needs the complete Impl to destroy it. A moved-from
// Block has no Impl and must be assigned to before it is used again.
Block::Block() : impl_(std::make_unique<Impl>()) {}
Block::~Block() = default;
Block::Block(Block&&) noexcept = default;
Block& Block::operator=(Block&&) noexcept = default;

void Block::set(std::string_view str, const Style& style, double width, double maxHeight) {
    Impl& b = *impl_;
    // Colour and alignment are not compared, because they do not affect the layout: draw() takes
    // them from the style it is given.
    if (b.layout && b.text == str && b.font == style.font && b.lineBreak == style.lineBreak &&
        b.numberOfLines == style.numberOfLines && b.width == width && b.maxHeight == maxHeight)
        return;
    b.text.assign(str);
    b.font = style.font;
    b.lineBreak = style.lineBreak;
    b.numberOfLines = style.numberOfLines;
    b.width = width;
    b.maxHeight = maxHeight;
    // Reset before the return for empty text, so that info() does not keep describing the previous
    // string.
    b.info = {};
    b.layout.reset();
    b.drawn = false;
    if (str.empty()) return;
    b.layout = makeLayout(measuringContext(), str, style.font, width, style.lineBreak, style.numberOfLines, maxHeight);
    b.info = describeLayout(b.layout.get(), style, width, maxHeight);
}

const Info& Block::info() const { return impl_->info; }

// The line breaks come from the width given to set(), while `rect` only places, aligns and clips,
// so both should describe the same size.
double Block::draw(cairo_t* cr, const Rect& rect, const Style& style, double yOffset, const Rect& clip) const {
    if (!impl_->layout || rect.width() <= 0) return 0;
    applyFontOptions(cr);
    // The layout follows the context's scale and rotation (the font options are always the
    // same): brought up to date, which lays it out again, only when they changed. Asking Pango
    // each time would lay it out again on every frame.
    Impl& b = *impl_;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The translation is left out on purpose: moving text by 10 points reuses the layout, while
    // going from scale 1 to 2 changes xx and yy and updates it.
    if (!b.drawn || m.xx != b.xx || m.yx != b.yx || m.xy != b.xy || m.yy != b.yy) {
        pango_cairo_update_layout(cr, b.layout.get());
        b.drawn = true;
        b.xx = m.xx, b.yx = m.yx, b.xy = m.xy, b.yy = m.yy;
    }
    return drawLayout(cr, b.layout.get(), rect, style, yOffset, clip);
}

// One entry per cluster, the smallest unit Pango places, in the order seen on the line. The line
// limit uses the height given to set(), not that of `rect`.
std::vector<Block::Glyph> Block::glyphs(const Rect& rect, TextAlignment alignment, double yOffset) const {
    std::vector<Glyph> out;
    PangoLayout* l = impl_->layout.get();
    if (!l) return out;
    // As drawLayout() places each line: by its pixel extents, one under the other.
    const int lines = visibleLines(l, impl_->numberOfLines, impl_->maxHeight, impl_->font.lineHeight());
    const double unit = PANGO_SCALE;
    std::vector<int> starts;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    double top = rect.y() + yOffset;
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle pixels, exact, inLayout;
        pango_layout_line_get_pixel_extents(line, nullptr, &pixels);
        pango_layout_line_get_extents(line, nullptr, &exact);
        pango_layout_iter_get_line_extents(it, nullptr, &inLayout);
        double x = rect.x();
        if (alignment == TextAlignment::Center) x += (rect.width() - pixels.width) / 2;
        if (alignment == TextAlignment::Right) x += rect.width() - pixels.width;
        // The line's origin on the baseline, drawn and in the layout's coordinates.
        const Point drawn{x - pixels.x, top - pixels.y};
        // The iterator reports positions in the layout's own coordinates. The difference between
        // the two origins moves them to where the line is drawn: a baseline of 14 in the layout
        // and 34 as drawn shifts ink down by 20.
        const double originX = (inLayout.x - exact.x) / unit, baseline = pango_layout_iter_get_baseline(it) / unit;
        const int start = line->start_index, end = line->start_index + line->length;
        do {
            const int index = pango_layout_iter_get_index(it);
            // Skips positions that hold none of this line's bytes. `continue` goes on to the loop
            // condition, so the iterator still advances.
            if (index < start || index >= end) continue;
            PangoRectangle ink, logical;
            pango_layout_iter_get_cluster_extents(it, &ink, &logical);
            const double dx = drawn.x - originX, dy = drawn.y - baseline;
            Glyph g;
            g.origin = {logical.x / unit + dx, drawn.y};
            g.ink = {ink.x / unit + dx, ink.y / unit + dy, ink.width / unit, ink.height / unit};
            g.text.assign(impl_->text, size_t(index), size_t(end - index));  // cut below
            out.push_back(std::move(g));
            starts.push_back(index);
        } while (pango_layout_iter_next_cluster(it) && pango_layout_iter_get_line_readonly(it) == line);
        top += pixels.height;
        // Still being on the same line means there was no further cluster; when there is no
        // further line either, the walk is over.
        if (pango_layout_iter_get_line_readonly(it) == line && !pango_layout_iter_next_line(it)) break;
    }
    pango_layout_iter_free(it);
    // A cluster's characters reach to where the next one (in the text's order) starts.
    std::vector<int> order(starts);
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < out.size(); ++i) {
        // Sorting is needed because right-to-left text is visited against its byte order. Three
        // Chinese characters of three bytes start at 0, 3 and 6, so the first is cut to 3 bytes.
        // The last cluster of a line keeps its text up to the line's end.
        auto next = std::upper_bound(order.begin(), order.end(), starts[i]);
        if (next != order.end()) out[i].text.resize(std::min(out[i].text.size(), size_t(*next - starts[i])));
    }
    return out;
}

// `p` is the top left corner of the text, not its baseline. Nothing is clipped, and the colour
// stays set on the context afterwards.
void drawAt(cairo_t* cr, std::string_view str, Point p, const Font& font, const Color& color) {
    if (str.empty()) return;
    applyFontOptions(cr);
    LayoutPtr l = makeLayout(cr, str, font, -1, LineBreakMode::Clip, 1, -1);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_move_to(cr, p.x, p.y);
    pango_cairo_show_layout(cr, l.get());
}

}  // namespace text
}  // namespace kit

// Fontconfig keeps its configuration for the life of the process and lets go of it in pieces the
// leak checker cannot follow; its allocations are not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
