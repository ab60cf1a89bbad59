/*
 * Checks the play list by itself, without engine or player: moving, shuffling, removing and
 * finding songs. Positions are song rows even while shuffled; the random order is kept apart in
 * songArrayIndex(). Tests that shuffle first install a fixed random source, which all lists share.
 */
#include <gtest/gtest.h>

#include "player/LvPlayList.h"

namespace {
std::vector<LvMediaInfoPtr> songs(int n, int hq = 0) {
    std::vector<LvMediaInfoPtr> v;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId(std::to_string(i));
        s->setHqType1(hq);
        v.push_back(s);
    }
    return v;
}
std::string id(const LvMediaInfoPtr& s) { return s ? *s->musicId() : "nil"; }

// Declare it before shuffling; its destructor takes the source away again, so later tests are
// unaffected. The state lives inside the lambda, so each instance repeats the same numbers.
struct FixedRandom {
    FixedRandom() {
        uint32_t state = 12345;
        LvPlayList::setRandomSource([state]() mutable { return state = state * 1103515245u + 12345u; });
    }
    ~FixedRandom() { LvPlayList::setRandomSource(nullptr); }
};
}  // namespace

TEST(LvPlayList, EmptyListEnds) {
    LvPlayList l;
    EXPECT_EQ(l.getCurrItem(), nullptr);
    EXPECT_EQ(l.size(), 0);
    EXPECT_EQ(l.moveToNext(), -1);
    EXPECT_TRUE(l.isLastObject());
    LvPlayList c;
    c.setCycle(true);
    // An empty cycling list answers 0, not -1, so a result of 0 does not prove there is a song.
    EXPECT_EQ(c.moveToNext(), 0);
    l.insert(songs(1)[0], 0);
    EXPECT_EQ(l.size(), 0) << "insert into an empty list inserts nothing";
    EXPECT_TRUE(l.songArrayIndex().empty());
}

TEST(LvPlayList, MovesSingleCycleAndFinish) {
    LvPlayList l;
    l.initPlayList(songs(3));
    l.setSingle(true);
    l.setPos(1);
    EXPECT_EQ(l.moveToNext(), 1);
    EXPECT_EQ(l.moveToPre(), 1);
    l.setSingle(false);
    EXPECT_EQ(l.moveToNext(), 2);
    // Already on the last row, the position stays at 2 and the list is marked finished, which is
    // what isLastObject() reports.
    EXPECT_EQ(l.moveToNext(), 2);
    EXPECT_TRUE(l.isLastObject());
    l.setShuffle(false);  // a rebuild clears the finished flag
    EXPECT_FALSE(l.isLastObject());
    l.setPos(0);
    EXPECT_EQ(l.moveToPre(), 0);
    l.setCycle(true);
    EXPECT_EQ(l.moveToPre(), 2);
    EXPECT_EQ(l.moveToNext(), 0);
}

TEST(LvPlayList, ShuffleKeepsTheCurrentSongAndTheFirstOrder) {
    FixedRandom r;
    LvPlayList l;
    l.initPlayList(songs(10));
    l.playPos(4);
    l.setShuffle(true);
    EXPECT_EQ(id(l.getCurrItem()), "4");
    auto order = l.songArrayIndex();
    std::vector<int> values;
    for (auto& e : order) values.push_back(e.value());
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sorted[i], i);
    // Asking for shuffle again must not draw a new order.
    l.setShuffle(true);
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(l.songArrayIndex()[k].value(), values[k]);
    l.setShuffle(false);
    EXPECT_EQ(l.getPos(), 4);
    EXPECT_EQ(id(l.getCurrItem()), "4");
}

TEST(LvPlayList, RemoveKeepsOrFollowsTheCurrentSong) {
    LvPlayList l;
    auto s = songs(4);
    l.initPlayList(s);
    l.playPos(1);
    EXPECT_TRUE(l.remove(s[3]));
    EXPECT_EQ(id(l.getCurrItem()), "1");
    // False means the current song itself was removed, so a caller has to start the new one; true
    // means it was kept.
    EXPECT_FALSE(l.remove(s[1]));
    EXPECT_EQ(id(l.getCurrItem()), "2") << "the following song takes the place";
    auto otherQuality = std::make_shared<LvMediaInfo>(*s[2]);
    otherQuality->setHqType1(1);
    EXPECT_TRUE(l.remove(otherQuality)) << "another quality is another song";
    EXPECT_EQ(l.size(), 2);

    LvPlayList r;
    r.initPlayList(songs(5));
    r.playPos(3);
    // The end is exclusive: rows 0 to 2 go, and song 3 moves from row 3 to row 0.
    EXPECT_TRUE(r.removeFrom(0, 3));
    EXPECT_EQ(r.size(), 2);
    EXPECT_EQ(id(r.getCurrItem()), "3");
    EXPECT_TRUE(r.removeFrom(0, 0)) << "removes nothing and keeps the current song";
    EXPECT_EQ(r.size(), 2);
    EXPECT_FALSE(r.removeFrom(-1, 1));
    // This range includes row 0, now the current song, so it is refused.
    EXPECT_FALSE(r.removeFrom(0, 2));
    EXPECT_EQ(r.size(), 2) << "a refused range removes nothing";
    EXPECT_EQ(id(r.getCurrItem()), "3");
    EXPECT_EQ(id(r.getItemAt(0)), "3");
    EXPECT_EQ(id(r.getItemAt(1)), "4");
}

TEST(LvPlayList, StampsFolderIdAndFindsById) {
    FixedRandom r;
    LvPlayList a, b;
    auto s = songs(3);
    a.initPlayList(s);
    a.setFolderID(std::string("101"));
    b.initPlayList(s);
    b.setFolderID(std::string("302"));
    EXPECT_EQ(*a.getItemAt(0)->dirID(), "101");
    EXPECT_EQ(*b.getItemAt(0)->dirID(), "302");
    // Both lists were filled from the same song objects, yet the second list's stamp must not show
    // through the first.
    EXPECT_EQ(*a.getItemAt(0)->dirID(), "101");

    LvPlayList sh;
    sh.initPlayList(songs(6));
    sh.setShuffle(true);
    sh.setPosByItemId("5", 0);
    EXPECT_EQ(sh.getPos(), 5);
    EXPECT_EQ(id(sh.getCurrItem()), "5");
    sh.setPosByItemId("5", 1);  // no such quality: nothing changes
    EXPECT_EQ(sh.getPos(), 5);
}
