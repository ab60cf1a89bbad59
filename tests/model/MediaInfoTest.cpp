#include <gtest/gtest.h>

#include "LvModel/LvMediaInfo.h"

namespace {
LvMediaInfoPtr song(std::optional<std::string> id, int type = 0, int hq = 0) {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(std::move(id));
    s->setMusicType(type);
    s->setHqType1(hq);
    return s;
}
}  // namespace

TEST(LvMediaInfo, EqualityAndHash) {
    auto a = song("42", 0, 0), b = song("42", 0, 1), c = song("42", 1, 0), d = song("42", 0, 0);
    EXPECT_TRUE(a->isEqual(d));
    EXPECT_FALSE(a->isEqual(b)) << "quality is part of the identity";
    EXPECT_EQ(a->hash(), b->hash()) << "but not of the hash";
    EXPECT_FALSE(a->isEqual(c)) << "an online song and its download differ";
    EXPECT_FALSE(a->isEqual(nullptr));

    // Without an id a record equals only itself. An empty id still counts as an id, so two records
    // that carry it are equal.
    auto noId = song(std::nullopt), noId2 = song(std::nullopt);
    EXPECT_TRUE(noId->isEqual(noId));
    EXPECT_FALSE(noId->isEqual(noId2));
    EXPECT_EQ(noId->hash(), 28227u);
    EXPECT_TRUE(song("")->isEqual(song("")));
}

TEST(LvMediaInfo, CopyRight) {
    struct Case {
        int type, tag, action;
        bool expected;
    } cases[] = {
        {2, 0, 1, false}, {2, 0, 3, false}, {0, 1, 1, false}, {0, 0, 3, true},
        {1, 0, 3, true},  {0, 0, 2, false}, {1, 0, 1, true},  {0, 0, 0, false},
    };
    // The rows that pass have tag 0, type 0 or 1, and action 1 or 3; type 2 fails even with action
    // 3.
    for (auto& c : cases) {
        LvMediaInfo s;
        s.setMusicType(c.type);
        s.setITagL(c.tag);
        s.setNetMediaAction(c.action);
        EXPECT_EQ(s.hasCopyRight(), c.expected) << c.type << "/" << c.tag << "/" << c.action;
    }
}

TEST(LvMediaInfo, ArchivingYieldsAnEmptyRecord) {
    auto s = song("7");
    s->setSongName("x");
    // Decoding gives a record, not null, but both the id 7 and the name are gone.
    auto back = LvMediaInfo::decode(s->encode());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->musicId());
    EXPECT_EQ(back->songName(), "");
}
