/*
 * Builds the header from a background picture, a title label and an arrow button, and sends taps
 * on the view and on the arrow down one path, toggleOpen to toggleOpenWithUserAction. The arrow's
 * selected flag is the only record here of open or closed: it is flipped first, then the delegate
 * hears the new state with the current section number. The delegate is held weakly, so once it is
 * gone the arrow still turns but nobody is told.
 */
#include "account/SectionHeaderView.h"

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"

using namespace kit;

SectionHeaderView::SectionHeaderView(const Rect& frame, const std::string& title, int section,
                                     std::weak_ptr<SectionHeaderViewDelegate> delegate)
    : View(frame), delegate_(std::move(delegate)), section_(section) {
    // The recogniser and the arrow reach the header through their view, so neither keeps it alive.
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer& g) {
        // The tap has no control to pass, and toggleOpen ignores its sender, so nullptr will do.
        if (auto* header = dynamic_cast<SectionHeaderView*>(g.view())) header->toggleOpen(nullptr);
    }));
    setUserInteractionEnabled(true);
    setAccessibilityLabel("dcSectionHeaderView");

    auto background = std::make_shared<ImageView>(Rect{0, 0, 540, 42});
    background->setImage(Image::named("diange_item.png"));
    addSubview(background);

    const Rect b = bounds();
    titleLabel_ = std::make_shared<Label>(Rect{b.x() + 35, b.y() + 5, b.width() - 35, b.height() - 10});
    titleLabel_->setText(title);
    titleLabel_->setFont(Font::system(16));
    titleLabel_->setTextColor(Color::rgb255(47, 45, 45));
    titleLabel_->setShadowColor(Color::white());
    titleLabel_->setShadowOffset({0, 1});
    titleLabel_->setBackgroundColor(Color::clear());
    addSubview(titleLabel_);

    disclosureButton_ = std::make_shared<Button>(ButtonType::Custom, Rect{517, 20, 13, 8});
    disclosureButton_->setAccessibilityLabel("dcSectionHeaderViewdisclosureButton");
    disclosureButton_->setImage(Image::named("diange_item_arrowdown.png"), control_state::Normal);
    disclosureButton_->setImage(Image::named("diange_item_arrowup.png"), control_state::Selected);
    disclosureButton_->addAction([](Control* sender) {
        if (auto* header = sender ? dynamic_cast<SectionHeaderView*>(sender->superview()) : nullptr)
            header->toggleOpen(sender);
    }, control_event::TouchUpInside);
    addSubview(disclosureButton_);
}

void SectionHeaderView::toggleOpen(Control*) { toggleOpenWithUserAction(true); }

void SectionHeaderView::toggleOpenWithUserAction(bool userAction) {
    disclosureButton_->setSelected(!disclosureButton_->isSelected());
    // With false only the arrow turns, so code that sets the state itself gets no delegate call
    // back.
    if (!userAction) return;
    // Holds the header through the callback, in case the delegate drops its last other reference
    // there. The header must therefore be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) {
        if (disclosureButton_->isSelected()) d->sectionHeaderViewSectionOpened(this, section_);
        else d->sectionHeaderViewSectionClosed(this, section_);
    }
}
