#pragma once
// The indexed collation of the interface's language (Chinese): names ordered by the zh
// collator, and filed under the sections "A" to "Z" (0 to 25) and "#" (26). A Chinese
// character is filed under the initial of its Mandarin reading; digits, symbols and scripts
// without a letter of their own go to "#". Immutable once made, so any thread may use it.
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class IndexedCollation {
public:
    static constexpr int kSectionCount = 27;
    static constexpr int kOtherSection = 26;  // "#"

    // The collation of the current language; made on first use.
    static const IndexedCollation& current();

    ~IndexedCollation();
    IndexedCollation(const IndexedCollation&) = delete;
    IndexedCollation& operator=(const IndexedCollation&) = delete;

    // "A" … "Z", "#".
    const std::vector<std::string>& sectionTitles() const { return titles_; }
    // The titles of a table's index at its right edge: the section titles, one per section.
    const std::vector<std::string>& sectionIndexTitles() const { return titles_; }
    int sectionForSectionIndexTitleAtIndex(int index) const { return index; }
    // The section a UTF-8 text is filed under (0 … 26).
    int sectionForString(std::string_view text) const;
    // Negative, zero or positive as a sorts before, with or after b.
    int compare(std::string_view a, std::string_view b) const;
    bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

    // The items ordered by the text `key` gives each (a std::string), items of equal texts
    // keeping their order. Each key is read once.
    template <class T, class Key>
    std::vector<T> sortedArrayFromArray(const std::vector<T>& items, Key key) const {
        std::vector<std::string> keys;
        keys.reserve(items.size());
        for (const T& item : items) keys.push_back(key(item));
        std::vector<size_t> order(items.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(keys[a], keys[b]); });
        std::vector<T> sorted;
        sorted.reserve(items.size());
        for (size_t i : order) sorted.push_back(items[i]);
        return sorted;
    }

private:
    IndexedCollation();
    struct Icu;
    std::unique_ptr<Icu> icu_;
    std::vector<std::string> titles_;
};

}  // namespace kit
