/*
 * Shows one folder per tile and turns touches on it into calls to the delegate. The constructor
 * builds all the subviews once; setFolderViewWithData() then rebinds the tile, and renderViews()
 * sets pictures, texts and visibility from the folder's flags. A flag changed on the folder later
 * does not show until the tile is bound again. Touches are matched against fixed zones, and the
 * folder's flags decide which zones are active.
 */
#include "shell/KvFolderCell.h"

#include <string>

using namespace kit;

namespace {

std::shared_ptr<Label> captionLabel(const Rect& frame, const Font& font, const Color& colour) {
    auto l = std::make_shared<Label>(frame);
    l->setTextAlignment(TextAlignment::Center);
    l->setFont(font);
    l->setTextColor(colour);
    l->setShadowColor(Color::white(1.0, 0.2));
    l->setShadowOffset({0, 1});
    l->setBackgroundColor(Color::clear());
    return l;
}

}  // namespace

KvFolderCellView::KvFolderCellView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    // Subviews are added from back to front. The cover lies inside this frame picture, 9 points in
    // from its left and top (3 + 9 = 12, 15 + 9 = 24), and the marks and badge come later so that
    // they lie over it.
    defaultView_ = View::make<ImageView>(Rect{3, 15, 174, 175});
    addSubview(defaultView_);
    iconView_ = View::make<ImageView>(Rect{12, 24, 156, 156});
    addSubview(iconView_);
    line1Lbl_ = captionLabel({12, 193, 156, 20}, Font::boldSystem(16), Color::rgb255(43, 43, 43));
    addSubview(line1Lbl_);
    line2Lbl_ = captionLabel({12, 214, 156, 20}, Font::system(14), Color::rgb255(71, 71, 72));
    addSubview(line2Lbl_);
    // Flush with the cover's lower right corner: 128 + 40 = 12 + 156 and 140 + 40 = 24 + 156.
    selectView_ = View::make<ImageView>(Rect{128, 140, 40, 40});
    addSubview(selectView_);
    delBtn_ = Button::create();
    delBtn_->setFrame({151, 8, 34, 34});
    delBtn_->setImage(Image::named("ipad_music_zhuanji_on.png"), control_state::Normal);
    delBtn_->setImage(Image::named("ipad_music_zhuanji_down.png"), control_state::Highlighted);
    delBtn_->setIsAccessibilityElement(true);
    delBtn_->setAccessibilityLabel("_delBtn");
    // The tile is the button's target: reached through the button's superview, so a button taken
    // out of the tile calls nothing.
    delBtn_->addAction([](Control* sender) {
        if (auto* tile = sender ? dynamic_cast<KvFolderCellView*>(sender->superview()) : nullptr) tile->onDel();
    }, control_event::TouchUpInside);
    addSubview(delBtn_);
    // The badge has no size yet; renderViews() sets it from the picture chosen for the count.
    tipView_ = View::make<ImageView>(Rect{});
    addSubview(tipView_);
    tipLbl_ = std::make_shared<Label>(Rect{});
    tipLbl_->setTextAlignment(TextAlignment::Center);
    tipLbl_->setFont(Font::boldSystem(16));
    tipLbl_->setTextColor(Color::white());
    tipLbl_->setBackgroundColor(Color::clear());
    addSubview(tipLbl_);
}

void KvFolderCellView::setFolderViewWithData(KvFolderPtr folder, std::weak_ptr<FolderCellViewDelegate> delegate) {
    folder_ = std::move(folder);
    delegateVC_ = std::move(delegate);
    renderViews();
}

void KvFolderCellView::renderViews() {
    // An empty slot is only hidden; its subviews keep their last content until the next folder is
    // bound.
    if (!folder_) {
        setHidden(true);
        return;
    }
    setHidden(false);
    defaultView_->setImage(Image::named(folder_->itemType() == kKvFolderServerList ? "favorite_cover.png"
                                                                                  : "ipad_music_zhuanji_Default.png"));
    iconView_->setImage(folder_->iconImage());
    line1Lbl_->setText(folder_->line1String());
    line2Lbl_->setText(folder_->line2String());

    selectView_->setHidden(!folder_->isShowSelected());
    if (folder_->isShowSelected())
        selectView_->setImage(Image::named(folder_->isSelected() ? "ipad_music_zhuanji_down.png" : "ipad_music_zhuanji_on.png"));
    delBtn_->setHidden(!folder_->isShowDeleteBtn());

    int count = folder_->demandCount();
    bool badge = folder_->isShowDemandCount() && count >= 1;
    tipView_->setHidden(!badge);
    tipLbl_->setHidden(!badge);
    if (!badge) return;
    // The second picture is for two-digit counts. Both frames end at x = 180, so a wider picture
    // grows to the left: a width of 30 starts at 150. Counts stop at 99, so 9 shows as 9 on the
    // first picture and 120 as 99 on the second.
    ImagePtr picture = Image::named(count > 9 ? "list_down_tips2.png" : "list_down_tips1.png");
    Size s = picture ? picture->size() : Size{};
    tipView_->setImage(picture);
    tipView_->setFrame({180 - s.width, 8, s.width, s.height});
    tipLbl_->setFrame({180 - s.width, 8, s.width, 20});
    tipLbl_->setText(std::to_string(count >= 100 ? 99 : count));
}

void KvFolderCellView::onDel() {
    if (auto d = delegateVC_.lock()) d->handleFolderDeleted(folder_);
}

// Marks the folder while a press that began on the visible delete mark lasts; touchesEnded() and
// touchesCancelled() clear the mark.
void KvFolderCellView::touchesBegan(const TouchSet& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (touches.empty() || !folder_) return;
    Point p = touches.front()->locationInView(this);
    if (kDeleteZone.contains(p) && folder_->isShowDeleteBtn()) folder_->setIsSelectDeleteBtn(true);
}

void KvFolderCellView::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (folder_) folder_->setIsSelectDeleteBtn(false);
    View::touchesCancelled(touches, event);
}

void KvFolderCellView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Read before the base call below, which ends the list's drag; asked afterwards, the answer
    // could be lost and a scroll would count as a tap.
    const bool dragged = dragsEnclosingList(*this);
    // The delegate may drop this tile while it acts on the touch.
    auto keep = self();
    // The list ends its drag, whatever the tile does with the touch.
    View::touchesEnded(touches, event);
    if (touches.empty() || !folder_) return;
    Point p = touches.front()->locationInView(this);
    // A copy, because the handlers take the folder by reference and may rebind the tile, which
    // replaces folder_.
    KvFolderPtr folder = folder_;
    folder->setIsSelectDeleteBtn(false);
    auto d = delegateVC_.lock();
    if (!d || dragged) return;
    // The order matters because the zones overlap: the select zone lies wholly inside the open
    // zone, and the delete zone covers part of it. A touch ending at (150, 20) deletes when the
    // delete mark is shown and opens the folder otherwise.
    if (kSelectZone.contains(p) && folder->isShowSelected()) d->handleFolderSelected(folder);
    else if (kDeleteZone.contains(p) && folder->isShowDeleteBtn()) d->handleFolderDeleted(folder);
    else if (kOpenZone.contains(p)) d->handleFolderOpened(folder);
}

// The spacing depends on the tiles per row: with four, the last starts at 3 * 188 = 564 and ends
// at 744; with five, it starts at 4 * 202 = 808 and ends at 988. The style argument is not used.
KvFolderCell::KvFolderCell(TableViewCellStyle, const std::string& reuseIdentifier)
    : TileRowCell(reuseIdentifier, 5, 4, 5, [](int i, int perRow) {
          return Rect{i * (perRow == 4 ? 188.0 : 202.0), 0, 180, 236};
      }) {}
