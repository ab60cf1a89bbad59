#pragma once
// Drawing layers: a plain rectangle that shows a picture, hosted by a view above the view's own
// drawing and below its subviews. Changing a layer's animatable properties (frame, contents,
// hidden, transform) starts an implicit animation in the current transaction, unless the
// transaction switched actions off. As every kit animation, the end state applies at once; the
// animation is only recorded, so a caller can tell what ran and for how long.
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

    // The host view, not retained; nullptr when the layer is not placed.
    View* hostView() const { return host_; }
    void removeFromSuperlayer();

    // The implicit animation of a property ("frame", "contents", "hidden", "transform") while it
    // runs; nothing once it has ended. A change made with actions off starts none.
    std::optional<LayerAnimation> animationForKey(const std::string& key) const;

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
    View* host_ = nullptr;
    std::map<std::string, LayerAnimation> animations_;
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
