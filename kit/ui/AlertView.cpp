/*
 * Shows alerts through one shared presenter that owns the dimmed window, the alert on screen and a
 * first-in, first-out queue. show() either presents at once or queues; presenting builds the stock
 * views, sizes the alert to its message and centres it. A button press tells the delegate and then
 * dismisses, which brings up the next waiting alert or hides the window. The presenter's shared
 * pointers keep shown and waiting alerts alive.
 */
#include "kit/ui/AlertView.h"

#include <algorithm>
#include <deque>

#include "kit/ui/Font.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
constexpr double kMessageFontSize = 16;
}

// show() puts an alert in current or in waiting, not in both, and queues only while current is
// set.
struct AlertPresenter {
    std::shared_ptr<Window> window;
    std::shared_ptr<AlertView> current;
    std::deque<std::shared_ptr<AlertView>> waiting;

    static AlertPresenter& shared() {
        static AlertPresenter p;
        return p;
    }

    Window& alertWindow() {
        if (!window) {
            window = Window::create();
            window->setWindowLevel(2000);
            auto dim = View::make();
            dim->setBackgroundColor(Color{0, 0, 0, 0.4});
            window->setRootView(dim);
        }
        // The display may have been reset since; the window belongs on it while alerts show.
        Display::shared().addWindow(window);
        window->placeRootView(Display::shared().statusBarOrientation());
        return *window;
    }

    void present(const std::shared_ptr<AlertView>& alert) {
        current = alert;
        Window& w = alertWindow();
        w.setHidden(false);
        View* root = w.rootView();
        // Has to run before the sizing below, which reads buttons_; that list is filled here.
        alert->addStockViews();
        // A message longer than the stock height holds makes the alert taller, as the platform's did.
        const double top = alert->title_.empty() ? 12 : 40, buttonsH = alert->buttons_.empty() ? 0 : 56;
        const double message =
            text::sizeOf(alert->message_, Font::system(kMessageFontSize), {284 - 24, 10000}, LineBreakMode::WordWrap)
                .height;
        // The sum mirrors layoutSubviews, so the two must change together. With a title, buttons
        // and a message 100 high it is 40 + 100 + 8 + 56 = 204, which leaves the label exactly
        // 100; a message 20 high gives 124, and the minimum of 160 wins.
        alert->setBounds({0, 0, 284, std::max(alert->buttons_.empty() ? 120.0 : 160.0, top + message + 8 + buttonsH)});
        root->addSubview(alert);
        alert->setCenter(root->bounds().center());
        // Stays centred when the device turns.
        alert->setAutoresizingMask(autoresizing::FlexibleLeftMargin | autoresizing::FlexibleRightMargin |
                                   autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin);
        alert->setNeedsLayout();
        Display::shared().layoutPass();
    }

    void finish(const std::shared_ptr<AlertView>& alert) {
        // A waiting alert simply leaves the queue, and the one on screen stays.
        if (current != alert) {
            waiting.erase(std::remove(waiting.begin(), waiting.end(), alert), waiting.end());
            return;
        }
        alert->removeFromSuperview();
        current.reset();
        if (!waiting.empty()) {
            auto next = waiting.front();
            waiting.pop_front();
            present(next);
        } else if (window) {
            // The window is kept for the next alert, and alertWindow() puts it back on the
            // display.
            window->setHidden(true);
            Display::shared().removeWindow(window.get());
        }
    }
};

AlertView::AlertView(const std::string& title, const std::string& message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::vector<std::string> buttonTitles)
    : title_(title), message_(message), buttonTitles_(std::move(buttonTitles)), delegate_(std::move(delegate)) {}

AlertView::~AlertView() = default;

// The body runs once, so an alert shown again keeps its views. It needs shared_from_this(), which
// does not work in a constructor, so the views wait for the first showing.
void AlertView::addStockViews() {
    if (stockAdded_) return;
    stockAdded_ = true;
    ImagePtr panel = Image::named("alert_bg");
    stockBackground_ = std::make_shared<ImageView>(panel ? panel->stretchable(20, 20) : nullptr);
    addSubview(stockBackground_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setFont(Font::boldSystem(18));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setText(title_);
    addSubview(titleLabel_);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setBackgroundColor(Color::clear());
    messageLabel_->setTextColor(Color::white());
    messageLabel_->setFont(Font::system(kMessageFontSize));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setText(message_);
    addSubview(messageLabel_);
    std::weak_ptr<AlertView> weak = std::static_pointer_cast<AlertView>(shared_from_this());
    for (size_t i = 0; i < buttonTitles_.size(); ++i) {
        auto b = Button::create(ButtonType::RoundedRect);
        b->setTitle(buttonTitles_[i], control_state::Normal);
        // The alert owns the button and the button its handler, so capturing the alert strongly
        // would form a cycle that is never freed.
        b->addTarget(weak, [weak, i](Control*) {
            if (auto a = weak.lock()) a->buttonPressed(int(i));
        }, control_event::TouchUpInside);
        buttons_.push_back(b);
        addSubview(b);
    }
}

void AlertView::setTitle(const std::string& t) {
    title_ = t;
    if (titleLabel_) titleLabel_->setText(t);
}

void AlertView::setMessage(const std::string& m) {
    message_ = m;
    if (messageLabel_) messageLabel_->setText(m);
}

void AlertView::layoutSubviews() {
    if (!stockAdded_) return;
    Rect b = bounds();
    if (stockBackground_) stockBackground_->setFrame(b);
    titleLabel_->setFrame({12, 12, b.width() - 24, title_.empty() ? 0.0 : 24.0});
    double buttonsH = buttons_.empty() ? 0 : 56;
    double top = title_.empty() ? 12 : 40;
    messageLabel_->setFrame({12, top, b.width() - 24, std::max(0.0, b.height() - top - buttonsH - 8)});
    double n = double(buttons_.size());
    // Side margins of 12 and gaps of 8: two buttons in a width of 284 get (284 - 24 - 8) / 2 = 126
    // each, at x 12 and 146.
    double w = n > 0 ? (b.width() - 24 - (n - 1) * 8) / n : 0;
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame({12 + double(i) * (w + 8), b.height() - 52, w, 40});
}

void AlertView::show() {
    auto& p = AlertPresenter::shared();
    auto me = std::static_pointer_cast<AlertView>(shared_from_this());
    if (p.current == me || std::find(p.waiting.begin(), p.waiting.end(), me) != p.waiting.end()) return;
    if (p.current) p.waiting.push_back(me);
    else p.present(me);
}

void AlertView::buttonPressed(int index) {
    // The delegate may dismiss the alert in its callback, which can drop the last owner; this
    // keeps it alive to the end. The dismissal that follows then finds the alert no longer current
    // and sends no second alertViewDidDismiss.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    auto& p = AlertPresenter::shared();
    auto me = std::static_pointer_cast<AlertView>(shared_from_this());
    // Taken before finish(), which clears current. An alert dismissed while waiting gets no
    // alertViewDidDismiss, and by the time a visible one does, the next alert is already up.
    bool wasVisible = p.current == me;
    p.finish(me);
    if (wasVisible)
        if (auto d = delegate_.lock()) d->alertViewDidDismiss(this, index);
}

bool AlertView::isVisible() const { return AlertPresenter::shared().current.get() == this; }

std::shared_ptr<AlertView> AlertView::visibleAlert() { return AlertPresenter::shared().current; }
size_t AlertView::waitingCount() { return AlertPresenter::shared().waiting.size(); }

// Calls no delegate, and drops the window too, so the next alert builds a new one.
void AlertView::resetForTesting() {
    auto& p = AlertPresenter::shared();
    p.waiting.clear();
    if (p.current) p.current->removeFromSuperview();
    p.current.reset();
    if (p.window) Display::shared().removeWindow(p.window.get());
    p.window.reset();
}

}  // namespace kit
