#pragma once
// Turns LRC text into timed lines, kept in time order, with the file's tags and time offset.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/LyricEntry.h"

class CLyricParser {
public:
    CLyricParser() = default;
    virtual ~CLyricParser();
    CLyricParser(const CLyricParser&) = delete;
    CLyricParser& operator=(const CLyricParser&) = delete;

    // The one parser of the process, made on first use and never destroyed.
    static CLyricParser* SharedInstance();
    // Tests only: empties the shared parser.
    static void ResetSharedForTesting();

    // Drops every line and tag and sets the offset to 0.
    void Clear();
    // Adds the lines and tags of an LRC text to what the parser holds; callers clear first.
    // An empty text changes nothing.
    void Parse(std::string_view text);
    // Forgets the tags and the offset, keeping the lines.
    virtual void ResetTags();

    std::vector<LyricEntry> lines;  // in time order; equal times in the order they were added
    std::optional<std::string> al;  // album
    std::optional<std::string> ar;  // artist
    std::optional<std::string> by;  // author of the lyric file
    std::optional<std::string> ti;  // title
    std::optional<std::string> ve;  // version
    int32_t offset = 0;             // milliseconds the views add to every line time

private:
    void ParseLines(std::string_view text);
    void ParseLine(std::string_view line, std::vector<LyricEntry>& parsed);
    void ReadTag(std::string_view tag);
    void InsertEntries(std::vector<LyricEntry>&& parsed);
};
