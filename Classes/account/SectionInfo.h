#pragma once
// One section of the buddy list: its group, whether it is open, the header view the list made
// for it (kept across reloads) and the height of each of its rows. The row heights are reached
// through the indexed accessors of a to-many property; an index or range outside the list is a
// caller's mistake and changes nothing.
#include <cstddef>
#include <memory>
#include <vector>

#include "account/KvGroup.h"
#include "account/SectionHeaderView.h"

class SectionInfo {
public:
    bool open() const { return open_; }
    void setOpen(bool v) { open_ = v; }
    const KvGroupPtr& group() const { return group_; }
    void setGroup(KvGroupPtr v) { group_ = std::move(v); }
    const std::shared_ptr<SectionHeaderView>& headerView() const { return headerView_; }
    void setHeaderView(std::shared_ptr<SectionHeaderView> v) { headerView_ = std::move(v); }

    const std::vector<double>& rowHeights() const { return rowHeights_; }
    size_t countOfRowHeights() const { return rowHeights_.size(); }
    double objectInRowHeightsAtIndex(size_t index) const { return index < rowHeights_.size() ? rowHeights_[index] : 0; }
    // Copies `length` heights from `location` into the buffer.
    void getRowHeights(double* buffer, size_t location, size_t length) const;
    void insertObject(double height, size_t index);
    // Inserts each height at its index, in ascending index order.
    void insertRowHeights(const std::vector<double>& heights, const std::vector<size_t>& indexes);
    void removeAllObjectsFromRowHeights() { rowHeights_.clear(); }
    void removeObjectFromRowHeightsAtIndex(size_t index);
    void removeRowHeightsAtIndexes(std::vector<size_t> indexes);
    void replaceObjectInRowHeightsAtIndex(size_t index, double height);
    void replaceRowHeightsAtIndexes(const std::vector<size_t>& indexes, const std::vector<double>& heights);

private:
    bool open_ = false;
    KvGroupPtr group_;
    std::shared_ptr<SectionHeaderView> headerView_;
    std::vector<double> rowHeights_;
};

using SectionInfoPtr = std::shared_ptr<SectionInfo>;
