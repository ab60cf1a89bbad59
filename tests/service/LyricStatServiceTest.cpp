// The service's lyric requests (cid 111), lyric files and the statistics upload endpoint.
#include <gtest/gtest.h>
#include <httplib.h>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXMLLyric.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "service/LyricReply.h"
#include "service/StatUpload.h"
#include "service/XmlProtocol.h"
#include "service/XmlReply.h"
#include "support/ServiceFixture.h"

using lirvo::service::XmlProtocol;

namespace {
// Fixes cid at 111, so callers add only the elements that choose the lyric. These go in unescaped.
std::string lyricBody(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u</uid><sid>S</sid><v>171</v><kivo>(null)</kivo>"
           "<cid>111</cid>" +
           elements + "</root>";
}
}  // namespace

// Lyric requests go through ask, which hands the text straight to the XmlProtocol of the running
// service, while lyric files and statistics are fetched and posted over HTTP.
class LyricStatServiceTest : public lirvo::test::ServiceTest {
protected:
    CParseXMLLyric& ask(const std::string& elements) {
        // The former parser is destroyed here, so a reference from an earlier ask must not be used
        // after this call.
        parser = std::make_unique<CParseXMLLyric>();
        EXPECT_TRUE(parser->Parse(XmlProtocol::of(svc())->answer(lyricBody(elements))));
        return *parser;
    }
    const nlohmann::json& firstSong() { return lirvo::test::testCatalogue()["songs"][0]; }
    std::string lyricFile(const nlohmann::json& s) { return lirvo::test::catalogueFile(s["lyric"].get<std::string>()); }
    std::unique_ptr<CParseXMLLyric> parser;
};

TEST_F(LyricStatServiceTest, LyricBySongByNamesAndByCacheId) {
    const auto& s = firstSong();
    const std::string id = std::to_string(s["id"].get<int64_t>());
    const std::string text = lyricFile(s);
    // Makes sure the expected text is a timed lyric, so the comparisons below cannot succeed on
    // two empty texts.
    ASSERT_NE(text.find("[00:"), std::string::npos);

    auto& byId = ask("<gt>1</gt><gl>" + id + "</gl><music></music><singer></singer>");
    ASSERT_EQ(byId.items.size(), 1u);
    EXPECT_EQ(byId.items[0].txt, text);

    // With gl empty, the song has to be found by its name and singer, both sent as Base64.
    auto& byNames = ask("<gt>1</gt><gl></gl><music>" + base64EncodeString(s["name"].get<std::string>()) +
                        "</music><singer>" + base64EncodeString(s["singer"].get<std::string>()) + "</singer>");
    ASSERT_EQ(byNames.items.size(), 1u);
    EXPECT_EQ(byNames.items[0].txt, text);

    // The key is "lrc-" and the song id. It needs neither gt nor names.
    auto& byCache = ask("<cacheid>lrc-" + id + "</cacheid>");
    ASSERT_EQ(byCache.items.size(), 1u);
    EXPECT_EQ(byCache.items[0].txt, text);

    // An unknown song or key is no error: the reply parses and has no items.
    EXPECT_TRUE(ask("<gt>1</gt><gl>nope</gl><music></music><singer></singer>").items.empty());
    EXPECT_TRUE(ask("<cacheid>lrc-nope</cacheid>").items.empty());
}

TEST_F(LyricStatServiceTest, EveryEntryOfALongChartHasItsSongsLyric) {
    // The chart has a parser of its own, because ask replaces the shared one on each pass while
    // chart.items is being walked.
    CParseXMLSearch chart;
    // Turns the lyric request into a chart request by replacing its cid element, which is 14
    // characters long. Both lyricBody("") calls give the same text, so the position found in one
    // fits the other.
    ASSERT_TRUE(chart.Parse(XmlProtocol::of(svc())->answer(
        lyricBody("").replace(lyricBody("").find("<cid>111</cid>"), 14,
                              "<cid>102</cid><gt>9</gt><gl>0</gl><sin>0</sin><ein>119</ein>"))));
    ASSERT_EQ(chart.items.size(), 120u) << "longer than the catalogue, so songs repeat";
    int withLyric = 0;
    for (const auto& entry : chart.items) {
        auto& reply = ask("<gt>1</gt><gl>" + entry.gl.value_or("") + "</gl><music></music><singer></singer>");
        // The checks run from left to right, so items[0] is read only when there is exactly one
        // item, and its text only when it is set. The result adds 1 or 0.
        withLyric += reply.items.size() == 1 && reply.items[0].txt && !reply.items[0].txt->empty();
    }
    EXPECT_EQ(withLyric, 120);
}

TEST_F(LyricStatServiceTest, ASearchServiceEntryHasItsSongsLyric) {
    const auto& s = firstSong();
    const std::string id = std::to_string(s["id"].get<int64_t>());
    auto& plain = ask("<gt>1</gt><gl>" + id + "</gl><music></music><singer></singer>");
    ASSERT_EQ(plain.items.size(), 1u);
    // Copied, because the next ask destroys plain.
    const auto text = plain.items[0].txt;
    // One minus sign before the id leads to the same lyric. Two of them match no song, as the last
    // line of the test checks.
    auto& marked = ask("<gt>1</gt><gl>-" + id + "</gl><music></music><singer></singer>");
    ASSERT_EQ(marked.items.size(), 1u);
    EXPECT_EQ(marked.items[0].txt, text);
    EXPECT_TRUE(ask("<gt>1</gt><gl>--" + id + "</gl><music></music><singer></singer>").items.empty());
}

TEST_F(LyricStatServiceTest, SearchByWordsGivesCandidates) {
    const auto& s = firstSong();
    const std::string singer = s["singer"].get<std::string>();
    // With gt 0 the reply lists candidates instead of one lyric.
    auto& found = ask("<gt>0</gt><gl></gl><music></music><singer>" + base64EncodeString(singer) + "</singer>");
    ASSERT_FALSE(found.items.empty());
    EXPECT_LE(found.items.size(), lirvo::service::kMaxLyricCandidates);
    for (const auto& item : found.items) {
        EXPECT_EQ(item.type, 12);
        // A candidate carries no lyric text. Its href1 has the same "lrc-" form as the cacheid
        // that fetches a lyric in LyricBySongByNamesAndByCacheId.
        EXPECT_FALSE(item.txt);
        EXPECT_EQ(item.info2, singer);
        ASSERT_TRUE(item.href1);
        EXPECT_EQ(item.href1->rfind("lrc-", 0), 0u);
    }
    // The literal "(null)" counts as no word, so a request with nothing to search for finds
    // nothing.
    EXPECT_TRUE(ask("<gt>0</gt><gl></gl><music>(null)</music><singer>(null)</singer>").items.empty());
}

TEST_F(LyricStatServiceTest, LyricFilesByAddress) {
    const auto& s = firstSong();
    httplib::Client client("127.0.0.1", svc().port());
    auto res = client.Get("/" + s["lyric"].get<std::string>());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, lyricFile(s));
}

TEST_F(LyricStatServiceTest, StatisticsUploadTakesOnlyWholeFrames) {
    httplib::Client client("127.0.0.1", svc().port());
    const std::string lines = "a|b|\r\nEP|c|\r\n";
    auto ok = client.Post(lirvo::service::kStatUploadPath, lirvo::service::frame(lines), "text/plain");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // The log is read before the bad uploads below, so it holds just this one request.
    auto logged = svc().requestsTo(lirvo::service::kStatUploadPath);
    ASSERT_EQ(logged.size(), 1u);
    // Each record keeps its line end, so joining the records gives back the text that was framed.
    EXPECT_EQ(lirvo::service::statRecordLines(logged[0].body), (std::vector<std::string>{"a|b|\r\n", "EP|c|\r\n"}));

    std::string lying = lirvo::service::frame(lines);
    lying[4] = static_cast<char>(lying[4] + 1);  // announces one byte more than it holds
    // The last string contains zero bytes. Its length of 7 is passed along, as the constructor
    // would otherwise stop at the first of them.
    for (const std::string& bad : {std::string("plain text"), lying, std::string("@\0\0\0\5xx", 7)}) {
        auto res = client.Post(lirvo::service::kStatUploadPath, bad, "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }

    // The frame sent next is whole and would get 200, so the 500 can come only from the fault.
    fault({.pathPrefix = lirvo::service::kStatUploadPath, .status = 500, .count = 1});
    auto failed = client.Post(lirvo::service::kStatUploadPath, lirvo::service::frame(lines), "text/plain");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
}
