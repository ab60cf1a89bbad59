/*
 * Shows one song as a table row: texts and pictures are painted in draw, while the download and
 * demand buttons are real subviews. setMusicName takes the row's data and, from the orientation
 * held at that moment, fills places_, which draw then reads; the orientation must therefore be set
 * before it. The setters that change painted state ask for a redraw. A button press reaches the
 * row through the button's superview, and the row passes its index to the callback.
 */
#include "shell/MusicInfoCell.h"

#include <algorithm>

#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

// The row's places in its four layouts.
struct Layout {
    // kLayouts fills these by position, so a new order here needs the same order in all four
    // entries.
    Rect icon, musicName, hq, pelto, singer, album, demand, download;
};
// Portrait with album, landscape with album, portrait without, landscape without. Without an
// album the album place is not computed: the last one stays.
const Layout kLayouts[4] = {
    {{5, 8, 24, 24}, {29, 12, 190, 18}, {219, 13, 30, 18}, {212, 13, 37, 18}, {259, 12, 74, 18}, {343, 12, 143, 18},
     {491, 0, 30, 42}, {526, 0, 62, 42}},
    {{12, 8, 24, 24}, {50, 12, 268, 18}, {318, 13, 30, 18}, {311, 13, 37, 18}, {359, 12, 110, 18}, {474, 12, 274, 18},
     {748, 0, 30, 42}, {790, 0, 62, 42}},
    {{5, 8, 24, 24}, {29, 12, 240, 18}, {269, 13, 30, 18}, {262, 13, 37, 18}, {304, 12, 115, 18}, {},
     {429, 0, 30, 42}, {478, 0, 62, 42}},
    {{8, 8, 24, 24}, {33, 12, 386, 18}, {419, 12, 30, 18}, {412, 13, 37, 18}, {450, 10, 225, 18}, {},
     {685, 0, 30, 42}, {734, 0, 62, 42}},
};

// The row view a button of it reports to: reached through the button's superview, so a button
// taken out of its row calls nothing.
MusicInfoCellView* rowOf(Control* sender) {
    return sender ? dynamic_cast<MusicInfoCellView*>(sender->superview()) : nullptr;
}

}  // namespace

// ---- DownloadButton ----

DownloadButton::DownloadButton(const Rect& frame) : Button(ButtonType::Custom, frame) {
    label_ = View::make<Label>(Rect{0, 4, 32, 30});
    label_->setBackgroundColor(Color::clear());
    label_->setTextColor(Color::rgb255(108, 73, 69));
    label_->setHighlighted(false);
    label_->setFont(Font::system(12));
    addSubview(label_);
    icon_ = View::make<ImageView>(Rect{2, 10, 26, 22});
    icon_->setHidden(true);
    addSubview(icon_);
}

// Swaps the icon's picture along with the state. The constructor gives the icon no picture, so it
// has none until this runs.
void DownloadButton::setEnabled(bool enabled) {
    icon_->setImage(Image::named(enabled ? "button_download.png" : "button_download_disable.png"));
    Button::setEnabled(enabled);
}

void DownloadButton::hideIcon(bool hidden) {
    icon_->setHidden(hidden);
    // Showing the icon also enables the button, which loads the picture the icon needs.
    if (!hidden) setEnabled(true);
}

// ---- MusicInfoCellView ----

MusicInfoCellView::MusicInfoCellView(const Rect& frame, bool) : View(frame) {
    setBackgroundColor(Color::clear());
    // If the picture cannot be loaded, iconImage_ stays empty and draw leaves the mark out.
    if (auto mark = Image::named("list_play.png")) iconImage_ = mark->stretchable(24, 24);

    downloadBtn_ = View::make<DownloadButton>(Rect{444, 0, 62, 42});
    downloadBtn_->setIsAccessibilityElement(true);
    downloadBtn_->addAction([](Control* sender) {
        if (auto* row = rowOf(sender)) row->toggleButton();
    }, control_event::TouchUpInside);
    addSubview(downloadBtn_);

    demandBtn_ = std::make_shared<Button>(ButtonType::Custom, Rect{688, 0, 30, 42});
    demandBtn_->setIsAccessibilityElement(true);
    demandBtn_->setAccessibilityLabel("dcmusicinfocellviewdemandBtn");
    demandBtn_->setBackgroundImage(Image::named("button_diange.png"), control_state::Normal);
    demandBtn_->setBackgroundImage(Image::named("button_diange_hl.png"), control_state::Highlighted);
    demandBtn_->addAction([](Control* sender) {
        if (auto* row = rowOf(sender)) row->onDemandButton();
    }, control_event::TouchUpInside);
    addSubview(demandBtn_);
}

void MusicInfoCellView::setMusicName(const std::string& name, const std::string& singer,
                                     const std::optional<std::string>& album, const std::string& buttonText) {
    musicName_ = name;
    downloadBtn_->setLable(buttonText);
    singer_ = singer;
    album_ = album;

    const bool portrait = orientation::isPortrait(orientation_);
    setFrame({0, 0, portrait ? 576.0 : 832.0, 60});
    // Entries 0 and 1 are with an album, 2 and 3 without, and landscape adds 1: landscape without
    // an album gives 2 + 1 = 3, a name 386 wide. An empty album string still counts as given.
    const Layout& l = kLayouts[(album ? 0 : 2) + (portrait ? 0 : 1)];
    places_.icon = l.icon;
    places_.musicName = l.musicName;
    places_.hq = l.hq;
    places_.pelto = l.pelto;
    places_.singer = l.singer;
    if (album) places_.album = l.album;
    places_.demand = l.demand;
    places_.download = l.download;
    demandBtn_->setFrame(places_.demand);
    downloadBtn_->setFrame(places_.download);

    setBackgroundColor(Color::clear());
    // Ends any red state, so setTextColor has to come after setMusicName to have an effect on the
    // row.
    resetDefaultTextColor();
}

// The colour given goes only to the download button's label; the painted texts turn a fixed red
// whatever it is.
void MusicInfoCellView::setTextColor(const Color& color) {
    isRed_ = true;
    downloadBtn_->setLableTextColor(color);
    setNeedsDisplay();
}

void MusicInfoCellView::resetDefaultTextColor() {
    isRed_ = false;
    setNeedsDisplay();
}

// The delegate is held weakly and only tested for being alive: once it is gone, neither callback
// runs. The callbacks receive the row's index, not the delegate.
void MusicInfoCellView::setDelegate(std::weak_ptr<void> delegate, Operation operation, Operation demandOperation) {
    delegate_ = std::move(delegate);
    operation_ = std::move(operation);
    demandOperation_ = std::move(demandOperation);
}

void MusicInfoCellView::setPELTO(bool pelto) {
    isPELTO_ = pelto;
    setNeedsDisplay();
}

void MusicInfoCellView::setIconView(ImagePtr image, bool hidden) {
    iconImage_ = std::move(image);
    setIconViewHidden(hidden);
}

void MusicInfoCellView::setIconViewHidden(bool hidden) {
    isShowIcon_ = !hidden;
    setNeedsDisplay();
}

// Hides neither button: both are made visible, and hidden = true disables them instead.
void MusicInfoCellView::setDemandButtonHidden(bool hidden) {
    for (Button* b : {static_cast<Button*>(downloadBtn_.get()), demandBtn_.get()}) {
        b->setHidden(false);
        b->setEnabled(!hidden);
    }
}

void MusicInfoCellView::toggleButton() {
    if (delegate_.expired() || !operation_) return;
    // The index is read at the press, so a reused row reports the song it shows now.
    operation_(index_);
}

void MusicInfoCellView::onDemandButton() {
    if (delegate_.expired() || !demandOperation_) return;
    demandOperation_(index_);
}

void MusicInfoCellView::draw(cairo_t* cr, const Rect&) {
    // Places are relative to the row, so each is shifted by the origin of the bounds before
    // painting.
    const Point o = bounds().origin;
    auto at = [&](const Rect& r) { return Rect{o.x + r.minX(), o.y + r.minY(), r.width(), r.height()}; };
    text::Style s;
    s.font = Font::boldSystem(16);
    s.color = isRed_ ? Color::rgb255(255, 0, 0) : Color::rgb255(58, 75, 91);
    s.alignment = TextAlignment::Left;
    s.lineBreak = LineBreakMode::TruncateTail;
    if (musicName_) {
        // The search-service mark overlaps the name's end: the name stops where the mark starts.
        Rect name = places_.musicName;
        // In portrait with an album the name runs from 29 to 219 and the mark starts at 212, so
        // the width drops from 190 to 183. The lower bound of 0 keeps the width from going
        // negative.
        if (isPELTO_) name.size.width = std::max(0.0, std::min(name.maxX(), places_.pelto.minX()) - name.minX());
        text::draw(cr, *musicName_, at(name), s);
    }
    if (isPELTO_)
        if (auto mark = Image::named("music_list_pelto.png")) mark->drawInRect(cr, at(places_.pelto));
    if (singer_) text::draw(cr, *singer_, at(places_.singer), s);
    if (album_) text::draw(cr, *album_, at(places_.album), s);
    if (isShowIcon_ && iconImage_) iconImage_->drawInRect(cr, at(places_.icon));
}

// ---- MusicInfoCell ----

MusicInfoCell::MusicInfoCell(TableViewCellStyle style, const std::string& reuseIdentifier, bool enableTouch)
    : TableViewCell(style, reuseIdentifier) {
    // Loops over a copy, because removeFromSuperview changes the list of subviews being walked.
    for (auto& v : std::vector<ViewPtr>(contentView()->subviews())) v->removeFromSuperview();
    musicInfoView_ = View::make<MusicInfoCellView>(Rect{0, 0, bounds().width(), bounds().height()}, enableTouch);
    musicInfoView_->setOpaque(true);
    contentView()->addSubview(musicInfoView_);
}

void MusicInfoCell::setCellBackgroundColor(const Color& color) {
    auto bg = View::make(Rect{0, 0, bounds().width(), bounds().height()});
    bg->setBackgroundColor(color);
    setBackgroundView(bg);
}

// Works through the background view: leaving the highlight sets it to clear, whatever colour
// setCellBackgroundColor gave before.
void MusicInfoCell::setHighlighted(bool highlighted, bool) {
    setCellBackgroundColor(highlighted ? Color::rgb255(211, 237, 255) : Color::clear());
}
