/*
 * Lays out and draws one history row. setRecord keeps the record and runs caclRect, which picks
 * the column of places, cuts the message into lines and stores both; draw then only reads them.
 * reLayout just stores the orientation, so it has to come before setRecord or caclRect to take
 * effect. Taps on the song bar go through a transparent subview to the touch delegate.
 */
#include "account/KvDRecordCell.h"

#include "LvUtils/LvUtil.h"
#include "account/UserManager.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Image.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

// The places of a record row by direction, and for sent rows by orientation class.
struct Column {
    Rect icon, nickName, time, top, musicNameBg, playbtn, musicName;
};
// Received rows hang on the left edge, so one column serves both orientations.
const Column kReceived{{24, 8, 54, 54},   {15, 80, 70, 12},  {15, 98, 70, 12},  {86, 8, 443, 72},
                           {110, 18, 397, 39}, {453, 18, 54, 39}, {120, 27, 360, 20}};
const Column kSentPortrait{{479, 8, 54, 54}, {470, 80, 70, 12}, {470, 98, 70, 12}, {28, 8, 443, 72},
                               {52, 18, 397, 39}, {395, 18, 54, 39}, {60, 27, 360, 20}};
// The sent bubble of the portrait column moved right by 256, the difference between the table
// widths 832 and 576; the face, name and time move by 258.
const Column kSentLandscape{{737, 8, 54, 54},  {728, 80, 70, 12}, {728, 98, 70, 12}, {284, 8, 443, 72},
                                {308, 18, 397, 39}, {651, 18, 54, 39}, {316, 27, 360, 20}};

constexpr double kLineHeight = 37;

text::Style style(double size, const Color& color, TextAlignment alignment) {
    text::Style s;
    s.font = Font::system(size);
    s.color = color;
    s.alignment = alignment;
    s.lineBreak = LineBreakMode::TruncateTail;
    return s;
}

// A line of text in a rectangle lower than the font's line: the line shows whole below its top.
void drawLine(cairo_t* cr, const std::string& line, const Rect& r, const text::Style& s) {
    const double h = std::max(r.height(), s.font.lineHeight());
    text::draw(cr, line, r, s, 0, {r.x(), r.y(), r.width(), h});
}

void drawPicture(cairo_t* cr, const char* name, const Rect& r) {
    if (auto picture = Image::named(name)) picture->drawInRect(cr, r);
}

}  // namespace

KvDRecordCellView::KvDRecordCellView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    // The size is a placeholder until caclRect lays the view over the song bar.
    tapView_ = View::make(Rect{0, 0, 10, 10});
    tapView_->setTag(kTapViewTag);
    tapView_->setBackgroundColor(Color::clear());
    // The view holds the recogniser, which dies with it, so the action may hold the view by pointer.
    tapView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { onTap(); }));
    addSubview(tapView_);
}

// Font size and width must stay the same as in draw, or lines would be cut at other places than
// they are drawn. It needs no view, so row heights can be computed before a cell exists.
std::vector<std::string> KvDRecordCellView::messageLinesOf(const KvDemandRecord& row) {
    const Font font = Font::system(16);
    return LvUtil::splitNSString(row.messageText(), 397, &font);
}

void KvDRecordCellView::onTap() {
    // The delegate is held weakly; a tap is dropped when it is gone or the row has no song record.
    auto d = touchDelegate_.lock();
    if (d && record_ && record_->songRecord()) d->handlePlayMedia(record_->songRecord()->mediaInfo());
}

void KvDRecordCellView::setRecord(KvDemandRecordPtr record, bool forceEdit) {
    record_ = std::move(record);
    _isEdit = forceEdit || (record_ && record_->isEditing());
    caclRect();
    setNeedsDisplay();
}

void KvDRecordCellView::caclRect() {
    if (!record_) return;
    Rect f = frame();
    // A more row needs just its text place. The other places keep their values from an earlier
    // record, and draw leaves early for such a row too, so they are not drawn.
    if (record_->isMore()) {
        setFrame({f.x(), f.y(), f.width(), 40});
        places_.more = {100, 12, 100, 100};
        return;
    }
    // The height is taken from the record and not computed here, so it must be set on the record
    // before this runs.
    setFrame({f.x(), f.y(), f.width(), double(record_->height())});
    const bool portrait = orientation::isPortrait(_orientation);
    const Column& c = !record_->isFromMe() ? kReceived : portrait ? kSentPortrait : kSentLandscape;
    places_.icon = c.icon;
    places_.nickName = c.nickName;
    places_.time = c.time;
    places_.top = c.top;
    places_.musicNameBg = c.musicNameBg;
    places_.playbtn = c.playbtn;
    places_.musicName = c.musicName;
    tapView_->setFrame({c.musicNameBg.x(), c.musicNameBg.y(), c.musicNameBg.width() + c.playbtn.width(),
                        c.musicNameBg.height()});
    // The lines are cached here while draw reads the prefix live, so a changed message or buddy
    // name needs another caclRect to keep the two in step.
    lines_ = messageLinesOf(*record_);
    // The bottom piece follows the last line: with three lines in a received row it starts at 8 +
    // 72 + 3 * 37 = 191. With no lines it joins the top piece at 80.
    places_.bottom = {c.top.x(), c.top.maxY() + kLineHeight * double(lines_.size()), _bottomSize.width, _bottomSize.height};
    auto mask = Image::named("diange_delete_bg.png");
    // Unlike the columns, the mask follows the orientation for received rows too. It ends at the
    // table's right edge, so a picture 76 wide would start at 500 in portrait; without the picture
    // its width is 0.
    const double W = portrait ? kPortraitWidth : kLandscapeWidth, P = mask ? mask->size().width : 0;
    places_.editMask = {W - P, frame().y(), P, frame().height()};
}

void KvDRecordCellView::draw(cairo_t* cr, const Rect&) {
    if (!record_) return;
    if (record_->isMore()) {
        text::draw(cr, record_->isPulling() ? "正在拉取更多" : "拉取更多失败", places_.more,
                   style(16, Color::gray(), TextAlignment::Left));
        return;
    }
    // May be null; the name, time and song title are then left out, while the bubble is still
    // drawn.
    const auto& entry = record_->songRecord();
    const bool sent = record_->isFromMe();
    drawPicture(cr, "diange_userface_bg.png", places_.icon);
    if (record_->iconImage()) record_->iconImage()->drawInRect(cr, places_.icon.insetBy(3, 3));
    drawPicture(cr, sent ? "diange_hist_sent_top.png" : "diange_hist_receive_top.png", places_.top);

    std::string name;
    if (sent) {
        // Looked up at each draw, so a sent row shows whoever is logged in now, and no name when
        // nobody is.
        if (auto user = UserManager::shareUserManager().getLoginUser()) name = user->nickName();
    } else if (entry && entry->buddy() && entry->buddy()->kivoName()) {
        name = *entry->buddy()->kivoName();
    }
    if (!name.empty()) drawLine(cr, name, places_.nickName, style(14, Color::rgb255(39, 39, 39), TextAlignment::Center));
    // Without this check a missing date would show as "00-00-00", which timeText still returns for
    // a date of fewer than five parts. A date of 2012-05-03-14-07 shows as 14:07.
    if (entry && entry->date())
        drawLine(cr, record_->timeText(), places_.time, style(14, Color::rgb255(56, 92, 121), TextAlignment::Center));

    drawPicture(cr, "diange_hist_music_bg.png", places_.musicNameBg);
    const auto& media = entry ? entry->mediaInfo() : nullptr;
    if (media)
        text::draw(cr, media->songName(), places_.musicName, style(16, Color::rgb255(86, 84, 84), TextAlignment::Left));
    // Drawn after the title, because their places overlap: in a received row the title reaches to
    // 480 and the mark starts at 453, so the mark covers the end of a long title.
    drawPicture(cr, record_->isPlaying() ? "diange_hist_music_pause.png" : "diange_hist_music_play.png", places_.playbtn);

    const auto& lines = lines_;
    const Rect& top = places_.top;
    const double x = places_.musicNameBg.x() + 2, firstLine = top.y() + top.height();
    const text::Style lineStyle = style(16, Color::rgb255(86, 84, 84), TextAlignment::Left);
    for (size_t i = 0; i < lines.size(); ++i) {
        const double y = firstLine + kLineHeight * double(i);
        // Each line brings its own 37-high strip of bubble, drawn before its text so as not to
        // cover it. In a received row the strips start at 80, 117, 154.
        drawPicture(cr, sent ? "diange_hist_sent_center.png" : "diange_hist_receive_center.png",
                    {top.x(), y, top.width(), kLineHeight});
        text::draw(cr, lines[i], {x, y, _moodSize.width, _moodSize.height}, lineStyle);
    }
    // The prefix again over the first line's start, so that part shows in the prefix colour.
    text::draw(cr, record_->prefixText(), {x, firstLine, _moodSize.width, kLineHeight},
               style(16, Color::rgb255(56, 92, 121), TextAlignment::Left));
    drawPicture(cr, sent ? "diange_hist_sent_bottom.png" : "diange_hist_receive_bottom.png", places_.bottom);
    // Last, so that the mask lies over the bubble and the face.
    if (_isEdit) drawPicture(cr, "diange_delete_bg.png", places_.editMask);
}

KvDRecordCell::KvDRecordCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    // Only a starting size: caclRect replaces the height for each record and keeps the width.
    recordView_ = View::make<KvDRecordCellView>(Rect{0, 0, 827, 60});
    contentView()->addSubview(recordView_);
}
