/*
 * Feeds literal lyric text to the parser and compares what it stores with expected values: timed
 * lines in milliseconds, the optional tag fields and the offset. The table covers single inputs,
 * each on a fresh parser, while the later tests call Parse repeatedly on one parser, because its
 * results add up from call to call. Stored lines are expected in time order, with insertion order
 * kept for equal times. The last test checks that the plain records ignore null and absent values.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "player/CLyricItem.h"
#include "player/CLyricParser.h"

namespace {

using Lines = std::vector<std::pair<int32_t, std::string>>;

// Flattens the parser's entries into (time, text) pairs that compare and print as one vector. The
// index check is non-fatal, so a wrong index is reported while the copy goes on.
Lines linesOf(const CLyricParser& p) {
    Lines out;
    for (const LyricEntry& e : p.lines) {
        EXPECT_EQ(e.index, 0);
        out.emplace_back(e.time, e.text);
    }
    return out;
}

struct LrcCase {
    const char* name;
    std::string lrc;
    Lines lines;
};

}  // namespace

TEST(LrcParser, Table) {
    // A fraction is read as decimal digits and cut at three: .5 and .50 both give 500 ms, .05
    // gives 50, and .1239 gives 123. 35791 is the largest minute that fits in 32 bits, since 35791
    // * 60000 = 2147460000 while one minute more passes INT32_MAX. The larger number is clamped to
    // INT32_MAX and so sorts last.
    const std::vector<LrcCase> cases = {
        {"two-digit fraction", "[00:01.50]a\n", {{1500, "a"}}},
        {"one-digit fraction", "[00:01.5]a\n", {{1500, "a"}}},
        {"three-digit fraction", "[01:02.500]a\n", {{62500, "a"}}},
        {"leading zero in fraction", "[00:00.05]a\n", {{50, "a"}}},
        {"sub-millisecond digits ignored", "[00:00.1239]a\n", {{123, "a"}}},
        {"no fraction; a point in the text is not one", "[01:02]a.50\n", {{62000, "a.50"}}},
        {"fraction after a colon", "[01:02:50]a\n", {{62500, "a"}}},
        {"seconds only is not a time", "[12]a\n[12.5]b", {}},
        {"colon after the bracket is not a minute", "[5]a:b\n", {}},
        {"blanks, signs and letters are not times", "[1: -2]a\n[00:xx]b\n[00:01.]c\n[00:01x]d\n", {}},
        {"a bracket in the text stays text", "[00:01]Track [2] remix\n", {{1000, "Track [2] remix"}}},
        {"a formula in brackets stays text", "[00:05]数学 [1+1=2]\n", {{5000, "数学 [1+1=2]"}}},
        {"only real further tags split a line", "[00:01]a [2] b[00:03]c [4]\n", {{1000, "c [4]"}, {3000, "c [4]"}}},
        {"CR alone ends a line", "[00:01]a\r[00:02]b\r[00:03]c", {{1000, "a"}, {2000, "b"}, {3000, "c"}}},
        {"LF, CRLF and CR mixed", "[00:01]a\n[00:02]b\r\n[00:03]c\r[00:04]d\r\n\r\n[00:05]e",
         {{1000, "a"}, {2000, "b"}, {3000, "c"}, {4000, "d"}, {5000, "e"}}},
        {"several time tags, text between them dropped",
         "[00:03]x[00:01]y[00:02]words\n",
         {{1000, "words"}, {2000, "words"}, {3000, "words"}}},
        {"CRLF", "[00:01]a\r\n[00:02]b\r\n", {{1000, "a"}, {2000, "b"}}},
        {"CRLF on an unterminated last line", "[00:01]a\r\n[00:02]b\r", {{1000, "a"}, {2000, "b"}}},
        {"empty texts add nothing", "[00:01]\n[00:02][00:03]\n[00:04] \n", {{4000, " "}}},
        {"unterminated last line", "[00:01]a\n[00:02]b", {{1000, "a"}, {2000, "b"}}},
        {"out of order input comes out sorted",
         "[00:05]e\n[00:01]a\n[00:03]c\n",
         {{1000, "a"}, {3000, "c"}, {5000, "e"}}},
        {"equal times keep insertion order", "[00:01]first\n[00:01]second\n[00:00]zero\n[00:01]third\n",
         {{0, "zero"}, {1000, "first"}, {1000, "second"}, {1000, "third"}}},
        {"tag and time tag on one line", "[ti:t][00:01]a\n", {{1000, "a"}}},
        {"brackets without digits are not time tags", "[00:01]a [b] c\n[x\n", {{1000, "a [b] c"}}},
        {"unclosed bracket skips only its line", "[00:01\n[00:02]b\n", {{2000, "b"}}},
        {"huge numbers stay in 32 bits", "[99999999999:00]a\n[35791:00]b\n",
         {{35791 * 60000 + 0, "b"}, {INT32_MAX, "a"}}},
        {"no tags at all", "just words\nmore words", {}},
        {"Chinese text", "[00:10.20]七里香\n", {{10200, "七里香"}}},
    };
    for (const LrcCase& c : cases) {
        // A new parser for each case is needed, since Parse adds to the lines already held.
        CLyricParser p;
        p.Parse(c.lrc);
        EXPECT_EQ(linesOf(p), c.lines) << c.name;
    }
}

TEST(LrcParser, TagsAndOffset) {
    CLyricParser p;
    // The two tags on the second line are both read, and the unknown xx tag changes none of the
    // fields checked below.
    p.Parse("[ti:Title]\n[ar:Artist][al:Album]\n[by:me]\n[ve:1.0]\n[offset:-500]\n[xx:ignored]\n[00:01]a\n");
    EXPECT_EQ(p.ti, "Title");
    EXPECT_EQ(p.ar, "Artist");
    EXPECT_EQ(p.al, "Album");
    EXPECT_EQ(p.by, "me");
    EXPECT_EQ(p.ve, "1.0");
    EXPECT_EQ(p.offset, -500);
    // The offset of -500 is only stored; the line keeps its written time of 1000 rather than 500.
    EXPECT_EQ(linesOf(p), (Lines{{1000, "a"}}));

    // Parsing again on the same instance replaces the stored offset. A plus sign is accepted, and
    // a value beyond 32 bits is clamped.
    p.Parse("[offset:+250]");
    EXPECT_EQ(p.offset, 250);
    p.Parse("[offset:99999999999]");
    EXPECT_EQ(p.offset, INT32_MAX);
}

TEST(LrcParser, ShortTagsNeverReadPastTheirEnd) {
    CLyricParser p;
    // Only the first tag carries a usable offset. The later [offset] and the unclosed [offset:
    // must leave 300 in place, and the unclosed [al at the very end of the text must leave its
    // field unset.
    p.Parse("[offset:300]\n[ti]\n[ar:]\n[a]\n[]\n[offset]\n[offset:\n[al");
    EXPECT_EQ(p.ti, "");
    EXPECT_EQ(p.ar, "");
    EXPECT_FALSE(p.al.has_value());
    EXPECT_EQ(p.offset, 300);
    EXPECT_TRUE(p.lines.empty());
}

TEST(LrcParser, ParseAddsAndClearEmpties) {
    CLyricParser p;
    p.Parse("[offset:100]\n[00:02]b\n");
    p.Parse("");
    EXPECT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.offset, 100);
    p.Parse("[00:02]c\n[00:01]a\n");
    // The merge spans calls: b from the first text stays ahead of c, which has the same time but
    // came later, and a sorts in front of both.
    EXPECT_EQ(linesOf(p), (Lines{{1000, "a"}, {2000, "b"}, {2000, "c"}}));
    // Resets the offset but keeps all three lines; Clear is the call that drops them.
    p.ResetTags();
    EXPECT_EQ(p.offset, 0);
    EXPECT_EQ(p.lines.size(), 3u);
    p.Clear();
    EXPECT_TRUE(p.lines.empty());
    EXPECT_FALSE(p.ti.has_value());
}

TEST(LrcParser, TenThousandLinesInAnyOrder) {
    std::string forward, backward, manyTags = "[00:00]";
    for (int i = 0; i < 10000; ++i) {
        // Steps of 100 ms give each line its own time, so the sorted order is fully determined.
        const int t = i * 100;
        char tag[32];
        // The two-digit fraction holds hundredths, hence the division by 10. For i = 9999, t is
        // 999900 and the tag becomes [16:39.90].
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", t / 60000, (t / 1000) % 60, (t % 1000) / 10);
        forward += std::string(tag) + "line " + std::to_string(i) + "\n";
        // Prepending puts the latest time first, so this text arrives in exactly reversed order.
        backward = std::string(tag) + "line " + std::to_string(i) + "\n" + backward;
        manyTags += tag;
    }
    for (const std::string* text : {&forward, &backward}) {
        CLyricParser p;
        p.Parse(*text);
        // Fatal, because the loop below indexes lines up to 9999.
        ASSERT_EQ(p.lines.size(), 10000u);
        for (int i = 0; i < 10000; ++i) {
            ASSERT_EQ(p.lines[i].time, i * 100);
            ASSERT_EQ(p.lines[i].text, "line " + std::to_string(i));
        }
    }
    // Ten thousand time tags on one line: one entry each, no recursion.
    CLyricParser p;
    p.Parse(manyTags + "chorus");
    // One more than the loop count: manyTags starts with its own [00:00], and the tag for i = 0
    // has the same time. Equal times are kept as separate entries.
    ASSERT_EQ(p.lines.size(), 10001u);
    EXPECT_EQ(p.lines.back().time, 9999 * 100);
    EXPECT_EQ(p.lines.back().text, "chorus");
}

TEST(LrcParser, SharedInstanceIsOneAndResettable) {
    CLyricParser* shared = CLyricParser::SharedInstance();
    EXPECT_EQ(shared, CLyricParser::SharedInstance());
    shared->Parse("[00:01]a\n");
    CLyricParser::ResetSharedForTesting();
    // Reads through the pointer taken before the reset, so the reset has to empty the instance in
    // place and keep its address.
    EXPECT_TRUE(shared->lines.empty());
}

TEST(LrcRecords, SettersIgnoreNil) {
    LyricEntry e;
    e.SetText("line");
    // The cast passes a null of character pointer type, and the next call passes an empty
    // optional. Neither may overwrite the text set before.
    e.SetText(static_cast<const char*>(nullptr));
    e.SetText(std::optional<std::string>());
    EXPECT_EQ(e.text, "line");

    CLyricItem item;
    item.setSongName("歌");
    item.setSongName(static_cast<const char*>(nullptr));
    item.setCacheId(std::string("c1"));
    item.setKind(2);
    EXPECT_EQ(item.songName(), "歌");
    EXPECT_EQ(item.cacheId(), "c1");
    // Never set here, so it must report no value.
    EXPECT_FALSE(item.singerName().has_value());
    EXPECT_EQ(item.kind(), 2);
}
