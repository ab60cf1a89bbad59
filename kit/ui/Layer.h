#pragma once
// Drawing layers: a plain rectangle that shows a picture, hosted by a view above the view's own
// drawing and below its subviews. Changing a layer's animatable properties (frame, contents,
// hidden, transform, opacity) starts an implicit animation in the current transaction, unless the
// transaction switched actions off. A caller may also add an explicit animation under a key (a
// position along a path, an opacity). As every kit animation, the end state applies at once (an
// explicit animation leaves the model values alone); the animation is only recorded, so a caller
// can tell what ran, for how long, and where it stands at a given time.
// Main thread only.
#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"

namespace kit {

class View;
class Layer;
using LayerPtr = std::shared_ptr<Layer>;

// How the picture fills the layer's bounds.
enum class LayerGravity { Resize = 0, ResizeAspect, ResizeAspectFill, Center };

// An implicit animation of one property: it runs from `beginTime` (kit::Clock) for `duration`.
struct LayerAnimation {
    double beginTime = 0;
    double duration = 0;
};

// An animation added to a layer under a key. "position": the layer's centre moves along `path`
// (key points in the host's coordinates) at an even pace over the path's whole length.
// "opacity": from `fromValue` to `toValue`. One pass lasts `duration`; an autoreversing one then
// runs back over another `duration`. Passes repeat `repeatCount` times; kRepeatForever means until
// the animation is removed.
struct LayerPropertyAnimation {
    // The largest single-precision value below 2^31.
    static constexpr float kRepeatForever = 2147483520.0f;
    std::string keyPath;
    std::vector<Point> path;
    double fromValue = 0, toValue = 1;
    double duration = 0;
    bool autoreverses = false;
    float repeatCount = 1;
    double beginTime = 0;  // kit::Clock, set when added

    // How far along one pass the animation stands at time t (0 to 1; back down while reversing);
    // nothing before it begins or after its last pass.
    std::optional<double> progressAt(double t) const;
    // The animated value at time t (the path's point, or the opacity).
    std::optional<Point> positionAt(double t) const;
    std::optional<double> opacityAt(double t) const;
};

class Layer {
public:
    static LayerPtr make() { return std::make_shared<Layer>(); }
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The frame is the bounds placed around the position (its centre), before the transform.
    Rect frame() const { return {position_.x - size_.width / 2, position_.y - size_.height / 2, size_.width, size_.height}; }
    void setFrame(const Rect& frame);
    Point position() const { return position_; }
    Size boundsSize() const { return size_; }

    const ImagePtr& contents() const { return contents_; }
    void setContents(ImagePtr image);
    LayerGravity contentsGravity() const { return gravity_; }
    void setContentsGravity(LayerGravity g);
    // Picture pixels per point; a picture placed at its own size (Center) is drawn that much smaller.
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double s);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    // Applied around the centre (a turn about the z axis is a rotation here).
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    // 0 (transparent) to 1.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    // The host view, not retained; nullptr when the layer is not placed.
    View* hostView() const { return host_; }
    void removeFromSuperlayer();

    // The implicit animation of a property ("frame", "contents", "hidden", "transform") while it
    // runs; nothing once it has ended. A change made with actions off starts none.
    std::optional<LayerAnimation> animationForKey(const std::string& key) const;

    // Explicit animations: adding one under a key replaces the one there; it begins now.
    void addAnimation(LayerPropertyAnimation animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    // The explicit animation under the key while it runs; nothing once it ended or was removed.
    std::optional<LayerPropertyAnimation> addedAnimationForKey(const std::string& key) const;
    // The keys of the explicit animations still running.
    std::vector<std::string> animationKeys() const;

    // Draws the layer in its host's coordinates.
    void draw(cairo_t* cr) const;
    // What the layer covers in its host's coordinates.
    Rect drawnRect() const;

private:
    friend class View;
    void changed(const std::string& key);
    // Where the picture goes, around the layer's centre.
    Rect contentRect() const;
    // Marks what the layer covers on its host.
    void markDrawn() const;

    Point position_;
    Size size_;
    ImagePtr contents_;
    LayerGravity gravity_ = LayerGravity::Resize;
    double contentsScale_ = 1.0;
    bool hidden_ = false;
    AffineTransform transform_;
    double opacity_ = 1.0;
    View* host_ = nullptr;
    std::map<std::string, LayerAnimation> animations_;
    std::map<std::string, LayerPropertyAnimation> added_;
};

// Groups layer changes: a duration for their implicit animations, or no animation at all.
// Transactions nest; an inner one starts with its outer one's settings. Outside any transaction
// changes animate over the default 0.25 s.
class Transaction {
public:
    static constexpr double kDefaultDuration = 0.25;
    static void begin();
    static void commit();
    static void setAnimationDuration(double seconds);
    static double animationDuration();
    static void setDisableActions(bool disable);
    static bool disableActions();
    // Transactions begun and not yet committed.
    static int openCount();
};

}  // namespace kit
