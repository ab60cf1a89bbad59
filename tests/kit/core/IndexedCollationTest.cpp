/*
 * Sorts a mixed list of Chinese, Latin, numeric and empty names through the shared collation, then
 * checks the order by looking up where each id landed. The section titles of the same collation
 * are checked at the end.
 */
#include <gtest/gtest.h>

#include "kit/core/IndexedCollation.h"

using kit::IndexedCollation;

TEST(IndexedCollation, SortsByAKeyReadOnceKeepingTheOrderOfEqualKeys) {
    struct Tile {
        std::string name;
        int id;
    };
    const auto& collation = IndexedCollation::current();
    const std::vector<Tile> tiles{{"周杰伦", 0}, {"Adele", 1}, {"", 2}, {"Zoo", 3}, {"陈奕迅", 4}, {"Adele", 5}, {"2046", 6}};
    int reads = 0;
    auto sorted = collation.sortedArrayFromArray(tiles, [&](const Tile& t) {
        ++reads;
        return t.name;
    });
    // Seven tiles give seven reads: the key function runs once per element, not once per
    // comparison.
    EXPECT_EQ(reads, int(tiles.size()));
    ASSERT_EQ(sorted.size(), tiles.size());
    // Asks that no element sort before its left neighbour, which also lets equal neighbours such
    // as the two "Adele" tiles pass.
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_FALSE(collation.less(sorted[i].name, sorted[i - 1].name)) << sorted[i - 1].name << " / " << sorted[i].name;
    std::vector<int> ids;
    for (const auto& t : sorted) ids.push_back(t.id);
    auto pos = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_EQ(pos(5), pos(1) + 1) << "equal names keep their order";
    EXPECT_LT(pos(4), pos(0)) << "陈 (chen) before 周 (zhou)";
    EXPECT_LT(pos(1), pos(3));
    EXPECT_EQ(collation.sectionIndexTitles(), collation.sectionTitles());
    EXPECT_EQ(collation.sectionIndexTitles().size(), 27u);
    EXPECT_EQ(collation.sectionForSectionIndexTitleAtIndex(7), 7);
    EXPECT_TRUE(collation.sortedArrayFromArray(std::vector<Tile>{}, [](const Tile& t) { return t.name; }).empty());
}
