#include "playerui/LyricLines.h"

#include <algorithm>
#include <cmath>

#include "player/LvPlayEngine.h"

void LyricLines::assign(const std::vector<LyricEntry>* lines, int32_t offset) {
    entries_.clear();
    offset_ = offset;
    if (!lines) return;
    entries_.reserve(lines->size());
    for (const LyricEntry& line : *lines) {
        LyricEntry copy;
        copy.SetText(line.text.c_str());
        copy.time = line.time;
        entries_.push_back(std::move(copy));
    }
}

void LyricLines::take(std::vector<LyricEntry> lines, int32_t offset) {
    entries_ = std::move(lines);
    offset_ = offset;
}

void LyricLines::clear() {
    entries_.clear();
    offset_ = 0;
}

int32_t LyricLines::currentLine(int32_t current, int64_t t) const {
    const int64_t n = static_cast<int64_t>(entries_.size());
    if (n == 0 || !has(current)) return current;
    const int64_t o = offset_;
    auto time = [this](int64_t i) { return static_cast<int64_t>(entries_[static_cast<size_t>(i)].time); };
    auto end = [&](int64_t i) { return i + 1 < n ? time(i + 1) + o : kEndOfSong; };

    // The tick usually ends here: the position is still inside the current line's window.
    const int64_t from = current == 0 ? o : time(current) + o;
    const int64_t to = current == 0 ? time(0) + o : end(current);
    if (from <= t && t <= to) return current;

    // Before the first line's own time every line counts as started; in the first second the
    // first line always matches.
    const bool beforeFirst = t < time(0);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t start = beforeFirst ? 0 : time(i) + o;
        if ((start <= t && t < end(i)) || t < 1000) return static_cast<int32_t>(i);
    }
    return current;
}

int64_t LyricLines::currentLineEnds(int32_t current) const {
    if (!has(current) || !has(int64_t(current) + 1)) return kEndOfSong;
    auto start = [this](size_t i) { return static_cast<int64_t>(entries_[i].time) + offset_; };
    const int64_t next = start(static_cast<size_t>(current) + 1);
    // The first line holds through its own start and the first second and ends where the second
    // starts; any other holds through the next one's start.
    return current == 0 ? std::max({next, start(0) + 1, int64_t(1000)}) : next + 1;
}

bool LyricLines::engineIdle() {
    int32_t state = LvPlayEngine::sharePlayEngine()->getPlaybackState();
    return state == 0 || state == 8;
}

int64_t LyricLines::enginePositionMs() {
    double ms = std::trunc(LvPlayEngine::sharePlayEngine()->progressTime() * 1000.0);
    if (!std::isfinite(ms)) return 0;
    return static_cast<int64_t>(std::clamp(ms, -1e15, 1e15));
}
