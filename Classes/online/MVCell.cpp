/*
 * Shows music videos as tiles, two to a table row, and reports the one whose cover is touched.
 * setMVCellViewWithData() stores the video, orientation and delegate, and renderViews() then sets
 * the whole tile from them, so one tile can serve different videos in turn. redrawImage() replaces
 * the cover alone. The delegate is held weakly and a touch is dropped once it is gone.
 */
#include "online/MVCell.h"

#include "kit/ui/Window.h"

using namespace kit;

namespace {

const Rect kBackLandscape{17, 12, 165, 90}, kBackPortrait{8, 14, 165, 90};
// Both are in the coordinates of defaultView_, their parent: in landscape the cover starts at x =
// 17 + 4 = 21 of the tile.
const Rect kCover{4, 4, 157, 80}, kPlayMark{3, 47, 40, 40};
// The text has to stay inside the tile widths set in MVCell: it ends at 210 + 200 = 410 of 416 in
// landscape and at 181 + 100 = 281 of 288 in portrait.
const Rect kLinesLandscape[] = {{210, 27, 200, 20}, {210, 47, 200, 20}, {210, 67, 200, 20}};
const Rect kLinesPortrait[] = {{181, 27, 100, 20}, {181, 47, 100, 20}, {181, 67, 100, 20}};

std::shared_ptr<Label> lineLabel(double size) {
    auto l = std::make_shared<Label>();
    l->setTextAlignment(TextAlignment::Left);
    l->setFont(Font::system(size));
    l->setTextColor(Color::rgb255(43, 43, 43));
    l->setShadowColor(Color::white(1.0, 0.2));
    l->setShadowOffset({0, 1});
    l->setBackgroundColor(Color::clear());
    return l;
}

}  // namespace

MVCellView::MVCellView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    defaultView_ = View::make<ImageView>(kBackLandscape);
    addSubview(defaultView_);
    iconView_ = View::make<ImageView>(kCover);
    defaultView_->addSubview(iconView_);
    selectView_ = View::make<ImageView>(kPlayMark);
    defaultView_->addSubview(selectView_);
    line1Lbl_ = lineLabel(16);
    line2Lbl_ = lineLabel(14);
    line3Lbl_ = lineLabel(14);
    for (auto& l : {line1Lbl_, line2Lbl_, line3Lbl_}) addSubview(l);
}

void MVCellView::setMVCellViewWithData(KvMVPtr item, int interfaceOrientation,
                                       std::weak_ptr<MVCellViewDelegate> delegate) {
    mvItem_ = std::move(item);
    orientation_ = interfaceOrientation;
    delegateVC_ = std::move(delegate);
    renderViews();
}

void MVCellView::renderViews() {
    const bool p = orientation::isPortrait(orientation_);
    defaultView_->setFrame(p ? kBackPortrait : kBackLandscape);
    const Rect* lines = p ? kLinesPortrait : kLinesLandscape;
    line1Lbl_->setFrame(lines[0]);
    line2Lbl_->setFrame(lines[1]);
    line3Lbl_->setFrame(lines[2]);
    // A tile without a video is hidden with its old contents; setHidden(false) below brings it
    // back when it is given one.
    if (!mvItem_) {
        setHidden(true);
        return;
    }
    setHidden(false);
    defaultView_->setImage(Image::named("mv_list_bg.png"));
    // Called for a null cover too, so a reused tile does not go on showing the previous video's
    // picture.
    redrawImage(mvItem_->mvImage());
    line1Lbl_->setText(mvItem_->mvName());
    line2Lbl_->setText(mvItem_->mvSinger());
    // Both parts or nothing: with an empty size the line stays blank and does not end in a bare
    // slash.
    const bool both = !mvItem_->mvDuration().empty() && !mvItem_->mvSize().empty();
    line3Lbl_->setText(both ? mvItem_->mvDuration() + "/" + mvItem_->mvSize() : std::string());
    selectView_->setImage(Image::named("ipad_music_zhuanji_on.png"));
    setNeedsDisplay();
}

void MVCellView::redrawImage(const std::shared_ptr<ImageData>& image) {
    iconView_->setImage(image ? Image::withData(*image) : nullptr);
    iconView_->setNeedsDisplay();
}

Rect MVCellView::calculateRealRectWithIndex(int index, double offset, int) {
    return {double(index / 2) * 416 + 22, offset + 15, 210, 110};
}

void MVCellView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Read before the base class handles the end of the touch, so that handling cannot affect the
    // answer.
    const bool dragged = dragsEnclosingList(*this);
    // The delegate may drop the list that owns this tile, and this reference keeps the tile valid
    // until the method returns.
    auto keep = shared_from_this();
    View::touchesEnded(touches, event);
    if (touches.empty() || !mvItem_ || dragged) return;
    // Only a touch on the cover's ground opens the video.
    if (!defaultView_->frame().contains(touches.front()->locationInView(this))) return;
    auto item = mvItem_->mvItem();
    if (auto d = delegateVC_.lock()) d->handleMVOpened(item);
}

MVCell::MVCell(TableViewCellStyle, const std::string& reuseIdentifier)
    : TileRowCell(reuseIdentifier, 2, 2, 2, [](int i, int) { return Rect{i * 416.0, 0, 416, 115}; }) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

void MVCell::setCellWithData(const std::vector<KvMVPtr>* items, int line, int interfaceOrientation,
                             std::weak_ptr<MVCellViewDelegate> delegate) {
    for (auto& tile : tileViews()) tile->setOrientation(interfaceOrientation);
    TileRowCell::setCellWithData(items, line, interfaceOrientation, std::move(delegate));
    // Done after the base call so that these frames replace the 416-point ones of the
    // constructor's layout function: tile 1 goes to x = 288 and not 416. Landscape relies on that
    // function alone.
    if (orientation::isPortrait(interfaceOrientation))
        for (size_t i = 0; i < tileViews().size(); ++i) tileViews()[i]->setFrame({double(i) * 288, 0, 288, 115});
}

// Matches by pointer, so the caller must pass the very object the tile holds. A null item is
// turned away, as it would otherwise match the empty tiles.
void MVCell::setNeedDisplay(const KvMVPtr& item) {
    for (auto& tile : tileViews())
        if (item && tile->mvItem() == item) tile->setNeedsDisplay();
}
