/*
 * Builds an alert that looks like its own picture: the constructor adds a message label and one
 * button, draw paints the background, and sizeToPicture fits the bounds to it. Stock image views
 * are hidden as they are added. A button press goes to the delegate first, and the dialog closes
 * itself only when the delegate is gone or declines.
 */
#include "shell/PopDialog.h"

using namespace kit;

PopDialog::PopDialog(const std::string&, const std::string& msg, const std::string& centerBtnTitle,
                     std::weak_ptr<PopDialogDelegate> delegate)
    : AlertView(), popDialogDelegate_(std::move(delegate)) {
    contentLabel_ = std::make_shared<Label>(Rect{51, 90, 271, 112});
    contentLabel_->setTextColor(Color::black());
    contentLabel_->setBackgroundColor(Color::clear());
    contentLabel_->setFont(Font::system(18));
    contentLabel_->setTextAlignment(TextAlignment::Left);
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setText(msg);
    addSubview(contentLabel_);

    ImagePtr normal = Image::named("paypad_queding.png");
    ImagePtr hl = Image::named("paypad_queding_hl.png");
    // The button takes its size from the normal picture; without that picture its size is zero.
    Size s = normal ? normal->size() : Size{};
    centerBtn_ = std::make_shared<Button>(ButtonType::Custom, Rect{25, 215, s.width, s.height});
    centerBtn_->setAccessibilityLabel("dcPopDialogcenterBtn");
    centerBtn_->setIsAccessibilityElement(true);
    centerBtn_->setBackgroundImage(normal, control_state::Normal);
    centerBtn_->setBackgroundImage(hl, control_state::Highlighted);
    centerBtn_->setBackgroundImage(hl, control_state::Selected);
    centerBtn_->setTitle(centerBtnTitle, control_state::Normal);
    centerBtn_->setTitle(centerBtnTitle, control_state::Highlighted);
    for (unsigned st : {control_state::Normal, control_state::Highlighted}) {
        centerBtn_->setTitleColor(Color::rgb255(70, 87, 102), st);
        centerBtn_->setTitleShadowColor(Color::white(), st);
    }
    centerBtn_->titleLabel()->setShadowOffset({0, 1});
    centerBtn_->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    centerBtn_->titleLabel()->setFont(Font::system(16));
    // The dialog is found through the button's superview instead of being captured, so the button
    // holds no reference back to its owner. This needs the button to stay a direct subview of the
    // dialog.
    centerBtn_->addAction([](Control* sender) {
        if (auto* dialog = sender ? dynamic_cast<PopDialog*>(sender->superview()) : nullptr)
            dialog->centerBtnPressed(sender);
    }, control_event::TouchUpInside);
    addSubview(centerBtn_);
}

void PopDialog::sizeToPicture() {
    // Without the picture the platform's own size stays.
    if (ImagePtr bg = Image::named("dialog_bg.png")) setBounds({{0, 0}, bg->size()});
}

void PopDialog::show() {
    // The base class goes first, so the picture's size is the one that remains.
    AlertView::show();
    sizeToPicture();
}

void PopDialog::layoutSubviews() {
    // Applied again before each base layout, which then works with the picture's bounds.
    sizeToPicture();
    AlertView::layoutSubviews();
}

// This holds for any ImageView added directly to the dialog, so a picture added on purpose would
// be hidden too.
void PopDialog::didAddSubview(View* view) {
    // The stock panel picture would show through the dialog's own.
    if (dynamic_cast<ImageView*>(view)) view->setHidden(true);
}

void PopDialog::draw(cairo_t* cr, const Rect&) {
    if (ImagePtr bg = Image::named("dialog_bg.png")) bg->drawAtPoint(cr, {0, 0});
}

void PopDialog::setMessage(const std::string& text) {
    if (contentLabel_) contentLabel_->setText(text);
}

void PopDialog::close() { dismissWithClickedButtonIndex(0, true); }

void PopDialog::centerBtnPressed(Control*) {
    // Closing may drop the last other reference; this one keeps the dialog alive until the method
    // returns. It requires the dialog to be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (auto d = popDialogDelegate_.lock())
        if (d->handlePopDialogCenterButton(this)) return;
    close();
}

void PopDialog::changeTitle() { setTitle("setTitle"); }
