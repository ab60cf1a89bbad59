/*
 * Draws a song row by hand: the cell owns one view, passes the song's data to it, and draw()
 * paints texts and marks from the view's fields at fixed offsets. The setters for the marks only
 * store their values, while setMusicName also asks for a redraw. Highlighting changes just the
 * cell's own background, behind the view.
 */
#include "playerui/PlayListCell.h"

#include "kit/ui/Text.h"

using namespace kit;

PlayListCellView::PlayListCellView(const Rect& frame, bool) : View(frame) {
    setBackgroundColor(Color::clear());
    if (auto mark = Image::named("list_play.png")) iconImage_ = mark->stretchable(24, 24);
}

void PlayListCellView::setMusicName(const std::string& name, const std::string& singer, const std::string& duration) {
    musicName_ = name;
    singer_ = singer;
    duration_ = duration;
    setBackgroundColor(Color::clear());
    setNeedsDisplay();
}

void PlayListCellView::setIconView(ImagePtr image, bool hidden) {
    iconImage_ = std::move(image);
    isShowIcon_ = !hidden;
}

void PlayListCellView::draw(cairo_t* cr, const Rect&) {
    Point o = bounds().origin;
    text::Style s;
    s.font = Font::system(16);
    s.color = Color::rgb255(34, 34, 34);
    s.alignment = TextAlignment::Left;
    s.lineBreak = LineBreakMode::TruncateTail;
    auto at = [&](double x, double y, double w, double h) { return Rect{o.x + x, o.y + y, w, h}; };
    // Columns are fixed x ranges inside the 354 width: name 24 to 167, mark 170 to 207, singer 213
    // to 297, duration 307 to 344. Longer text is cut at the tail.
    if (musicName_) text::draw(cr, *musicName_, at(24, 12, 143, 18), s);
    if (isPELTO_)
        if (auto mark = Image::named("music_list_pelto.png")) mark->drawInRect(cr, at(170, 14, 37, 18));
    if (singer_) text::draw(cr, *singer_, at(213, 12, 84, 18), s);
    if (duration_) text::draw(cr, *duration_, at(307, 12, 37, 18), s);
    if (isShowIcon_ && iconImage_) iconImage_->drawInRect(cr, at(0, 10, 24, 24));
}

PlayListCell::PlayListCell(TableViewCellStyle style, const std::string& reuseIdentifier, bool enableTouch)
    : TableViewCell(style, reuseIdentifier) {
    // Walks a copy of the list, since removing a view from its superview changes the list itself.
    for (auto& v : std::vector<ViewPtr>(contentView()->subviews())) v->removeFromSuperview();
    musicInfoView_ = View::make<PlayListCellView>(Rect{0, 0, 354, bounds().height()}, enableTouch);
    musicInfoView_->setOpaque(true);
    musicInfoView_->setUserInteractionEnabled(false);
    contentView()->addSubview(musicInfoView_);
}

void PlayListCell::setCellBackgroundColor(const Color& c) {
    auto bg = View::make(frame());
    bg->setBackgroundColor(c);
    setBackgroundView(bg);
}

void PlayListCell::setHighlighted(bool highlighted, bool) {
    setBackgroundColor(highlighted ? Color::rgb255(211, 237, 255) : Color::clear());
}
