#pragma once
// The web view's side of litehtml: fonts and text through Pango with the system font, and
// backgrounds, borders, list markers and pictures through Cairo. Style sheets and pictures are
// not fetched here: the container answers from what its owner has already loaded and tells the
// owner which addresses it still lacks. Main thread only (like all drawing).
#include <cairo.h>
#include <litehtml/litehtml.h>
#include <litehtml/url.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Image.h"

namespace kit::web {

// Resolves a reference against a base address; "" when the result is no http or https address.
std::string resolveAddress(const std::string& base, const std::string& reference);

// The user agent's own style sheet: how elements show before a page's sheets apply.
extern const char* const kMasterStyleSheet;

class DocumentContainer final : public litehtml::document_container {
public:
    // What the owner supplies: loaded resources by absolute address, and where to report needs.
    struct Resources {
        // The text of a loaded style sheet; nullptr while it is missing.
        std::function<const std::string*(const std::string& address)> styleSheet;
        // A loaded picture; nullptr while it is missing or when it failed.
        std::function<ImagePtr(const std::string& address)> picture;
        // A style sheet or a picture the page asks for (called once per address and build).
        std::function<void(const std::string& address)> needStyleSheet, needPicture;
        // A tapped link's address, resolved.
        std::function<void(const std::string& address)> followLink;
    };

    explicit DocumentContainer(Resources resources);
    ~DocumentContainer();

    // The page's address: the base relative references resolve against (a <base> may move it).
    void setPageAddress(const std::string& address);
    const std::string& baseAddress() const { return base_; }
    // The viewport litehtml lays out into, in page pixels.
    void setClientSize(int width, int height) {
        clientWidth_ = width;
        clientHeight_ = height;
    }
    const std::string& caption() const { return caption_; }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    // Chinese text has no spaces: every ideograph (and wide punctuation) is a word of its own, so
    // lines can break between them.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

private:
    struct Font;
    std::string absolute(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
    void applyClips(cairo_t* cr) const;

    Resources resources_;
    std::string base_;
    std::string caption_;
    int clientWidth_ = 320, clientHeight_ = 480;
    struct Clip {
        litehtml::position box;
        litehtml::border_radiuses radius;
    };
    std::vector<Clip> clips_;
};

}  // namespace kit::web
