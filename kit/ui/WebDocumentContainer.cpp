/*
 * Answers litehtml's callbacks for a page: resolves addresses, measures and draws text with Pango,
 * and paints boxes, borders and markers with Cairo. Fonts travel as integer handles that
 * create_font makes, the text methods read and delete_font frees. Relative references resolve
 * against base_, so it has to be set before a page is built. Sheets and pictures come from the
 * Resources callbacks; one not yet loaded counts as empty, and only a later build or layout picks
 * it up. Clips from set_clip sit on a stack that each drawing method reapplies inside its own save
 * and restore.
 */
#include "kit/ui/WebDocumentContainer.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/ui/Font.h"
#include "kit/ui/Text.h"

namespace kit::web {

// The em values scale with the element's own font size: at the default of 16 px an h1 is 32 px
// with margins of about 21 px. No rule names a font family, since create_font ignores it; pre and
// code differ from other text only in keeping their white space.
const char* const kMasterStyleSheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4,
h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article,
aside, main, figure, figcaption { display: block; }
head, style, script, title, meta, link, base, template, noscript { display: none; }
html { background-color: #ffffff; color: #000000; }
body { margin: 8px; line-height: normal; }
li { display: list-item; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
td, th { display: table-cell; padding: 1px; vertical-align: inherit; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4 { margin: 1.12em 0; font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: .75em; margin: 1.67em 0; font-weight: bold; }
p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1.12em 0; }
b, strong { font-weight: bold; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { white-space: pre; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
hr { border: 1px inset; margin: .5em auto; }
center { text-align: center; }
a { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
)css";

namespace {

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Measuring needs a context with the drawing's font options, so measured is what is drawn.
cairo_t* measuringContext() {
    // Built on the first call and kept until the program ends. One pixel is enough, because
    // nothing is painted here. The surface can be released at once, as the context holds its own
    // reference to it.
    static std::unique_ptr<cairo_t, ContextDeleter> cr([] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* c = cairo_create(s);
        cairo_surface_destroy(s);
        text::applyFontOptions(c);
        return c;
    }());
    return cr.get();
}

// litehtml's channels run from 0 to 255 and Cairo's from 0 to 1, so 255 becomes 1.0.
void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A rectangle with each corner rounded by its own radius (the horizontal one; pages use circles).
void roundedPath(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r) {
    // Adds an outline to the current path without clearing it; draw_borders relies on this to
    // combine two outlines in one fill.
    const double x = p.x, y = p.y, w = p.width, h = p.height;
    // No radius may exceed half the shorter side, or neighbouring arcs would overlap: a 100 by 20
    // box with radius 50 gets 10. The inner max keeps the clamp's upper bound at zero or more when
    // a side is negative.
    const double limit = std::min(w, h) / 2;
    auto rad = [&](int v) { return std::clamp(double(v), 0.0, std::max(0.0, limit)); };
    const double tl = rad(r.top_left_x), tr = rad(r.top_right_x), br = rad(r.bottom_right_x),
                 bl = rad(r.bottom_left_x);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + tl, y);
    cairo_line_to(cr, x + w - tr, y);
    // Cairo's y axis points down, so growing angles turn clockwise: -90 degrees is the top of the
    // circle and 0 its right. A corner with radius 0 needs no arc, because the straight lines
    // already meet there.
    if (tr > 0) cairo_arc(cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cairo_line_to(cr, x + w, y + h - br);
    if (br > 0) cairo_arc(cr, x + w - br, y + h - br, br, 0, M_PI / 2);
    cairo_line_to(cr, x + bl, y + h);
    if (bl > 0) cairo_arc(cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cairo_line_to(cr, x, y + tl);
    if (tl > 0) cairo_arc(cr, x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Looks only at the horizontal radii, the same ones roundedPath uses, so the two agree on what
// counts as rounded.
bool hasRadius(const litehtml::border_radiuses& r) {
    return r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_right_x > 0 || r.bottom_left_x > 0;
}

// Beyond none and hidden the style plays no part in drawing: dotted or dashed sides are filled
// solid like the rest.
bool drawn(const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
}

// Compares all that decides a side's look; when the four sides match, draw_borders can paint them
// as a single ring.
bool sameBorder(const litehtml::border& a, const litehtml::border& b) {
    return a.width == b.width && a.style == b.style && a.color.red == b.color.red &&
           a.color.green == b.color.green && a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

// Ideographs, kana, Hangul, wide punctuation and full-width forms break lines between them.
bool breaksAlone(gunichar c) {
    // U+4E2D falls in the first range and the full-width comma U+FF0C in the fifth, so each stands
    // as its own word in split_text. Latin letters match none and stay joined.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

}  // namespace

std::string resolveAddress(const std::string& base, const std::string& reference) {
    // An empty reference does not resolve to the base itself; it gives "", which callers treat as
    // nothing to load or follow.
    if (reference.empty()) return {};
    litehtml::url ref(reference);
    // Without a base the reference has to be absolute already, or the scheme test below turns it
    // down. With a base in /news/, pics/a.png becomes /news/pics/a.png on the same host.
    litehtml::url resolved = base.empty() ? ref : litehtml::resolve(litehtml::url(base), ref);
    std::string scheme = resolved.scheme();
    // Schemes are case-insensitive, so HTTPS has to pass too. Only this copy is lowered; the
    // returned address keeps its spelling. The unsigned char matters because tolower is undefined
    // for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((scheme != "http" && scheme != "https") || !resolved.has_authority()) return {};
    return resolved.string();
}

// What a litehtml font handle points to. The description is owned and released in delete_font;
// ascent and height are whole pixels, and decoration holds litehtml's flag bits. Inside the class
// this name hides kit::Font, which is why that one is written in full.
struct DocumentContainer::Font {
    PangoFontDescription* description = nullptr;
    unsigned decoration = 0;
    int ascent = 0, height = 0;
};

DocumentContainer::DocumentContainer(Resources resources) : resources_(std::move(resources)) {}
// The container keeps no list of its fonts, so destroying it frees none; each handle has to go
// back through delete_font.
DocumentContainer::~DocumentContainer() = default;

// Replaces whatever base an earlier page's base element left behind, so a reused container needs
// this call again before the next page.
void DocumentContainer::setPageAddress(const std::string& address) { base_ = address; }

std::string DocumentContainer::absolute(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const {
    if (!src) return {};
    // baseurl may itself be relative, so it is resolved against the page first. If it is absent or
    // gives no usable address, the page's base takes its place.
    const std::string base = baseurl && *baseurl ? resolveAddress(base_, baseurl) : base_;
    return resolveAddress(base.empty() ? base_ : base, src);
}

litehtml::uint_ptr DocumentContainer::create_font(const litehtml::tchar_t* /*faceName*/, int size, int weight,
                                                  litehtml::font_style italic, unsigned int decoration,
                                                  litehtml::font_metrics* fm) {
    // Every page speaks in the system font, whatever family it names.
    auto* font = new Font;
    // The handle returned below owns this description until delete_font.
    font->description = pango_font_description_new();
    pango_font_description_set_family(font->description, kit::Font::kFamily);
    // Only two weights are used: 500 shows as normal, 600 and above as bold.
    pango_font_description_set_weight(font->description, weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font->description,
                                     italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units rather than points, so CSS pixels are kept as they are:
    // 16 becomes 16 * PANGO_SCALE. A size of 0 is raised to 1.
    pango_font_description_set_absolute_size(font->description, std::max(1, size) * double(PANGO_SCALE));
    font->decoration = decoration;

    // The letter x serves for all the metrics: its logical box gives the line height and its ink
    // box the x-height.
    PangoLayout* layout = pango_cairo_create_layout(measuringContext());
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_text(layout, "x", -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // The baseline comes in Pango units and is cut to whole pixels. The descent is then taken as
    // the remainder of the height, so ascent and descent always add up to it.
    font->ascent = pango_layout_get_baseline(layout) / PANGO_SCALE;
    font->height = logical.height;
    if (fm) {
        fm->ascent = font->ascent;
        fm->height = font->height;
        fm->descent = font->height - font->ascent;
        fm->x_height = std::max(1, ink.height);
        // Spaces need drawing only in decorated text, where the underline has to run on through
        // the gaps between words.
        fm->draw_spaces = decoration != 0;
    }
    g_object_unref(layout);
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void DocumentContainer::delete_font(litehtml::uint_ptr hFont) {
    auto* font = reinterpret_cast<Font*>(hFont);
    if (!font) return;
    pango_font_description_free(font->description);
    delete font;
}

// Works in Pango units and rounds up, so a text 20.1 px wide reserves 21 and does not run into the
// next word. A null handle or text measures 0.
int DocumentContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    auto* font = reinterpret_cast<Font*>(hFont);
    if (!font || !text) return 0;
    PangoLayout* layout = pango_cairo_create_layout(measuringContext());
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return int(std::ceil(double(logical.width) / PANGO_SCALE));
}

void DocumentContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                  litehtml::web_color color, const litehtml::position& pos) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    auto* font = reinterpret_cast<Font*>(hFont);
    if (!cr || !font || !text) return;
    cairo_save(cr);
    // Has to come after cairo_save, as a clip can only shrink until the state is restored.
    applyClips(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_text(layout, text, -1);
    setColor(cr, color);
    // Pango places the layout's top left corner at the current point, so pos.y is the top of the
    // line and not its baseline.
    cairo_move_to(cr, pos.x, pos.y);
    pango_cairo_show_layout(cr, layout);
    // Decoration lines take the measured width, the same one layout reserves, so those of
    // neighbouring words join up. Their thickness is a sixteenth of the line height, at least 1
    // px: a height of 32 gives 2.
    const double width = text_width(text, hFont);
    const double line = std::max(1.0, font->height / 16.0);
    auto rule = [&](double y) {
        // Rounding the top edge to a whole pixel keeps thin lines from blurring over two rows.
        cairo_rectangle(cr, pos.x, std::round(y), width, line);
        cairo_fill(cr);
    };
    // Offsets count from the top of the line: with an ascent of 20, the underline starts at 21 and
    // the strike at 13.
    if (font->decoration & litehtml::font_decoration_underline) rule(pos.y + font->ascent + 1);
    if (font->decoration & litehtml::font_decoration_linethrough) rule(pos.y + font->ascent * 0.65);
    if (font->decoration & litehtml::font_decoration_overline) rule(pos.y);
    g_object_unref(layout);
    cairo_restore(cr);
}

// At 96 pixels and 72 points to the inch, 12 pt gives 16 px.
int DocumentContainer::pt_to_px(int pt) const { return int(std::lround(pt * 96.0 / 72.0)); }
int DocumentContainer::get_default_font_size() const { return 16; }
const litehtml::tchar_t* DocumentContainer::get_default_font_name() const { return kit::Font::kFamily; }

void DocumentContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!cr) return;
    cairo_save(cr);
    applyClips(cr);
    const litehtml::position& p = marker.pos;
    // A marker with an image never falls back to a bullet: until the picture is loaded, nothing is
    // drawn.
    if (!marker.image.empty()) {
        if (auto picture = resources_.picture ? resources_.picture(absolute(marker.image.c_str(), marker.baseurl))
                                              : nullptr)
            picture->drawInRect(cr, {double(p.x), double(p.y), double(p.width), double(p.height)});
        cairo_restore(cr);
        return;
    }
    setColor(cr, marker.color);
    switch (marker.marker_type) {
        case litehtml::list_style_type_none: break;
        case litehtml::list_style_type_circle:
            // Half a pixel comes off the radius because the stroke straddles the path: a box 6
            // wide gets 2.5, and the 1 px line ends exactly at its edge.
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, std::max(1.0, p.width / 2.0 - 0.5), 0, 2 * M_PI);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, p.x, p.y, p.width, p.height);
            cairo_fill(cr);
            break;
        case litehtml::list_style_type_decimal:
        case litehtml::list_style_type_decimal_leading_zero:
            // The number is aligned to the right and bottom of the marker box, so the dots line
            // up: with x 10, width 20 and a text 14 wide it starts at 16. draw_text applies the
            // clips a second time, which leaves the same region.
            if (marker.font) {
                const std::string number = std::to_string(marker.index) + ".";
                const int w = text_width(number.c_str(), marker.font);
                auto* font = reinterpret_cast<Font*>(marker.font);
                draw_text(hdc, number.c_str(), marker.font, marker.color,
                          {p.x + p.width - w, p.y + p.height - font->height, w, font->height});
            }
            break;
        // Discs, and the list types without a case of their own, get a filled circle.
        default:
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * M_PI);
            cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Reports the address without checking whether the picture is already loaded, so the owner has to
// cope with addresses it holds.
void DocumentContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    const std::string address = absolute(src, baseurl);
    if (!address.empty() && resources_.needPicture) resources_.needPicture(address);
}

void DocumentContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                       litehtml::size& sz) {
    // A picture that is not there yet measures 0 by 0, so its real size shows only once layout
    // asks again after loading.
    sz.width = sz.height = 0;
    if (!resources_.picture) return;
    // The address can be "" when the source does not resolve, so the owner's lookup has to accept
    // that. This holds for the other picture lookups here as well.
    if (auto picture = resources_.picture(absolute(src, baseurl))) {
        sz.width = int(picture->size().width);
        sz.height = int(picture->size().height);
    }
}

void DocumentContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!cr) return;
    cairo_save(cr);
    applyClips(cr);
    // The root element's ground is the canvas's: it fills the whole view, below the page too.
    if (!bg.is_root) {
        // Rounded boxes are clipped to their border box outline, the others to the clip box. The
        // colour and the picture below both stay inside this clip.
        if (hasRadius(bg.border_radius))
            roundedPath(cr, bg.border_box, bg.border_radius);
        else
            cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_clip(cr);
    }
    // Painting fills the whole current clip, which is why the shape was set first. The colour goes
    // down before the picture, so it shows through transparent parts.
    if (bg.color.alpha) {
        setColor(cr, bg.color);
        cairo_paint(cr);
    }
    ImagePtr picture;
    if (!bg.image.empty() && resources_.picture)
        picture = resources_.picture(absolute(bg.image.c_str(), bg.baseurl.c_str()));
    // Zero sizes have to be kept out: the code below divides by them, and the tile loops would
    // never advance.
    if (picture && bg.image_size.width > 0 && bg.image_size.height > 0) {
        const double w = bg.image_size.width, h = bg.image_size.height;
        const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_x;
        const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_y;
        // With x0 at 30, a clip box starting at 0 and tiles 20 wide, ceil(1.5) is 2 and the start
        // moves to -10. A start too far left moves right in the same way, from -50 to -10, so no
        // unseen tiles are drawn.
        double x0 = bg.position_x, y0 = bg.position_y;
        // Tiles start left of and above the clip box so that the repeat covers all of it.
        if (repeatX) x0 -= std::ceil((x0 - bg.clip_box.x) / w) * w;
        if (repeatY) y0 -= std::ceil((y0 - bg.clip_box.y) / h) * h;
        // On an axis that does not repeat, the end lies 1 past the start, so its loop runs once as
        // long as the tile is at least 1 px.
        const double x1 = repeatX ? bg.clip_box.right() : x0 + 1, y1 = repeatY ? bg.clip_box.bottom() : y0 + 1;
        for (double y = y0; y < y1; y += h)
            for (double x = x0; x < x1; x += w) picture->drawInRect(cr, {x, y, w, h});
    }
    cairo_restore(cr);
}

void DocumentContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                     const litehtml::position& draw_pos, bool) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!cr) return;
    cairo_save(cr);
    applyClips(cr);
    const litehtml::border* sides[] = {&borders.top, &borders.right, &borders.bottom, &borders.left};
    const bool uniform = sameBorder(borders.top, borders.right) && sameBorder(borders.top, borders.bottom) &&
                         sameBorder(borders.top, borders.left);
    // Four equal sides that are not drawn go to the other branch, which then skips each of them.
    if (uniform && drawn(borders.top)) {
        // One ring between the outer edge and the inner edge, rounded where the box is.
        const int bw = borders.top.width;
        // Both outlines run in the same direction, so the default winding rule would fill the
        // middle too. Even-odd leaves the inner one as a hole.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        roundedPath(cr, draw_pos, borders.radius);
        // A box 100 wide with a 4 px border has an inner width of 92. Borders thicker than the box
        // leave an inner size of 0 instead of a negative one.
        litehtml::position inner(draw_pos.x + bw, draw_pos.y + bw, std::max(0, draw_pos.width - 2 * bw),
                                 std::max(0, draw_pos.height - 2 * bw));
        litehtml::border_radiuses innerRadius = borders.radius;
        // An outer radius of 10 with a 3 px border leaves 7 inside, which keeps the ring equally
        // thick around the corner.
        for (int* r : {&innerRadius.top_left_x, &innerRadius.top_right_x, &innerRadius.bottom_right_x,
                       &innerRadius.bottom_left_x})
            *r = std::max(0, *r - bw);
        roundedPath(cr, inner, innerRadius);
        setColor(cr, borders.top.color);
        cairo_fill(cr);
    } else {
        const double x = draw_pos.x, y = draw_pos.y, w = draw_pos.width, h = draw_pos.height;
        // A side that is not drawn counts as 0 wide, so its neighbours end square there instead of
        // slanting towards a gap. This branch uses no radii: sides that differ meet in square
        // corners.
        const double t = drawn(borders.top) ? borders.top.width : 0, r = drawn(borders.right) ? borders.right.width : 0,
                     b = drawn(borders.bottom) ? borders.bottom.width : 0,
                     l = drawn(borders.left) ? borders.left.width : 0;
        // Each side a trapezoid, mitred into its neighbours.
        const double quads[4][8] = {
            {x, y, x + w, y, x + w - r, y + t, x + l, y + t},
            {x + w, y, x + w, y + h, x + w - r, y + h - b, x + w - r, y + t},
            {x + w, y + h, x, y + h, x + l, y + h - b, x + w - r, y + h - b},
            {x, y + h, x, y, x + l, y + t, x + l, y + h - b},
        };
        for (int i = 0; i < 4; ++i) {
            if (!drawn(*sides[i])) continue;
            const double* q = quads[i];
            cairo_move_to(cr, q[0], q[1]);
            for (int k = 2; k < 8; k += 2) cairo_line_to(cr, q[k], q[k + 1]);
            cairo_close_path(cr);
            setColor(cr, sides[i]->color);
            // Filling also clears the path, so the next side starts afresh with its own colour.
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

void DocumentContainer::set_caption(const litehtml::tchar_t* caption) { caption_ = caption ? caption : ""; }

void DocumentContainer::set_base_url(const litehtml::tchar_t* base_url) {
    // A relative base is resolved against the current one. A base that gives no http or https
    // address is ignored, and the previous one stays.
    const std::string resolved = base_url ? resolveAddress(base_, base_url) : "";
    if (!resolved.empty()) base_ = resolved;
}

void DocumentContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void DocumentContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
    const std::string address = url ? resolveAddress(base_, url) : "";
    // Links with other schemes, such as mailto, resolve to "" and do nothing.
    if (!address.empty() && resources_.followLink) resources_.followLink(address);
}

void DocumentContainer::set_cursor(const litehtml::tchar_t*) {}

void DocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    // GLib's case functions need valid UTF-8, so text that is not valid is left unchanged.
    if (text.empty() || !g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return;
    gchar* changed = nullptr;
    switch (tt) {
        case litehtml::text_transform_uppercase: changed = g_utf8_strup(text.data(), gssize(text.size())); break;
        case litehtml::text_transform_lowercase: changed = g_utf8_strdown(text.data(), gssize(text.size())); break;
        case litehtml::text_transform_capitalize: {
            // Only the first character is changed, whatever its length in bytes. rest points into
            // text, so the new string is put together in full before it is assigned.
            const gchar* rest = g_utf8_next_char(text.data());
            gchar* first = g_utf8_strup(text.data(), rest - text.data());
            text = std::string(first) + rest;
            g_free(first);
            return;
        }
        default: return;
    }
    // The result can differ in length from the input, so it replaces the text as a whole. GLib
    // allocated it, hence the g_free.
    text = changed;
    g_free(changed);
}

void DocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    // Resolved before baseurl is overwritten below, because that still holds the address of
    // whatever refers to this sheet.
    const std::string address = absolute(url.c_str(), baseurl.c_str());
    // Cleared up front, so each early return hands litehtml an empty sheet.
    text.clear();
    if (address.empty()) return;
    const std::string* sheet = resources_.styleSheet ? resources_.styleSheet(address) : nullptr;
    // Null means not loaded. A loaded sheet without content is a valid pointer to an empty string
    // and is not asked for again.
    if (!sheet) {
        if (resources_.needStyleSheet) resources_.needStyleSheet(address);
        return;
    }
    text = *sheet;
    // What the sheet refers to resolves against the sheet's own address.
    baseurl = address;
}

void DocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool,
                                 bool) {
    // Stored only, since no Cairo context is at hand here; the drawing methods apply it. Clips
    // nest, so del_clip removes the latest one first.
    clips_.push_back({pos, bdr_radius});
}

void DocumentContainer::del_clip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Each cairo_clip intersects with the region so far, so the result is the area common to the whole
// stack. It also clears the current path, so callers have to run this before building their own
// shapes.
void DocumentContainer::applyClips(cairo_t* cr) const {
    for (const Clip& c : clips_) {
        roundedPath(cr, c.box, c.radius);
        cairo_clip(cr);
    }
}

void DocumentContainer::get_client_rect(litehtml::position& client) const {
    // The origin is always 0, 0; scrolling is not part of this rectangle.
    client = litehtml::position(0, 0, clientWidth_, clientHeight_);
}

std::shared_ptr<litehtml::element> DocumentContainer::create_element(const litehtml::tchar_t*,
                                                                     const litehtml::string_map&,
                                                                     const std::shared_ptr<litehtml::document>&) {
    // A null result tells litehtml to create its own element for the tag.
    return nullptr;
}

void DocumentContainer::get_media_features(litehtml::media_features& media) const {
    // Width and height follow setClientSize, so media queries match the real viewport, while the
    // device size stays fixed. A monochrome value of 0 marks a colour screen.
    media.type = litehtml::media_type_screen;
    media.width = clientWidth_;
    media.height = clientHeight_;
    media.device_width = 768;
    media.device_height = 1024;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void DocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    // A fixed answer, whatever language the page declares.
    language = "zh";
    culture = "CN";
}

void DocumentContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                                   const std::function<void(const litehtml::tchar_t*)>& on_space) {
    if (!text) return;
    const size_t length = std::strlen(text);
    // The walk below steps by UTF-8 lead bytes and could run past the end of malformed text, so
    // such text goes to litehtml's own splitter.
    if (!g_utf8_validate(text, gssize(length), nullptr)) {
        litehtml::document_container::split_text(text, on_word, on_space);
        return;
    }
    std::string word;
    // Skips empty words, so two spaces in a row give two on_space calls with nothing between. The
    // pointer passed on is only good during the call, as the buffer is cleared and used again.
    auto flush = [&] {
        if (!word.empty()) on_word(word.c_str());
        word.clear();
    };
    // "Hi 世界" gives the word Hi, a space, then 世 and 界 as separate words.
    for (const char* p = text; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        const std::string one(p, g_utf8_next_char(p) - p);
        // Only ASCII white space counts. A no-break space stays inside its word, and the
        // ideographic space U+3000 goes out as a word through breaksAlone.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            flush();
            on_space(one.c_str());
        } else if (breaksAlone(c)) {
            // Pending letters go out first, so words keep their order in the text.
            flush();
            on_word(one.c_str());
        } else {
            word += one;
        }
    }
    // Text that ends in a letter still has its last word waiting; without this call it would be
    // lost.
    flush();
}

}  // namespace kit::web
