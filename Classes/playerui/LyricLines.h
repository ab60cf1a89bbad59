#pragma once
// What both lyric views share: their own copy of the lines they show, the offset of the lyric
// those lines came from, and the rule that picks the current line from the playing position.
// Each view keeps the offset of its own lines, so a lyric parsed later for another purpose
// never moves the timing of the one on screen. Main thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/LyricEntry.h"

class LyricLines {
public:
    // Past the last line: the last line's window ends here (milliseconds).
    static constexpr int64_t kEndOfSong = 99999999;

    // Takes copies of the lines (time and text; index 0) and the lyric's offset.
    void assign(const std::vector<LyricEntry>* lines, int32_t offset);
    // Keeps lines the view has already copied for itself (the scrolling view splits long ones).
    void take(std::vector<LyricEntry> lines, int32_t offset);
    void clear();

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // Whether line i exists (negative or past the end: no).
    bool has(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(entries_.size()); }
    const LyricEntry& operator[](size_t i) const { return entries_[i]; }
    LyricEntry& operator[](size_t i) { return entries_[i]; }
    int32_t offset() const { return offset_; }

    // The current-line rule: given the current index and the playing position in milliseconds,
    // the index that is current now. An index outside the lines is answered unchanged.
    int32_t currentLine(int32_t current, int64_t positionMs) const;
    // The position (milliseconds) from which, playing on, the rule answers another line than
    // `current`; kEndOfSong for the last line or an index outside the lines.
    int64_t currentLineEnds(int32_t current) const;

    // The play engine as the lyric views read it: idle (no player, or stopped), and the playing
    // position in whole milliseconds, truncated toward zero.
    static bool engineIdle();
    static int64_t enginePositionMs();

private:
    std::vector<LyricEntry> entries_;
    int32_t offset_ = 0;
};
