/*
 * Keeps a play queue as two vectors, the songs and a list of Indexer values, together with a
 * current position and mode flags. The inline members only read or store these fields; the current
 * song is looked up from the position on each call, so a new position is enough to change it. The
 * vector accessors return references to the live members, so iterators taken from them must not be
 * kept across a change of the queue.
 */
#pragma once
// The play queue: the songs a screen handed over, the order they play in, and where we are.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"

class Indexer {
public:
    // Explicit, so that a bare integer never turns into an Indexer unnoticed. Negative values are
    // accepted too.
    explicit Indexer(int32_t v = 0) : value_(v) {}
    int32_t value() const { return value_; }
    void setValue(int32_t v) { value_ = v; }

private:
    int32_t value_;
};

class LvPlayList {
public:
    LvPlayList();

    // Uniform 32-bit values for shuffling; the default is the kit's source (kit/core/Random.h).
    static void setRandomSource(std::function<uint32_t()> source);
    static uint32_t randomValue();

    int32_t size() const;
    LvMediaInfoPtr getItemAt(int32_t pos);
    LvMediaInfoPtr getCurrItem() { return getItemAt(currPos_); }
    int32_t getPos() const { return currPos_; }
    // Stores the position as given, without a range check and without touching the finish flag;
    // getCurrItem hands this same value to getItemAt.
    void setPos(int32_t pos) { currPos_ = pos; }
    // Answers from a stored flag and does not compare the position with the size, so setPos to the
    // last row does not make it true.
    bool isLastObject() const { return bIsFinish_; }

    const std::vector<LvMediaInfoPtr>& songArray() const { return songArray_; }
    const std::vector<Indexer>& songArrayIndex() const { return songArrayIndex_; }
    const std::optional<std::string>& listTitle() const { return listTitle_; }
    // Passing nullopt removes the title, which is different from setting an empty one.
    void setListTitle(std::optional<std::string> t) { listTitle_ = std::move(t); }
    const std::optional<std::string>& folderID() const { return folderID_; }
    void setFolderID(std::optional<std::string> f) { folderID_ = std::move(f); }

    void setSingle(bool on) { bSingle_ = on; }
    void setCycle(bool on) { bCycle_ = on; }
    void setShuffle(bool on);
    bool single() const { return bSingle_; }
    bool cycle() const { return bCycle_; }
    bool shuffle() const { return bShuffle_; }

    void initPlayList(const std::vector<LvMediaInfoPtr>& songs);
    void insert(const LvMediaInfoPtr& song, int32_t row);
    int32_t add(const LvMediaInfoPtr& song);
    int32_t addArray(const std::vector<LvMediaInfoPtr>& songs);
    bool remove(const LvMediaInfoPtr& song);
    bool removeFrom(int32_t from, int32_t to);
    void clear();

    int32_t moveToNext();
    int32_t moveToPre();
    bool pressToNext();
    bool pressToPre();
    void playPos(int32_t row);
    void setPosByItemId(const std::string& musicId, int32_t qualityType);
    bool adjustPlayListByItem(const LvMediaInfoPtr& song);
    void playRandom();
    int32_t index(const LvMediaInfoPtr& song) const;

    void buildNormalList();
    void buildShuffleList();

private:
    int32_t rowOf(const LvMediaInfoPtr& song) const;
    static void shuffleOrder(std::vector<Indexer>& order);

    std::vector<LvMediaInfoPtr> songArray_;
    std::vector<Indexer> songArrayIndex_;
    int32_t currPos_ = 0;
    bool bSingle_ = false;
    bool bShuffle_ = false;
    bool bCycle_ = false;
    bool bIsFinish_ = false;
    std::optional<std::string> listTitle_;
    std::optional<std::string> folderID_;
};
