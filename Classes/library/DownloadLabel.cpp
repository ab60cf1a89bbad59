/*
 * Lays a count badge and a playing mark over a button, both hidden until a caller asks for them.
 * The badge picture and its number are shown and hidden together.
 */
#include "library/DownloadLabel.h"

#include <string>

using namespace kit;

DownloadLabel::DownloadLabel(const Rect& frame) : Button(ButtonType::Custom, frame) {
    tipBg_ = View::make<ImageView>(Rect{110, 3, 44, 28});
    tipBg_->setHidden(true);
    addSubview(tipBg_);
    // Added after the badge picture, so that the number is drawn on top of it.
    tipLabel_ = View::make<Label>(Rect{112, 5, 40, 16});
    tipLabel_->setFont(Font::boldSystem(16));
    tipLabel_->setTextColor(Color::white());
    tipLabel_->setTextAlignment(TextAlignment::Center);
    tipLabel_->setBackgroundColor(Color::clear());
    tipLabel_->setHidden(true);
    addSubview(tipLabel_);
    playIndicator_ = View::make<ImageView>(Rect{14, 34, 12, 12});
    playIndicator_->setImage(Image::named("list_play_statu.png"));
    playIndicator_->setHidden(true);
    addSubview(playIndicator_);
}

void DownloadLabel::setTipNum(int count) {
    if (count <= 0) {
        tipBg_->setHidden(true);
        tipLabel_->setHidden(true);
        return;
    }
    if (count < 100) {
        tipBg_->setImage(Image::named(count < 10 ? "list_down_tips1.png" : "list_down_tips2.png"));
        tipLabel_->setText(std::to_string(count));
    } else {
        if (count < 1000) tipBg_->setImage(Image::named("list_down_tips3.png"));
        tipLabel_->setText(std::to_string(99) + "+");
    }
    // Shown only once the text is set, so a badge that was hidden does not reappear with its
    // former number.
    tipBg_->setHidden(false);
    tipLabel_->setHidden(false);
}

void DownloadLabel::setPlayIndicator(bool hidden) { playIndicator_->setHidden(hidden); }
