#pragma once
// The indexed collation of the interface's language (Chinese): names ordered by the zh
// collator, and filed under the sections "A" to "Z" (0 to 25) and "#" (26). A Chinese
// character is filed under the initial of its Mandarin reading; digits, symbols and scripts
// without a letter of their own go to "#". Immutable once made, so any thread may use it.
#include <memory>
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
    // The section a UTF-8 text is filed under (0 … 26).
    int sectionForString(std::string_view text) const;
    // Negative, zero or positive as a sorts before, with or after b.
    int compare(std::string_view a, std::string_view b) const;
    bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    IndexedCollation();
    struct Icu;
    std::unique_ptr<Icu> icu_;
    std::vector<std::string> titles_;
};

}  // namespace kit
