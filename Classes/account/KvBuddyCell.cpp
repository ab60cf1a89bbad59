/*
 * Draws the two kinds of buddy-list row from the KvBuddy each view shares and reads anew at every
 * draw. setBuddy keeps the pointer and asks for a redraw, so a picture that arrives later in the
 * same object shows at the next redraw. The loading view also runs a spinner, which is switched in
 * setBuddy and not while drawing.
 */
#include "account/KvBuddyCell.h"

#include "kit/ui/Text.h"

using namespace kit;

namespace {
const Color kNameColor = Color::rgb255(58, 75, 91);

void drawRowText(cairo_t* cr, const std::string& s, const Rect& r) {
    text::Style style;
    style.font = Font::system(16);
    style.color = kNameColor;
    style.lineBreak = LineBreakMode::TruncateTail;
    style.alignment = TextAlignment::Left;
    text::draw(cr, s, r, style);
}
}  // namespace

KvBuddyCellView::KvBuddyCellView(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

void KvBuddyCellView::setBuddy(KvBuddyPtr buddy) {
    buddy_ = std::move(buddy);
    setNeedsDisplay();
}

std::string KvBuddyCellView::visibleText() const {
    return buddy_ && buddy_->buddy() ? buddy_->buddy()->kivoName().value_or(std::string()) : std::string();
}

void KvBuddyCellView::draw(cairo_t* cr, const Rect&) {
    if (!buddy_) return;
    if (auto frame = Image::named("diange_userface_bg.png")) frame->drawInRect(cr, iconImageRect_);
    // The face goes over its frame picture, 3 points in on each side: 18, 3, 54, 54 becomes 21, 6,
    // 48, 48, so the frame's edge stays visible.
    if (buddy_->iconImage())
        buddy_->iconImage()->drawInRect(cr, {iconImageRect_.x() + 3, iconImageRect_.y() + 3,
                                             iconImageRect_.width() - 6, iconImageRect_.height() - 6});
    if (buddy_->buddy() && buddy_->buddy()->kivoName()) drawRowText(cr, *buddy_->buddy()->kivoName(), nickNameRect_);
}

KvLoadingCellView::KvLoadingCellView(const Rect& frame) : View(frame), tipStr_("正在拉取好友列表...") {
    setBackgroundColor(Color::clear());
    activityView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    activityView_->setFrame({130, 16, 30, 30});
    activityView_->startAnimating();
    addSubview(activityView_);
}

void KvLoadingCellView::setBuddy(KvBuddyPtr buddy) {
    // Compared by pointer: the same buddy handed in again leaves the spinner as it is. The spinner
    // starts out running, and a null first buddy changes nothing; a later change to null stops it.
    if (buddy != buddy_) {
        buddy_ = std::move(buddy);
        if (buddy_ && buddy_->isPulling()) activityView_->startAnimating();
        else activityView_->stopAnimating();
    }
    setNeedsDisplay();
}

std::string KvLoadingCellView::visibleText() const {
    return buddy_ ? buddy_->statusStr().value_or(std::string()) : std::string();
}

void KvLoadingCellView::draw(cairo_t* cr, const Rect&) {
    // The status of the row's placeholder; the tip text is kept but never drawn.
    if (buddy_ && buddy_->statusStr()) drawRowText(cr, *buddy_->statusStr(), tipRect_);
}
