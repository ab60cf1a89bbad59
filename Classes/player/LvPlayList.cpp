/*
 * Keeps the queue in two arrays: songArray_ holds the songs in list order, and songArrayIndex_
 * holds the play order, each entry naming a row of the first. currPos_ is a place in the play
 * order, so a lookup goes from position to entry to song. Both arrays must keep the same length,
 * with each row named once. An edit therefore notes the current song first, changes the songs,
 * repairs the order and then finds the song's new position with adjustPlayListByItem(). The moves
 * to the next or previous song change only the position, guided by the single and cycle flags.
 */
#include "player/LvPlayList.h"

#include <mutex>

#include "kit/core/Random.h"

namespace {
std::mutex gRandomMutex;
std::function<uint32_t()>& randomSlot() {
    static auto* f = new std::function<uint32_t()>();
    return *f;
}
}  // namespace

void LvPlayList::setRandomSource(std::function<uint32_t()> source) {
    std::lock_guard lock(gRandomMutex);
    randomSlot() = std::move(source);
}

uint32_t LvPlayList::randomValue() {
    // The source is copied under the lock and called outside it, so it may itself call
    // setRandomSource() without a deadlock. Without a source the kit's generator is used.
    std::function<uint32_t()> f;
    {
        std::lock_guard lock(gRandomMutex);
        f = randomSlot();
    }
    return f ? f() : kit::Random::next();
}

LvPlayList::LvPlayList() {
    songArray_.reserve(10);
    songArrayIndex_.reserve(10);
}

int32_t LvPlayList::size() const { return static_cast<int32_t>(songArray_.size()); }

// Takes a place in the play order, not a row, and returns null when either index is out of range.
// It also writes the list's folder ID into the song it returns.
LvMediaInfoPtr LvPlayList::getItemAt(int32_t pos) {
    if (songArrayIndex_.empty() || pos < 0 || pos >= static_cast<int32_t>(songArrayIndex_.size()) ||
        songArray_.empty())
        return nullptr;
    int32_t row = songArrayIndex_[pos].value();
    if (row < 0 || row >= size()) return nullptr;
    LvMediaInfoPtr song = songArray_[row];
    if (song) song->setDirID(folderID_);
    return song;
}

// Returns the first equal song, so of several duplicates the earliest row counts.
int32_t LvPlayList::rowOf(const LvMediaInfoPtr& song) const {
    for (size_t i = 0; i < songArray_.size(); ++i)
        if (songArray_[i] && songArray_[i]->isEqual(song.get())) return static_cast<int32_t>(i);
    return -1;
}

void LvPlayList::shuffleOrder(std::vector<Indexer>& order) {
    const uint32_t n = static_cast<uint32_t>(order.size());
    for (uint32_t i = 0; i < n; ++i) {
        // Picks from the entries not yet placed, i to n - 1. With n = 4, i = 1 and a random value
        // of 8, j is 1 + 8 % 3 = 3. The divisor never falls below 1.
        uint32_t j = i + (randomValue() % (n - i));
        std::swap(order[i], order[j]);
    }
}

// Renumbers the entries but does not change how many there are, so callers must bring the order to
// the right length first.
void LvPlayList::buildNormalList() {
    bIsFinish_ = false;
    for (size_t k = 0; k < songArrayIndex_.size(); ++k) songArrayIndex_[k].setValue(static_cast<int32_t>(k));
}

void LvPlayList::buildShuffleList() {
    songArrayIndex_.clear();
    bIsFinish_ = false;
    for (int32_t i = 0; i < size(); ++i) songArrayIndex_.emplace_back(i);
    if (songArrayIndex_.size() > 1) shuffleOrder(songArrayIndex_);
}

// Returns whether the song still has a place. If it is gone, the position is kept, so the song
// that moved up is next in line; only an empty list sets it to -1.
bool LvPlayList::adjustPlayListByItem(const LvMediaInfoPtr& song) {
    int32_t row = rowOf(song);
    if (row >= 0) {
        for (size_t k = 0; k < songArrayIndex_.size(); ++k)
            if (songArrayIndex_[k].value() == row) {
                currPos_ = static_cast<int32_t>(k);
                return true;
            }
        return false;
    }
    if (songArray_.empty()) currPos_ = -1;
    return false;
}

void LvPlayList::initPlayList(const std::vector<LvMediaInfoPtr>& songs) {
    currPos_ = 0;
    songArray_.clear();
    songArrayIndex_.clear();
    if (songs.empty()) return;
    for (size_t i = 0; i < songs.size(); ++i) {
        songArray_.push_back(songs[i]);
        songArrayIndex_.emplace_back(static_cast<int32_t>(i));
    }
    if (bShuffle_) buildShuffleList();
}

void LvPlayList::setShuffle(bool on) {
    // Read before the order changes, because the same position may name another song afterwards.
    // Setting shuffle when it is already on keeps the existing order.
    LvMediaInfoPtr current = getCurrItem();
    if (!on)
        buildNormalList();
    else if (!bShuffle_)
        buildShuffleList();
    bShuffle_ = on;
    if (current) adjustPlayListByItem(current);
}

void LvPlayList::insert(const LvMediaInfoPtr& song, int32_t row) {
    LvMediaInfoPtr current = getCurrItem();
    bool inserted = false;
    // The unsigned comparison rejects negative rows in the same test, since -1 becomes a huge
    // value.
    if (static_cast<uint32_t>(row) < static_cast<uint32_t>(songArray_.size())) {
        songArray_.insert(songArray_.begin() + row, song);
        inserted = true;
    }
    if (bShuffle_)
        buildShuffleList();
    else if (inserted)
        songArrayIndex_.emplace_back(size() - 1);
    if (current) adjustPlayListByItem(current);
}

int32_t LvPlayList::add(const LvMediaInfoPtr& song) {
    LvMediaInfoPtr current = getCurrItem();
    songArray_.push_back(song);
    if (bShuffle_)
        buildShuffleList();
    else
        songArrayIndex_.emplace_back(size() - 1);
    if (current) adjustPlayListByItem(current);
    return size();
}

int32_t LvPlayList::addArray(const std::vector<LvMediaInfoPtr>& songs) {
    const int32_t oldCount = size();
    LvMediaInfoPtr current = getCurrItem();
    for (size_t i = 0; i < songs.size(); ++i) {
        songArray_.push_back(songs[i]);
        songArrayIndex_.emplace_back(oldCount + static_cast<int32_t>(i));
    }
    if (bShuffle_) buildShuffleList();
    if (current) adjustPlayListByItem(current);
    return size();
}

// Returns false only when the current song no longer has a place; removing an unknown song counts
// as success.
bool LvPlayList::remove(const LvMediaInfoPtr& song) {
    int32_t row = rowOf(song);
    if (row < 0) return true;
    LvMediaInfoPtr current = getCurrItem();
    songArray_.erase(songArray_.begin() + row);
    for (size_t k = 0; k < songArrayIndex_.size(); ++k)
        if (songArrayIndex_[k].value() == row) {
            // One entry has to go with the song, because buildNormalList() only renumbers: an
            // order of 0, 2, 3 then becomes 0, 1, 2.
            songArrayIndex_.erase(songArrayIndex_.begin() + static_cast<long>(k));
            break;
        }
    if (bShuffle_)
        buildShuffleList();
    else
        buildNormalList();
    if (current) return adjustPlayListByItem(current);
    return true;
}

// Erases from up to but not including to, though to must itself be a valid row: 0 and 3 erase rows
// 0 to 2. Without a current song the result is false even after a successful erase.
bool LvPlayList::removeFrom(int32_t from, int32_t to) {
    if (from < 0 || to < 0 || from >= size() || to >= size() || from > to) return false;
    LvMediaInfoPtr current = getCurrItem();
    songArray_.erase(songArray_.begin() + from, songArray_.begin() + to);
    // Entries are cut by count, not by the rows they name; the rebuild below makes the order valid
    // again.
    const int32_t orderEnd = std::min<int32_t>(to, static_cast<int32_t>(songArrayIndex_.size()));
    if (from < orderEnd) songArrayIndex_.erase(songArrayIndex_.begin() + from, songArrayIndex_.begin() + orderEnd);
    if (bShuffle_)
        buildShuffleList();
    else
        buildNormalList();
    return current ? adjustPlayListByItem(current) : false;
}

void LvPlayList::clear() {
    currPos_ = -1;
    songArray_.clear();
    songArrayIndex_.clear();
}

// In single mode, or at the end without cycle, the position stays as it was, and callers compare
// it to see that nothing moved.
int32_t LvPlayList::moveToNext() {
    if (bSingle_) return currPos_;
    int32_t pos = currPos_ + 1;
    if (static_cast<uint32_t>(pos) >= static_cast<uint32_t>(size())) {
        if (bCycle_) {
            pos = 0;
        } else {
            pos = size() - 1;
            bIsFinish_ = true;
        }
    }
    currPos_ = pos;
    return currPos_;
}

int32_t LvPlayList::moveToPre() {
    if (bSingle_) return currPos_;
    int32_t pos = currPos_ - 1;
    if (pos < 0) pos = bCycle_ ? size() - 1 : 0;
    currPos_ = pos;
    return currPos_;
}

bool LvPlayList::pressToNext() {
    int32_t pos = currPos_ + 1;
    if (bSingle_) {
        // The inner max keeps the upper bound at 0 for an empty list, since clamp needs bounds in
        // order.
        currPos_ = std::clamp(pos, 0, std::max(0, size() - 1));
        return false;
    }
    // Unlike moveToNext(), this goes back to the first song even without cycle, and then marks the
    // list as finished.
    if (pos >= size()) {
        pos = 0;
        if (!bCycle_) bIsFinish_ = true;
    }
    currPos_ = pos;
    return true;
}

bool LvPlayList::pressToPre() {
    int32_t pos = currPos_ - 1;
    if (bSingle_) {
        currPos_ = std::clamp(pos, 0, std::max(0, size() - 1));
        return false;
    }
    if (bCycle_ || pos >= 0) {
        if (pos < 0) pos = size() - 1;
        currPos_ = pos;
        return true;
    }
    currPos_ = 0;
    return false;
}

void LvPlayList::playPos(int32_t row) {
    for (size_t k = 0; k < songArrayIndex_.size(); ++k)
        if (songArrayIndex_[k].value() == row) {
            currPos_ = static_cast<int32_t>(k);
            return;
        }
}

void LvPlayList::setPosByItemId(const std::string& musicId, int32_t qualityType) {
    int32_t row = -1;
    for (size_t i = 0; i < songArray_.size(); ++i) {
        const auto& s = songArray_[i];
        if (s && s->musicId() && *s->musicId() == musicId && s->hqType1() == qualityType) {
            row = static_cast<int32_t>(i);
            break;
        }
    }
    if (row < 0) return;
    // The row is used as the position. In shuffle mode the entries are swapped so that this
    // position really names the row: for row 1, the order 2, 0, 1 becomes 2, 1, 0.
    currPos_ = row;
    if (bShuffle_ && size() > 1 && row < static_cast<int32_t>(songArrayIndex_.size())) {
        for (auto& e : songArrayIndex_)
            if (e.value() == row) {
                int32_t other = songArrayIndex_[row].value();
                songArrayIndex_[row].setValue(row);
                e.setValue(other);
                break;
            }
    }
}

void LvPlayList::playRandom() {
    // With one song the divisor below would be zero.
    if (size() < 2) return;
    int32_t r = static_cast<int32_t>(randomValue() % static_cast<uint32_t>(size() - 1));
    playPos(r);
}

int32_t LvPlayList::index(const LvMediaInfoPtr& song) const { return rowOf(song); }
