/*
 * Feeds hand-written XML replies, wrapped by testframe::frame, to the list, search, album, session
 * and lyric parsers and checks the public fields they leave behind. The list tests share one item
 * that holds more elements than either list parser reads, so the same input shows what is picked
 * up and what is passed over. Results stay in the parser object until the next Parse, and several
 * tests parse twice to see what the second reply replaces. An absent element shows as an empty
 * optional or a numeric default, which is -1 for some fields and 0 for others.
 */
#include <gtest/gtest.h>

#include "support/ReplyFrameBuilder.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXML.h"
#include "Utils/Parser/CParseXMLAlbum.h"
#include "Utils/Parser/CParseXMLCfg.h"
#include "Utils/Parser/CParseXMLLyric.h"
#include "Utils/Parser/CParseXMLSearch.h"

namespace {

std::string b64(std::string_view s) { return base64EncodeString(s); }

// One item carrying every element any list parser knows.
std::string fullItem() {
    return "<item><type>3</type><act>17</act><cid>110</cid><hq5>1</hq5><gl>10086</gl><gt>2</gt>"
           "<href1>h1</href1><href2>h2</href2><href3>h3</href3><href5>h5</href5>"
           "<info1>" + b64("七里香") + "</info1><info2>" + b64("周杰伦") + "</info2><info3>" + b64("专辑") +
           "</info3><txt>" + b64("text") + "</txt><size1>11</size1><size2>22</size2><size5>55</size5>"
           "<dur>241</dur><icon>pic.png</icon><o>4</o><l>9</l><mark>" + b64("m") +
           "</mark><txtType>2</txtType><lrc>a.lrc</lrc><qrc>a.qrc</qrc>"
           "<group><item><type>5</type><href4>first</href4><info1>" + b64("广告") + "</info1><size>12</size></item>"
           "<item><href4>second</href4><act>3</act></item></group></item>";
}

// The meta block can be swapped out so that a test can put empty or damaged elements there as well
// as in the items.
std::string listReply(const std::string& items, const std::string& meta =
    "<meta><sin>0</sin><ein>49</ein><sum>120</sum><path>" + base64EncodeString("排行榜") +
    "</path><dir>d1</dir><urlpre>http://x/</urlpre></meta>") {
    return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + meta + "<body>" + items +
                            "</body></root>");
}

}  // namespace

TEST(ParseXml, ListParserReadsMetaItemsAndGroupsInDocumentOrder) {
    CParseXML parser;
    ASSERT_EQ(parser.Parse(listReply(fullItem() + "<item><gl>2</gl></item>")), 1);
    EXPECT_EQ(parser.sin, 0);
    EXPECT_EQ(parser.ein, 49);
    EXPECT_EQ(parser.sum, 120);
    EXPECT_EQ(parser.path, "排行榜");
    EXPECT_EQ(parser.dir, "d1");
    ASSERT_EQ(parser.items.size(), 2u);
    const ItemInfo& a = parser.items[0];
    EXPECT_EQ(a.type, 3);
    EXPECT_EQ(a.act, 17);
    EXPECT_EQ(a.cid, 110);
    EXPECT_EQ(a.hq5, 1);
    EXPECT_EQ(a.gl, "10086");
    EXPECT_EQ(a.gt, 2);
    EXPECT_EQ(a.href1, "h1");
    EXPECT_EQ(a.href3, "h3");
    EXPECT_EQ(a.href5, "h5");
    EXPECT_EQ(a.info1, "七里香");
    EXPECT_EQ(a.info2, "周杰伦");
    EXPECT_EQ(a.info3, "专辑");
    EXPECT_EQ(a.txt, "text");
    EXPECT_EQ(a.size1, 11);
    EXPECT_EQ(a.size2, 22);
    EXPECT_EQ(a.size5, 55);
    EXPECT_EQ(a.dur, 241);
    // Elements this parser does not read keep their defaults.
    EXPECT_FALSE(a.icon.has_value());
    // The item carries 2 here, and 4 and 9 for o and l, so the 0, -1 and 0 expected are defaults
    // showing through, not values read.
    EXPECT_EQ(a.txtType, 0);
    EXPECT_FALSE(a.lrc.has_value());
    EXPECT_EQ(a.o, -1);
    EXPECT_EQ(a.l, 0);
    EXPECT_FALSE(a.mark.has_value());
    ASSERT_EQ(a.group.size(), 2u);
    EXPECT_EQ(a.group[0].href4, "first");
    EXPECT_EQ(a.group[0].type, 5);
    EXPECT_EQ(a.group[0].info1, "广告");
    // Inside a group the size stays text, while size1 of the item itself is a number.
    EXPECT_EQ(a.group[0].size, "12");
    // The entry has no act of its own, and the 17 of the item around it must not leak in. The same
    // goes for cid below, where the outer item has 110.
    EXPECT_EQ(a.group[0].act, -1);
    EXPECT_EQ(a.group[1].href4, "second");
    EXPECT_EQ(a.group[1].act, 3);
    EXPECT_EQ(a.group[1].cid, -1);
    EXPECT_FALSE(a.group[1].href2Text.has_value());
    EXPECT_EQ(parser.items[1].gl, "2");
    // The second item carries only gl; -1 instead of 17 shows that nothing is carried over from
    // the item before it.
    EXPECT_EQ(parser.items[1].act, -1);
}

TEST(ParseXml, SearchParserReadsItsOwnElementsButNoGroups) {
    CParseXMLSearch parser;
    ASSERT_EQ(parser.Parse(listReply(fullItem())), 1);
    ASSERT_EQ(parser.items.size(), 1u);
    const ItemInfo& a = parser.items[0];
    EXPECT_EQ(a.icon, "pic.png");
    EXPECT_EQ(a.txtType, 2);
    EXPECT_EQ(a.lrc, "a.lrc");
    EXPECT_EQ(a.qrc, "a.qrc");
    // The group that this parser passes over holds an info1 of its own, which must not overwrite
    // the one of the item.
    EXPECT_EQ(a.info1, "七里香");
    EXPECT_TRUE(a.group.empty());
    EXPECT_EQ(a.o, -1);
}

TEST(ParseXml, ElementsWithoutTextAreSkipped) {
    CParseXMLSearch parser;
    // Covers the different ways to have no usable text: an empty pair, a self-closed tag, a child
    // element in place of text, and letters where a number belongs. The 1 inside x must not be
    // taken as the text of gl.
    ASSERT_EQ(parser.Parse(listReply("<item><act></act><type/><gl><x>1</x></gl><info1></info1><dur> 12 </dur>"
                                     "<size2>abc</size2></item>",
                                     "<meta><sum/><sin>3</sin></meta>")),
              1);
    ASSERT_EQ(parser.items.size(), 1u);
    const ItemInfo& a = parser.items[0];
    // The default of act is -1, so an act left out stays distinct from an act of 0; type has no
    // such mark and falls to 0.
    EXPECT_EQ(a.act, -1);
    EXPECT_EQ(a.type, 0);
    EXPECT_FALSE(a.gl.has_value());
    EXPECT_FALSE(a.info1.has_value());
    EXPECT_EQ(a.txtType, 0);
    // Blanks around a number do not spoil it.
    EXPECT_EQ(a.dur, 12);
    EXPECT_EQ(a.size2, 0);  // not a number
    EXPECT_EQ(parser.sum, 0);
    // The empty sum before it does not stop the rest of the meta from being read.
    EXPECT_EQ(parser.sin, 3);
}

TEST(ParseXml, Base64FieldsDecodeUpToALineBreakAndNumbersStayIn32Bits) {
    CParseXMLSearch parser;
    // Six bytes encode to 8 characters and three bytes to 4, so neither piece ends in padding.
    // What stops the decoding after the first piece is therefore the line break and not an equals
    // sign.
    ASSERT_EQ(parser.Parse(listReply("<item><info1>" + b64("七里") + "\n" + b64("香") +
                                     "</info1><size2>99999999999</size2><gt>-99999999999</gt></item>")),
              1);
    EXPECT_EQ(parser.items[0].info1, "七里");
    // The value is held at the limit and not wrapped: keeping only the low 32 bits of 99999999999
    // would give 1215752191.
    EXPECT_EQ(parser.items[0].size2, INT32_MAX);
    EXPECT_EQ(parser.items[0].gt, INT32_MIN);
}

TEST(ParseXml, ReplyWithoutBodyKeepsMetaAndALaterReplyReplacesEverything) {
    CParseXML parser;
    ASSERT_EQ(parser.Parse(listReply(fullItem())), 1);
    ASSERT_EQ(parser.items.size(), 1u);
    // The same parser object is used again on purpose. The first reply set ein to 49 and filled
    // path and dir, so the defaults below prove that fields missing from the second reply are
    // cleared and not kept.
    ASSERT_EQ(parser.Parse(testframe::frame("<root><meta><sum>5</sum></meta></root>")), 1);
    EXPECT_TRUE(parser.items.empty());
    EXPECT_EQ(parser.sum, 5);
    EXPECT_EQ(parser.ein, 0);
    EXPECT_FALSE(parser.path.has_value());
    EXPECT_FALSE(parser.dir.has_value());
}

TEST(ParseXml, AlbumReplyLastValueWins) {
    // This parser keeps one set of fields and no list, so all items of the reply write to the same
    // place, in document order.
    CParseXMLAlbum parser;
    ASSERT_EQ(parser.Parse(testframe::frame(
                  "<root><body><item><type>1</type><gl>a</gl><href1>x</href1><info1>" + b64("甲") +
                  "</info1></item><item><gl>b</gl><href2>y</href2><info2>" + b64("乙") + "</info2><href1/></item>"
                  "</body></root>")),
              1);
    EXPECT_EQ(parser.type, 1);
    EXPECT_EQ(parser.gl, "b");
    // The second item has a self-closed href1. An element without text is skipped, so it does not
    // wipe the x read before; gl, which has text in both items, ends as b.
    EXPECT_EQ(parser.href1, "x");
    EXPECT_EQ(parser.href2, "y");
    EXPECT_EQ(parser.info1, "甲");
    EXPECT_EQ(parser.info2, "乙");
}

TEST(ParseXml, SessionReply) {
    CParseXMLCfg parser;
    ASSERT_EQ(parser.Parse(testframe::frame(
                  "<root><body><session><uid>u1</uid><sid>s1</sid><mt>m</mt><pds>http://pic</pds><mds>md</mds>"
                  "<utyp>1</utyp><utxt>" + b64("有新版本") + "</utxt><uurl>http://up</uurl></session>"
                  "<session><sid>s2</sid><uid></uid></session></body></root>")),
              1);
    // The second session has an empty uid, which leaves u1 standing, while its sid replaces s1.
    EXPECT_EQ(parser.uid, "u1");
    EXPECT_EQ(parser.sid, "s2");
    EXPECT_EQ(parser.mt, "m");
    EXPECT_EQ(parser.pds, "http://pic");
    EXPECT_EQ(parser.mds, "md");
    // Kept as text, although it looks like a number.
    EXPECT_EQ(parser.utyp, "1");
    EXPECT_EQ(parser.utxt, "有新版本");
    EXPECT_EQ(parser.uurl, "http://up");

    // A session reply with no session element clears what an earlier one gave.
    ASSERT_EQ(parser.Parse(testframe::frame("<root><body/></root>")), 1);
    EXPECT_FALSE(parser.sid.has_value());
}

TEST(ParseXml, LyricReplyTellsWhetherSomeItemCarriedText) {
    CParseXMLLyric parser;
    const std::string lrc = "[00:01.00]第一行\n";
    ASSERT_EQ(parser.Parse(testframe::frame("<root><body><item><type>1</type><info1>" + b64("歌") +
                                            "</info1><gl>no</gl></item><item><txt>" + b64(lrc) +
                                            "</txt><href2>u</href2></item></body></root>")),
              1);
    // The first item has no txt and still counts as a row; one item with txt is enough to set
    // hasText.
    ASSERT_EQ(parser.items.size(), 2u);
    EXPECT_TRUE(parser.hasText);
    EXPECT_EQ(parser.items[0].info1, "歌");
    EXPECT_FALSE(parser.items[0].gl.has_value());  // not read by the lyric parser
    // This line break lies inside the decoded text, so it survives; only a break between the
    // base64 characters ends the decoding.
    EXPECT_EQ(parser.items[1].txt, lrc);
    EXPECT_EQ(parser.items[1].href2, "u");

    ASSERT_EQ(parser.Parse(testframe::frame("<root><body><item><type>1</type></item></body></root>")), 1);
    // The flag was true after the first reply, so it has to be worked out afresh for each one.
    EXPECT_FALSE(parser.hasText);
    EXPECT_EQ(parser.items.size(), 1u);
}

TEST(ParseXml, TextThatIsNotUtf8ReachesNobodyUnmended) {
    // E9 opens a three-byte UTF-8 sequence but a space follows it, and E4 B8 lacks its third byte.
    const std::string bad = "caf\xE9 \xE4\xB8";  // Latin-1, then a character cut short
    // One replacement character stands for each broken sequence, not for each byte: E4 B8 together
    // become a single EF BF BD.
    const std::string mended = "caf\xEF\xBF\xBD \xEF\xBF\xBD";
    CParseXMLSearch list;
    // The bad bytes arrive both bare, in gl and dir, and hidden in base64, in info1 and path.
    // Mending the reply once before decoding would miss the second kind.
    ASSERT_EQ(list.Parse(listReply("<item><gl>" + bad + "</gl><info1>" + b64(bad) + "</info1><info2>" + b64("周杰伦") +
                                       "</info2><href3>&#xD800;x</href3><icon>pic.png</icon></item>",
                                   "<meta><dir>" + bad + "</dir><path>" + b64(bad) + "</path></meta>")),
              1);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].gl, mended);
    EXPECT_EQ(list.items[0].info1, mended);
    EXPECT_EQ(list.items[0].info2, "周杰伦") << "valid fields beside them are untouched";
    EXPECT_EQ(list.items[0].icon, "pic.png");
    // A surrogate has no valid UTF-8 form. Written out by the usual scheme, D800 would be the
    // three bytes ED A0 80, and three replacement characters stand in their place.
    EXPECT_EQ(list.items[0].href3, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx") << "a reference to a surrogate";
    EXPECT_EQ(list.dir, mended);
    EXPECT_EQ(list.path, mended);

    // The session parser has plain and base64 fields of its own, so both kinds are tried here
    // again.
    CParseXMLCfg session;
    ASSERT_EQ(session.Parse(testframe::frame("<root><body><session><sid>" + bad + "</sid><utxt>" + b64(bad) +
                                             "</utxt><uid>u1</uid></session></body></root>")),
              1);
    EXPECT_EQ(session.sid, mended);
    EXPECT_EQ(session.utxt, mended);
    EXPECT_EQ(session.uid, "u1");
}
