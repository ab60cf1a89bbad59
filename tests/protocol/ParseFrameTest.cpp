/*
 * Feeds sound and damaged reply frames to ReplyFrame and to the XML parser built on it, and checks
 * what gets through. A frame is a header, with an at sign and the announced text length, followed
 * by a gzip stream. The test helpers build header and stream separately, so a case can spoil one
 * and keep the other.
 */
#include <gtest/gtest.h>

#include "support/ReplyFrameBuilder.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "Utils/Parser/ReplyFrame.h"

using namespace std::string_literals;

namespace {

const std::string kXml = "<root><meta><sum>7</sum></meta><body><item><gl>1</gl></item></body></root>";

struct FrameCase {
    const char* name;
    std::string body;
    bool accepted;
};

std::vector<FrameCase> frameCases() {
    const std::string gz = testframe::compress(kXml);
    // 8 MiB of zeros compress to a tiny stream, so the small body says nothing about the size it
    // inflates to.
    const std::string zeros(8 * 1024 * 1024, '\0');
    // A gzip stream ends in an 8-byte trailer, so cutting 9 bytes also takes the last byte of the
    // compressed data. The window bits 15 and -15 give zlib and raw deflate, which hold the same
    // text without the gzip wrapper. Bytes after a complete stream do no harm.
    return {
        {"empty", "", false},
        {"shorter than the header", "@\0\0\0"s, false},
        {"header only", testframe::header(10), false},
        {"no at sign", "#" + testframe::frame(kXml).substr(1), false},
        {"gzip cut short", testframe::header(kXml.size()) + gz.substr(0, gz.size() - 9), false},
        {"gzip header cut short", testframe::header(kXml.size()) + gz.substr(0, 6), false},
        {"zlib stream refused", testframe::header(kXml.size()) + testframe::compress(kXml, 15), false},
        {"raw deflate refused", testframe::header(kXml.size()) + testframe::compress(kXml, -15), false},
        {"garbage after the header", testframe::header(kXml.size()) + "not gzip at all", false},
        {"inflates to nothing", testframe::header(0) + testframe::compress(""), false},
        {"trailing bytes after the stream", testframe::frame(kXml) + "trailing junk", true},
        {"well formed", testframe::frame(kXml), true},
        {"bomb over its announced length", testframe::header(100) + testframe::compress(zeros), false},
        {"small text announced above the cap", testframe::header(ReplyFrame::kMaxInflated + 1) + gz, false},
        {"bomb over the absolute cap", testframe::header(0xffffffffu) +
                                           testframe::compress(std::string(ReplyFrame::kMaxInflated + 4096, ' ')),
         false},
    };
}

}  // namespace


TEST(ParseFrame, AcceptsOnlyWholeGzipFrames) {
    for (const FrameCase& c : frameCases()) {
        CParseXMLSearch parser;
        // Goes in as the size of the body and, on success, comes back as the length of the text.
        size_t length = c.body.size();
        EXPECT_EQ(parser.Parse(c.body.data(), length), c.accepted ? 1 : 0) << c.name;
        if (c.accepted) {
            EXPECT_EQ(length, kXml.size()) << c.name;
            EXPECT_EQ(parser.length, kXml.size()) << c.name;
            EXPECT_EQ(parser.sum, 7) << c.name;
            EXPECT_EQ(parser.items.size(), 1u) << c.name;
        } else {
            EXPECT_EQ(length, c.body.size()) << c.name << ": the length is untouched on failure";
            EXPECT_TRUE(parser.items.empty()) << c.name;
        }
    }
}

TEST(ParseFrame, TextIsCutAtTheAnnouncedLengthAndNeverReadPastTheInflatedBytes) {
    // Announced longer than the text: the whole text, nothing beyond it.
    auto longer = ReplyFrame::unwrap(testframe::header(kXml.size() + 1000) + testframe::compress(kXml));
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->text, kXml);
    // The length keeps the announced value even when the text is shorter, so it must not be used
    // to index the text.
    EXPECT_EQ(longer->length, kXml.size() + 1000);

    // Announced shorter: only that prefix is read; the cut document leaves the defaults.
    const std::string shortBody = testframe::header(20) + testframe::compress(kXml);
    auto shorter = ReplyFrame::unwrap(shortBody);
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->text, kXml.substr(0, 20));
    CParseXMLSearch parser;
    // The 20 characters end inside the closing sum tag, just after the 7. Parse still returns 1,
    // but sum stays 0.
    EXPECT_EQ(parser.Parse(shortBody), 1);
    EXPECT_EQ(parser.length, 20u);
    EXPECT_EQ(parser.sum, 0);
    EXPECT_TRUE(parser.items.empty());

    // A larger text within the margin of its announced length still passes.
    const std::string big(ReplyFrame::kInflateMargin / 2, 'a');
    EXPECT_TRUE(ReplyFrame::unwrap(testframe::header(10) + testframe::compress(big)));
}

TEST(ParseFrame, TextThatIsNotXmlYieldsOneWithDefaults) {
    CParseXMLSearch parser;
    // A result of 1 means that the frame was unpacked, not that its text was understood.
    EXPECT_EQ(parser.Parse(testframe::frame("this is not xml <<<")), 1);
    EXPECT_TRUE(parser.items.empty());
    EXPECT_EQ(parser.sin, 0);
    EXPECT_FALSE(parser.path.has_value());
}
