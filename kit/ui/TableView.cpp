/*
 * Shows rows from a data source in a scrolling view, holding cells just for the rows in sight.
 * measure() asks for section and row counts, heights and headers and turns them into positions;
 * tileRows(), run at each layout, pools the cells that left the bounds, fetches the missing ones
 * and sets their private state before laying them out. Edits to rows or sections end in a full
 * reload, put off while an update block is open. Touches select rows, while a swipe recognizer and
 * the minus controls feed one pending delete confirmation, shared through confirmRow_.
 */
#include "kit/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Text.h"

namespace kit {
namespace {

// Grouped tables inset their rows and leave a gap above each section, and above the first one
// also the section spacing, so a table placed a little above its container's top still shows
// its first card whole. The inset grows with a wide table, as the platform's did: 10 points up
// to 400 wide, else 6 % of the width kept within 31 to 45 points.
constexpr double kGroupedGap = 10, kGroupedTopSpacing = 10, kGroupedCorner = 8;
// At 500 wide 6 % is 30, raised to 31; at 600 it is 36; at 768 it is 46.08, cut to 45. The inset
// therefore jumps from 10 to 31 just past 400.
double groupedInset(double width) {
    if (width <= 400) return 10;
    return std::clamp(width * 0.06, 31.0, 45.0);
}
// Used twice: layoutSubviews() keeps the content out of this column and draw() puts the chevron in
// it.
constexpr double kAccessoryWidth = 20;

// ---- Editing ----
// A swipe: the finger travels this far across a row, at least twice as far across as along.
constexpr double kSwipeDistance = 30;
// The padding goes on both sides of the button's title; the margin lies between the button and the
// cell's right edge.
constexpr double kConfirmHeight = 30, kConfirmPadding = 10, kConfirmMargin = 10;
// The diameter of the drawn disc. The control's frame is 8 points larger, which gives the finger
// more room.
constexpr double kControlSize = 24;

// The round red minus at the left of a row in editing mode.
class DeleteControl : public Button {
public:
    // The red disc's radius is 2 less than the white one's, which leaves a white ring; the bar is
    // half as long as the disc is wide.
    void draw(cairo_t* cr, const Rect&) override {
        Rect b = bounds();
        double r = kControlSize / 2, cx = b.midX(), cy = b.midY();
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, r - 2, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.85, 0.12, 0.1);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - r / 2, cy - 1.5, r, 3);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    }
};

// Watches the table's touches: a horizontal swipe across a row, and a touch that lands beside a
// confirmation button. The table is its view; it cancels nothing until it recognises a swipe.
class SwipeToDeleteRecognizer : public GestureRecognizer {
public:
    // The table owns this recognizer, so the pointer back is a plain one; a shared pointer would
    // keep both alive for good.
    explicit SwipeToDeleteRecognizer(TableView* table) : table_(table) {}

protected:
    // Measured in the table's superview, which neither scrolls with the rows nor turns with the
    // device as the window's own coordinates do.
    void began(const Touch& t) override {
        start_ = t.locationInView(table_->superview());
        if (auto row = table_->deleteConfirmationRow()) {
            // The button takes its own taps; any other touch puts it away.
            auto cell = table_->cellForRowAtIndexPath(*row);
            // The cell is null once the row has scrolled out of sight, and then any touch puts the
            // confirmation away. The conditional makes a temporary pointer, which the const
            // reference keeps alive to the end of the block.
            const ViewPtr& button = cell ? cell->deleteConfirmationButton() : nullptr;
            if (!button || !button->pointInside(t.locationInView(button.get()), nullptr)) {
                table_->hideDeleteConfirmation();
                setState(State::Failed);
            }
            return;
        }
        // Row positions are in the table's own coordinates, which move with the content, so the
        // point is converted again here rather than taken from start_.
        row_ = table_->indexPathForRowAtPoint(t.locationInView(table_));
        // A row that cannot be swiped leaves the touch to the table (and its scrolling) at once.
        if (!row_ || !table_->canSwipeRowAtIndexPath(*row_)) setState(State::Failed);
    }
    void moved(const Touch& t) override {
        Point p = t.locationInView(table_->superview());
        double dx = std::abs(p.x - start_.x), dy = std::abs(p.y - start_.y);
        // 40 across and 18 along is a swipe, as 36 is not more than 40; 40 across and 22 along
        // fails. With 20 across and 8 along neither test holds, and the gesture stays open for the
        // next move.
        if (dy > kSwipeDistance / 2 && dy * 2 > dx) {
            setState(State::Failed);
        } else if (dx >= kSwipeDistance && dx >= 2 * dy && row_) {
            // The row is copied before the state changes, so nothing that change sets off can
            // alter the index handed to the table.
            auto row = *row_;
            setState(State::Recognized);
            table_->swipeRowAtIndexPath(row);
        }
    }
    // The last position is judged like a move, so a quick flick that first passes the distance
    // when the finger lifts still counts. What is undecided after that fails.
    void ended(const Touch& t) override {
        moved(t);
        if (state() == State::Possible) setState(State::Failed);
    }

private:
    TableView* table_;
    Point start_;
    std::optional<IndexPath> row_;
};

// ---- Sections ----
constexpr double kTitleHeaderInset = 12;
constexpr double kIndexStep = 16, kIndexMargin = 6;

// The index at the right edge: the titles stacked and centred; a touch on it, or a finger moving
// along it, picks the title under the finger.
class SectionIndexView : public View {
public:
    void setTitles(std::vector<std::string> titles) {
        titles_ = std::move(titles);
        setNeedsDisplay();
    }
    // The height of one title and the top of the first, for the view's height.
    double step() const {
        if (titles_.empty()) return kIndexStep;
        // Titles stand 16 apart until they no longer fit, then share the height less both margins:
        // 26 titles in 300 points get 288 / 26, about 11.1 each. The inner max keeps the step
        // above zero in a very low view, since indexAt() divides by it.
        return std::min(kIndexStep, std::max(1.0, bounds().height() - 2 * kIndexMargin) / double(titles_.size()));
    }
    // Centres the stack: 10 titles in 300 points start at (300 - 160) / 2 = 70.
    double firstTop() const { return (bounds().height() - step() * double(titles_.size())) / 2; }
    // A finger above the first title or below the last picks the nearest one. The early return is
    // needed because std::clamp requires its low bound not to exceed its high one, and without
    // titles the high one would be -1.
    int indexAt(double y) const {
        if (titles_.empty()) return -1;
        return std::clamp(int(std::floor((y - firstTop()) / step())), 0, int(titles_.size()) - 1);
    }

    void draw(cairo_t* cr, const Rect&) override {
        // The font shrinks along with the step when titles are crowded.
        const Font font = Font::boldSystem(std::min(12.0, step() - 2));
        const double w = bounds().width(), h = step();
        double y = firstTop();
        text::Style style{font, Color::rgb255(82, 96, 112), TextAlignment::Center, LineBreakMode::Clip, 1};
        for (const auto& title : titles_) {
            text::draw(cr, title, {0, y + (h - font.lineHeight()) / 2, w, font.lineHeight()}, style);
            y += h;
        }
    }
    // Forgetting the last index lets a new touch on the same title jump again, for example after
    // the user has scrolled away.
    void touchesBegan(const TouchSet& touches, const Event&) override {
        lastIndex_ = -1;
        touched(touches);
    }
    void touchesMoved(const TouchSet& touches, const Event&) override { touched(touches); }
    // Nothing is left to do at the end of a touch: the jump was made when the finger came down or
    // moved.
    void touchesEnded(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}

private:
    void touched(const TouchSet& touches) {
        // The table adds this view as its direct subview, so the superview is the table; anywhere
        // else the touch is ignored.
        auto* table = dynamic_cast<TableView*>(superview());
        if (touches.empty() || !table) return;
        int index = indexAt(touches.front()->locationInView(this).y);
        if (index < 0 || index == lastIndex_) return;
        // A title is reported when the finger reaches it, not at each small move within it, so the
        // table does not scroll again to the same section.
        lastIndex_ = index;
        table->sectionIndexTouched(index);
    }
    std::vector<std::string> titles_;
    int lastIndex_ = -1;
};

}  // namespace

// ---- TableViewCell ----

TableViewCell::TableViewCell(TableViewCellStyle, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), reuseIdentifier_(std::move(reuseIdentifier)), content_(View::make()) {
    // The style argument is unused, and the 320 by 44 frame is just a starting size: tileRows()
    // gives the cell its real one.
    setBackgroundColor(Color::white());
    addSubview(content_);
}

// Made at the first call, so a cell that fills its content view itself need not carry a label. Its
// highlighted colour comes into play through showSelectionState().
Label* TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = View::make<Label>();
        textLabel_->setFont(Font::boldSystem(20));
        textLabel_->setHighlightedTextColor(Color::white());
        content_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_.get();
}

void TableViewCell::setBackgroundView(ViewPtr v) {
    if (background_) background_->removeFromSuperview();
    background_ = std::move(v);
    // Index 0 puts it behind the content and the selected background. A null view just takes the
    // old one away.
    if (background_) insertSubview(background_, 0);
    showSelectionState();
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(v);
    // Directly below the content means above the ordinary background, whichever of the two was set
    // first.
    if (selectedBackground_) insertSubviewBelow(selectedBackground_, content_.get());
    // Hides the new view at once if the cell is not selected; otherwise it would show until the
    // next change of selection.
    showSelectionState();
    setNeedsLayout();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType a) {
    accessory_ = a;
    setNeedsLayout();
}

// Selection and highlight are separate flags, so a selected row stays lit when a touch on it ends.
// The second argument is ignored and the change is immediate.
void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    showSelectionState();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    showSelectionState();
}

void TableViewCell::showSelectionState() {
    bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (selectedBackground_) selectedBackground_->setHidden(!on);
    // The ordinary background gives way just when there is a selected one to take its place.
    if (background_) background_->setHidden(on && selectedBackground_);
    if (textLabel_) textLabel_->setHighlighted(on);
}

// Clears the selection and nothing else. Text, accessory and background views remain from the
// former row, so a data source has to set them again for each row.
void TableViewCell::prepareForReuse() {
    selected_ = highlighted_ = false;
    showSelectionState();
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    double line = separator_ ? 1 : 0;
    double accessory = accessory_ == TableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
    double indent = editingControl_ ? kEditingIndent : 0;
    if (background_) background_->setFrame(b);
    if (selectedBackground_) selectedBackground_->setFrame(b);
    // The content gets what the controls leave: a 320 by 44 cell with a chevron and a separator,
    // not editing, has 300 by 43. The backgrounds keep the full bounds.
    content_->setFrame({indent, 0, std::max(0.0, b.width() - accessory - indent), std::max(0.0, b.height() - line)});
    // The frame is 32 square around a disc of 24. The extra 8 is counted in the vertical centring;
    // across, the disc's centre comes 2 points right of the middle of the indent.
    if (editingControl_)
        editingControl_->setFrame({(kEditingIndent - kControlSize) / 2 - 2, (b.height() - kControlSize - 8) / 2,
                                   kControlSize + 8, kControlSize + 8});
    if (confirmButton_) {
        // The width was measured from the title when showEditing() made the button; here just its
        // place and height are set.
        double w = confirmButton_->frame().width();
        confirmButton_->setFrame({b.width() - w - kConfirmMargin, (b.height() - kConfirmHeight) / 2, w, kConfirmHeight});
    }
    // Must follow the content view's frame, whose new size it reads.
    if (textLabel_) textLabel_->setFrame({10, 0, std::max(0.0, content_->bounds().width() - 20), content_->bounds().height()});
}

// With a selected background view the gradient is left out, as that view shows the selection
// instead.
bool TableViewCell::showsSelectionColor() const {
    return (selected_ || highlighted_) && !selectedBackground_ && selectionStyle_ != TableViewCellSelectionStyle::None;
}

// Traces the cell's outline clockwise, rounding just the corners at the ends of a group. The
// radius is held to half the shorter side: a row 12 high with an inset of 0.5 gets 5.5 instead of
// 8.
void TableViewCell::groundPath(cairo_t* cr, double inset) const {
    Rect b = bounds();
    const double x0 = inset, y0 = inset, x1 = b.width() - inset, y1 = b.height() - inset;
    const bool top = grouped_ == GroupedPosition::Top || grouped_ == GroupedPosition::Single;
    const bool bottom = grouped_ == GroupedPosition::Bottom || grouped_ == GroupedPosition::Single;
    const double r = std::min(kGroupedCorner, std::min(x1 - x0, y1 - y0) / 2);
    // Without a new sub-path the first arc would be joined by a line to whatever point the context
    // was left at.
    cairo_new_sub_path(cr);
    if (top) {
        cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 1.5 * M_PI);
        cairo_arc(cr, x1 - r, y0 + r, r, 1.5 * M_PI, 2 * M_PI);
    } else {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y0);
    }
    // cairo_arc first draws a line from the current point to its own start, and that line is the
    // right side of the cell.
    if (bottom) {
        cairo_arc(cr, x1 - r, y1 - r, r, 0, 0.5 * M_PI);
        cairo_arc(cr, x0 + r, y1 - r, r, 0.5 * M_PI, M_PI);
    } else {
        cairo_line_to(cr, x1, y1);
        cairo_line_to(cr, x0, y1);
    }
    cairo_close_path(cr);
}

void TableViewCell::draw(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    const bool grouped = grouped_ != GroupedPosition::None;
    // The painting order matters: ground, then selection, then outline, then chevron, each over
    // the one before.
    if (grouped) {
        const Color& bg = backgroundColor();
        groundPath(cr, 0);
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
        cairo_fill(cr);
    }
    const bool selection = showsSelectionColor();
    if (selection) {
        // The platform's selection: a vertical gradient, blue or grey by the style.
        const bool blue = selectionStyle_ == TableViewCellSelectionStyle::Blue;
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, b.height());
        if (blue) {
            cairo_pattern_add_color_stop_rgb(g, 0, 5 / 255.0, 140 / 255.0, 245 / 255.0);
            cairo_pattern_add_color_stop_rgb(g, 1, 1 / 255.0, 93 / 255.0, 230 / 255.0);
        } else {
            cairo_pattern_add_color_stop_rgb(g, 0, 0.73, 0.73, 0.73);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.55, 0.55);
        }
        if (grouped) groundPath(cr, 0);
        else cairo_rectangle(cr, 0, 0, b.width(), b.height());
        cairo_set_source(cr, g);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this gives up just the one taken
        // at creation.
        cairo_pattern_destroy(g);
    }
    if (grouped && separator_) {
        groundPath(cr, 0.5);
        cairo_set_source_rgba(cr, separator_->r, separator_->g, separator_->b, separator_->a);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    if (accessory_ == TableViewCellAccessoryType::DisclosureIndicator) {
        // A chevron pointing right, centred in the accessory column; white on the selection.
        double x = b.width() - kAccessoryWidth / 2 - 2, y = b.height() / 2;
        // A cell with a selected background view does not count as a selection here, so its
        // chevron stays grey.
        if (selection) cairo_set_source_rgb(cr, 1, 1, 1);
        else cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_set_line_width(cr, 2.5);
        // In a cell 320 wide the chevron runs from 304 to 310, within the column that starts at
        // 300.
        cairo_move_to(cr, x - 4, y - 6);
        cairo_line_to(cr, x + 2, y);
        cairo_line_to(cr, x - 4, y + 6);
        cairo_stroke(cr);
    }
}

// ---- TableView ----

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Plain ? Color::white() : Color::rgb255(215, 217, 223));
    installSwipeRecognizer();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    // The table keeps the delegate under its full type for its own questions, and the scroll view
    // keeps it for scrolling. Both are set here so that they stay the same object.
    delegate_ = d;
    ScrollView::setDelegate(std::move(d));
}

void TableView::setBackgroundView(ViewPtr v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        // Touches on the background must reach the table.
        backgroundView_->setUserInteractionEnabled(false);
        insertSubview(backgroundView_, 0);
    }
    setNeedsLayout();
}

// Asks about every section and row, seen or not, since each position depends on the heights before
// it. In a grouped table without headers, two rows of 44 lie at 20 and 64 and end at 108, and the
// next section starts at 118.
void TableView::measure() {
    // The headers must leave the view before their records are cleared, or the old ones would stay
    // on screen beside the new.
    for (auto& s : sections_)
        if (s.header) s.header->removeFromSuperview();
    sections_.clear();
    auto ds = dataSource_.lock();
    auto dl = delegate_.lock();
    // Without a data source the count is 0, so the loop below can use ds unchecked. Negative
    // counts are taken as 0.
    int count = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
    double y = 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        if (style_ == TableViewStyle::Grouped) y += kGroupedGap + (s == 0 ? kGroupedTopSpacing : 0);
        sec.top = y;
        sec.header = dl ? dl->viewForHeaderInSection(this, s) : nullptr;
        // The delegate's own view wins; the title is asked for when there is none, and an empty
        // title makes no header.
        if (!sec.header)
            if (auto title = ds->titleForHeaderInSection(this, s); title && !title->empty()) sec.header = makeTitleHeader(*title);
        auto h = dl ? dl->heightForHeaderInSection(this, s) : std::nullopt;
        // A height from the delegate holds even without a header, and then leaves an empty space
        // above the rows.
        sec.headerHeight = h ? *h : (sec.header ? headerHeight_ : 0);
        y += sec.headerHeight;
        int rows = std::max(0, ds->numberOfRowsInSection(this, s));
        for (int r = 0; r < rows; ++r) {
            auto rh = dl ? dl->heightForRowAtIndexPath(this, {s, r}) : std::nullopt;
            // The tops must not decrease within a section, because indexPathForRowAtPoint()
            // searches them by halving.
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(rh ? *rh : rowHeight_);
            y += sec.rowHeights.back();
        }
        if (sec.header) addSubview(sec.header);
        sections_.push_back(std::move(sec));
    }
    contentHeight_ = y;
    // Set before the content size, since the tiling that may follow from it would otherwise call
    // measure() again.
    measured_ = true;
    // Comes before any tiling, because the presence of the index decides how wide the rows are.
    updateSectionIndex(ds);
    // May bring the offset back within a shorter content, which tiles the rows in sight.
    setContentSize({bounds().width(), contentHeight_});
}

// An unknown section has 0 rows, so callers that compare a row with this count reject bad sections
// too.
int TableView::numberOfRowsInSection(int section) const {
    return section >= 0 && section < numberOfSections() ? int(sections_[section].rowTops.size()) : 0;
}

double TableView::rowsWidth() const {
    return std::max(0.0, bounds().width() - (indexView_ ? kSectionIndexWidth : 0));
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    // The empty rectangle for an unknown row has no height, and tileRows() takes that as a sign to
    // give the row's cell back.
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) return {};
    const Section& s = sections_[ip.section];
    double inset = style_ == TableViewStyle::Grouped ? groupedInset(bounds().width()) : 0;
    return {inset, s.rowTops[ip.row], std::max(0.0, rowsWidth() - 2 * inset), s.rowHeights[ip.row]};
}

ViewPtr TableView::makeTitleHeader(const std::string& title) const {
    // The plain table's header bar: a light grey band, the title in bold white with a grey shadow.
    auto bar = View::make();
    bar->setBackgroundColor(Color::rgb255(164, 176, 188).withAlpha(0.92));
    auto label = View::make<Label>(Rect{kTitleHeaderInset, 0, 0, 0});
    label->setText(title);
    label->setFont(Font::boldSystem(18));
    label->setTextColor(Color::white());
    label->setShadowColor(Color::rgb255(90, 100, 110));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(Color::clear());
    label->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    bar->addSubview(label);
    // The bar starts exactly as wide as its two margins, with a label of width 0, so all later
    // growth goes to the label: at 320 it is 296 wide with 12 left on each side. The label's frame
    // is set after the bar's, as resizing the bar also resizes the label.
    bar->setFrame({0, 0, 2 * kTitleHeaderInset, 22});
    label->setFrame({kTitleHeaderInset, 0, 0, 22});
    return bar;
}

// Callers should not hold the pointer past the next measure(), which drops the table's headers.
View* TableView::headerViewForSection(int section) const {
    return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].header.get() : nullptr;
}

// Run at each measure. Without titles the view goes and the rows get its width back; otherwise the
// same view is kept across reloads, so a finger on it can go on sliding.
void TableView::updateSectionIndex(const std::shared_ptr<TableViewDataSource>& ds) {
    indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(this) : std::vector<std::string>{};
    if (indexTitles_.empty()) {
        if (indexView_) indexView_->removeFromSuperview();
        indexView_.reset();
        return;
    }
    if (!indexView_) {
        indexView_ = View::make<SectionIndexView>();
        indexView_->setBackgroundColor(Color::clear());
        indexView_->setAccessibilityLabel("kitTableViewSectionIndex");
        addSubview(indexView_);
    }
    std::static_pointer_cast<SectionIndexView>(indexView_)->setTitles(indexTitles_);
}

void TableView::sectionIndexTouched(int index) {
    auto ds = dataSource_.lock();
    if (!ds || index < 0 || index >= int(indexTitles_.size())) return;
    // The data source maps a title to a section, as the two need not match one to one.
    // scrollToSection() ignores an answer out of range.
    int section = ds->sectionForSectionIndexTitleAtIndex(this, indexTitles_[size_t(index)], index);
    scrollToSection(section, false);
}

void TableView::scrollToSection(int section, bool animated) {
    if (!measured_) measure();
    if (section < 0 || section >= numberOfSections()) return;
    double y = sections_[size_t(section)].top;
    // A section near the end may not reach the top of the view, because the offset stops at its
    // maximum.
    setContentOffset({contentOffset().x, std::clamp(y, minimumContentOffset().y, maximumContentOffset().y)}, animated);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = sections_[s];
        // Finds the first row that starts below the point; the one before it is the candidate.
        // With rows of 44 at 0, 44 and 88, y = 50 finds the third and so gives row 1, which ends
        // at 88. The x of the point plays no part.
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), p.y);
        // The point is above this section's first row, or the section has no rows.
        if (it == sec.rowTops.begin()) continue;
        int r = int(it - sec.rowTops.begin()) - 1;
        if (p.y < sec.rowTops[r] + sec.rowHeights[r]) return IndexPath{s, r};
    }
    return std::nullopt;
}

// Null also for a row that exists but is out of sight.
TableViewCellPtr TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<TableViewCellPtr> TableView::visibleCells() const {
    std::vector<TableViewCellPtr> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

// Null tells the data source to make a new cell. A pooled one is reset on its way out, not when it
// goes in.
TableViewCellPtr TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::recycle(const TableViewCellPtr& cell) {
    cell->removeFromSuperview();
    // A cell without an identifier is let go, as nobody could ask for it again.
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::reloadData() {
    for (auto& [ip, cell] : visible_) recycle(cell);
    // Must be empty before measure(), which may tile the new rows: an old cell still listed under
    // the same index path would be kept and show old data.
    visible_.clear();
    selected_.reset();
    measure();
    tileRows();
}

// The origin of the bounds is the scroll offset, so top and bottom are in the same coordinates as
// the row tops.
void TableView::tileRows() {
    if (!measured_) measure();
    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    double top = b.y(), bottom = b.y() + b.height();
    auto ds = dataSource_.lock();
    // Rows that left the sight give their cells to the pool first, so new rows can take them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        Rect r = rectForRowAtIndexPath(it->first);
        if (r.height() > 0 && r.maxY() > top && r.minY() < bottom) {
            ++it;
        } else {
            recycle(it->second);
            it = visible_.erase(it);
        }
    }
    std::map<IndexPath, TableViewCellPtr> keep;
    for (int s = 0; s < numberOfSections(); ++s) {
        Section& sec = sections_[s];
        if (sec.header) sec.header->setFrame({0, sec.top, rowsWidth(), sec.headerHeight});
        for (int r = 0; r < int(sec.rowTops.size()); ++r) {
            // A row that ends exactly at the top edge or starts exactly at the bottom one is out
            // of sight.
            if (sec.rowTops[r] + sec.rowHeights[r] <= top || sec.rowTops[r] >= bottom) continue;
            IndexPath ip{s, r};
            TableViewCellPtr cell;
            if (auto it = visible_.find(ip); it != visible_.end()) {
                cell = it->second;
                visible_.erase(it);
            } else if (ds) {
                cell = ds->cellForRowAtIndexPath(this, ip);
                // A row without a cell is left blank and asked for again at the next pass.
                if (!cell) continue;
                // selected_ outlives the cell, so a selected row that scrolls back into sight gets
                // its look again.
                if (selected_ == ip) cell->setSelected(true, false);
                // Low in the order, so that the headers stay above the rows; index 1 leaves the
                // background view behind them.
                insertSubview(cell, backgroundView_ ? 1 : 0);
            }
            if (!cell) continue;
            // Written at each pass, for kept cells as well, so a new style or colour reaches them.
            // It must precede the layout below, which takes 1 point off the content when there is
            // a separator.
            if (separatorStyle_ == TableViewCellSeparatorStyle::None) cell->separator_.reset();
            else cell->separator_ = separatorColor_;
            cell->grouped_ = groupedPosition(ip);
            showEditing(cell, ip);
            cell->setFrame(rectForRowAtIndexPath(ip));
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            keep[ip] = cell;
        }
    }
    visible_ = std::move(keep);
    // Separators: a line at the bottom of each row, above the row's own views (the last row of
    // a grouped section has the group's outline instead).
    for (auto& [ip, cell] : visible_) {
        // The tag marks the line, so a reused cell's line is found again instead of a second one
        // being added.
        auto line = cell->viewWithTag(-1);
        const bool outlined = cell->grouped_ == TableViewCell::GroupedPosition::Bottom ||
                              cell->grouped_ == TableViewCell::GroupedPosition::Single;
        if (!cell->separator_ || outlined) {
            if (line) line->removeFromSuperview();
            continue;
        }
        if (!line) {
            auto v = View::make();
            v->setTag(-1);
            v->setUserInteractionEnabled(false);
            cell->addSubview(v);
            line = v.get();
        }
        line->setBackgroundColor(*cell->separator_);
        // Fills the 1 point that the cell's layout keeps free below its content.
        line->setFrame({0, cell->bounds().height() - 1, cell->bounds().width(), 1});
        cell->bringSubviewToFront(line);
    }
    // The index stays at the right edge of what is in sight, above the rows.
    if (indexView_) {
        // Following the origin of the bounds makes the index seem to stand still while the rows
        // scroll.
        indexView_->setFrame({b.maxX() - kSectionIndexWidth, b.y(), kSectionIndexWidth, b.height()});
        bringSubviewToFront(indexView_.get());
    }
}

TableViewCell::GroupedPosition TableView::groupedPosition(const IndexPath& ip) const {
    using P = TableViewCell::GroupedPosition;
    if (style_ != TableViewStyle::Grouped) return P::None;
    const int last = numberOfRowsInSection(ip.section) - 1;
    // Must be tested before the others, as a lone row is both first and last.
    if (last == 0) return P::Single;
    return ip.row == 0 ? P::Top : ip.row == last ? P::Bottom : P::Middle;
}

void TableView::layoutSubviews() {
    // A new width, as after a turn of the device, changes the content's width but asks for no new
    // heights.
    if (measured_ && contentSize().width != bounds().width()) setContentSize({bounds().width(), contentHeight_});
    tileRows();
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    if (!measured_) measure();
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) return;
    Rect r = rectForRowAtIndexPath(ip);
    double h = bounds().height(), y = contentOffset().y;
    // With a view 400 high, a row at 500 that is 44 high gives 500 for Top, 322 for Middle and 144
    // for Bottom. The result is then held to the offsets the scroll view allows.
    switch (position) {
        case TableViewScrollPosition::Top: y = r.y(); break;
        case TableViewScrollPosition::Middle: y = r.y() + r.height() / 2 - h / 2; break;
        case TableViewScrollPosition::Bottom: y = r.y() + r.height() - h; break;
        case TableViewScrollPosition::None:
            // Just enough to bring the row into sight.
            if (r.y() < y) y = r.y();
            else if (r.y() + r.height() > y + h) y = r.y() + r.height() - h;
            break;
    }
    setContentOffset({contentOffset().x, std::clamp(y, minimumContentOffset().y, maximumContentOffset().y)}, animated);
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position) {
    if (!measured_) measure();
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) return;
    if (selected_ && *selected_ != ip) deselectRowAtIndexPath(*selected_, animated);
    // Kept even if the row has no cell now; tileRows() applies it later. The delegate is not told
    // here but in touchesEnded(), so selecting from code makes no callback.
    selected_ = ip;
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(true, animated);
    // None means no scrolling here, while in scrollToRowAtIndexPath() it means the least scrolling
    // that shows the row.
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    if (selected_ == ip) selected_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(false, animated);
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
    // Blocks may be nested: the outermost end reloads, and just when something changed. An end
    // without a begin is ignored.
    if (updateDepth_ > 0 && --updateDepth_ == 0 && pendingChange_) {
        // Cleared first, so that changes made during the reload are recorded afresh.
        pendingChange_ = false;
        reloadData();
    }
}

void TableView::changed() {
    if (updateDepth_ > 0) pendingChange_ = true;
    else reloadData();
}

// The paths and the animation are not used. Any such change reads the whole table again and drops
// the selection, so the data source must hold its new content by the time the reload runs.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { changed(); }
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { changed(); }
void TableView::reloadSections(const std::vector<int>&, TableViewRowAnimation) { changed(); }
void TableView::deleteSections(const std::vector<int>&, TableViewRowAnimation) { changed(); }

// Does nothing if the touched row has no cell any more, and leaves a cell alone that is already in
// the wanted state.
void TableView::highlight(bool on) {
    if (!touchedRow_) return;
    if (auto cell = cellForRowAtIndexPath(*touchedRow_))
        if (cell->isHighlighted() != on) cell->setHighlighted(on, false);
}

void TableView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    // Kept in the superview's coordinates: in the table's own, scrolling would alter the distance
    // without the finger moving.
    touchStart_ = touches.front()->locationInView(superview());
    touchedRow_ = allowsSelection_ ? indexPathForRowAtPoint(touches.front()->locationInView(this)) : std::nullopt;
    highlight(true);
    // Rows are chosen even when nothing can scroll, so the touch never passes up the chain.
    if (scrolls()) ScrollView::touchesBegan(touches, event);
}

void TableView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(superview());
    // A touch that moves further than a drag's slop no longer chooses a row.
    if (touchedRow_ && std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) > kDragSlop) {
        // The highlight must go before the row is forgotten, because highlight() finds the cell
        // through touchedRow_.
        highlight(false);
        touchedRow_.reset();
    }
    // touchesBegan() may have kept the touch from the scroll view, so the later phases are passed
    // on just while it is tracking.
    if (isTracking()) ScrollView::touchesMoved(touches, event);
}

void TableView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Copied because the field is cleared before the delegate is called, which may reload the
    // table.
    auto row = touchedRow_;
    highlight(false);
    touchedRow_.reset();
    if (isTracking()) ScrollView::touchesEnded(touches, event);
    if (!row) return;
    selectRowAtIndexPath(*row, false, TableViewScrollPosition::None);
    // Told last, with the row already selected, so the delegate can deselect it from within the
    // call.
    if (auto dl = delegate_.lock()) dl->didSelectRowAtIndexPath(this, *row);
}

// A cancelled touch chooses no row; it just loses its highlight.
void TableView::touchesCancelled(const TouchSet& touches, const Event& event) {
    highlight(false);
    touchedRow_.reset();
    if (isTracking()) ScrollView::touchesCancelled(touches, event);
}

// ---- TableView editing ----

void TableView::installSwipeRecognizer() {
    // Called from the constructor, when no shared pointer to the table exists yet, so the
    // recognizer gets a plain one.
    swipeRecognizer_ = std::make_shared<SwipeToDeleteRecognizer>(this);
    addGestureRecognizer(swipeRecognizer_);
}

TableViewCellEditingStyle TableView::editingStyleOf(const IndexPath& ip) {
    auto dl = delegate_.lock();
    auto style = dl ? dl->editingStyleForRowAtIndexPath(this, ip) : std::nullopt;
    // Without a delegate, or without an answer from it, a row counts as deletable by style.
    return style.value_or(TableViewCellEditingStyle::Delete);
}

// The row must exist, the data source must take commits and allow editing of this row, and the
// style must be Delete. Swipes and minus controls both pass through this test.
bool TableView::rowDeletable(const IndexPath& ip) {
    auto ds = dataSource_.lock();
    if (!ds || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) return false;
    return ds->answersCommitEditing(this) && ds->canEditRowAtIndexPath(this, ip) &&
           editingStyleOf(ip) == TableViewCellEditingStyle::Delete;
}

void TableView::setEditing(bool editing, bool) {
    // Done before the mode changes, so the delegate hears the end of a swipe that was open.
    hideDeleteConfirmation();
    editing_ = editing;
    showEditingOfVisibleRows();
}

void TableView::swipeRowAtIndexPath(const IndexPath& ip) {
    // In editing mode the minus controls do this work, and one confirmation can be open at a time.
    if (editing_ || confirmRow_ || !rowDeletable(ip)) return;
    confirmRow_ = ip;
    // Remembers that the delegate was told of a beginning, so that endDeleteConfirmation() also
    // tells it of the end. A confirmation opened by a minus control has neither call.
    swipeShowing_ = true;
    if (auto dl = delegate_.lock()) dl->willBeginEditingRowAtIndexPath(this, ip);
    showEditingOfVisibleRows();
}

void TableView::showDeleteConfirmationForRowAtIndexPath(const IndexPath& ip) {
    if (!editing_ || !rowDeletable(ip)) return;
    // Must be read before the confirmation is hidden, which clears confirmRow_.
    bool same = confirmRow_ == ip;
    hideDeleteConfirmation();
    // A second tap on the same control puts the button away.
    if (!same) confirmRow_ = ip;
    showEditingOfVisibleRows();
}

void TableView::hideDeleteConfirmation() { endDeleteConfirmation(false); }

void TableView::commitDeleteConfirmation() { endDeleteConfirmation(true); }

void TableView::endDeleteConfirmation(bool commit) {
    if (!confirmRow_) return;
    // The state is copied and cleared before any callback. If the data source or delegate then
    // reloads or leaves editing mode, the nested call finds no open confirmation and returns.
    IndexPath row = *confirmRow_;
    bool swiped = swipeShowing_;
    confirmRow_.reset();
    swipeShowing_ = false;
    showEditingOfVisibleRows();
    if (commit)
        if (auto ds = dataSource_.lock()) ds->commitEditingStyle(this, TableViewCellEditingStyle::Delete, row);
    // Follows the commit, so the row may be gone by now; the delegate gets the index it had
    // before.
    if (swiped)
        if (auto dl = delegate_.lock()) dl->didEndEditingRowAtIndexPath(this, row);
}

void TableView::showEditingOfVisibleRows() {
    // Goes through a copy, as showEditing() calls the data source and the delegate, which may
    // change visible_ meanwhile.
    for (auto& [ip, cell] : std::map<IndexPath, TableViewCellPtr>(visible_)) showEditing(cell, ip);
}

// Brings one cell's editing views in line with the table's state: adds what is missing, removes
// what no longer applies and leaves the rest, so it can be repeated. tileRows() calls it for each
// cell in sight, which also clears what a reused cell brought from its former row.
void TableView::showEditing(const TableViewCellPtr& cell, const IndexPath& ip) {
    bool editing = editing_ && rowDeletable(ip);
    bool confirm = confirmRow_ == ip;
    // The cells hold the buttons and their actions, and the table holds the cells, so strong
    // pointers in the actions would form a cycle.
    std::weak_ptr<View> weakTable = self();
    if (editing && !cell->editingControl_) {
        auto control = View::make<DeleteControl>();
        control->setAccessibilityLabel("kitTableViewDeleteControl");
        control->addAction(
            [weakTable, cell = std::weak_ptr<TableViewCell>(cell)](Control*) {
                auto table = std::static_pointer_cast<TableView>(weakTable.lock());
                auto c = cell.lock();
                if (!table || !c) return;
                // The row is looked up when the tap comes, because the cell may have moved to
                // another row since the control was made.
                for (auto& [row, shown] : table->visible_)
                    if (shown == c) return table->showDeleteConfirmationForRowAtIndexPath(row);
            },
            control_event::TouchUpInside);
        cell->editingControl_ = control;
        cell->addSubview(control);
    } else if (!editing && cell->editingControl_) {
        cell->editingControl_->removeFromSuperview();
        cell->editingControl_.reset();
    }
    cell->editing_ = editing;
    if (confirm && !cell->confirmButton_) {
        auto dl = delegate_.lock();
        // Asked when the button is made; a button that stays through later passes keeps its title.
        auto title = dl ? dl->titleForDeleteConfirmationButtonForRowAtIndexPath(this, ip) : std::nullopt;
        auto button = View::make<Button>();
        button->setAccessibilityLabel("kitTableViewDeleteConfirmation");
        button->setTitle(title.value_or("Delete"), control_state::Normal);
        button->setTitleColor(Color::white(), control_state::Normal);
        button->titleLabel()->setFont(Font::boldSystem(16));
        button->setBackgroundColor(Color::rgb255(204, 31, 26));
        // A title 50 wide gives a button of 70. The measuring font has to match the one set on the
        // label above.
        double w = text::sizeOf(button->currentTitle(), Font::boldSystem(16)).width + 2 * kConfirmPadding;
        button->setFrame({0, 0, w, kConfirmHeight});
        button->addAction(
            [weakTable](Control*) {
                if (auto table = std::static_pointer_cast<TableView>(weakTable.lock())) table->commitDeleteConfirmation();
            },
            control_event::TouchUpInside);
        cell->confirmButton_ = button;
        cell->addSubview(button);
    } else if (!confirm && cell->confirmButton_) {
        cell->confirmButton_->removeFromSuperview();
        cell->confirmButton_.reset();
    }
    if (cell->confirmButton_) cell->bringSubviewToFront(cell->confirmButton_.get());
    // Laid out at once, so the content's indent and the buttons change together with the state.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
}

}  // namespace kit
