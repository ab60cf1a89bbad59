/*
 * Edits the list of row heights with bounds checks in place of exceptions. The plural insert and
 * remove go through the single-index methods, so their order of work decides which rows are hit.
 */
#include "account/SectionInfo.h"

#include <algorithm>

void SectionInfo::getRowHeights(double* buffer, size_t location, size_t length) const {
    // Comparing with the size minus location, once location is known to fit, avoids the wrap that
    // location + length could suffer. With 5 heights, location 3 allows a length of at most 2.
    if (!buffer || location > rowHeights_.size() || length > rowHeights_.size() - location) return;
    std::copy_n(rowHeights_.begin() + static_cast<std::ptrdiff_t>(location), length, buffer);
}

void SectionInfo::insertObject(double height, size_t index) {
    if (index <= rowHeights_.size()) rowHeights_.insert(rowHeights_.begin() + static_cast<std::ptrdiff_t>(index), height);
}

void SectionInfo::insertRowHeights(const std::vector<double>& heights, const std::vector<size_t>& indexes) {
    if (heights.size() != indexes.size() || !std::is_sorted(indexes.begin(), indexes.end())) return;
    // Each index is where its height stands once all are in, so ascending order inserts them right.
    if (!indexes.empty() && indexes.back() >= rowHeights_.size() + indexes.size()) return;
    // Inserting x and y at 1 and 3 into a, b, c gives a, x, b, c and then a, x, b, y, c.
    for (size_t i = 0; i < indexes.size(); ++i) insertObject(heights[i], indexes[i]);
}

void SectionInfo::removeObjectFromRowHeightsAtIndex(size_t index) {
    if (index < rowHeights_.size()) rowHeights_.erase(rowHeights_.begin() + static_cast<std::ptrdiff_t>(index));
}

void SectionInfo::removeRowHeightsAtIndexes(std::vector<size_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    // A repeated index would otherwise remove a second row that had moved into its place.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (!indexes.empty() && indexes.back() >= rowHeights_.size()) return;
    // Going from the highest index down keeps the lower ones valid.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) removeObjectFromRowHeightsAtIndex(*it);
}

void SectionInfo::replaceObjectInRowHeightsAtIndex(size_t index, double height) {
    if (index < rowHeights_.size()) rowHeights_[index] = height;
}

void SectionInfo::replaceRowHeightsAtIndexes(const std::vector<size_t>& indexes, const std::vector<double>& heights) {
    if (heights.size() != indexes.size()) return;
    // All indexes are checked before the first write, so a bad one leaves the heights untouched.
    for (size_t i : indexes)
        if (i >= rowHeights_.size()) return;
    for (size_t i = 0; i < indexes.size(); ++i) rowHeights_[indexes[i]] = heights[i];
}
