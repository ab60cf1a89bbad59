/*
 * Puts controllers' views on screen, as a stack under a bar or as modal layers, and turns them
 * with the device. A presentation links host to presented controller through presented_ (owning)
 * and back through presenting_ (weak); dismissal, rotation and the choice of orientation walk that
 * chain. A push or pop edits stack_ first, then transition() places the new top and sends the
 * appear calls. Will-calls go out during the call itself, did-calls through afterTransition(), so
 * an unanimated change has finished when the method returns. A turn is asked for in turnDevice(),
 * judged by orientationDecider() and carried out by turnInterface().
 */
#include "kit/ui/ViewController.h"

#include <algorithm>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Runs `then` at once, or after an animation's duration on the run loop.
void afterTransition(bool animated, double duration, std::function<void()> then) {
    if (!then) return;
    if (!animated) {
        then();
        return;
    }
    // The animation block is empty; only its completion matters here. The finished flag is
    // ignored, so `then` runs whichever value it carries.
    View::animate(duration, {}, [then = std::move(then)](bool) { then(); });
}

// The view modal screens are laid over: the key window's root view.
View* modalGround() {
    // Null without a key window; presentViewController() then falls back to its host's view.
    auto w = Display::shared().keyWindow();
    return w ? w->rootView() : nullptr;
}

Size interfaceSize() {
    Size s = Display::shared().screenSize();
    return {s.width, s.height - kStatusBarHeight};
}

// A view that keeps one content view filling a rectangle of its own (its bounds unless told),
// laid out on every layout pass rather than by autoresizing, so a screen that sets its own
// frame on a turn is not resized a second time when the container's bounds change.
class HostView : public View {
public:
    using View::View;
    // Stored inside the view itself, so a closure should capture this view raw or weakly; a shared
    // pointer to it would form a cycle and leak the view.
    std::function<void()> onLayout;
    void layoutSubviews() override {
        if (onLayout) onLayout();
    }
};

NavigationBar::DrawHook& drawHook() {
    // Built on first use, so a hook can be set from another file's static initialiser without
    // depending on initialisation order.
    static NavigationBar::DrawHook hook;
    return hook;
}

}  // namespace

// ---- ViewController ----

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // A presented controller can go away without a dismissal, for instance when its host is
    // destroyed; its overlay must then leave the ground by itself.
    if (modalOverlay_) modalOverlay_->removeFromSuperview();
}

// view_ is already set when viewDidLoad() runs, so that method may call view() freely. A
// loadView() override may not call it before setView(), or it would recurse. After
// setView(nullptr) the next call loads again and repeats viewDidLoad().
ViewPtr ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(View::make(Rect{{0, 0}, interfaceSize()}));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr v) {
    // The old view may live on elsewhere, so its link to this controller is cut before the new one
    // is tied. weak_from_this() is empty in a constructor, so a view set there would get no owner.
    if (view_) view_->setOwnerResponder({});
    view_ = std::move(v);
    if (view_) view_->setOwnerResponder(weak_from_this());
}

void ViewController::loadView() { setView(View::make(Rect{{0, 0}, interfaceSize()})); }

int ViewController::interfaceOrientation() const { return Display::shared().statusBarOrientation(); }

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Looks at the direct parent only: a controller inside another container that is itself on a
    // stack gets nullptr.
    return std::dynamic_pointer_cast<NavigationController>(parent_.lock());
}

// Reads view_ rather than calling view(), so walking the responder chain does not load a view.
Responder* ViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

// Climbs to the outermost parent, then up to the topmost modal. With A on stack N and N already
// presenting M, a call on A gives M, so the new screen is linked on top of M.
ViewControllerPtr ViewController::presentationHost() {
    ViewControllerPtr host = selfPtr();
    while (auto p = host->parent_.lock()) host = p;
    while (host->presented_) host = host->presented_;
    return host;
}

void ViewController::presentViewController(const ViewControllerPtr& vc, bool animated, std::function<void()> completion) {
    // A controller that is already presented is refused, since it has room for just one presenter
    // and one overlay. The completion is not run in these cases.
    if (!vc || vc->presenting_.lock() || vc.get() == this) return;
    auto host = presentationHost();
    View* ground = modalGround();
    if (!ground) ground = host->view().get();
    const auto style = vc->modalPresentationStyle();
    // Current context counts as covering only when this controller's view matches the ground
    // exactly. On a 320 x 460 ground, a view of 320 x 416 lying under a 44 point bar does not.
    const bool coversInterface =
        style == ModalPresentationStyle::FullScreen ||
        (style == ModalPresentationStyle::CurrentContext && isViewLoaded() && view_->window() &&
         view_->convertRectTo(view_->bounds(), ground) == ground->bounds());
    // A screen that refuses the present orientation turns the interface before it is built.
    if (coversInterface && !acceptsOrientation(*vc, interfaceOrientation()))
        for (int o = 1; o <= 4; ++o)
            if (acceptsOrientation(*vc, o)) {
                // Duration 0, as nothing of the new screen is visible yet. If none of the four
                // orientations is accepted, the interface stays as it is.
                turnInterface(o, 0);
                break;
            }
    // May run loadView() and viewDidLoad() now, before the links below are set, so
    // presentingViewController() is still null in a first viewDidLoad().
    ViewPtr content = vc->view();
    // Read after the possible turn, so the frames below are worked out from the ground's present
    // bounds.
    const Rect area = ground->bounds();

    auto overlay = std::make_shared<HostView>(area);
    overlay->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    auto container = std::make_shared<HostView>(area);
    std::weak_ptr<View> weakContent = content;
    // The raw pointer is sound because the container owns this closure. The content is held weakly
    // and its superview checked, so a view moved elsewhere is left alone.
    container->onLayout = [c = container.get(), weakContent] {
        if (auto v = weakContent.lock(); v && v->superview() == c) v->setFrame(c->bounds());
    };
    Rect frame = area;
    if (style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet) {
        overlay->setBackgroundColor(Color{0, 0, 0, 0.4});
        // Page sheets get the form sheet's size too. On a 768 x 1004 area the origin is (114,
        // 192); on an area narrower than 540 the x goes negative and the sheet overhangs both
        // sides equally.
        frame = {(area.width() - kFormSheetWidth) / 2, (area.height() - kFormSheetHeight) / 2, kFormSheetWidth,
                 kFormSheetHeight};
        container->setAutoresizingMask(autoresizing::FlexibleLeftMargin | autoresizing::FlexibleRightMargin |
                                       autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin);
        container->setClipsToBounds(true);
        // Turning the device re-centres the sheet across, whatever size its caller gave it.
        overlay->onLayout = [o = overlay.get(), c = container.get()] {
            // Only x is set; y is passed back unchanged so that the container's mask, or a
            // caller's own move, still decides the vertical place.
            if (c->superview() == o) c->setCenter({o->bounds().center().x, c->center().y});
        };
    } else if (style == ModalPresentationStyle::CurrentContext && isViewLoaded() && view_->window()) {
        frame = view_->convertRectTo(view_->bounds(), ground);
    } else {
        // Also reached by current context when the presenter's view is in no window: it fills the
        // ground, yet coversInterface stays false.
        container->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    }
    container->setFrame(frame);
    content->setFrame({0, 0, frame.width(), frame.height()});
    // The container's onLayout sizes the content; autoresizing as well would change its frame a
    // second time.
    content->setAutoresizingMask(autoresizing::None);
    container->addSubview(content);
    overlay->addSubview(container);

    // Linked before the appear calls, so both controllers can already see each other in them. The
    // back link is weak because the host owns the presented controller.
    vc->presenting_ = host;
    vc->modalOverlay_ = overlay;
    vc->coversInterface_ = coversInterface;
    host->presented_ = vc;
    // Narrower than coversInterface: only full screen sends the host its disappear pair, even if a
    // current context screen fills the ground.
    const bool covers = style == ModalPresentationStyle::FullScreen;

    vc->viewWillAppear(animated);
    if (covers) host->viewWillDisappear(animated);
    ground->addSubview(overlay);
    // The shared pointers in the closure keep both controllers alive until their did-calls have
    // run.
    afterTransition(animated, kModalDuration,
                    [vc, host, covers, animated, completion = std::move(completion)] {
                        vc->viewDidAppear(animated);
                        if (covers) host->viewDidDisappear(animated);
                        if (completion) completion();
                    });
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // Picks whose presented chain is dropped: this controller if it presents, else its presenter,
    // else the nearest ancestor that presents. The last case lets a controller on a stack dismiss
    // a modal that presentationHost() hung on the stack.
    ViewControllerPtr target = selfPtr();
    if (!presented_) {
        if (auto p = presenting_.lock()) target = p;
        else {
            for (auto p = parent_.lock(); p; p = p->parent_.lock())
                if (p->presented_) {
                    target = p;
                    break;
                }
        }
    }
    if (!target->presented_) {
        if (completion) completion();
        return;
    }
    // Top first: everything above the target goes at once.
    std::vector<ViewControllerPtr> chain;
    // Runs bottom to top: if the target presents A and A presents B, this is [A, B], and the
    // reverse loops below handle B first. It also owns the controllers once the links between them
    // are cut.
    for (auto p = target->presented_; p; p = p->presented_) chain.push_back(p);
    // Only the lowest one counts, since its style decided whether the target was sent
    // viewWillDisappear().
    const bool uncovers = chain.front()->modalPresentationStyle() == ModalPresentationStyle::FullScreen;
    // Must be read before the loop below clears the flags.
    const bool decided = std::any_of(chain.begin(), chain.end(), [](auto& c) { return c->coversInterface_; });
    target->presented_ = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->viewWillDisappear(animated);
    if (uncovers) target->viewWillAppear(animated);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto& p = *it;
        if (p->modalOverlay_) p->modalOverlay_->removeFromSuperview();
        // Taken out of its container too, so a controller the caller keeps has a view free to be
        // placed again.
        if (p->view_) p->view_->removeFromSuperview();
        p->modalOverlay_.reset();
        p->presented_.reset();
        p->presenting_.reset();
        p->coversInterface_ = false;
    }
    // The screen that kept the interface still is gone: follow the device when allowed.
    if (decided) {
        const int device = Display::shared().deviceOrientation();
        // Asked after the chain is unlinked, so it names a controller that remains. With no
        // decider the turn is allowed, and turnInterface() does nothing if the interface already
        // stands that way.
        auto decider = orientationDecider();
        if (orientation::isValid(device) && (!decider || acceptsOrientation(*decider, device)))
            turnInterface(device, 0.4);
    }
    // The views are already gone; animation only delays the did-calls and completion. The captured
    // chain keeps the dismissed controllers alive until then.
    afterTransition(animated, kModalDuration, [chain, target, uncovers, animated, completion = std::move(completion)] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->viewDidDisappear(animated);
        if (uncovers) target->viewDidAppear(animated);
        if (completion) completion();
    });
}

// ---- NavigationBar ----

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    title_ = std::make_shared<Label>();
    title_->setBackgroundColor(Color::clear());
    title_->setFont(Font::boldSystem(20));
    title_->setTextColor(Color::white());
    title_->setTextAlignment(TextAlignment::Center);
    title_->setShadowColor(Color{0, 0, 0, 0.5});
    addSubview(title_);
    back_ = std::make_shared<Button>(ButtonType::Custom);
    back_->titleLabel()->setFont(Font::boldSystem(13));
    back_->setTitleColor(Color::white(), 0);
    back_->setBackgroundColor(Color{0, 0, 0, 0.25});
    back_->setHidden(true);
    // onBack is looked up at the tap, so it can be set or replaced after the bar is built.
    back_->addAction([this](Control*) {
        if (onBack) onBack();
    }, control_event::TouchUpInside);
    addSubview(back_);
    setAutoresizingMask(autoresizing::FlexibleWidth);
}

// An empty hook brings back drawDefault(), because draw() tests the hook on each pass.
void NavigationBar::setDrawHook(DrawHook hook) { drawHook() = std::move(hook); }
bool NavigationBar::hasDrawHook() { return static_cast<bool>(drawHook()); }

void NavigationBar::drawDefault(cairo_t* cr, const Rect& rect) {
    Color top = tint_.value_or(Color::rgb255(120, 140, 165));
    // An explicit tint wins over the style; black only changes the colour used without one.
    if (style_ == Black || style_ == BlackTranslucent) top = tint_.value_or(Color::rgb255(40, 40, 40));
    // Spans the bar's full height rather than the dirty rect, so a partial redraw matches what is
    // around it.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, bounds().height());
    // The top edge is 0.15 lighter per channel, capped at 1: 0.5 becomes 0.65, 0.9 becomes 1. Both
    // stops have alpha 1, so a tint's own alpha has no effect.
    cairo_pattern_add_color_stop_rgba(p, 0, std::min(1.0, top.r + 0.15), std::min(1.0, top.g + 0.15),
                                      std::min(1.0, top.b + 0.15), 1);
    cairo_pattern_add_color_stop_rgba(p, 1, top.r, top.g, top.b, 1);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr);
    // Drops only this function's reference; the cairo context holds its own while the pattern is
    // its source.
    cairo_pattern_destroy(p);
}

void NavigationBar::draw(cairo_t* cr, const Rect& rect) {
    View::draw(cr, rect);
    if (auto& hook = drawHook()) hook(*this, cr, rect);
    else drawDefault(cr, rect);
}

void NavigationBar::showItem(const NavigationItem& item, const std::string& backTitle, bool showBack) {
    // The previous item's views must come off before the members are overwritten, or they would
    // stay in the bar with nothing here pointing to them.
    for (auto* v : {&titleView_, &left_, &right_})
        if (*v) (*v)->removeFromSuperview();
    titleView_ = item.titleView;
    left_ = item.leftItem;
    right_ = item.rightItem;
    title_->setText(item.title);
    title_->setHidden(titleView_ != nullptr);
    for (auto* v : {&titleView_, &left_, &right_})
        if (*v) addSubview(*v);
    back_->setTitle(backTitle.empty() ? "返回" : backTitle, 0);
    // A custom left item takes the back button's place, so the two do not overlap.
    back_->setHidden(!showBack || left_ || item.hidesBackButton);
    setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    title_->setFrame({b.width() / 4, 0, b.width() / 2, b.height()});
    if (titleView_) {
        Size s = titleView_->bounds().size;
        titleView_->setCenter({b.midX(), b.midY()});
        // A title view without a width gets the title's slot; one with a width keeps its size and
        // is just centred. In a 320 point bar the slot starts at 80 and is 160 wide.
        if (s.width <= 0) titleView_->setFrame({b.width() / 4, 0, b.width() / 2, b.height()});
    }
    back_->setFrame({5, 7, 70, 30});
    // Side items keep their size and sit 5 points from the edge. One 60 wide gets centre x 35 on
    // the left, or 285 on the right of a 320 point bar.
    if (left_) left_->setCenter({5 + left_->bounds().width() / 2, b.midY()});
    if (right_) right_->setCenter({b.width() - 5 - right_->bounds().width() / 2, b.midY()});
}

// ---- NavigationController ----

void NavigationController::setRootViewController(const ViewControllerPtr& root) {
    // Works only on an empty stack; a later call is ignored. selfPtr() needs the stack to be held
    // by a shared_ptr already, so this cannot be called from a constructor.
    if (!root || !stack_.empty()) return;
    stack_.push_back(root);
    root->parent_ = selfPtr();
    if (isViewLoaded()) placeTop();
}

ViewControllerPtr NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    // A modal presented from a stacked controller is linked to the outermost parent, often this
    // stack, so the stack's own link is checked after the top's.
    return presentedViewController() ? presentedViewController() : top;
}

NavigationBar* NavigationController::navigationBar() {
    // Loads the view first, because loadView() is what makes the bar.
    view();
    return bar_.get();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    // Before loading, only the flag is kept; loadView() applies it. The unnamed second parameter
    // is unused, so the change is immediate.
    if (!bar_) return;
    bar_->setHidden(hidden);
    if (auto top = topViewController(); top && top->isViewLoaded()) fillWithTop(*top->view());
}

void NavigationController::fillWithTop(View& v) {
    placedFrame_ = contentFrame();
    v.setFrame(placedFrame_);
}

// For 320 x 460 bounds this gives {0, 44, 320, 416}, or the whole bounds with the bar hidden.
Rect NavigationController::contentFrame() const {
    Rect b = view_ ? view_->bounds() : Rect{};
    if (barHidden_) return b;
    return {0, NavigationBar::kHeight, b.width(), b.height() - NavigationBar::kHeight};
}

void NavigationController::loadView() {
    auto host = std::make_shared<HostView>(Rect{{0, 0}, interfaceSize()});
    // Weak, since the controller owns the view and the view owns this closure; a strong pointer
    // would keep both alive for good.
    std::weak_ptr<NavigationController> me = std::static_pointer_cast<NavigationController>(selfPtr());
    // If the stack grows from 320 to 480 wide, a top still at its placed frame is refilled to 480.
    // One whose controller chose another frame fails the comparison and is left alone.
    host->onLayout = [me] {
        auto nav = me.lock();
        auto top = nav ? nav->topViewController() : nullptr;
        if (top && top->isViewLoaded() && top->view_->superview() == nav->view_.get() &&
            top->view_->frame() == nav->placedFrame_)
            nav->fillWithTop(*top->view_);
    };
    // Must come before the bar is made, as the bar's width and placeTop() both read view_.
    setView(host);
    bar_ = std::make_shared<NavigationBar>(Rect{0, 0, view_->bounds().width(), NavigationBar::kHeight});
    bar_->setHidden(barHidden_);
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(selfPtr());
    bar_->onBack = [weak] {
        if (auto me = weak.lock()) me->popViewControllerAnimated(true);
    };
    view_->addSubview(bar_);
    // Controllers added before the view existed are placed here, without appear calls.
    if (!stack_.empty()) placeTop();
}

void NavigationController::placeTop() {
    auto top = topViewController();
    if (!top || !view_) return;
    ViewPtr v = top->view();
    // Only views lying directly in this stack's view are removed; one that has been moved
    // elsewhere stays there.
    for (auto& c : stack_)
        if (c != top && c->isViewLoaded() && c->view_->superview() == view_.get()) c->view_->removeFromSuperview();
    fillWithTop(*v);
    v->setAutoresizingMask(autoresizing::None);
    // Kept below the bar so that the content cannot cover it.
    if (v->superview() != view_.get()) view_->insertSubviewBelow(v, bar_.get());
    const bool back = stack_.size() > 1;
    // The back button is named after the screen beneath: with Home, List, Detail on the stack it
    // reads List.
    bar_->showItem(top->navigationItem(), back ? stack_[stack_.size() - 2]->title() : "", back);
}

// Callers change stack_ first, because placeTop() reads the new top from there. With no view
// loaded nothing is sent, not even to the delegate, and loadView() places the top later.
void NavigationController::transition(const ViewControllerPtr& from, const ViewControllerPtr& to, bool animated) {
    if (!view_) return;
    if (auto d = delegate_.lock()) d->navigationControllerWillShowViewController(this, to.get(), animated);
    // Remembered once so that will- and did-calls stay paired even if the stack leaves the screen
    // during the animation.
    const bool calls = onScreen_;
    if (calls && from) from->viewWillDisappear(animated);
    // Placed first, so a controller that sizes its own view when it appears keeps that size.
    placeTop();
    if (calls) to->viewWillAppear(animated);
    // placeTop() clears only views of controllers still in stack_; a popped one is no longer there
    // and is removed here.
    if (from && from != to && from->isViewLoaded() && from->view_->superview() == view_.get())
        from->view_->removeFromSuperview();
    // The two controllers are held strongly so they get their did-calls; the stack is held weakly,
    // so a running animation does not prolong its life.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(selfPtr());
    afterTransition(animated, kPushDuration, [weak, from, to, calls, animated] {
        if (calls && from) from->viewDidDisappear(animated);
        if (calls) to->viewDidAppear(animated);
        if (auto me = weak.lock())
            if (auto d = me->delegate_.lock()) d->navigationControllerDidShowViewController(me.get(), to.get(), animated);
    });
}

void NavigationController::pushViewController(const ViewControllerPtr& vc, bool animated) {
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
    auto from = topViewController();
    stack_.push_back(vc);
    vc->parent_ = selfPtr();
    transition(from, vc, animated);
}

ViewControllerPtr NavigationController::popViewControllerAnimated(bool animated) {
    // The root cannot be popped.
    if (stack_.size() <= 1) return nullptr;
    auto from = stack_.back();
    stack_.pop_back();
    // Cut before the transition, so navigationController() is already null in the popped
    // controller's viewWillDisappear().
    from->parent_.reset();
    transition(from, stack_.back(), animated);
    return from;
}

std::vector<ViewControllerPtr> NavigationController::popToViewController(const ViewController* vc, bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [vc](auto& c) { return c.get() == vc; });
    // Nothing to do when the controller is absent or already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // Only the old top gets the disappear pair. Going from A, B, C, D to B returns C and D, but C
    // is sent no calls, as it was not showing.
    auto from = stack_.back();
    std::vector<ViewControllerPtr> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    for (auto& p : popped) p->parent_.reset();
    transition(from, stack_.back(), animated);
    return popped;
}

std::vector<ViewControllerPtr> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::viewWillAppear(bool animated) {
    // Set before forwarding, so a push made inside the top's viewWillAppear() already sends its
    // own appear calls.
    onScreen_ = true;
    if (auto top = topViewController()) top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController()) top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated) {
    // Cleared here rather than in viewWillDisappear(), so a push or pop while the stack is leaving
    // still sends its calls.
    onScreen_ = false;
    if (auto top = topViewController()) top->viewDidDisappear(animated);
}

// ---- Turning ----

void turnInterface(int o, double duration) {
    const int old = Display::shared().statusBarOrientation();
    // An invalid or unchanged orientation sends no notification and no calls.
    if (!orientation::isValid(o) || o == old) return;
    NotificationCenter::defaultCenter().post(kWillChangeStatusBarOrientation, {}, {{"orientation", o}});
    // Collected once and owned, so the controllers told before the turn are the ones told after
    // it, even if a handler presents or dismisses something.
    std::vector<ViewControllerPtr> told;
    for (auto& w : std::vector<WindowPtr>(Display::shared().windows())) {
        auto root = w->rootViewController();
        for (auto c = root; c; c = c->presented_) told.push_back(c);
    }
    for (auto& c : told) c->willRotateToInterfaceOrientation(o, duration);
    // Set between the two rounds: interfaceOrientation() gives the old value in willRotate and the
    // new one in didRotate.
    Display::shared().setStatusBarOrientation(o);
    for (auto& c : told) c->didRotateFromInterfaceOrientation(old);
}

bool acceptsOrientation(const ViewController& vc, int o) {
    // All three must agree. A mask of 6 holds orientations 1 and 2, so 3 is refused even if both
    // methods say yes.
    return vc.shouldAutorotate() && vc.shouldAutorotateToInterfaceOrientation(o) &&
           orientationMask::allows(vc.supportedInterfaceOrientations(), o);
}

ViewControllerPtr orientationDecider() {
    auto w = Display::shared().keyWindow();
    ViewControllerPtr decider = w ? w->rootViewController() : nullptr;
    // The last covering controller in the chain wins. A sheet over a full screen controller leaves
    // that controller deciding; children inside containers are not asked.
    for (auto c = decider ? decider->presented_ : nullptr; c; c = c->presented_)
        if (c->coversInterface_) decider = c;
    return decider;
}

bool turnDevice(int o, double duration) {
    if (!orientation::isValid(o)) return false;
    // Recorded even if the turn is then refused, so dismissing the refusing screen can later bring
    // the interface round to it.
    Display::shared().setDeviceOrientation(o);
    if (auto decider = orientationDecider(); decider && !acceptsOrientation(*decider, o)) return false;
    if (o == Display::shared().statusBarOrientation()) return false;
    turnInterface(o, duration);
    return true;
}

}  // namespace kit
