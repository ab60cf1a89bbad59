#pragma once
// Table views: rows in sections, laid out top to bottom in a scroll view. Only the rows in
// sight have cells; a cell scrolled away goes to a pool by its reuse identifier, from which the
// data source takes it again. Row changes inside begin/end updates are applied at once when the
// outermost end is reached (the fade is for the eye only).
//
// Editing: in editing mode every row whose editing style is delete shows a delete control at
// its left (the content moves right to make room); tapping it shows the row's confirmation
// button at the right end. Outside editing mode a horizontal swipe across a row shows that
// button directly, when the data source answers commits: the delegate hears will-begin editing
// of the row, and did-end editing once the button goes (after the commit when it was tapped).
// Tapping the button commits the deletion to the data source; a touch anywhere else on the
// table puts the button away.
//
// Sections: a section without a header view of the delegate's shows the data source's title for
// it in a plain header bar. A data source that gives index titles gets the index at the table's
// right edge: the titles one under the other, staying in place while the rows scroll; a touch on
// a title (or moving along them) scrolls the section the data source names for it to the top.
// The rows then end where the index begins.
// Main thread only, as every view.
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit {

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default };
enum class TableViewCellSelectionStyle { None, Blue, Gray };
enum class TableViewCellAccessoryType { None, DisclosureIndicator };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, None };
enum class TableViewCellEditingStyle { None, Delete };

class TableView;
class GestureRecognizer;

class TableViewCell : public View {
public:
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Subviews of a row belong here; it is sized to the cell less its separator and accessory.
    View* contentView() const { return content_.get(); }
    // Made on first use, in the content view.
    Label* textLabel();

    // Drawn behind the content; the selected background replaces it while selected or highlighted.
    const ViewPtr& backgroundView() const { return background_; }
    void setBackgroundView(ViewPtr v);
    const ViewPtr& selectedBackgroundView() const { return selectedBackground_; }
    void setSelectedBackgroundView(ViewPtr v);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
    TableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(TableViewCellAccessoryType a);

    bool isSelected() const { return selected_; }
    bool isHighlighted() const { return highlighted_; }
    // Subclasses may replace how a row looks when selected or highlighted.
    virtual void setSelected(bool selected, bool animated);
    virtual void setHighlighted(bool highlighted, bool animated);
    // Called before the data source takes the cell from the pool again.
    virtual void prepareForReuse();

    // Editing, as the table sets it: the delete control at the left in editing mode, and the
    // confirmation button at the right end.
    bool isEditing() const { return editing_; }
    bool showingDeleteConfirmation() const { return confirmButton_ != nullptr; }
    // The confirmation button while it shows, else nullptr.
    const ViewPtr& deleteConfirmationButton() const { return confirmButton_; }
    // The delete control while the row is in editing mode, else nullptr.
    const ViewPtr& editingControl() const { return editingControl_; }
    // How far the content moves right in editing mode.
    static constexpr double kEditingIndent = 38;

    // Where the row stands in its section of a grouped table: the group is drawn as one
    // rounded card outlined in the separator colour, so the ends round their outer corners.
    enum class GroupedPosition { None, Top, Middle, Bottom, Single };
    GroupedPosition groupedPosition() const { return grouped_; }
    // Whether the selection colour of the style shows now (no selected background view given).
    bool showsSelectionColor() const;

    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool drawsOwnBackground() const override { return grouped_ != GroupedPosition::None; }

private:
    friend class TableView;
    void showSelectionState();
    // The row's outline: the bounds, with the outer corners of a grouped section's ends rounded.
    void groundPath(cairo_t* cr, double inset) const;

    std::string reuseIdentifier_;
    ViewPtr content_;
    std::shared_ptr<Label> textLabel_;
    ViewPtr background_, selectedBackground_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
    bool selected_ = false, highlighted_ = false;
    // Set by the table: the separator line drawn along the bottom edge.
    std::optional<Color> separator_;
    GroupedPosition grouped_ = GroupedPosition::None;

    // Editing state, set by the table (TableView::showEditing).
    bool editing_ = false;
    ViewPtr editingControl_, confirmButton_;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual int numberOfRowsInSection(TableView*, int section) = 0;
    virtual TableViewCellPtr cellForRowAtIndexPath(TableView*, const IndexPath&) = 0;

    // Sections: a title shown in the section's header bar (none when not answered), the titles of
    // the index at the right edge (no index when empty), and the section an index title stands for.
    virtual std::optional<std::string> titleForHeaderInSection(TableView*, int /*section*/) { return std::nullopt; }
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView*) { return {}; }
    virtual int sectionForSectionIndexTitleAtIndex(TableView*, const std::string& /*title*/, int index) { return index; }

    // Editing. A data source that answers commits lets rows be deleted (and swiped).
    virtual bool answersCommitEditing(TableView*) { return false; }
    virtual bool canEditRowAtIndexPath(TableView*, const IndexPath&) { return true; }
    virtual void commitEditingStyle(TableView*, TableViewCellEditingStyle, const IndexPath&) {}
};

// Every member is optional: an empty answer means the delegate does not answer it. The table is
// a scroll view and tells its delegate of scrolling too.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual std::optional<double> heightForRowAtIndexPath(TableView*, const IndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeaderInSection(TableView*, int) { return std::nullopt; }
    virtual ViewPtr viewForHeaderInSection(TableView*, int) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView*, const IndexPath&) {}

    // Editing: the style of a row (delete when not answered), the confirmation button's title
    // ("Delete" when not answered), and the beginning and end of a swipe on a row.
    virtual std::optional<TableViewCellEditingStyle> editingStyleForRowAtIndexPath(TableView*, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&) {
        return std::nullopt;
    }
    virtual void willBeginEditingRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual void didEndEditingRowAtIndexPath(TableView*, const IndexPath&) {}
};

// Bounces vertically even when the rows fit, so pulls past either end reach the delegate.
class TableView : public ScrollView {
public:
    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle style() const { return style_; }
    // Neither is retained. The delegate is the scroll view's delegate as well.
    void setDataSource(std::weak_ptr<TableViewDataSource> ds) { dataSource_ = std::move(ds); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; }
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; }
    const Color& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const Color& c) { separatorColor_ = c; }
    // Stays behind the rows, filling the visible area.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr v);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }

    // Asks the data source for everything again; the rows in sight are rebuilt now.
    void reloadData();
    TableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    Rect rectForRowAtIndexPath(const IndexPath& ip) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
    // The cell of a row in sight, else nullptr.
    TableViewCellPtr cellForRowAtIndexPath(const IndexPath& ip) const;
    std::vector<TableViewCellPtr> visibleCells() const;

    // Kept within the content.
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);
    // The top of the section (its header) at the top of the table, kept within the content.
    void scrollToSection(int section, bool animated);
    // The header of a section (the delegate's view or the title bar), or nullptr.
    View* headerViewForSection(int section) const;

    // The index at the right edge, as the data source last gave it.
    static constexpr double kSectionIndexWidth = 26;
    const std::vector<std::string>& sectionIndexTitles() const { return indexTitles_; }
    // The index view while the table has one, else nullptr.
    View* sectionIndexView() const { return indexView_.get(); }
    // What a touch on the index title at `index` does.
    void sectionIndexTouched(int index);

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);

    void beginUpdates();
    void endUpdates();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);

    // Editing mode; the animation is for the eye only. Entering or leaving it puts away a
    // confirmation button (ending a swipe).
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    // The row whose confirmation button shows, if any.
    std::optional<IndexPath> deleteConfirmationRow() const { return confirmRow_; }
    // What a swipe across the row and a tap on its delete control do.
    void swipeRowAtIndexPath(const IndexPath& ip);
    // Whether a swipe across the row would offer its deletion now.
    bool canSwipeRowAtIndexPath(const IndexPath& ip) { return !editing_ && !confirmRow_ && rowDeletable(ip); }
    void showDeleteConfirmationForRowAtIndexPath(const IndexPath& ip);
    // Puts the confirmation button away (did-end editing when a swipe showed it).
    void hideDeleteConfirmation();
    // Taps the confirmation button: hides it, commits the deletion, ends the swipe.
    void commitDeleteConfirmation();

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override { tileRows(); }

private:
    struct Section {
        double top = 0, headerHeight = 0;
        ViewPtr header;
        std::vector<double> rowTops, rowHeights;
    };
    void measure();
    void tileRows();
    void recycle(const TableViewCellPtr& cell);
    TableViewCell::GroupedPosition groupedPosition(const IndexPath& ip) const;
    // Applies a row change now, or at the outermost endUpdates.
    void changed();
    void highlight(bool on);
    // The plain header bar showing a section's title.
    ViewPtr makeTitleHeader(const std::string& title) const;
    // Shows the data source's index titles, or takes the index away.
    void updateSectionIndex(const std::shared_ptr<TableViewDataSource>& ds);
    double rowsWidth() const;

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44, headerHeight_ = 22;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb255(224, 224, 224);
    ViewPtr backgroundView_;
    bool allowsSelection_ = true;

    std::vector<Section> sections_;
    std::vector<std::string> indexTitles_;
    ViewPtr indexView_;
    double contentHeight_ = 0;
    bool measured_ = false;
    std::map<IndexPath, TableViewCellPtr> visible_;
    std::map<std::string, std::vector<TableViewCellPtr>> pool_;
    std::optional<IndexPath> selected_;
    int updateDepth_ = 0;
    bool pendingChange_ = false;

    // The touch in progress: where it began (superview coordinates, which stay put while the
    // rows move), and the row it may choose until it moves too far.
    Point touchStart_;
    std::optional<IndexPath> touchedRow_;
    // Editing.
    TableViewCellEditingStyle editingStyleOf(const IndexPath& ip);
    bool rowDeletable(const IndexPath& ip);
    // Shows the editing state of one row on its cell, and of every row in sight.
    void showEditing(const TableViewCellPtr& cell, const IndexPath& ip);
    void showEditingOfVisibleRows();
    // Puts the confirmation button away, committing the deletion first when asked; a swipe ends.
    void endDeleteConfirmation(bool commit);
    void installSwipeRecognizer();
    bool editing_ = false;
    std::optional<IndexPath> confirmRow_;
    bool swipeShowing_ = false;  // the confirmation button came from a swipe
    std::shared_ptr<GestureRecognizer> swipeRecognizer_;
};

}  // namespace kit
