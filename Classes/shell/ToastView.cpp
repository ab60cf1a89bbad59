/*
 * Builds a short message view, puts it over the current screen and takes it away through two
 * chained delays. A pop call makes a toast, fills it with one init call and shows it. The init
 * records the size in _orgCGRect, which layoutSubviews reads later, so it has to run before show.
 * When the shown time is over the fade starts, and one second later the view leaves its superview.
 */
#include "shell/ToastView.h"

#include "kit/core/Timer.h"
#include "kit/ui/Window.h"

using namespace kit;

ToastView::ToastView() = default;

// Drops the delayed calls still pending for this toast, so none is left behind under its address.
ToastView::~ToastView() { cancelPerforms(this); }

void ToastView::popToastWithText(const std::optional<std::string>& text) {
    // This pointer ends with the function; from then on it is the view the toast was added to that
    // keeps it.
    auto toast = std::make_shared<ToastView>();
    toast->initToastWithText(text);
    toast->show(2000);
}

void ToastView::popToastWithIcon(ImagePtr icon, const std::optional<std::string>& text) {
    auto toast = std::make_shared<ToastView>();
    toast->initToastWithIcon(std::move(icon), text);
    toast->show(1000);
}

void ToastView::popToastWithImage(ImagePtr image, const std::optional<std::string>& text, const Rect& rect) {
    auto toast = std::make_shared<ToastView>();
    toast->initToastWithImage(std::move(image), text, rect);
    toast->show(2000);
}

void ToastView::popToastWithImage(ImagePtr image) {
    auto toast = std::make_shared<ToastView>();
    toast->initToastWithImage(std::move(image));
    toast->show(1000);
}

void ToastView::setUpBackground(const ImagePtr& picture) {
    // The picture alone decides the toast's size; without one the toast is 0 by 0.
    Size s = picture ? picture->size() : Size{};
    _orgCGRect = {0, 0, s.width, s.height};
    setFrame(_orgCGRect);
    setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    setBackgroundColor(Color::clear());
    bgView_ = std::make_shared<ImageView>(picture);
    bgView_->setFrame({0, 0, s.width, s.height});
    addSubview(bgView_);
}

std::shared_ptr<Label> ToastView::makeLabel(const Rect& frame, double fontSize) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::system(fontSize));
    label->setTextColor(Color::white());
    label->setBackgroundColor(Color::clear());
    label->setNumberOfLines(0);
    return label;
}

void ToastView::initToastWithText(const std::optional<std::string>& text) {
    if (!text) return;
    ImagePtr bg = Image::named("toast_bg.png");
    setUpBackground(bg);
    // A 300 by 100 background gives a label of 220 by 60 at (40, 15), leaving 40 free on the right
    // and 25 below.
    Size s = _orgCGRect.size;
    // The label keeps this frame: a long text is cut, the toast never grows.
    contentView_ = makeLabel({40, 15, s.width - 80, s.height - 40}, 18);
    contentView_->setTextAlignment(TextAlignment::Left);
    contentView_->setText(*text);
    addSubview(contentView_);
}

void ToastView::initToastWithIcon(ImagePtr icon, const std::optional<std::string>& text) {
    setUpBackground(Image::named("tips_bg.png"));
    double w = _orgCGRect.width();
    if (icon) {
        Size is = icon->size();
        imageView_ = std::make_shared<ImageView>(icon);
        // Centres the icon and rests its bottom edge on y = 100, 15 above the caption. On a toast
        // 200 wide a 40 by 40 icon lands at (80, 60).
        imageView_->setFrame({(w - is.width) * 0.5, 100 - is.height, is.width, is.height});
        addSubview(imageView_);
    }
    if (text) {
        contentView_ = makeLabel({0, 115, w, 20}, 16);
        contentView_->setShadowColor(Color{0, 0, 0, 0.5});
        contentView_->setShadowOffset({0, 1});
        contentView_->setTextAlignment(TextAlignment::Center);
        contentView_->setLineBreakMode(LineBreakMode::TruncateTail);
        contentView_->setText(*text);
        addSubview(contentView_);
    }
}

void ToastView::initToastWithImage(ImagePtr image, const std::optional<std::string>& text, const Rect& rect) {
    // Nil text drops the image as well: the toast stays empty and keeps its initial rectangle.
    if (!text) return;
    setUpBackground(image ? image : Image::named("toast_bg.png"));
    contentView_ = makeLabel(rect, 18);
    contentView_->setNumberOfLines(3);
    contentView_->setTextAlignment(TextAlignment::Left);
    contentView_->setText(*text);
    addSubview(contentView_);
}

void ToastView::initToastWithImage(ImagePtr image) {
    if (!image) return;
    Size s = image->size();
    _orgCGRect = {0, 0, s.width, s.height};
    setFrame(_orgCGRect);
    setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    // The bare picture goes into imageView_, so bgView_ stays null for this kind of toast.
    imageView_ = std::make_shared<ImageView>(image);
    imageView_->setFrame({0, 0, s.width, s.height});
    addSubview(imageView_);
}

void ToastView::show() { show(1000); }

void ToastView::show(int ms) {
    auto& windows = Display::shared().windows();
    // With no window or no root view the toast is not added and no hide is scheduled.
    if (windows.empty()) return;
    auto& subs = windows.front()->subviews();
    if (subs.empty()) return;
    // The root view turns with the interface, so the toast turns with it.
    subs.front()->addSubview(self());
    scheduleHide(ms);
}

void ToastView::showAppendView(const ViewPtr& host, int x, int y, int ms) {
    // Set before the view is added, so that layoutSubviews keeps the given corner instead of
    // centring the toast. The size from the init call stays.
    _customPostion = true;
    _orgCGRect.origin = {double(x), double(y)};
    if (host) {
        host->addSubview(self());
        host->bringSubviewToFront(this);
    }
    scheduleHide(ms);
}

void ToastView::scheduleHide(int ms) {
    std::weak_ptr<ToastView> weak = std::static_pointer_cast<ToastView>(self());
    // Dividing by 1000.0 keeps fractions: 1500 ms waits 1.5 s, where whole-number division would
    // give 1.
    performAfter(self(), ms / 1000.0, [weak] {
        if (auto t = weak.lock()) t->hide();
    });
}

void ToastView::hide() {
    // Set outside the animation block, so the fade starts at 0.9 at once and only the way down to
    // 0 is animated.
    setAlpha(0.9);
    View::beginAnimations();
    View::setAnimationDuration(1.0);
    setAlpha(0);
    View::commitAnimations();
    std::weak_ptr<ToastView> weak = std::static_pointer_cast<ToastView>(self());
    // This delay matches the fade's duration; a shorter one would remove the toast while it is
    // still visible.
    performAfter(self(), 1.0, [weak] {
        if (auto t = weak.lock()) t->removeMySelf();
    });
}

void ToastView::removeMySelf() { removeFromSuperview(); }

void ToastView::setShowDefaultAnimation() {
    setAlpha(0.1);
    View::beginAnimations();
    View::setAnimationDuration(1.0);
    setAlpha(1.0);
    View::commitAnimations();
}

void ToastView::layoutSubviews() {
    if (_customPostion) {
        setFrame(_orgCGRect);
    } else {
        // With the window's centre at (384, 512), a 300 by 100 toast goes to (234, 462) in
        // portrait and (362, 334) in landscape. An orientation that is neither leaves the frame
        // alone.
        const double W = _orgCGRect.width(), H = _orgCGRect.height();
        auto& windows = Display::shared().windows();
        Point c = windows.empty() ? Point{0, 0} : windows.front()->center();
        int o = Display::shared().statusBarOrientation();
        // The root view is turned in landscape, so the window's centre has its coordinates exchanged.
        if (orientation::isLandscape(o)) setFrame({c.y - W / 2, c.x - H / 2, W, H});
        else if (orientation::isPortrait(o)) setFrame({c.x - W / 2, c.y - H / 2, W, H});
    }
    View::layoutSubviews();
}
