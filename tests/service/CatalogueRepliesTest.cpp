/*
 * Asks a catalogue service for songs, singers, charts and music videos in XML and compares the
 * parsed replies with the catalogue the service was built on. A test joins elements made by e and
 * range, requestBody wraps them in the common head, and ask passes the text to the fixture's xml
 * object and parses the answer. The parser returned by ask lives only until the next ask, so
 * values needed across requests must be copied first. Switches set on xml shape the answers that
 * follow within a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXML.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"

using lirvo::service::XmlProtocol;
using lirvo::service::XmlSwitches;
using nlohmann::json;

namespace {
// The elements go in as they are and must bring their own cid, since the head holds none.
std::string requestBody(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u</uid><sid>S</sid><v>171</v><kivo>(null)</kivo>" +
           elements + "</root>";
}
// Nothing is escaped, so a value with markup characters would break the request. Search words
// avoid this by going in as Base64.
std::string e(const char* name, const std::string& value) { return std::string("<") + name + ">" + value + "</" + name + ">"; }
// Both ends are included: range(0, 29) asks for 30 entries and range(2, 4) for three.
std::string range(int sin, int ein) { return e("sin", std::to_string(sin)) + e("ein", std::to_string(ein)); }
}  // namespace

class CatalogueRepliesTest : public lirvo::test::XmlServiceTest {
protected:
    // Search replies are read as the search action reads them; the home page and music videos,
    // whose entries carry groups, with CParseXML. Each answer replaces the one before.
    template <class Parser = CParseXMLSearch>
    Parser& ask(const std::string& elements) {
        // The parser is built under its own type, so that the caller gets a Parser& although the
        // member holds only the base type.
        auto p = std::make_unique<Parser>();
        // A fatal assertion needs a function returning void, so a reply that fails to parse is
        // recorded here and the test goes on.
        EXPECT_TRUE(p->Parse(xml->answer(requestBody(elements))));
        Parser& got = *p;
        // This destroys the parser of the previous call, and with it every reference a test still
        // has into its items. The reference taken above stays valid, because moving the pointer
        // does not move the object.
        parser = std::move(p);
        return got;
    }
    const json& cat() { return lirvo::test::testCatalogue(); }

    std::unique_ptr<CParseXMLList> parser;
};

TEST_F(CatalogueRepliesTest, KeywordSearchFindsSongsInEitherCase) {
    for (const char* word : {"blue", "BLUE", "月光"}) {
        auto& p = ask(e("cid", "110") + e("music", base64EncodeString(word)) + e("cacheid", "(null)") + range(0, 99));
        ASSERT_FALSE(p.items.empty()) << word;
        // The two numbers agree only while all matches fit into the 100 entries asked for.
        EXPECT_EQ(p.sum, static_cast<int>(p.items.size()));
        for (const auto& item : p.items) {
            EXPECT_EQ(item.type, 9);
            ASSERT_TRUE(item.info1 && item.gl && item.href3);
        }
    }
    EXPECT_TRUE(ask(e("cid", "110") + e("music", "") + range(0, 29)).items.empty()) << "no keyword, no songs";
    // Positions 2, 3 and 4 are asked for, so the catalogue needs at least five songs matching "e".
    EXPECT_EQ(ask(e("cid", "110") + e("music", base64EncodeString("e")) + range(2, 4)).items.size(), 3u);
}

TEST_F(CatalogueRepliesTest, SingersAlbumsAndAlbumSongs) {
    auto& singers = ask(e("cid", "120") + e("gt", "0") + e("gl", "(null)") + e("singer", "") + range(0, 99));
    ASSERT_EQ(singers.items.size(), cat()["singers"].size()) << "an empty name matches every singer";
    // Counts albums by singer id written as text, the form in which a reply's gl carries it. A
    // singer without albums reads as 0, because operator[] creates the missing entry.
    std::map<std::string, int> albumsOf;
    for (const auto& a : cat()["albums"]) ++albumsOf[std::to_string(a["singerId"].get<int>())];
    for (const auto& s : singers.items) {
        EXPECT_EQ(s.type, 7);
        ASSERT_TRUE(s.gl && s.info3 && s.icon);
        EXPECT_EQ(std::atoi(s.info3->c_str()), albumsOf[*s.gl]) << *s.gl;
    }
    // A copy, because the album request below destroys the parser that singers refers to. The same
    // holds for album further down.
    const auto singer = singers.items[0];
    auto& albums = ask(e("cid", "120") + e("gt", std::to_string(singer.gt)) + e("gl", *singer.gl) + range(0, 29));
    ASSERT_EQ(static_cast<int>(albums.items.size()), albumsOf[*singer.gl]);
    const auto album = albums.items[0];
    EXPECT_EQ(album.type, 8);
    EXPECT_EQ(album.info2, singer.info1);
    ASSERT_TRUE(album.gl && album.info3);
    auto& songs = ask(e("cid", "102") + e("gt", std::to_string(album.gt)) + e("gl", *album.gl) + range(0, 29));
    // The album's info3 is its song count as text, so the count received is turned into text for
    // the comparison. It must stay within the 30 songs asked for.
    EXPECT_EQ(std::to_string(songs.items.size()), *album.info3);
    for (const auto& s : songs.items) EXPECT_EQ(s.type, 9);
}

TEST_F(CatalogueRepliesTest, HomeEntriesOfEveryType) {
    for (const std::string& request : {e("cid", "101") + e("gt", "0") + e("gl", "0"), e("cid", "115") + e("gt", "0") + range(0, 29)}) {
        auto& p = ask<CParseXML>(request);
        std::set<int> types;
        for (const auto& item : p.items) types.insert(item.type);
        // Comparing whole sets makes an additional type fail as well as a missing one. Type 12
        // does not belong on the home page.
        EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}));
        for (const auto& item : p.items) {
            if (item.type == 10) {
                EXPECT_TRUE(item.href2);
            }
            if (item.type != 13) continue;
            ASSERT_EQ(item.group.size(), cat()["adverts"].size());
            // The fixed count keeps the indexes up to group[3] below within bounds.
            ASSERT_EQ(item.group.size(), 5u);
            std::vector<int> acts;
            for (const auto& ad : item.group) {
                acts.push_back(ad.act);
                ASSERT_TRUE(ad.href2 && ad.info1 && ad.dir);
                // rfind with position 0 can match only at the start, so this tests for a prefix.
                EXPECT_EQ(ad.href2->rfind("http://127.0.0.1:", 0), 0u);
            }
            // The order counts too: three entries with act 0, then the link with act 4, then act
            // 1.
            EXPECT_EQ(acts, (std::vector<int>{0, 0, 0, 4, 1}));
            EXPECT_EQ(item.group[0].cid, 102);
            EXPECT_EQ(item.group[2].cid, 129);
            EXPECT_EQ(item.group[2].gl, std::optional<std::string>("hot45"));
            ASSERT_TRUE(item.group[3].href4);
            EXPECT_NE(item.group[3].href4->find("/i/vip_benefits.html"), std::string::npos);
        }
    }
}

TEST_F(CatalogueRepliesTest, FixedListsFollowTheirLengthsAndTheListLimit) {
    struct Case {
        int gt, gl, length;
    };
    // Each length is below 100, so one request for 0 to 99 brings the whole list, and both the
    // item count and sum must equal it.
    for (const Case& c : {Case{14, 5, 73}, Case{1, 701, 45}, Case{13, 702, 12}}) {
        SCOPED_TRACE(c.gt);
        EXPECT_EQ(XmlProtocol::chartLength(c.gt, c.gl), c.length);
        auto& p = ask(e("cid", "102") + e("gt", std::to_string(c.gt)) + e("gl", std::to_string(c.gl)) + range(0, 99));
        EXPECT_EQ(p.items.size(), size_t(c.length));
        EXPECT_EQ(p.sum, c.length);
        for (const auto& item : p.items) EXPECT_TRUE(item.icon) << "covers for the board";
    }
    // With the limit at 11, a request for all 73 entries of the first list brings only 11.
    xml->setSwitches(XmlSwitches{.listLimit = 11});
    EXPECT_EQ(ask(e("cid", "102") + e("gt", "14") + e("gl", "5") + range(0, 72)).items.size(), 11u);
}

TEST_F(CatalogueRepliesTest, MusicVideoPageAndLists) {
    auto& page = ask<CParseXML>(e("cid", "129"));
    EXPECT_EQ(page.sum, static_cast<int>(cat()["musicVideos"].size()));
    // Kept apart: the list requests below replace the parser.
    const std::vector<ItemInfo> home = page.items;
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(home[0].type, 13);
    EXPECT_EQ(home[1].type, 19);
    ASSERT_EQ(home[1].group.size(), 13u);
    int withoutStream = 0;
    for (const auto& v : home[1].group) {
        ASSERT_TRUE(v.size && v.sec && v.icon && v.info1 && v.info2 && v.gl);
        EXPECT_GT(std::stoll(*v.size), 0);
        EXPECT_EQ(v.icon->rfind("http://127.0.0.1:", 0), 0u) << "covers by full address";
        // Adds one for each video lacking href6. Exactly one such video is expected, so the case
        // of a missing stream stays covered.
        withoutStream += v.href6 ? 0 : 1;
    }
    EXPECT_EQ(withoutStream, 1);
    // The adverts: a video with its stream, every video, a link.
    ASSERT_EQ(home[0].group.size(), 3u);
    EXPECT_EQ(home[0].group[0].act, 1);
    EXPECT_EQ(home[0].group[0].type, 19);
    EXPECT_TRUE(home[0].group[0].href6);
    EXPECT_EQ(home[0].group[1].act, 0);
    EXPECT_EQ(home[0].group[1].gt, 19);
    EXPECT_EQ(home[0].group[1].gl, std::optional<std::string>("all"));
    EXPECT_EQ(home[0].group[2].act, 4);
    EXPECT_TRUE(home[0].group[2].href4);

    // The Chinese and Western lists share out every video.
    std::set<std::string> listed;
    for (const char* gl : {"zh", "en"}) {
        auto& list = ask<CParseXML>(e("cid", "129") + e("gt", "19") + e("gl", gl) + range(0, 29));
        ASSERT_EQ(list.items.size(), 1u);
        // insert reports false for a gl already seen, in this list or the one before. With the
        // size check after the loop, this shows that no video is listed twice and none is left
        // out.
        for (const auto& v : list.items[0].group) EXPECT_TRUE(listed.insert(*v.gl).second) << "one list per video";
    }
    EXPECT_EQ(listed.size(), cat()["musicVideos"].size());
    // The collection of 45 in pages, and the empty one.
    auto& first = ask<CParseXML>(e("cid", "129") + e("gt", "19") + e("gl", "hot45") + range(0, 29));
    // 45 videos in pages of 30 leave 45 - 30 = 15 for the second page, while sum keeps giving the
    // full 45.
    EXPECT_EQ(first.items.at(0).group.size(), 30u);
    EXPECT_EQ(first.sum, 45);
    auto& second = ask<CParseXML>(e("cid", "129") + e("gt", "19") + e("gl", "hot45") + range(30, 59));
    EXPECT_EQ(second.items.at(0).group.size(), 15u);
    auto& none = ask<CParseXML>(e("cid", "129") + e("gt", "19") + e("gl", "none") + range(0, 29));
    // An empty collection still answers with one entry, whose group is empty. Code reading the
    // list can thus rely on items[0].
    ASSERT_EQ(none.items.size(), 1u);
    EXPECT_TRUE(none.items[0].group.empty());
    EXPECT_EQ(none.sum, 0);
    auto& past = ask<CParseXML>(e("cid", "129") + e("gt", "19") + e("gl", "all") + range(30, 59));
    ASSERT_EQ(past.items.size(), 1u);
    EXPECT_TRUE(past.items[0].group.empty());
    // A page past the end has the same shape, and sin repeats the start that was asked for.
    EXPECT_EQ(past.sin, 30);
}

TEST_F(CatalogueRepliesTest, TheEmptyListSwitchEmptiesThemAll) {
    xml->setSwitches(XmlSwitches{.emptyLists = true});
    // One request each for the song search, the singer list, the home page and the music video
    // page. The answers must still parse, since ask checks that before the items are looked at.
    for (const std::string& request :
         {e("cid", "110") + e("music", base64EncodeString("Blue")) + range(0, 29), e("cid", "120") + e("singer", "") + range(0, 29),
          e("cid", "101") + e("gt", "0") + e("gl", "0"), e("cid", "129")})
        EXPECT_TRUE(ask<CParseXML>(request).items.empty()) << request;
}
