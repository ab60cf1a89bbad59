// The search key and the last-search cache: equality, the 60-record cap, when the records go,
// and the first key kept as the tab's own object.
#include <gtest/gtest.h>

#include "search/SearchCacheManager.h"

namespace {

// The total is stored with the key but plays no part in equality, so tests can give equal keys
// different totals and see which one is kept.
SearchKeyWordPtr key(std::optional<std::string> words, int32_t type, int32_t total = 0) {
    auto k = std::make_shared<SearchKeyWord>();
    k->setKeyWord(std::move(words));
    k->setType(type);
    k->setTheKeyWordTotalCount(total);
    return k;
}

// Names are numbered from first on, so a kept record shows which batch it came from: records(50,
// 50) gives 歌手50 to 歌手99.
std::vector<LvMediaInfoPtr> records(int first, int count) {
    std::vector<LvMediaInfoPtr> out;
    for (int i = first; i < first + count; ++i) {
        auto r = std::make_shared<LvMediaInfo>();
        r->setSongName("歌手" + std::to_string(i));
        out.push_back(r);
    }
    return out;
}

}  // namespace

// The cache is one shared object, so it is reset on both sides of each test.
class SearchCacheTest : public ::testing::Test {
protected:
    void SetUp() override { SearchCacheManager::resetForTesting(); }
    void TearDown() override { SearchCacheManager::resetForTesting(); }
    SearchCacheManager& cache() { return *SearchCacheManager::shareSearchCacheManager(); }
};

TEST_F(SearchCacheTest, KeysAreEqualByTypeAndKeyword) {
    auto a = key("歌手", 0);
    struct Case {
        SearchKeyWordPtr other;
        bool equal;
    };
    for (const Case& c : {Case{a, true}, Case{key("歌手", 0, 99), true}, Case{key("歌手", 1), false},
                          Case{key("乐队", 0), false}, Case{key(std::nullopt, 0), false}}) {
        EXPECT_EQ(a->isEqual(c.other.get()), c.equal) << c.other->keyWord().value_or("(nil)") << c.other->type();
    }
    auto none = key(std::nullopt, 0);
    EXPECT_TRUE(none->isEqual(none.get())) << "the same object";
    // Two keys without a keyword differ even when their types match. Such a key equals only
    // itself, so storing another one counts as a new search.
    EXPECT_FALSE(none->isEqual(key(std::nullopt, 0).get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    // The type is added as it is, so the same words with type 1 hash one higher. Equal keys get
    // equal hashes because the total is left out.
    EXPECT_EQ(a->hash(), std::hash<std::string>{}("歌手") * 97 + 0 + 28227);
    EXPECT_EQ(key("歌手", 1)->hash(), a->hash() + 1);
}

TEST_F(SearchCacheTest, StoringFiftyRecordsTwiceForOneKeyKeepsSixty) {
    auto k = key("歌手", 0);
    cache().addCache(k, records(0, 50));
    cache().addCache(k, records(50, 50));
    const auto& kept = cache().getCacheList();
    ASSERT_EQ(kept.size(), 60u);
    EXPECT_EQ(kept[49]->songName(), "歌手49");
    // The first 50 leave room for ten, so of 歌手50 to 歌手99 only those up to 歌手59 go in. The rest is
    // dropped, and the older records stay.
    EXPECT_EQ(kept[59]->songName(), "歌手59");
    cache().addCache(nullptr, records(100, 5));
    EXPECT_EQ(cache().getCacheList().size(), 60u) << "never a 61st";
}

TEST_F(SearchCacheTest, AnotherKeyEmptiesTheRecordsAndIsCopied) {
    struct Case {
        const char* name;
        SearchKeyWordPtr next;
        bool keeps;
    };
    const Case cases[] = {
        {"an equal key", key("歌手", 0, 7), true},
        {"another type", key("歌手", 1), false},
        {"other words", key("乐队", 0), false},
        {"no keyword", key(std::nullopt, 0), false},
    };
    for (const Case& c : cases) {
        SearchCacheManager::resetForTesting();
        auto first = key("歌手", 0, 130);
        cache().addCache(first, records(0, 10));
        // Stored without records, so the count below shows only whether the key change emptied the
        // list.
        cache().addCache(c.next, std::nullopt);
        EXPECT_EQ(cache().getCacheList().size(), c.keeps ? 10u : 0u) << c.name;
        EXPECT_EQ(cache().searchKeyWord(), first) << c.name << ": the cached object stays";
        // For a different key the cache writes the new words, type and total into the object it
        // already holds, so the caller who stored that object sees it change. For an equal key
        // nothing is copied: the total stays 130 and does not become 7.
        EXPECT_EQ(first->keyWord(), c.keeps ? std::optional<std::string>("歌手") : c.next->keyWord()) << c.name;
        EXPECT_EQ(first->type(), c.keeps ? 0 : c.next->type()) << c.name;
        EXPECT_EQ(first->theKeyWordTotalCount(), c.keeps ? 130 : c.next->theKeyWordTotalCount()) << c.name;
    }
}

TEST_F(SearchCacheTest, TheFirstStoredKeyStaysTheTabsOwnObject) {
    EXPECT_FALSE(cache().searchKeyWord());
    auto tabsKey = key(std::nullopt, 1);
    cache().addCache(tabsKey, std::nullopt);
    EXPECT_EQ(cache().searchKeyWord(), tabsKey);
    // The tab edits its key; the cache still holds it, so a later store changes nothing.
    tabsKey->setKeyWord(std::string("歌手"));
    tabsKey->setType(0);
    // The object is compared with itself and so always counts as equal, even after its words and
    // type were edited. Records of the earlier words would stay until clearCacheList() is called.
    cache().addCache(tabsKey, records(0, 3));
    cache().addCache(tabsKey, std::nullopt);
    EXPECT_EQ(cache().getCacheList().size(), 3u);

    cache().clearCacheList();
    EXPECT_TRUE(cache().getCacheList().empty());
    EXPECT_EQ(cache().searchKeyWord(), tabsKey) << "the key stays";
    cache().addCache(tabsKey, records(0, 2));
    // Drops the key as well, while clearCacheList() above empties only the records.
    cache().clearAllCache();
    EXPECT_TRUE(cache().getCacheList().empty());
    EXPECT_FALSE(cache().searchKeyWord());
}
