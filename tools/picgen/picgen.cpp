// Draws the application's pictures from a table (name, size, kind, colours, glyph) into PNG files.
// An optional last column "sp=WxH" also draws the portrait twin, named with "_sp", in that size.
//   picgen TABLE OUTDIR
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

bool parseColour(const std::string& s, Rgba& c) {
    if (s.size() != 9 || s[0] != '#') return false;
    unsigned v[4];
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        std::string part = s.substr(1 + 2 * i, 2);
        v[i] = unsigned(std::strtoul(part.c_str(), &end, 16));
        if (!end || *end) return false;
    }
    c = {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
    return true;
}

void set(cairo_t* cr, const Rgba& c, double alphaScale = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alphaScale); }

Rgba darker(const Rgba& c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void arrowHead(cairo_t* cr, double x, double y, double angle, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, size, 0);
    cairo_line_to(cr, -size * 0.6, -size * 0.8);
    cairo_line_to(cr, -size * 0.6, size * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Glyphs are drawn in a box of side s centred at (cx, cy).
void glyph(cairo_t* cr, const std::string& g, double cx, double cy, double s, const Rgba& c) {
    set(cr, c);
    cairo_set_line_width(cr, std::max(2.0, s * 0.08));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    double h = s / 2;
    if (g == "order") {
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, cx - h * 0.8, cy + i * h * 0.45);
            cairo_line_to(cr, cx + h * 0.45, cy + i * h * 0.45);
            cairo_stroke(cr);
        }
        arrowHead(cr, cx + h * 0.6, cy + h * 0.45, 0, s * 0.14);
    } else if (g == "circle" || g == "single") {
        cairo_arc(cr, cx, cy, h * 0.62, M_PI * 0.15, M_PI * 1.85);
        cairo_stroke(cr);
        arrowHead(cr, cx + h * 0.62 * std::cos(M_PI * 1.85), cy + h * 0.62 * std::sin(M_PI * 1.85), M_PI * 0.35,
                  s * 0.13);
        if (g == "single") {
            cairo_move_to(cr, cx - h * 0.1, cy - h * 0.18);
            cairo_line_to(cr, cx + h * 0.05, cy - h * 0.3);
            cairo_line_to(cr, cx + h * 0.05, cy + h * 0.3);
            cairo_stroke(cr);
        }
    } else if (g == "random") {
        cairo_move_to(cr, cx - h * 0.8, cy - h * 0.45);
        cairo_curve_to(cr, cx, cy - h * 0.45, cx, cy + h * 0.45, cx + h * 0.5, cy + h * 0.45);
        cairo_move_to(cr, cx - h * 0.8, cy + h * 0.45);
        cairo_curve_to(cr, cx, cy + h * 0.45, cx, cy - h * 0.45, cx + h * 0.5, cy - h * 0.45);
        cairo_stroke(cr);
        arrowHead(cr, cx + h * 0.65, cy - h * 0.45, 0, s * 0.13);
        arrowHead(cr, cx + h * 0.65, cy + h * 0.45, 0, s * 0.13);
    } else if (g == "ring") {
        // A thin turning ring that leaves room inside for an icon and below for a line of text.
        const double r = h * 0.42;
        cairo_set_line_width(cr, std::max(2.0, s * 0.04));
        cairo_arc(cr, cx, cy, r, M_PI * 0.15, M_PI * 1.85);
        cairo_stroke(cr);
        arrowHead(cr, cx + r * std::cos(M_PI * 1.85), cy + r * std::sin(M_PI * 1.85), M_PI * 0.35, s * 0.06);
    } else if (g == "check") {
        cairo_set_line_width(cr, std::max(3.0, s * 0.12));
        cairo_move_to(cr, cx - h * 0.55, cy);
        cairo_line_to(cr, cx - h * 0.15, cy + h * 0.45);
        cairo_line_to(cr, cx + h * 0.6, cy - h * 0.45);
        cairo_stroke(cr);
    } else if (g == "note") {
        cairo_arc(cr, cx - h * 0.35, cy + h * 0.45, h * 0.28, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, cx + h * 0.45, cy + h * 0.3, h * 0.28, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, std::max(2.0, s * 0.07));
        cairo_move_to(cr, cx - h * 0.1, cy + h * 0.45);
        cairo_line_to(cr, cx - h * 0.1, cy - h * 0.7);
        cairo_line_to(cr, cx + h * 0.7, cy - h * 0.85);
        cairo_line_to(cr, cx + h * 0.7, cy + h * 0.3);
        cairo_stroke(cr);
    } else if (g == "gear") {
        const int teeth = 8;
        for (int i = 0; i < teeth; ++i) {
            double a = 2 * M_PI * i / teeth;
            cairo_move_to(cr, cx + std::cos(a) * h * 0.45, cy + std::sin(a) * h * 0.45);
            cairo_line_to(cr, cx + std::cos(a) * h * 0.85, cy + std::sin(a) * h * 0.85);
        }
        cairo_set_line_width(cr, std::max(2.0, s * 0.14));
        cairo_stroke(cr);
        cairo_set_line_width(cr, std::max(2.0, s * 0.12));
        cairo_arc(cr, cx, cy, h * 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
    } else if (g == "star") {
        for (int i = 0; i < 10; ++i) {
            double a = -M_PI / 2 + M_PI * i / 5, r = i % 2 ? h * 0.45 : h;
            if (i == 0) cairo_move_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
            else cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (g == "dot") {
        cairo_arc(cr, cx, cy, h * 0.9, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (g == "play") {
        cairo_move_to(cr, cx - h * 0.45, cy - h * 0.6);
        cairo_line_to(cr, cx + h * 0.6, cy);
        cairo_line_to(cr, cx - h * 0.45, cy + h * 0.6);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (g == "pause") {
        cairo_rectangle(cr, cx - h * 0.5, cy - h * 0.6, h * 0.35, h * 1.2);
        cairo_rectangle(cr, cx + h * 0.15, cy - h * 0.6, h * 0.35, h * 1.2);
        cairo_fill(cr);
    } else if (g == "prev" || g == "next") {
        double d = g == "next" ? 1 : -1;
        for (double off : {-0.45, 0.15}) {
            cairo_move_to(cr, cx + d * (off)*h, cy - h * 0.45);
            cairo_line_to(cr, cx + d * (off + 0.55) * h, cy);
            cairo_line_to(cr, cx + d * (off)*h, cy + h * 0.45);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        cairo_rectangle(cr, d > 0 ? cx + h * 0.7 : cx - h * 0.82, cy - h * 0.45, h * 0.12, h * 0.9);
        cairo_fill(cr);
    } else if (g == "back") {
        // A chevron pointing left: leaves a full-screen view (not to be taken for "previous").
        cairo_save(cr);
        cairo_set_line_width(cr, std::max(2.5, s * 0.11));
        cairo_move_to(cr, cx + h * 0.25, cy - h * 0.6);
        cairo_line_to(cr, cx - h * 0.35, cy);
        cairo_line_to(cr, cx + h * 0.25, cy + h * 0.6);
        cairo_stroke(cr);
        cairo_restore(cr);
    } else if (g == "forward") {
        // The chevron of "back" turned to the right: moves on to what follows.
        cairo_save(cr);
        cairo_set_line_width(cr, std::max(2.5, s * 0.11));
        cairo_move_to(cr, cx - h * 0.25, cy - h * 0.6);
        cairo_line_to(cr, cx + h * 0.35, cy);
        cairo_line_to(cr, cx - h * 0.25, cy + h * 0.6);
        cairo_stroke(cr);
        cairo_restore(cr);
    } else if (g == "volume") {
        cairo_move_to(cr, cx - h * 0.9, cy - h * 0.3);
        cairo_line_to(cr, cx - h * 0.5, cy - h * 0.3);
        cairo_line_to(cr, cx, cy - h * 0.8);
        cairo_line_to(cr, cx, cy + h * 0.8);
        cairo_line_to(cr, cx - h * 0.5, cy + h * 0.3);
        cairo_line_to(cr, cx - h * 0.9, cy + h * 0.3);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, h * 0.55, -M_PI / 4, M_PI / 4);
        cairo_stroke(cr);
    } else if (g == "list") {
        for (int i = -1; i <= 1; ++i) {
            cairo_arc(cr, cx - h * 0.6, cy + i * h * 0.45, s * 0.05, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_move_to(cr, cx - h * 0.3, cy + i * h * 0.45);
            cairo_line_to(cr, cx + h * 0.7, cy + i * h * 0.45);
            cairo_stroke(cr);
        }
    } else if (g == "download") {
        cairo_move_to(cr, cx, cy - h * 0.7);
        cairo_line_to(cr, cx, cy + h * 0.2);
        cairo_stroke(cr);
        arrowHead(cr, cx, cy + h * 0.25, M_PI / 2, s * 0.16);
        cairo_move_to(cr, cx - h * 0.7, cy + h * 0.7);
        cairo_line_to(cr, cx + h * 0.7, cy + h * 0.7);
        cairo_stroke(cr);
    } else if (g == "caret-up" || g == "caret-down") {
        // A filled triangle pointing up or down, as wide as the box allows (disclosure marks).
        double d = g == "caret-down" ? 1 : -1;
        cairo_move_to(cr, cx - s * 0.75, cy - d * s * 0.45);
        cairo_line_to(cr, cx + s * 0.75, cy - d * s * 0.45);
        cairo_line_to(cr, cx, cy + d * s * 0.45);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (g == "up" || g == "down") {
        // A long arrow along the box's height (the pull-to-refresh arrows).
        double d = g == "down" ? 1 : -1;
        cairo_move_to(cr, cx, cy - d * h * 0.85);
        cairo_line_to(cr, cx, cy + d * h * 0.35);
        cairo_stroke(cr);
        arrowHead(cr, cx, cy + d * h * 0.45, d * M_PI / 2, s * 0.22);
    } else if (g == "heart") {
        cairo_move_to(cr, cx, cy + h * 0.7);
        cairo_curve_to(cr, cx - h * 1.1, cy - h * 0.1, cx - h * 0.5, cy - h * 0.95, cx, cy - h * 0.35);
        cairo_curve_to(cr, cx + h * 0.5, cy - h * 0.95, cx + h * 1.1, cy - h * 0.1, cx, cy + h * 0.7);
        cairo_fill(cr);
    } else if (g == "hq") {
        cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, s * 0.55);
        cairo_move_to(cr, cx - h * 0.8, cy + h * 0.35);
        cairo_show_text(cr, "HQ");
    } else if (g == "search") {
        cairo_arc(cr, cx - h * 0.15, cy - h * 0.15, h * 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, cx + h * 0.2, cy + h * 0.2);
        cairo_line_to(cr, cx + h * 0.7, cy + h * 0.7);
        cairo_stroke(cr);
    } else if (g == "person") {
        // A head over shoulders.
        cairo_arc(cr, cx, cy - h * 0.38, h * 0.34, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, cx - h * 0.75, cy + h * 0.8);
        cairo_curve_to(cr, cx - h * 0.75, cy - h * 0.05, cx + h * 0.75, cy - h * 0.05, cx + h * 0.75, cy + h * 0.8);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (g == "mic") {
        // A microphone: the capsule, its cradle and stand.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy - h * 0.45, h * 0.3, M_PI, 2 * M_PI);
        cairo_arc(cr, cx, cy + h * 0.05, h * 0.3, 0, M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy + h * 0.05, h * 0.52, 0, M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy + h * 0.57);
        cairo_line_to(cr, cx, cy + h * 0.85);
        cairo_move_to(cr, cx - h * 0.3, cy + h * 0.85);
        cairo_line_to(cr, cx + h * 0.3, cy + h * 0.85);
        cairo_stroke(cr);
    } else if (g == "cross") {
        for (double d : {-1.0, 1.0}) {
            cairo_move_to(cr, cx - h * 0.5, cy - d * h * 0.5);
            cairo_line_to(cr, cx + h * 0.5, cy + d * h * 0.5);
            cairo_stroke(cr);
        }
    } else if (g == "plus") {
        cairo_set_line_width(cr, std::max(3.0, s * 0.12));
        cairo_move_to(cr, cx - h * 0.5, cy);
        cairo_line_to(cr, cx + h * 0.5, cy);
        cairo_move_to(cr, cx, cy - h * 0.5);
        cairo_line_to(cr, cx, cy + h * 0.5);
        cairo_stroke(cr);
    } else if (g == "info") {
        cairo_arc(cr, cx, cy, h * 0.8, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy - h * 0.38, s * 0.06, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, cx, cy - h * 0.1);
        cairo_line_to(cr, cx, cy + h * 0.45);
        cairo_stroke(cr);
    }
}

// The my-music login form's ground: its title, and a caption and a white box behind each of its
// two clear fields (account at 214, 132, 311 x 26; password at 214, 200, 311 x 29).
void loginFormGround(cairo_t* cr, const Rgba& ink) {
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    auto text = [&](const char* words, double x, double y, double size) {
        cairo_set_font_size(cr, size);
        set(cr, darker(ink, 0.8));
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, words);
    };
    text("登录Kivo帐号", 40, 46, 24);
    const struct { const char* caption; double y, h; } rows[] = {{"Kivo号码：", 132, 26}, {"密    码：", 200, 29}};
    for (const auto& row : rows) {
        text(row.caption, 90, row.y + row.h / 2 + 7, 20);
        roundedRect(cr, 206, row.y - 8, 327, row.h + 16, 6);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_fill_preserve(cr);
        set(cr, ink, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// The album browser's ground: a band 50 high across the top (the singer's name at the left, the
// chosen album's in white to the right) and the album column, 252 wide, below it on the left.
void albumBrowserGround(cairo_t* cr, int w, int h, const Rgba& ink) {
    roundedRect(cr, 1, 1, w - 2, 50, 8);
    set(cr, ink, 0.9);
    cairo_fill(cr);
    cairo_rectangle(cr, 1, 50, 251, h - 51);
    set(cr, ink, 0.12);
    cairo_fill(cr);
    cairo_move_to(cr, 252.5, 50);
    cairo_line_to(cr, 252.5, h - 1);
    set(cr, ink, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Text laid out by Pango in the system font, wrapped at `width`; answers its height.
double paragraph(cairo_t* cr, const std::string& words, double x, double y, double width, double size, bool bold,
                 const Rgba& ink) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, int(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, words.c_str(), -1);
    int pw = 0, ph = 0;
    pango_layout_get_pixel_size(layout, &pw, &ph);
    // A soft shadow keeps light text readable on the lighter top of the gradient.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35 * ink.a);
    cairo_move_to(cr, x, y + 1.5);
    pango_cairo_show_layout(cr, layout);
    set(cr, ink);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    return ph;
}

// A first-run guide page: a title, a small drawing of the part of the screen it explains with
// numbered marks, and one line per mark saying what that part is for.
struct GuidePage {
    const char* title;
    const char* lead;
    std::vector<std::pair<const char*, const char*>> points;  // caption, what it does
    const char* footer;
};

const GuidePage* guidePage(const std::string& g) {
    static const GuidePage tabs{"四个标签，找到你的音乐",
                                "屏幕顶部的标签栏分出四个部分，点一下标签就能切换。",
                                {{"本地音乐", "设备里的歌曲和下载好的歌曲，按歌曲、歌手、专辑浏览。"},
                                 {"我的音乐", "登录Kivo帐号后，查看和管理你收藏的歌单。"},
                                 {"网络乐库", "排行榜、歌手、电台和MV，点开就能在线收听。"},
                                 {"在线搜索", "输入歌名或歌手名搜索，也可以直接说出来。"}},
                                "向左滑动，看下一页"};
    static const GuidePage panel{"底部的播放面板",
                                 "无论在哪个标签，底部的面板都能控制正在播放的歌曲。",
                                 {{"封面和歌词", "点封面或歌词条，进入全屏播放。"},
                                  {"播放控制", "上一首、播放/暂停、下一首，拖动进度条跳到任意位置。"},
                                  {"播放模式", "顺序播放、循环列表、单曲循环、随机播放。"},
                                  {"右上三个按钮", "点歌给好友、查看当前播放列表、下载这首歌。"}},
                                 "向左滑动，看下一页"};
    static const GuidePage full{"全屏播放器",
                                "大封面和随歌曲滚动的歌词，让你专心听歌。",
                                {{"滚动歌词", "歌词跟着歌曲走，正在唱的一句会亮起来。"},
                                 {"换歌词", "歌词不对？点歌词按钮搜索，挑一份合适的。"},
                                 {"电台转盘", "收听电台时，转动转盘换台。"},
                                 {"返回", "点左上角的返回按钮，回到主界面。"}},
                                 "再向左滑动或点右上角的 ×，开始使用"};
    if (g == "guide-tabs") return &tabs;
    if (g == "guide-panel") return &panel;
    if (g == "guide-full") return &full;
    return nullptr;
}

// The part of the screen a page explains, drawn small at (x, y), w wide, with its marks 1 to 4.
void guideSketch(cairo_t* cr, const std::string& g, double x, double y, double w, double h) {
    const Rgba frame{1, 1, 1, 0.9}, fill{1, 1, 1, 0.16}, mark{0.98, 0.78, 0.25, 1};
    roundedRect(cr, x, y, w, h, 10);
    set(cr, fill);
    cairo_fill_preserve(cr);
    set(cr, frame);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    auto badge = [&](int n, double cx, double cy) {
        cairo_arc(cr, cx, cy, 13, 0, 2 * M_PI);
        set(cr, mark);
        cairo_fill(cr);
        paragraph(cr, std::to_string(n), cx - 5, cy - 11, 30, 17, true, {0.15, 0.12, 0.05, 1});
    };
    auto box = [&](double bx, double by, double bw, double bh, double alpha) {
        roundedRect(cr, bx, by, bw, bh, 5);
        cairo_set_source_rgba(cr, 1, 1, 1, alpha);
        cairo_fill(cr);
    };
    if (g == "guide-tabs") {
        const char* names[] = {"本地音乐", "我的音乐", "网络乐库", "在线搜索"};
        const double seg = (w - 40) / 4;
        for (int i = 0; i < 4; ++i) {
            const double sx = x + 20 + i * seg;
            box(sx + 4, y + 20, seg - 8, h - 40, i == 0 ? 0.45 : 0.22);
            paragraph(cr, names[i], sx + seg / 2 - 34, y + h / 2 - 12, seg, 17, true, {1, 1, 1, 1});
            badge(i + 1, sx + 18, y + 20);
        }
    } else if (g == "guide-panel") {
        box(x + 20, y + 18, 64, 64, 0.45);                                   // cover
        glyph(cr, "note", x + 52, y + 50, 36, {1, 1, 1, 0.9});
        box(x + 100, y + 30, w * 0.36, 14, 0.3);                             // lyric strip
        for (int i = 0; i < 3; ++i) {                                          // transport
            const double cx = x + w * 0.42 + i * 58;
            cairo_arc(cr, cx, y + 112, 22, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
            cairo_fill(cr);
            glyph(cr, i == 0 ? "prev" : i == 1 ? "play" : "next", cx, y + 112, 22, {1, 1, 1, 1});
        }
        const char* modes[] = {"order", "circle", "single", "random"};
        for (int i = 0; i < 4; ++i) glyph(cr, modes[i], x + 58 + i * 44, y + 112, 26, {1, 1, 1, 0.95});
        const char* buttons[] = {"heart", "list", "download"};
        box(x + w - 170, y + 22, 150, 40, 0.25);
        for (int i = 0; i < 3; ++i) glyph(cr, buttons[i], x + w - 145 + i * 50, y + 42, 22, {1, 1, 1, 1});
        badge(1, x + 20, y + 18);
        badge(2, x + w * 0.42 - 30, y + 92);
        badge(3, x + 20, y + 98);
        badge(4, x + w - 170, y + 22);
    } else if (g == "guide-full") {
        box(x + 24, y + 20, h - 40, h - 40, 0.35);                           // big cover
        glyph(cr, "note", x + 24 + (h - 40) / 2, y + h / 2, (h - 40) * 0.45, {1, 1, 1, 0.9});
        for (int i = 0; i < 5; ++i)                                            // lyric lines
            box(x + h + 10, y + 30 + i * 26, w - h - 40 - (i % 2) * 60, 12, i == 2 ? 0.85 : 0.3);
        glyph(cr, "back", x + 16, y + 16, 20, {1, 1, 1, 1});
        badge(1, x + h + 10, y + 84);
        badge(2, x + w - 30, y + 30);
        badge(3, x + 24, y + h - 20);
        badge(4, x + 16, y + 16);
    }
}

void guideGround(cairo_t* cr, const std::string& g, double w, double h) {
    const GuidePage* page = guidePage(g);
    if (!page) return;
    const Rgba white{1, 1, 1, 1}, soft{1, 1, 1, 0.85};
    const double left = 90, width = w - 2 * left;
    paragraph(cr, page->title, left, 64, width, 40, true, white);
    paragraph(cr, page->lead, left, 126, width, 21, false, soft);
    guideSketch(cr, g, left, 180, width, 150);
    double y = 362;
    int n = 1;
    for (const auto& [caption, words] : page->points) {
        cairo_arc(cr, left + 14, y + 15, 14, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0.98, 0.78, 0.25, 1);
        cairo_fill(cr);
        paragraph(cr, std::to_string(n++), left + 9, y + 3, 30, 18, true, {0.15, 0.12, 0.05, 1});
        paragraph(cr, caption, left + 44, y, 190, 22, true, white);
        y += std::max(36.0, paragraph(cr, words, left + 230, y + 1, width - 230, 21, false, soft) + 14);
    }
    // Above the page indicator, right of its middle, so the two never meet.
    paragraph(cr, page->footer, w / 2 + 40, h - 118, w / 2 - 130, 19, false, soft);
}

bool draw(const std::string& out, int w, int h, const std::string& kind, const Rgba& c1, const Rgba& c2,
          const std::string& g) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surf);
    if (kind == "toast") {
        // A toast: a rounded, translucent dark box with a soft edge inside a clear margin (20
        // points across and 6 down for a wide picture, 4 around a small one), so what lies
        // beneath shows around and through it.
        const double mx = w > 320 ? 20 : 4, my = w > 320 ? 6 : 4;
        for (int i = 3; i >= 1; --i) {
            roundedRect(cr, mx - i, my - i + 1, w - 2 * mx + 2 * i, h - 2 * my + 2 * i, 12 + i);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
            cairo_fill(cr);
        }
        roundedRect(cr, mx + 0.5, my + 0.5, w - 2 * mx - 1, h - 2 * my - 1, 12);
        set(cr, c1);
        cairo_fill_preserve(cr);
        set(cr, c2);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (kind == "panel") {
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(12.0, h / 4.0));
        set(cr, c1);
        cairo_fill_preserve(cr);
        set(cr, c2);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (kind == "card" || kind == "dialog" || kind == "sheet") {
        double r = kind == "card" ? 8 : 14;
        roundedRect(cr, 1, 1, w - 2, h - 2, r);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, std::min(1.0, c1.r + 0.04), std::min(1.0, c1.g + 0.04),
                                          std::min(1.0, c1.b + 0.04), c1.a);
        cairo_pattern_add_color_stop_rgba(p, 1, c1.r * 0.94, c1.g * 0.94, c1.b * 0.94, c1.a);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        set(cr, c2);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        if (kind == "sheet") {
            // A title band 48 high for a light title with a dark shadow.
            roundedRect(cr, 1, 1, w - 2, 48, r);
            set(cr, c2, 0.9);
            cairo_fill(cr);
        }
        if (kind == "card" && g == "albumcols") {
            albumBrowserGround(cr, w, h, c2);
        } else if (kind == "card" && g != "-" && g != "check-left") {
            glyph(cr, g, w / 2.0, h / 2.0, std::min(w, h) * 0.45, darker(c2, 0.8));
        } else if (kind == "dialog") {
            // A light header band (the dialogs' dark titles sit on it), above the message area
            // (which starts at y = 90), with the glyph when one is given.
            roundedRect(cr, 1, 1, w - 2, 70, r);
            set(cr, c2, 0.18);
            cairo_fill(cr);
            if (g == "loginform") loginFormGround(cr, c2);
            else if (g != "-") glyph(cr, g, w / 2.0, 36, 40, {1, 1, 1, 1});
        }
    } else if (kind == "button") {
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 7);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, c1.r, c1.g, c1.b, c1.a);
        cairo_pattern_add_color_stop_rgba(p, 1, c2.r, c2.g, c2.b, c2.a);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        set(cr, darker(c2, 0.7));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // "left:GLYPH" / "right:GLYPH": a glyph in the button's dark ink, with a light shadow, in
        // the square at that end, beside a title.
        const bool atLeft = g.rfind("left:", 0) == 0, atRight = g.rfind("right:", 0) == 0;
        if (atLeft || atRight) {
            const double cx = atLeft ? h * 0.6 : w - h * 0.4, size = atLeft ? h * 0.5 : h * 0.4;
            glyph(cr, g.substr(atLeft ? 5 : 6), cx, h / 2.0 + 1, size, {1, 1, 1, 0.6});
            glyph(cr, g.substr(atLeft ? 5 : 6), cx, h / 2.0, size, darker(c2, 0.55));
        }
        // "text:WORDS" (a magnifier) or "play:WORDS" (a play mark), then the words in white, for a
        // button that says what it does.
        const bool play = g.rfind("play:", 0) == 0;
        if (g.rfind("text:", 0) == 0 || play) {
            const std::string words = g.substr(5);
            glyph(cr, play ? "play" : "search", h * 0.6, h / 2.0, h * 0.5, {1, 1, 1, 1});
            cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, h * 0.4);
            cairo_text_extents_t ext;
            cairo_text_extents(cr, words.c_str(), &ext);
            const double x = h * 1.05 + (w - h * 1.05 - ext.x_advance) / 2, y = h / 2.0 + ext.height / 2;
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_move_to(cr, x, y + 1);
            cairo_show_text(cr, words.c_str());
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, words.c_str());
        }
    } else if (kind == "icon") {
        // Transparent ground; the glyph with a soft shadow one point below.
        glyph(cr, g, w / 2.0, h / 2.0 + 1, std::min(w, h) * 0.8, c2);
        glyph(cr, g, w / 2.0, h / 2.0, std::min(w, h) * 0.8, c1);
    } else if (kind == "round") {
        // A round button: a shaded disc with the glyph; "thumb" is the same without a glyph.
        double r = std::min(w, h) / 2.0 - 1;
        cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, std::min(1.0, c2.r + 0.15), std::min(1.0, c2.g + 0.15),
                                          std::min(1.0, c2.b + 0.15), c2.a);
        cairo_pattern_add_color_stop_rgba(p, 1, c2.r, c2.g, c2.b, c2.a);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        set(cr, darker(c2, 0.7));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (g != "-") glyph(cr, g, w / 2.0, h / 2.0, r * 1.1, c1);
    } else if (kind == "gradient") {
        // A full-bleed vertical gradient; a glyph, when given, large in the middle.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, c1.r, c1.g, c1.b, c1.a);
        cairo_pattern_add_color_stop_rgba(p, 1, c2.r, c2.g, c2.b, c2.a);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        if (g == "topband") {
            // The screen's dark top strip (38 points) under its logo and buttons.
            cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, 38);
            cairo_pattern_add_color_stop_rgba(band, 0, 0.16, 0.24, 0.32, 1);
            cairo_pattern_add_color_stop_rgba(band, 1, 0.09, 0.14, 0.20, 1);
            cairo_set_source(cr, band);
            cairo_rectangle(cr, 0, 0, w, 38);
            cairo_fill(cr);
            cairo_pattern_destroy(band);
        } else if (g == "barband") {
            // The full-screen player's light strip under its control bar: the bottom 112 points in
            // landscape, 126 in portrait, so the bar's dark time texts read on it.
            const double band = w > h ? 112 : 126;
            cairo_pattern_t* strip = cairo_pattern_create_linear(0, h - band, 0, h);
            cairo_pattern_add_color_stop_rgba(strip, 0, 0.90, 0.92, 0.95, 1);
            cairo_pattern_add_color_stop_rgba(strip, 1, 0.74, 0.79, 0.84, 1);
            cairo_set_source(cr, strip);
            cairo_rectangle(cr, 0, h - band, w, band);
            cairo_fill(cr);
            cairo_pattern_destroy(strip);
        } else if (guidePage(g)) {
            guideGround(cr, g, w, h);
        } else if (g != "-") {
            glyph(cr, g, w / 2.0, h / 2.0, std::min(w, h) * 0.3, {1, 1, 1, 0.85});
        }
    } else if (kind == "logo") {
        // The note glyph and the product's name in white on a clear ground.
        glyph(cr, "note", h / 2.0, h / 2.0, h * 0.7, c1);
        set(cr, c1);
        cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, h * 0.55);
        cairo_move_to(cr, h, h * 0.7);
        cairo_show_text(cr, "Lirvo");
    } else if (kind == "tail") {
        // A box's pointing tail: its top edge joins the box, its tip is the lower-left corner.
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, w, 0);
        cairo_line_to(cr, 1, h);
        cairo_close_path(cr);
        set(cr, c1);
        cairo_fill_preserve(cr);
        set(cr, c2);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (kind == "onair") {
        // An overlay: clear inside a coloured frame, with the glyph on a disc at the top right.
        roundedRect(cr, 2, 2, w - 4, h - 4, 8);
        set(cr, c1);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        double r = std::min(w, h) * 0.13;
        cairo_arc(cr, w - r - 8, r + 8, r, 0, 2 * M_PI);
        cairo_fill(cr);
        if (g != "-") glyph(cr, g, w - r - 8, r + 8, r * 1.2, c2);
    } else if (kind == "fill") {
        set(cr, c1);
        cairo_paint(cr);
    } else if (kind == "bubble") {
        // One slice of a chat bubble drawn in three pieces stacked without seams: "top-l" and
        // "top-r" (rounded top, the tail at the left or the right 22 points down), "mid" (the
        // sides only) and "bottom" (rounded bottom). The body leaves 10 points each side for the tail.
        const double x0 = 10.5, x1 = w - 10.5, r = 10;
        const bool top = g.rfind("top", 0) == 0, bottom = g == "bottom";
        // The slice's outline: closed for the fill; for the stroke a middle slice draws only its
        // two sides, so slices stack without lines across the bubble.
        auto outline = [&](bool forFill) {
            if (top) {
                cairo_move_to(cr, x0, h);
                cairo_arc(cr, x0 + r, 0.5 + r, r, M_PI, 3 * M_PI / 2);
                cairo_arc(cr, x1 - r, 0.5 + r, r, 3 * M_PI / 2, 2 * M_PI);
                cairo_line_to(cr, x1, h);
            } else if (bottom) {
                cairo_move_to(cr, x0, 0);
                cairo_arc_negative(cr, x0 + r, h - 0.5 - r, r, M_PI, M_PI / 2);
                cairo_arc_negative(cr, x1 - r, h - 0.5 - r, r, M_PI / 2, 0);
                cairo_line_to(cr, x1, 0);
            } else {
                cairo_move_to(cr, x0, 0);
                cairo_line_to(cr, x0, h);
                if (forFill) {
                    cairo_line_to(cr, x1, h);
                } else {
                    cairo_move_to(cr, x1, 0);
                }
                cairo_line_to(cr, x1, forFill ? 0 : h);
            }
        };
        cairo_new_path(cr);
        outline(true);
        cairo_close_path(cr);
        set(cr, c1);
        cairo_fill(cr);
        set(cr, c2);
        cairo_set_line_width(cr, 1);
        outline(false);
        cairo_stroke(cr);
        if (g == "top-l" || g == "top-r") {
            // The tail: a small triangle over the side, pointing out.
            const bool left = g == "top-l";
            const double edge = left ? x0 : x1, tip = left ? 0.5 : w - 0.5;
            cairo_move_to(cr, edge, 16);
            cairo_line_to(cr, tip, 24);
            cairo_line_to(cr, edge, 32);
            cairo_close_path(cr);
            set(cr, c1);
            cairo_fill_preserve(cr);
            set(cr, c2);
            cairo_stroke(cr);
            // The side under the tail stays open into the bubble.
            cairo_move_to(cr, edge, 16.5);
            cairo_line_to(cr, edge, 31.5);
            set(cr, c1);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    } else if (kind == "voice") {
        // The voice dialog's pieces on a clear ground: "waveN" (the Nth ring of sound around a
        // microphone in the middle), "mic" (the microphone in the upper part), "mic-x" (the same
        // crossed out), "dot", and "words:TEXT" (the text, centred, in the first colour).
        if (g.rfind("wave", 0) == 0) {
            const int ring = std::atoi(g.c_str() + 4);
            cairo_set_line_width(cr, 5);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            for (double side : {-1.0, 1.0}) {
                const double r = 22.0 + 15 * ring;
                cairo_new_sub_path(cr);
                if (side > 0) cairo_arc(cr, w / 2.0, h / 2.0, r, -M_PI / 4.5, M_PI / 4.5);
                else cairo_arc(cr, w / 2.0, h / 2.0, r, M_PI - M_PI / 4.5, M_PI + M_PI / 4.5);
            }
            set(cr, c1);
            cairo_stroke(cr);
        } else if (g == "mic" || g == "mic-x") {
            cairo_set_line_width(cr, 4);
            glyph(cr, "mic", w / 2.0, h * 0.36, std::min(w * 0.8, h * 0.45), c1);
            if (g == "mic-x") glyph(cr, "cross", w / 2.0 + w * 0.25, h * 0.58, w * 0.22, c2);
        } else if (g == "dot") {
            cairo_arc(cr, w / 2.0, h / 2.0, std::min(w, h) / 2.0, 0, 2 * M_PI);
            set(cr, c1);
            cairo_fill(cr);
        } else if (g.rfind("words:", 0) == 0) {
            const std::string words = g.substr(6);
            const double size = std::min(h * 0.75, 20.0);
            cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, size);
            cairo_text_extents_t ext;
            cairo_text_extents(cr, words.c_str(), &ext);
            set(cr, c1);
            cairo_move_to(cr, (w - ext.x_advance) / 2, h / 2.0 + size * 0.36);
            cairo_show_text(cr, words.c_str());
        }
    } else {
        std::cerr << "picgen: unknown kind " << kind << "\n";
        cairo_destroy(cr);
        cairo_surface_destroy(surf);
        return false;
    }
    if (g == "check-left") glyph(cr, "check", 60, h / 2.0, 50, {0.45, 0.85, 0.45, 1});
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(surf, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surf);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: picgen TABLE OUTDIR\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "picgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string line;
    int lineNo = 0, count = 0;
    // A name drawn twice would leave the screens with whichever row came last.
    std::set<std::string> seen;
    while (std::getline(table, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string name, kind, s1, s2, g;
        int w = 0, h = 0;
        Rgba c1, c2;
        if (!(in >> name >> w >> h >> kind >> s1 >> s2 >> g) || w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
            !parseColour(s1, c1) || !parseColour(s2, c2) || name.find('/') != std::string::npos) {
            std::cerr << argv[1] << ":" << lineNo << ": bad row\n";
            return 1;
        }
        if (!seen.insert(name).second) {
            std::cerr << argv[1] << ":" << lineNo << ": " << name << " is drawn by an earlier row\n";
            return 1;
        }
        if (!draw(std::string(argv[2]) + "/" + name + ".png", w, h, kind, c1, c2, g)) return 1;
        ++count;
        std::string twin;
        if (in >> twin) {
            int tw = 0, th = 0;
            if (std::sscanf(twin.c_str(), "sp=%dx%d", &tw, &th) != 2 || tw <= 0 || th <= 0 || tw > 4096 || th > 4096) {
                std::cerr << argv[1] << ":" << lineNo << ": bad portrait twin\n";
                return 1;
            }
            if (!draw(std::string(argv[2]) + "/" + name + "_sp.png", tw, th, kind, c1, c2, g)) return 1;
            ++count;
        }
    }
    std::cout << "picgen: " << count << " pictures\n";
    return 0;
}
