// One warm 1024×748 frame of 200 labels (Chinese and Latin, one and two lines, three sizes and
// alignments) drawn by the view tree, against the same texts drawn with plain Cairo and Pango
// from one layout each, made once. Both draw into a surface they keep, as a window does.
#include <pango/pangocairo.h>

#include "bench/BenchSupport.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Text.h"

using namespace kit;

namespace {

// Both benchmarks build their content from the same list of label cases and redraw it on a surface
// made once per run, clearing it to white before each frame. Building widgets and layouts stays
// outside the timed loops, so an iteration costs only clearing, drawing and flushing.
constexpr int kWidth = 1024, kHeight = 748, kLabels = 200;

struct LabelCase {
    Rect frame;
    std::string text;
    double size;
    TextAlignment alignment;
    int lines;
};

std::vector<LabelCase> labelCases() {
    static const char* latin[] = {"Morning Light", "A Song Whose Title Runs Well Past The Width Of Its Row",
                                  "Blue", "Second Verse (Live)"};
    static const char* chinese[] = {"晨光", "一首名字很长很长很长很长很长很长很长的歌曲", "蓝色", "第二段（现场版）"};
    std::vector<LabelCase> out;
    for (int i = 0; i < kLabels; ++i) {
        // Four columns of 256 fill the width, and 50 rows of 14.9 fit the height: the last row
        // starts at 49 * 14.9 = 730.1 and ends at 745.1, below 748.
        const double x = (i % 4) * 256.0, y = (i / 4) * 14.9;
        // Two-line labels are 30 high, so they reach over the row beneath.
        const bool two = i % 10 == 0;
        // Even labels are Chinese and odd ones Latin, so the two-line ones are all Chinese. The
        // number keeps all 200 texts different: 5 gives latin[2], "Blue 5".
        std::string text = std::string(i % 2 ? latin[i / 2 % 4] : chinese[i / 2 % 4]) + " " + std::to_string(i);
        out.push_back({{x + 4, y, 248, two ? 30.0 : 15.0}, text, 10.0 + (i % 3) * 2, TextAlignment(i % 3), two ? 2 : 1});
    }
    return out;
}

struct Surface {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    ~Surface() {
        // The context goes before the surface it draws on.
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    void clear() {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
};

void player(benchmark::State& state) {
    auto root = View::make<View>(Rect{0, 0, kWidth, kHeight});
    root->setBackgroundColor(Color::white());
    for (const LabelCase& s : labelCases()) {
        auto l = View::make<Label>(s.frame);
        l->setBackgroundColor(Color::clear());
        l->setText(s.text);
        l->setFont(Font::system(s.size));
        l->setTextAlignment(s.alignment);
        l->setNumberOfLines(s.lines);
        root->addSubview(l);
    }
    Surface surface;
    // The first draw stays untimed, so one-time work is not counted as part of a frame.
    render::drawTree(surface.cr, *root);  // warm
    for (auto _ : state) {
        surface.clear();
        render::drawTree(surface.cr, *root);
        cairo_surface_flush(surface.s);
    }
}

void baseline(benchmark::State& state) {
    Surface surface;
    text::applyFontOptions(surface.cr);
    struct Drawn {
        Rect frame;
        PangoLayout* layout;
        int lines;
    };
    std::vector<Drawn> drawn;
    for (const LabelCase& s : labelCases()) {
        PangoLayout* l = pango_cairo_create_layout(surface.cr);
        pango_context_set_language(pango_layout_get_context(l), pango_language_from_string("zh-cn"));
        // The layout must be told that its context's language changed after it was made.
        pango_layout_context_changed(l);
        PangoFontDescription* d = pango_font_description_from_string(Font::kFamily);
        // An absolute size is in device units, not points, so no resolution scaling applies: 12
        // becomes 12 * 1024 = 12288.
        pango_font_description_set_absolute_size(d, s.size * PANGO_SCALE);
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        pango_layout_set_text(l, s.text.c_str(), -1);
        pango_layout_set_width(l, int(s.frame.width() * PANGO_SCALE));
        pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
        // A negative height counts lines per paragraph: -2 allows two before the ellipsis. Left
        // unset, Pango ellipsizes after one.
        if (s.lines > 1) pango_layout_set_height(l, -s.lines);
        pango_layout_set_alignment(l, PangoAlignment(s.alignment == TextAlignment::Left     ? PANGO_ALIGN_LEFT
                                                     : s.alignment == TextAlignment::Center ? PANGO_ALIGN_CENTER
                                                                                            : PANGO_ALIGN_RIGHT));
        drawn.push_back({s.frame, l, s.lines});
    }
    for (auto _ : state) {
        surface.clear();
        // Needed after every clear, which leaves the source white; the text would otherwise be
        // white on white.
        cairo_set_source_rgb(surface.cr, 0, 0, 0);
        for (const Drawn& d : drawn) {
            cairo_save(surface.cr);
            cairo_rectangle(surface.cr, d.frame.x(), d.frame.y(), d.frame.width(), d.frame.height());
            cairo_clip(surface.cr);
            cairo_move_to(surface.cr, d.frame.x(), d.frame.y());
            pango_cairo_show_layout(surface.cr, d.layout);
            // Undoes the clip, which can otherwise only shrink: later labels, and the next frame's
            // clear, would be cut to this frame.
            cairo_restore(surface.cr);
        }
        cairo_surface_flush(surface.s);
    }
    // Each layout's one reference is held by this list until the last frame is drawn.
    for (const Drawn& d : drawn) g_object_unref(d.layout);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, [] {
        bench::add("frame of 200 labels", "player", player);
        bench::add("frame of 200 labels", "baseline", baseline);
    });
}
