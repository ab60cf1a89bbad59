#pragma once
// The view tree: geometry (frame, bounds, centre, transform), appearance, subviews, layout,
// drawing, coordinate conversion, hit testing, and view animations.
#include <cairo.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Responder.h"

namespace kit {

class View;
class Window;
class GestureRecognizer;
class Layer;
using ViewPtr = std::shared_ptr<View>;

namespace autoresizing {
enum : unsigned {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};
}

enum class AnimationCurve { EaseInOut = 0, EaseIn, EaseOut, Linear };
// A view animation may turn one view over as a whole while its changes apply.
enum class AnimationTransition { None = 0, FlipFromLeft, FlipFromRight, CurlUp, CurlDown };

class View : public Responder {
public:
    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    explicit View(const Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    ViewPtr self() { return std::static_pointer_cast<View>(shared_from_this()); }

    // Geometry. The frame is the bounding box of the bounds turned by the transform, around the centre.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point c);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);

    // Appearance.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    const Color& backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& c) { setDrawn(background_, c); }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool c);
    // The corner radius of the view's layer: the background is filled with rounded corners and,
    // while the view clips to its bounds (masks to bounds), so are the view and its subviews.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { setDrawn(cornerRadius_, r > 0 ? r : 0); }
    virtual bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool e) { interaction_ = e; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const std::string& l) { accessibilityLabel_ = l; }
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool e) { accessibilityElement_ = e; }
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned m) { autoresizing_ = m; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    // The text a user reads on this view (labels, button titles); "" for plain views.
    virtual std::string visibleText() const { return ""; }

    // Hierarchy. Views are held by their superview; the superview is not retained.
    View* superview() const { return superview_; }
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    Window* window() const;
    void addSubview(const ViewPtr& view);
    void insertSubview(const ViewPtr& view, size_t index);
    void insertSubviewAbove(const ViewPtr& view, const View* sibling);
    void insertSubviewBelow(const ViewPtr& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);
    bool isDescendantOf(const View* view) const;

    // Drawing layers placed on this view, drawn in order above its own drawing and below its
    // subviews. A layer has one host; adding it elsewhere moves it.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void removeSublayer(const Layer* layer);
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }

    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Layout: setNeedsLayout marks the view and schedules a layout pass on the main run loop;
    // layoutIfNeeded lays out this view, then its subviews.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return bounds_.size.width || bounds_.size.height ? bounds_.size : size; }
    void sizeToFit();

    // Drawing in the view's own coordinates (the bounds); the background is filled before,
    // unless the view fills its own ground in draw() (a shape other than its bounds).
    virtual void draw(cairo_t* cr, const Rect& rect);
    virtual bool drawsOwnBackground() const { return false; }
    // Where draw() may paint, in the view's coordinates: the bounds unless the view draws past
    // them (a text spilling over its label's edges).
    virtual Rect drawnBounds() const { return bounds_; }
    // What the view itself paints now, in its coordinates, for the marks of a change: the drawn
    // bounds unless the view knows it paints less (a label on a clear ground paints its text).
    virtual Rect paintedBounds() const { return drawnBounds(); }
    // Marks what the view paints (or a rectangle of its bounds, in the view's coordinates) to be
    // drawn again by the next frame. Nothing is marked while the view is not shown in a window of
    // the display.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);
    // Marks everything this view and its subviews cover on the screen.
    void setNeedsDisplayOfTree();
    // What this view and its subviews draw, in the view's coordinates: paintedBounds(), widened by
    // its layers and every shown subview, cut to the bounds when the view clips.
    Rect drawnExtent() const;

    void firstResponderDidChange() override { setNeedsDisplay(); }

    // Coordinate conversion; nullptr stands for the window.
    Point convertPointTo(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;
    // Maps this view's coordinates to its window's (or its root ancestor's).
    AffineTransform transformToWindow() const;

    // Touch delivery: the deepest visible, interactive view under the point (this view's coordinates).
    virtual View* hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // The view's owner (a screen controller) takes part in the responder chain before the superview.
    void setOwnerResponder(std::weak_ptr<Responder> owner) { owner_ = std::move(owner); }
    Responder* nextResponder() const override;

    // Whether this view and every ancestor are shown (not hidden, not fully transparent).
    bool isVisibleOnScreen() const;

    // View animations. Changes made between begin and commit take effect at once; the delegate
    // hears will-start on the next turn of the run loop and did-stop after delay + duration.
    using WillStart = std::function<void(const std::string& animationID, const std::any& context)>;
    using DidStop = std::function<void(const std::string& animationID, bool finished, const std::any& context)>;
    static void beginAnimations(const std::string& animationID = "", std::any context = {});
    static void commitAnimations();
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    // The callbacks run only while the delegate lives.
    static void setAnimationDelegate(std::weak_ptr<void> delegate);
    static void setAnimationWillStartSelector(WillStart call);
    static void setAnimationDidStopSelector(DidStop call);
    // The open animation turns `view` over with the transition (cache: draw it once, as a
    // picture, while it turns).
    static void setAnimationTransition(AnimationTransition transition, View* view, bool cache);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Block form: completion(finished) runs after delay + duration.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}, double delay = 0);
    // Animations begun and not yet committed.
    static int openAnimationCount();
    // The transition turning this view over while a committed animation runs; None otherwise.
    AnimationTransition runningTransition() const;

protected:
    // Sets a field that decides how the view looks; marks the view when the value changed.
    template <class T, class U>
    void setDrawn(T& field, U&& value) {
        if (field == value) return;
        // What was painted and what will be: a view that paints less than its bounds may
        // paint elsewhere after the change.
        setNeedsDisplay();
        field = std::forward<U>(value);
        setNeedsDisplay();
    }
    // Resizes subviews by their masks after this view's size changed.
    void resizeSubviews(Size oldSize);
    void setNeedsLayoutFromGeometry();

private:
    void autoresize(Size oldSuper, Size newSuper);
    void detach();
    void notifyMovedToWindow();
    // The window showing this view (every ancestor shown), or nullptr.
    const Window* shownWindow() const;
    // This view's coordinates -> its superview's.
    AffineTransform toSuperview() const;

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    bool hidden_ = false;
    double alpha_ = 1.0;
    Color background_ = Color::clear();
    bool opaque_ = true;
    bool clips_ = false;
    double cornerRadius_ = 0;
    bool interaction_ = true;
    int tag_ = 0;
    std::string accessibilityLabel_;
    bool accessibilityElement_ = false;
    unsigned autoresizing_ = autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    View* superview_ = nullptr;
    std::vector<ViewPtr> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Responder> owner_;
    AnimationTransition transition_ = AnimationTransition::None;
    double transitionEnd_ = 0;
};

}  // namespace kit
