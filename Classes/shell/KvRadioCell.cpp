/*
 * Shows one radio channel per tile and reports a tap on it to the delegate. Binding a folder
 * repaints the tile at once, and the folder's selected flag switches both the background and the
 * on-air overlay. A touch counts only if it ends in the open zone, the tile has a folder and the
 * list was not being dragged.
 */
#include "shell/KvRadioCell.h"

using namespace kit;

KvRadioCellView::KvRadioCellView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    defaultView_ = View::make<ImageView>(Rect{0, 15, 157, 115});
    addSubview(defaultView_);
    iconView_ = View::make<ImageView>(Rect{11, 25, 136, 68});
    addSubview(iconView_);
    line1Lbl_ = std::make_shared<Label>(Rect{11, 98, 136, 20});
    line1Lbl_->setTextAlignment(TextAlignment::Center);
    line1Lbl_->setFont(Font::system(16));
    line1Lbl_->setTextColor(Color::rgb255(11, 59, 77));
    line1Lbl_->setBackgroundColor(Color::clear());
    addSubview(line1Lbl_);
    // Same frame as the background and added last, so the on-air picture lies over the icon and
    // the name.
    selectView_ = View::make<ImageView>(Rect{0, 15, 157, 115});
    addSubview(selectView_);
}

void KvRadioCellView::setFolderViewWithData(KvRadioFolderPtr folder, std::weak_ptr<RadioCellViewDelegate> delegate) {
    folder_ = std::move(folder);
    delegateVC_ = std::move(delegate);
    renderViews();
}

void KvRadioCellView::renderViews() {
    if (!folder_) {
        setHidden(true);
        return;
    }
    setHidden(false);
    bool onAir = folder_->isSelected();
    defaultView_->setImage(Image::named(onAir ? "net_radio_hl.png" : "net_radio_bg.png"));
    // A channel without its own picture gets the default one, so a reused tile does not keep the
    // previous channel's icon.
    iconView_->setImage(folder_->iconImage() ? folder_->iconImage() : Image::named("net_radio_default.png"));
    line1Lbl_->setText(folder_->line1String());
    selectView_->setImage(Image::named("net_radio_onair.png"));
    selectView_->setHidden(!onAir);
}

void KvRadioCellView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Must be read before the base call ends the drag.
    const bool dragged = dragsEnclosingList(*this);
    // The list ends its drag, whatever the tile does with the touch.
    View::touchesEnded(touches, event);
    bool inside = !touches.empty() && kOpenZone.contains(touches.front()->locationInView(this));
    if (inside && folder_ && !dragged)
        if (auto d = delegateVC_.lock()) d->handleFolderOpened(folder_);
    setNeedsDisplay();
}

// Tiles start 19 points in. With four per row the last begins at 19 + 3 * 190 = 589 and ends at
// 746; with six, at 19 + 5 * 166 = 849 and ends at 1006.
KvRadioCell::KvRadioCell(TableViewCellStyle, const std::string& reuseIdentifier)
    : TileRowCell(reuseIdentifier, 6, 4, 6, [](int i, int perRow) {
          return Rect{19 + i * (perRow == 4 ? 190.0 : 166.0), 0, 157, 125};
      }) {}
