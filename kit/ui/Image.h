#pragma once
// Pictures: loaded by name from the application's resources (the generated pictures first),
// stretchable with left and top caps, drawn scaled into a rectangle.
#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/core/ImageData.h"
#include "kit/ui/Geometry.h"

namespace kit {

class Image;
using ImagePtr = std::shared_ptr<Image>;

class Image {
public:
    // "toast_bg.png" or "toast_bg"; nullptr when there is no such picture. Cached by name.
    static ImagePtr named(const std::string& name);
    // The picture for an interface orientation: in portrait (1, 2) the portrait twin, named like
    // the landscape picture with "_sp" appended ("panel_bg" -> "panel_bg_sp"), when there is one.
    static ImagePtr named(const std::string& name, int orientation);
    static std::string portraitName(const std::string& name);
    // The file path of a resource ("content_load_error_bg", "png"); "" when missing.
    static std::string pathForResource(const std::string& name, const std::string& type);
    // Read by path, not cached; nullptr for a missing or broken file.
    static ImagePtr withContentsOfFile(const std::string& path);
    static ImagePtr withData(ImageData data);
    // Folders searched by named(), first match wins. Defaults: the generated pictures, then
    // the source tree's resources/pictures.
    static void setSearchPaths(std::vector<std::string> dirs);
    static const std::vector<std::string>& searchPaths();
    static void clearCache();

    explicit Image(ImageData data);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const { return {double(data_.width), double(data_.height)}; }
    const ImageData& data() const { return data_; }
    const std::string& name() const { return name_; }

    // A picture whose middle stretches: columns left of leftCap and right of leftCap+1 keep
    // their size, as do rows above topCap and below topCap+1. A cap of 0 scales that direction.
    ImagePtr stretchable(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }

    // Drawn `width` points wide by drawInRect(), how far from its left and from its right edge
    // the picture's columns may differ from each other: between the two every column of the
    // drawing is the same (the stretched middle of a stretchable picture, or of a plain one whose
    // middle columns are all alike). Both are `width` when no such middle exists.
    std::pair<double, double> unevenEnds(double width) const;
    // The part of the picture that is not fully transparent, in its own points (empty when
    // none is); found on first use.
    Rect inkBounds() const;

    // Draws scaled into rect (stretching by the caps when there are any), with the given opacity.
    void drawInRect(cairo_t* cr, const Rect& rect, double alpha = 1.0) const;
    void drawAtPoint(cairo_t* cr, Point p, double alpha = 1.0) const { drawInRect(cr, {p, size()}, alpha); }

private:
    cairo_surface_t* surface() const;
    ImageData data_;
    std::string name_;
    int leftCap_ = 0, topCap_ = 0;
    // The longest run of equal columns, [first, last]; found on first use. first > last: none.
    mutable int sameFirst_ = -1, sameLast_ = -2;
    mutable std::optional<Rect> ink_;
    mutable cairo_surface_t* surface_ = nullptr;
};

}  // namespace kit
