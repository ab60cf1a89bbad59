/*
 * Lays out one table row from three labels and a one-unit separator image, then fills it from a
 * folder. The constructor places the parts once at fixed positions; setFolder afterwards changes
 * just the name and count texts, so a reused row keeps its subviews.
 */
#include "library/MyFavouriteFolderCell.h"

#include <cstdio>

#include "kit/ui/Image.h"

using namespace kit;

namespace {

std::shared_ptr<Label> lineLabel(const Rect& frame, double size, TextAlignment alignment) {
    auto l = std::make_shared<Label>(frame);
    l->setBackgroundColor(Color::clear());
    l->setTextColor(Color::rgb255(51, 51, 51));
    l->setFont(Font::system(size));
    l->setTextAlignment(alignment);
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    return l;
}

}  // namespace

MyFavouriteFolderCell::MyFavouriteFolderCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    setFrame({0, 0, kWidth, kHeight});
    setSelectionStyle(TableViewCellSelectionStyle::None);
    // Left to right the labels leave gaps of 10: 20 to 580, 590 to 780, 790 to 810. Their height
    // is 42 of 43, which leaves the last unit to the separator.
    name_ = lineLabel({20, 0, 560, kHeight - 1}, 18, TextAlignment::Left);
    count_ = lineLabel({590, 0, 190, kHeight - 1}, 16, TextAlignment::Right);
    arrow_ = lineLabel({790, 0, 20, kHeight - 1}, 18, TextAlignment::Center);
    arrow_->setText(">");
    line_ = std::make_shared<ImageView>(Rect{0, kHeight - 1, kWidth, 1});
    line_->setImage(Image::named("line.png"));
    for (const ViewPtr& v : {ViewPtr(name_), ViewPtr(count_), ViewPtr(arrow_), ViewPtr(line_)}) contentView()->addSubview(v);
}

void MyFavouriteFolderCell::setFolder(KvFolderPtr folder) {
    folder_ = std::move(folder);
    // A null folder gives two empty texts, so nothing of the row's former folder stays visible.
    name_->setText(folder_ ? folder_->line1String() : std::string());
    std::string count;
    if (folder_) {
        char text[64];
        std::snprintf(text, sizeof text, "%d首歌曲", folder_->itemCount());
        count = text;
    }
    count_->setText(count);
    setNeedsDisplay();
}
