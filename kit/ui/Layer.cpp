/*
 * Keeps a layer's model values, marks the host for redrawing when they change, and records
 * animations without drawing the steps in between. Setters mark the covered area before and after
 * the change; those of animatable properties then call changed(), which reads the innermost
 * transaction and stores a start time and duration. Explicit animations live in a separate map and
 * are worked out from the clock on request. draw() and drawnRect() both build on contentRect(),
 * which works around the layer's centre.
 */
#include "kit/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "kit/core/Clock.h"
#include "kit/ui/View.h"

namespace kit {

namespace {

struct TransactionSettings {
    double duration = Transaction::kDefaultDuration;
    bool disableActions = false;
};

std::vector<TransactionSettings>& openTransactions() {
    static std::vector<TransactionSettings> s;
    return s;
}

// Returns a copy, so begin() can push it even when the push moves the vector's storage.
TransactionSettings current() { return openTransactions().empty() ? TransactionSettings{} : openTransactions().back(); }

}  // namespace

void Transaction::begin() { openTransactions().push_back(current()); }

// A commit without a matching begin does nothing.
void Transaction::commit() {
    if (!openTransactions().empty()) openTransactions().pop_back();
}

// Has no effect outside a transaction. A negative duration becomes 0, which changed() takes as no
// animation.
void Transaction::setAnimationDuration(double seconds) {
    if (!openTransactions().empty()) openTransactions().back().duration = std::max(0.0, seconds);
}

double Transaction::animationDuration() { return current().duration; }

void Transaction::setDisableActions(bool disable) {
    if (!openTransactions().empty()) openTransactions().back().disableActions = disable;
}

bool Transaction::disableActions() { return current().disableActions; }

int Transaction::openCount() { return int(openTransactions().size()); }

void Layer::changed(const std::string& key) {
    // A change with actions off adds no animation and leaves one already running alone.
    TransactionSettings t = current();
    // A zero duration also leaves an earlier record in place; otherwise the new record replaces it
    // and the time starts again.
    if (t.disableActions || t.duration <= 0) return;
    animations_[key] = {Clock::now(), t.duration};
}

// A frame of {10, 20, 100, 40} is stored as centre (60, 40) and size 100 by 40; the transform
// stays as it is.
void Layer::setFrame(const Rect& f) {
    Rect r = f.standardized();
    markDrawn();
    position_ = r.center();
    size_ = r.size;
    markDrawn();
    changed("frame");
}

// Both marks are needed: without a picture markDrawn() does nothing, so the first covers a picture
// being taken away and the second one being put in.
void Layer::setContents(ImagePtr image) {
    markDrawn();
    contents_ = std::move(image);
    markDrawn();
    changed("contents");
}

void Layer::setContentsGravity(LayerGravity g) {
    if (g == gravity_) return;
    markDrawn();
    gravity_ = g;
    markDrawn();
}

void Layer::setContentsScale(double s) {
    // The scale stays above zero because contentRect() divides by it.
    s = s > 0 ? s : 1.0;
    if (s == contentsScale_) return;
    markDrawn();
    contentsScale_ = s;
    markDrawn();
}

// Hiding is marked by the first call and showing by the second, since a hidden layer marks
// nothing.
void Layer::setHidden(bool hidden) {
    markDrawn();
    hidden_ = hidden;
    markDrawn();
    changed("hidden");
}

void Layer::setTransform(const AffineTransform& t) {
    markDrawn();
    transform_ = t;
    markDrawn();
    changed("transform");
}

void Layer::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    markDrawn();
    opacity_ = opacity;
    markDrawn();
    changed("opacity");
}

// With a duration of 2 and autoreverse, one pass takes 4: at 3 seconds the result is (4 - 3) / 2 =
// 0.5 on the way back, and at 4 seconds a single pass is over. A fractional repeat count ends in
// the middle of a pass.
std::optional<double> LayerPropertyAnimation::progressAt(double t) const {
    if (duration <= 0 || t < beginTime) return std::nullopt;
    const double pass = autoreverses ? 2 * duration : duration;
    const double elapsed = t - beginTime;
    if (elapsed >= pass * double(repeatCount)) return std::nullopt;
    const double within = std::fmod(elapsed, pass);
    return within <= duration ? within / duration : (pass - within) / duration;
}

std::optional<Point> LayerPropertyAnimation::positionAt(double t) const {
    auto p = progressAt(t);
    if (!p || path.empty()) return std::nullopt;
    double length = 0;
    for (size_t i = 1; i < path.size(); ++i) length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    // Paced: the same distance in the same time over the whole path.
    double left = *p * length;
    // For the path (0,0), (30,0), (30,10) the length is 40; at progress 0.875 the distance is 35,
    // so the first piece uses up 30 and the remaining 5 of 10 give (30,5). Pieces of no length are
    // passed over, which avoids dividing by zero.
    for (size_t i = 1; i < path.size(); ++i) {
        const double piece = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        if (left <= piece && piece > 0) {
            const double k = left / piece;
            return Point{path[i - 1].x + (path[i].x - path[i - 1].x) * k, path[i - 1].y + (path[i].y - path[i - 1].y) * k};
        }
        left -= piece;
    }
    // Reached when the path has one point, when its points coincide, or when rounding leaves a
    // little distance over.
    return path.back();
}

std::optional<double> LayerPropertyAnimation::opacityAt(double t) const {
    auto p = progressAt(t);
    if (!p) return std::nullopt;
    return fromValue + (toValue - fromValue) * *p;
}

void Layer::addAnimation(LayerPropertyAnimation animation, const std::string& key) {
    // Overwrites any start time the caller filled in. An ended animation stays in the map until it
    // is removed or replaced, so the queries below test progressAt() as well as the key.
    animation.beginTime = Clock::now();
    added_[key] = std::move(animation);
}

void Layer::removeAnimationForKey(const std::string& key) { added_.erase(key); }

void Layer::removeAllAnimations() { added_.clear(); }

std::optional<LayerPropertyAnimation> Layer::addedAnimationForKey(const std::string& key) const {
    auto it = added_.find(key);
    if (it == added_.end() || !it->second.progressAt(Clock::now())) return std::nullopt;
    return it->second;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    const double now = Clock::now();
    for (auto& [key, a] : added_)
        if (a.progressAt(now)) keys.push_back(key);
    return keys;
}

Rect Layer::contentRect() const {
    Rect b{-size_.width / 2, -size_.height / 2, size_.width, size_.height};
    Size s = contents_ ? contents_->size() : Size{};
    switch (gravity_) {
        case LayerGravity::Resize: break;
        case LayerGravity::ResizeAspect:
        case LayerGravity::ResizeAspectFill: {
            // A missing picture counts as size zero; the whole bounds are used rather than
            // dividing by it.
            if (s.width <= 0 || s.height <= 0) break;
            double kx = b.width() / s.width, ky = b.height() / s.height;
            // For a 200 by 100 picture in 100 by 100 bounds the factors are 0.5 and 1: the smaller
            // gives 100 by 50, the larger 200 by 100.
            double k = gravity_ == LayerGravity::ResizeAspect ? std::min(kx, ky) : std::max(kx, ky);
            return {-s.width * k / 2, -s.height * k / 2, s.width * k, s.height * k};
        }
        case LayerGravity::Center: {
            double w = s.width / contentsScale_, h = s.height / contentsScale_;
            return {-w / 2, -h / 2, w, h};
        }
    }
    return b;
}

Rect Layer::drawnRect() const {
    Rect b{-size_.width / 2, -size_.height / 2, size_.width, size_.height};
    // An aspect fill is clipped to the bounds; a centred picture may reach past them.
    Rect drawn = gravity_ == LayerGravity::Center ? b.unionWith(contentRect()) : b;
    // The rectangle is still around the origin here, so the transform turns it about the centre;
    // moving it first would swing it around the host's origin.
    return transform_.applyToRect(drawn).offsetBy(position_.x, position_.y);
}

void Layer::markDrawn() const {
    if (host_ && !hidden_ && contents_ && opacity_ > 0) host_->setNeedsDisplayInRect(drawnRect());
}

void Layer::removeFromSuperlayer() {
    if (host_) host_->removeSublayer(this);
}

std::optional<LayerAnimation> Layer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    if (it == animations_.end() || Clock::now() >= it->second.beginTime + it->second.duration) return std::nullopt;
    return it->second;
}

void Layer::draw(cairo_t* cr) const {
    if (hidden_ || !contents_ || opacity_ <= 0 || size_.width <= 0 || size_.height <= 0) return;
    // A group saves and restores the drawing state itself, so the paint keeps the caller's clip.
    const bool faded = opacity_ < 1;
    if (faded) cairo_push_group(cr);
    else cairo_save(cr);
    // Later cairo transforms act on the coordinates first, so the layer's own transform applies
    // about its centre and the result is then moved to the position.
    cairo_translate(cr, position_.x, position_.y);
    cairo_matrix_t m;
    cairo_matrix_init(&m, transform_.a, transform_.b, transform_.c, transform_.d, transform_.tx, transform_.ty);
    cairo_transform(cr, &m);
    Rect b{-size_.width / 2, -size_.height / 2, size_.width, size_.height};
    Rect dst = contentRect();
    if (gravity_ == LayerGravity::ResizeAspectFill) {
        // Clipping after the transform makes the clip turn and scale with the layer.
        cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
        cairo_clip(cr);
    }
    contents_->drawInRect(cr, dst);
    if (faded) {
        cairo_pop_group_to_source(cr);
        // The alpha is applied once to the finished group, not to each drawing step in it.
        cairo_paint_with_alpha(cr, opacity_);
    } else {
        cairo_restore(cr);
    }
}

}  // namespace kit
