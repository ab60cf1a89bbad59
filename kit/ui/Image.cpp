#include "kit/ui/Image.h"

#include "kit/ui/SharedPicture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kit {
namespace {

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ImagePtr>& cache() {
    static std::map<std::string, ImagePtr> c;
    return c;
}
// Resource pictures still held somewhere, by name; see sharedResourcePicture().
std::map<std::string, std::weak_ptr<Image>>& held() {
    static std::map<std::string, std::weak_ptr<Image>> h;
    return h;
}
std::vector<std::string>& paths() {
    static std::vector<std::string> p = {std::string(LIRVO_GEN_DIR) + "/pictures",
                                         std::string(LIRVO_SOURCE_DIR) + "/resources/pictures",
                                         std::string(LIRVO_GEN_DIR) + "/resources"};
    return p;
}

std::string baseName(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) return name.substr(0, name.size() - 4);
    return name;
}

}  // namespace

void Image::setSearchPaths(std::vector<std::string> dirs) {
    std::lock_guard lock(cacheMutex());
    paths() = std::move(dirs);
    cache().clear();
    held().clear();
}

const std::vector<std::string>& Image::searchPaths() { return paths(); }

void Image::clearCache() {
    std::lock_guard lock(cacheMutex());
    cache().clear();
    held().clear();
}

std::string Image::pathForResource(const std::string& name, const std::string& type) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return "";
    std::string file = type.empty() ? name : name + "." + type;
    for (auto& dir : paths()) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::path(dir) / file;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

ImagePtr Image::withContentsOfFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    auto data = ImageData::decode(ss.str());
    if (!data || data->empty()) return nullptr;
    auto img = withData(std::move(*data));
    img->name_ = std::filesystem::path(path).stem().string();
    return img;
}

ImagePtr Image::withData(ImageData data) {
    if (data.empty()) return nullptr;
    return std::make_shared<Image>(std::move(data));
}

ImagePtr Image::named(const std::string& name) {
    std::string base = baseName(name);
    if (base.empty()) return nullptr;
    {
        std::lock_guard lock(cacheMutex());
        auto it = cache().find(base);
        if (it != cache().end()) return it->second;
    }
    ImagePtr img = withContentsOfFile(pathForResource(base, "png"));
    if (!img) return nullptr;
    img->name_ = base;
    std::lock_guard lock(cacheMutex());
    cache()[base] = img;
    return img;
}

ImagePtr sharedResourcePicture(const std::string& name) {
    {
        std::lock_guard lock(cacheMutex());
        // The same file may be in the picture cache already, loaded by name.
        if (auto named = cache().find(name); named != cache().end()) return named->second;
        auto it = held().find(name);
        if (it != held().end())
            if (ImagePtr img = it->second.lock()) return img;
    }
    ImagePtr img = Image::withContentsOfFile(Image::pathForResource(name, "png"));
    if (!img) return nullptr;
    std::lock_guard lock(cacheMutex());
    auto& h = held();
    // Entries whose pictures went are dropped as new ones come, so the map stays as small as
    // the set of pictures on screen.
    std::erase_if(h, [](const auto& e) { return e.second.expired(); });
    h[name] = img;
    return img;
}

std::string Image::portraitName(const std::string& name) {
    std::string base = baseName(name);
    return base.empty() ? "" : base + "_sp";
}

ImagePtr Image::named(const std::string& name, int orientation) {
    if (orientation == 1 || orientation == 2)
        if (ImagePtr twin = named(portraitName(name))) return twin;
    return named(name);
}

Image::Image(ImageData data) : data_(std::move(data)) {}

Image::~Image() {
    if (surface_) cairo_surface_destroy(surface_);
}

ImagePtr Image::stretchable(int leftCapWidth, int topCapHeight) const {
    auto img = std::make_shared<Image>(data_);
    img->name_ = name_;
    img->leftCap_ = std::clamp(leftCapWidth, 0, std::max(0, data_.width - 1));
    img->topCap_ = std::clamp(topCapHeight, 0, std::max(0, data_.height - 1));
    return img;
}

cairo_surface_t* Image::surface() const {
    if (surface_) return surface_;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, data_.width, data_.height);
    cairo_surface_flush(surface_);
    unsigned char* dst = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    const uint8_t* p = data_.rgba.data();
    for (int y = 0; y < data_.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        for (int x = 0; x < data_.width; ++x, p += 4) {
            const uint32_t a = p[3];
            // Cairo wants premultiplied native-endian ARGB. Most pixels of the pictures are
            // opaque or clear, and those need no multiplying.
            if (a == 255) {
                row[x] = 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            } else if (a == 0) {
                row[x] = 0;
            } else {
                const uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
                row[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }
    cairo_surface_mark_dirty(surface_);
    return surface_;
}

namespace {

// Draws the source rectangle s of the surface scaled into destination d.
void blit(cairo_t* cr, cairo_surface_t* surf, const Rect& s, const Rect& d, double alpha, bool sharp = false) {
    if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, d.x(), d.y(), d.width(), d.height());
    cairo_clip(cr);
    cairo_translate(cr, d.x(), d.y());
    cairo_scale(cr, d.width() / s.width(), d.height() / s.height());
    cairo_set_source_surface(cr, surf, -s.x(), -s.y());
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    bool scaled = d.width() != s.width() || d.height() != s.height();
    // Slices of a stretchable picture sample only their own pixels, so neighbours never bleed in.
    cairo_pattern_set_filter(cairo_get_source(cr), scaled && !sharp ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// Splits a length into the three slices of a stretchable picture: start cap, the stretched
// middle, end cap. Answers source and destination sizes of each slice.
struct Slices {
    double src[3], dst[3];
};
Slices slice(double srcLen, int cap, double dstLen) {
    if (cap <= 0) return {{0, srcLen, 0}, {0, dstLen, 0}};
    double endCap = std::max(0.0, srcLen - cap - 1);
    double capsLen = cap + endCap;
    if (dstLen < capsLen) {
        // Too small for both caps: shrink them in proportion, no middle.
        double k = capsLen > 0 ? dstLen / capsLen : 0;
        return {{double(cap), 1, endCap}, {cap * k, 0, endCap * k}};
    }
    return {{double(cap), 1, endCap}, {double(cap), dstLen - capsLen, endCap}};
}

}  // namespace

Rect Image::inkBounds() const {
    if (ink_) return *ink_;
    const int w = data_.width, h = data_.height;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (data_.rgba[(size_t(y) * w + x) * 4 + 3] == 0) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    ink_ = x1 < 0 ? Rect{} : Rect{double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
    return *ink_;
}

std::pair<double, double> Image::unevenEnds(double width) const {
    const int w = data_.width, h = data_.height;
    if (data_.empty() || width <= 0) return {width, width};
    if (leftCap_ > 0) {
        // The middle is one column repeated (drawn sharp); the caps keep their size unless the
        // drawing is too narrow for both.
        const Slices s = slice(w, leftCap_, width);
        if (s.dst[1] <= 0) return {width, width};
        return {s.dst[0], s.dst[2]};
    }
    if (sameFirst_ == -1) {
        sameFirst_ = 0;
        sameLast_ = -1;
        auto sameColumns = [&](int a, int b) {
            for (int y = 0; y < h; ++y)
                if (std::memcmp(&data_.rgba[(size_t(y) * w + a) * 4], &data_.rgba[(size_t(y) * w + b) * 4], 4) != 0)
                    return false;
            return true;
        };
        for (int first = 0; first < w;) {
            int last = first;
            while (last + 1 < w && sameColumns(first, last + 1)) ++last;
            if (last - first > sameLast_ - sameFirst_) sameFirst_ = first, sameLast_ = last;
            first = last + 1;
        }
    }
    // Scaled with bilinear filtering a point of the drawing mixes two neighbouring columns: it
    // shows the run's colour when both lie in the run. A point more for rounding on each side.
    if (sameLast_ - sameFirst_ < 2) return {width, width};
    const double k = width / w;
    return {std::min(width, (sameFirst_ + 1) * k + 1), std::min(width, (w - sameLast_) * k + 1)};
}

void Image::drawInRect(cairo_t* cr, const Rect& rect, double alpha) const {
    if (data_.empty() || rect.isEmpty()) return;
    cairo_surface_t* surf = surface();
    if (leftCap_ == 0 && topCap_ == 0) {
        blit(cr, surf, {0, 0, size().width, size().height}, rect, alpha);
        return;
    }
    Slices h = slice(size().width, leftCap_, rect.width());
    Slices v = slice(size().height, topCap_, rect.height());
    double sy = 0, dy = rect.y();
    for (int j = 0; j < 3; ++j) {
        double sx = 0, dx = rect.x();
        for (int i = 0; i < 3; ++i) {
            blit(cr, surf, {sx, sy, h.src[i], v.src[j]}, {dx, dy, h.dst[i], v.dst[j]}, alpha, true);
            sx += h.src[i];
            dx += h.dst[i];
        }
        sy += v.src[j];
        dy += v.dst[j];
    }
}

}  // namespace kit
