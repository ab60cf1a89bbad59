// The two library classes no screen makes: a server list drawn as one table line, and a singer
// group of the device's songs with its index key.
#include <gtest/gtest.h>

#include "library/MyFavouriteFolderCell.h"
#include "library/SingerCategoryItem.h"

TEST(ListLineTest, AServerListLineShowsItsNameCountAndMark) {
    MyFavouriteFolderCell cell(kit::TableViewCellStyle::Default, "FavouriteLine");
    EXPECT_EQ(cell.frame(), (kit::Rect{0, 0, 824, 43}));
    auto list = std::make_shared<KvFolder>();
    list->setLine1String("通勤路上");
    list->setItemCount(12);
    cell.setFolder(list);
    EXPECT_EQ(cell.nameLabel()->text(), "通勤路上");
    EXPECT_EQ(cell.nameLabel()->font(), kit::Font::system(18));
    EXPECT_EQ(cell.countLabel()->text(), "12首歌曲");
    EXPECT_EQ(cell.arrowLabel()->text(), ">");
    EXPECT_EQ(cell.lineView()->frame().origin.y, 42);
    EXPECT_TRUE(cell.lineView()->image()) << "the separator picture";
    cell.setFolder(nullptr);
    EXPECT_EQ(cell.nameLabel()->text(), "");
    EXPECT_EQ(cell.countLabel()->text(), "");
}

TEST(ListLineTest, ASingerGroupIsFiledUnderItsFirstCharacter) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {{"", "#"}, {"abba", "A"}, {"Queen", "Q"}, {"1975", "1"}, {"周杰伦", "Z"}, {"艾薇", "A"}, {"★星", "#"}};
    for (const auto& c : cases) {
        SingerCategoryItem item;
        item.setSingerName(c.name);
        EXPECT_EQ(item.getTheSingerNameFirst(), c.key) << c.name;
    }
}
