/*
 * Lays out a folder row of fixed size, 200 x 52, and keeps its number badge up to date. The cell
 * empties its content view and puts one DownloadFolderView there, to which its setters pass their
 * values.
 */
#include "shell/DownloadListFolderCell.h"

using namespace kit;

DownloadFolderView::DownloadFolderView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    lableIcon_ = View::make<ImageView>(Rect{0, 0, 200, 52});
    addSubview(lableIcon_);
    // Added before the label so that the number is drawn over the picture; both are centred on x
    // 140.
    tipBg_ = View::make<ImageView>(Rect{118, 3, 44, 28});
    addSubview(tipBg_);
    tipLable_ = View::make<Label>(Rect{120, 5, 40, 16});
    tipLable_->setTextAlignment(TextAlignment::Center);
    tipLable_->setFont(Font::boldSystem(16));
    tipLable_->setTextColor(Color::white());
    tipLable_->setBackgroundColor(Color::clear());
    addSubview(tipLable_);
    playIndicatorView_ = View::make<ImageView>(Rect{14, 34, 12, 12});
    playIndicatorView_->setImage(Image::named("list_play_statu.png"));
    playIndicatorView_->setHidden(true);
    addSubview(playIndicatorView_);
}

// 7 takes the first picture, 42 the second and 365 the third. From 1000 on only the text changes,
// so a badge that never had a smaller number shows no picture.
void DownloadFolderView::setTipNum(int number) {
    const bool shown = number > 0;
    tipBg_->setHidden(!shown);
    tipLable_->setHidden(!shown);
    // The old text and picture stay in the hidden views and are replaced at the next number above
    // 0.
    if (!shown) return;
    if (number < 10) tipBg_->setImage(Image::named("list_down_tips1.png"));
    else if (number < 100) tipBg_->setImage(Image::named("list_down_tips2.png"));
    else if (number < 1000) tipBg_->setImage(Image::named("list_down_tips3.png"));
    tipLable_->setText(std::to_string(number));
}

DownloadListFolderCell::DownloadListFolderCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    // Works on a copy, since each removal changes the list of subviews.
    for (auto& v : std::vector<ViewPtr>(contentView()->subviews())) v->removeFromSuperview();
    const Rect whole{0, 0, 200, 52};
    contentView()->setFrame(whole);
    auto selected = View::make<ImageView>(whole);
    selected->setImage(Image::named("list_fold_jujiao.png"));
    setSelectedBackgroundView(selected);
    dlFolderView_ = View::make<DownloadFolderView>(whole);
    dlFolderView_->setOpaque(true);
    dlFolderView_->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    contentView()->addSubview(dlFolderView_);
}

void DownloadListFolderCell::setCellBackgroundColor(const Color& color) {
    // Takes the cell's size at the time of the call, and each call replaces the background view
    // set before.
    auto bg = View::make(Rect{0, 0, bounds().width(), bounds().height()});
    bg->setBackgroundColor(color);
    setBackgroundView(bg);
}
