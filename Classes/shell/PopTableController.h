#pragma once
// A small framed list of names, shown in a popover of the size given for it; choosing a row
// tells the delegate its number. The presenter deselects the row and closes the list.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

class PopTableViewDelegate {
public:
    virtual ~PopTableViewDelegate() = default;
    virtual void selectedNumber(int /*row*/) {}
};

class PopTableController : public kit::ViewController, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    const std::vector<std::string>& nameArray() const { return nameArray_; }
    void setNameArray(std::vector<std::string> names);
    void setDelegate(std::weak_ptr<PopTableViewDelegate> d) { delegate_ = std::move(d); }
    void selectRowAtIndexPath(int row);
    // The size the list asks of its popover (200 x 100 until set); the view takes it.
    kit::Size contentSizeForViewInPopover() const { return contentSize_; }
    void setContentSizeForViewInPopover(kit::Size s);

    void loadView() override;
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return 50.0; }
    void didSelectRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;

    kit::TableView* listView() const { return listView_.get(); }

private:
    std::shared_ptr<kit::TableView> listView_;
    std::shared_ptr<kit::ImageView> backgroundView_;
    std::shared_ptr<kit::ImageView> selectedView_;
    std::vector<std::string> nameArray_;
    std::weak_ptr<PopTableViewDelegate> delegate_;
    kit::Size contentSize_{200, 100};
};
