/*
 * Builds a panel of background, button and text, and relays a tap on the button to its owner. The
 * owner registers through setDelegate; a tap then goes from the button to its superview's
 * pressButton, which runs the stored operation if the receiver still lives. The setters test their
 * view first, because the default constructor creates none.
 */
#include "shell/ConnectErrorView.h"

using namespace kit;

namespace {
ImagePtr resource(const char* name) { return Image::withContentsOfFile(Image::pathForResource(name, "png")); }
}  // namespace

ConnectErrorView::ConnectErrorView() : View(Rect{0, 0, 354, 109}) {}

ConnectErrorView::ConnectErrorView(const Rect& frame) : View(frame) {
    const double W = frame.width(), H = frame.height();
    _bgView = std::make_shared<ImageView>(Rect{0, 0, W, H});
    _bgView->setImage(resource("content_load_error_bg"));
    addSubview(_bgView);

    // The button stays at (114, 52) whatever the frame.
    _reloadButton = std::make_shared<Button>(ButtonType::Custom, Rect{114, 52, 127, 40});
    _reloadButton->setAccessibilityLabel("dcConnectErrorView_reloadButton");
    _reloadButton->setIsAccessibilityElement(true);
    _reloadButton->setBackgroundImage(resource("content_load_agin_btn"), control_state::Normal);
    ImagePtr hl = resource("content_load_agin_btn_hl");
    _reloadButton->setBackgroundImage(hl, control_state::Highlighted);
    _reloadButton->setBackgroundImage(hl, control_state::Selected);
    _reloadButton->setTitle("重新载入", control_state::Normal);
    _reloadButton->setTitle("重新载入", control_state::Highlighted);
    _reloadButton->setTitleColor(Color::black(), control_state::Normal);
    _reloadButton->setTitleColor(Color::white(), control_state::Highlighted);
    _reloadButton->setTitleShadowColor(Color::white(), control_state::Normal);
    _reloadButton->setTitleShadowColor(Color::rgb255(25, 52, 115), control_state::Highlighted);
    _reloadButton->titleLabel()->setFont(Font::system(16));
    // The panel is the button's target: reached through the button's superview, so a button
    // taken out of the panel calls nothing.
    _reloadButton->addAction([](Control* sender) {
        if (auto* panel = sender ? dynamic_cast<ConnectErrorView*>(sender->superview()) : nullptr)
            panel->pressButton(sender);
    }, control_event::TouchUpInside);
    addSubview(_reloadButton);

    // For the standard 354 by 109 frame this is 324 by 54 points, starting at y 7.
    _contentView = std::make_shared<Label>(Rect{15, 7, W - 30, H - 15 - 40});
    _contentView->setBackgroundColor(Color::clear());
    _contentView->setFont(Font::system(16));
    _contentView->setTextAlignment(TextAlignment::Center);
    // Zero lifts the line limit, so a long error text wraps.
    _contentView->setNumberOfLines(0);
    addSubview(_contentView);
}

// On a panel without a label the text is dropped, not kept for later.
void ConnectErrorView::setErrorInfo(const std::string& text) {
    if (_contentView) _contentView->setText(text);
}

void ConnectErrorView::setErrorInfoColor(const Color& color) {
    if (_contentView) _contentView->setTextColor(color);
}

void ConnectErrorView::setBackgroundImage(ImagePtr picture) {
    if (_bgView) _bgView->setImage(std::move(picture));
}

void ConnectErrorView::setDelegate(std::weak_ptr<void> delegate, std::function<void()> operation) {
    std::weak_ptr<void> none;
    // Tells a weak pointer that never had an owner from one whose owner has died; expired() is
    // true for both. An empty one is equivalent to `none` in both directions, giving false. This
    // must come before the move below, which empties `delegate`.
    _hasDelegate = delegate.owner_before(none) || none.owner_before(delegate);
    _delegate = std::move(delegate);
    _operation = std::move(operation);
}

void ConnectErrorView::pressButton(Control*) {
    // Nothing without both a living receiver and an operation; the owner hides the panel itself.
    if (!_hasDelegate || !_operation) return;
    // The locked pointer keeps the receiver alive until the operation returns.
    auto alive = _delegate.lock();
    if (!alive) return;
    _operation();
}
