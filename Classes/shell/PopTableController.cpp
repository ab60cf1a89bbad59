/*
 * Shows a list of names as table rows and passes the chosen row number to the delegate. The names
 * and the size may be set before the view exists: they are stored, and loadView and the data
 * source methods pick them up later. Once the view is loaded, the setters update it directly.
 */
#include "shell/PopTableController.h"

#include "kit/ui/Image.h"

using namespace kit;

namespace {
constexpr const char* kCellId = "tabListCell";
}

void PopTableController::setNameArray(std::vector<std::string> names) {
    nameArray_ = std::move(names);
    if (listView_) listView_->reloadData();
}

void PopTableController::selectRowAtIndexPath(int row) {
    // Called for its effect: it loads the view if needed, so listView_ exists on the next line.
    // The row is not checked against the names.
    view();
    listView_->selectRowAtIndexPath({0, row}, false, TableViewScrollPosition::Middle);
}

void PopTableController::setContentSizeForViewInPopover(Size s) {
    contentSize_ = s;
    // Asking isViewLoaded first avoids creating the view just to resize it; loadView starts from
    // the stored size.
    if (isViewLoaded()) view()->setFrame({view()->frame().origin, s});
}

void PopTableController::loadView() {
    auto root = View::make(Rect{{0, 0}, contentSize_});
    setView(root);
    listView_ = View::make<TableView>(root->bounds(), TableViewStyle::Plain);
    listView_->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    auto me = std::static_pointer_cast<PopTableController>(shared_from_this());
    // The controller owns the table, so the table gets weak references back to it.
    listView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    listView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
    // The rows must fit the given size, as the list cannot scroll: at 50 points each, the default
    // height of 100 shows two, and five names need 250.
    listView_->setScrollEnabled(false);
    listView_->setBackgroundColor(Color::clear());
    listView_->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    auto bg = Image::named("dialog_pop_bg.png");
    backgroundView_ = View::make<ImageView>(root->bounds());
    backgroundView_->setImage(bg ? bg->stretchable(25, 30) : nullptr);
    listView_->setBackgroundView(backgroundView_);
    root->addSubview(listView_);
}

int PopTableController::numberOfRowsInSection(TableView*, int) { return int(nameArray_.size()); }

TableViewCellPtr PopTableController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = table->dequeueReusableCellWithIdentifier(kCellId);
    // The look is set up once per new cell; a reused cell only gets a new text. selectedView_
    // refers to the latest cell made, while each cell has a selected background of its own.
    if (!cell) {
        cell = View::make<TableViewCell>(TableViewCellStyle::Default, kCellId);
        cell->setFrame({0, 0, 150, 50});
        cell->setBackgroundColor(Color::clear());
        cell->setBackgroundView(View::make<ImageView>(Image::named("dialog_Cache_on.png")));
        selectedView_ = View::make<ImageView>(Image::named("dialog_Cache_down.png"));
        selectedView_->setFrame(cell->bounds());
        cell->setSelectedBackgroundView(selectedView_);
        Label* text = cell->textLabel();
        text->setFont(Font::system(20));
        text->setTextColor(Color::rgb255(53, 53, 53));
        text->setHighlightedTextColor(Color::rgb255(53, 53, 53));
    }
    if (ip.row >= 0 && ip.row < int(nameArray_.size())) cell->textLabel()->setText(nameArray_[ip.row]);
    return cell;
}

void PopTableController::didSelectRowAtIndexPath(TableView*, const IndexPath& ip) {
    // Only reports the number; the row stays selected until the presenter clears it.
    if (auto d = delegate_.lock()) d->selectedNumber(ip.row);
}
