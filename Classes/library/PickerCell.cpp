/*
 * Paints a song picker row in one view instead of a label per column. The cell forwards its
 * setters to that view, which stores the values and draws them on the next repaint. Column
 * positions are looked up from the current width at each draw, so nothing is cached across a
 * resize.
 */
#include "library/PickerCell.h"

#include "kit/ui/Text.h"

using namespace kit;

namespace {
constexpr double kTextTop = 11, kTextHeight = 20, kPeltoWidth = 37, kPeltoHeight = 18;
}

PickerCellView::PickerCellView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    // Lets the view follow the cell's content view, whose bounds at construction may not be the
    // final row size.
    setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    iconImage_ = Image::named("button_add.png");
}

void PickerCellView::setMusicName(const std::string& name, const std::string& singerAlbum,
                                  const std::string& duration, bool isSelected) {
    musicName_ = name;
    singerAlbum_ = singerAlbum;
    duration_ = duration;
    // Also requests the repaint for the texts stored above; setPELTO requests none, so call it
    // before this method.
    setSelect(isSelected);
}

void PickerCellView::setSelect(bool selected) {
    iconImage_ = Image::named(selected ? "button_add_had.png" : "button_add.png");
    setNeedsDisplay();
}

const PickerCellView::Columns& PickerCellView::columns() const {
    // A landscape row is the width of the landscape page.
    return bounds().width() > 800 ? kLandscape : kPortrait;
}

Rect PickerCellView::markFrame() const {
    const Rect b = bounds();
    return {b.width() - kMarkSize - 30, (b.height() - kMarkSize) / 2, kMarkSize, kMarkSize};
}

void PickerCellView::draw(cairo_t* cr, const Rect&) {
    const Columns& c = columns();
    text::Style s;
    s.color = Color::rgb255(58, 75, 91);
    s.alignment = TextAlignment::Left;
    s.lineBreak = LineBreakMode::TruncateTail;
    s.font = Font::boldSystem(16);
    double nameWidth = c.nameWidth;
    // Reserves room for the mark and its gap of 4: in portrait 270 - 41 = 229, so the mark ends at
    // 20 + 229 + 4 + 37 = 290 at most, short of the next column at 300.
    if (isPELTO_) nameWidth -= kPeltoWidth + 4;
    text::draw(cr, musicName_, {c.name, kTextTop, nameWidth, kTextHeight}, s);
    if (isPELTO_) {
        // Measured while the style still holds the bold font the name was drawn with; a short name
        // pulls the mark in close behind it.
        const double width = std::min(nameWidth, text::describe(musicName_, s, nameWidth, kTextHeight).size.width);
        if (auto mark = Image::named("music_list_pelto.png"))
            mark->drawInRect(cr, {c.name + width + 4, (bounds().height() - kPeltoHeight) / 2, kPeltoWidth, kPeltoHeight});
    }
    s.font = Font::system(16);
    text::draw(cr, singerAlbum_, {c.singerAlbum, kTextTop, c.singerAlbumWidth, kTextHeight}, s);
    text::draw(cr, duration_, {c.duration, kTextTop, c.durationWidth, kTextHeight}, s);
    if (iconImage_) iconImage_->drawInRect(cr, markFrame());
    if (auto line = Image::named("line.png")) line->drawInRect(cr, {0, bounds().height() - 1, bounds().width(), 1});
}

PickerCell::PickerCell(TableViewCellStyle style, std::string reuseIdentifier, bool)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    view_ = View::make<PickerCellView>(contentView()->bounds());
    contentView()->addSubview(view_);
}
