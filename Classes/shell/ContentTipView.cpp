/*
 * Lays a wrapping, left-aligned text over a background picture that fills the frame given at
 * construction.
 */
#include "shell/ContentTipView.h"

using namespace kit;

ContentTipView::ContentTipView(const Rect& frame) : View(frame) {
    const double W = frame.width(), H = frame.height();
    _bgView = std::make_shared<ImageView>(Rect{0, 0, W, H});
    _bgView->setImage(Image::withContentsOfFile(Image::pathForResource("content_load_error_bg", "png")));
    addSubview(_bgView);
    // A margin of 15 points on each side: a 300 by 100 frame leaves 270 by 70 for the text.
    _contentView = std::make_shared<Label>(Rect{15, 15, W - 30, H - 30});
    _contentView->setBackgroundColor(Color::clear());
    _contentView->setFont(Font::system(16));
    _contentView->setNumberOfLines(0);
    _contentView->setTextAlignment(TextAlignment::Left);
    addSubview(_contentView);
}

void ContentTipView::setText(const std::string& text) {
    if (_contentView) _contentView->setText(text);
}
