// The account and dedication reply parsers, and the dedication records they fill.
#include <gtest/gtest.h>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXMLFavo.h"
#include "Utils/Parser/CParseXMLOrderSong.h"
#include "account/OrderSongInfo.h"
#include "support/ReplyFrameBuilder.h"

namespace {

std::string b64(std::string_view s) { return base64EncodeString(s); }

// Puts meta next to body under the root and wraps the document in a reply frame, which the parsers
// expect: plain text makes Parse return 0.
std::string reply(const std::string& meta, const std::string& body) {
    return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + meta + "<body>" + body +
                            "</body></root>");
}

// Parses one dedication reply for the given request kind, which decides how the elements are read.
// It expects 1 even for a reply that yields no record; the caller tests the returned pointer for
// that. EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::shared_ptr<OrderSongInfo> orderSong(int kind, const std::string& o) {
    CParseXMLOrderSong parser(kind);
    EXPECT_EQ(parser.Parse(reply("", o)), 1);
    return parser.orderSongInfo();
}

}  // namespace

TEST(FavoParser, ReadsTheLoginBlockWithItsFolders) {
    CParseXMLFavo parser;
    // Mixes the special cases into one reply: an empty img, an element the parser does not know, a
    // folder with almost nothing in it, and a full folder with two items. Display texts are
    // Base64, whereas ids and addresses are plain.
    const std::string body =
        "<favor><seq>101</seq><ret>0</ret><img></img><auth>AU</auth><kivo>10001</kivo><skey>K1</skey>"
        "<sarnic>1</sarnic><nickname>" + b64("小明") + "</nickname><a8crt>A8</a8crt><face>f.png</face>"
        "<leftday>30</leftday><dc>0</dc><unknown>x</unknown>"
        "<d><id>0</id><n>" + b64("默认") + "</n></d>"
        "<d><id>2001</id><dv>3</dv><n>" + b64("我喜欢") + "</n><c>2</c><o>1</o>"
        "<item><type>9</type><o>0</o><gl>g1</gl></item><item><type>9</type><o>1</o><l>4</l><info1>" + b64("歌") +
        "</info1><href2>h2</href2><href3>h3</href3><lrc>x.lrc</lrc><mark>" + b64("m") + "</mark></item></d></favor>";
    ASSERT_EQ(parser.Parse(reply("<meta><sid>S-9</sid></meta>", body)), 1);
    const LoginInfo& info = parser.loginInfo;
    EXPECT_EQ(parser.sid, "S-9");
    EXPECT_EQ(info.seq, 101);
    EXPECT_EQ(info.ret, 0);
    EXPECT_FALSE(info.img) << "an empty element is skipped";
    EXPECT_EQ(info.auth, "AU");
    EXPECT_EQ(info.kivo, "10001");
    EXPECT_EQ(info.skey, "K1");
    EXPECT_EQ(info.sarnic, 1);
    EXPECT_EQ(info.nickname, "小明");
    EXPECT_EQ(info.a8crt, "A8");
    EXPECT_EQ(info.face, "f.png");
    EXPECT_EQ(info.leftday, 30);
    ASSERT_EQ(info.dirs.size(), 2u);
    EXPECT_EQ(info.dirs[0].id, "0");
    // A folder without an o element keeps -1, which sets it apart from a real 0.
    EXPECT_EQ(info.dirs[0].o, -1);
    const DirInfo& d = info.dirs[1];
    EXPECT_EQ(d.id, "2001");
    EXPECT_EQ(d.dv, "3");
    EXPECT_EQ(d.n, "我喜欢");
    EXPECT_EQ(d.c, 2);
    EXPECT_EQ(d.o, 1);
    // The parser keeps the folder with id 0 and the item with o 0. Leaving such entries out of the
    // visible rows happens after parsing.
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].o, 0);
    EXPECT_EQ(d.items[1].l, 4);
    EXPECT_EQ(d.items[1].info1, "歌");
    EXPECT_EQ(d.items[1].href3, "h3");
    EXPECT_EQ(d.items[1].lrc, "x.lrc");
    EXPECT_EQ(d.items[1].mark, "m");
}

TEST(FavoParser, PictureLengthIsTheDecodedSizeAndAReplyWithoutFavorResets) {
    CParseXMLFavo parser;
    // Eight Base64 characters without padding carry 48 bits, hence the 6 bytes expected below.
    ASSERT_EQ(parser.Parse(reply("", "<favor><ret>101</ret><img>AAECAwQF</img><leftday>7</leftday></favor>")), 1);
    EXPECT_EQ(parser.loginInfo.imgLength, 6u);
    EXPECT_EQ(parser.loginInfo.img->size(), 6u);
    // The parser object is reused on purpose. A valid reply without a favor block still returns 1,
    // and it clears the result and the picture so that old values are not taken for new ones.
    ASSERT_EQ(parser.Parse(reply("", "<other/>")), 1);
    EXPECT_EQ(parser.loginInfo.ret, -1);
    EXPECT_FALSE(parser.loginInfo.img);
    EXPECT_EQ(parser.loginInfo.imgLength, 0u);
    EXPECT_EQ(parser.loginInfo.leftday, 7) << "kept across walks";
    EXPECT_FALSE(parser.sid);
    EXPECT_EQ(parser.Parse(std::string("not a frame")), 0);
}

TEST(OrderSongParser, AnswerCodesBecomeResponseStates) {
    // Codes 0 to -5 become their absolute value. Others, such as -7 and the positive 1, become 6,
    // while text that is no number reads as 0.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"-1", 1}, {"-2", 2}, {"-3", 3}, {"-4", 4},
                                                 {"-5", 5}, {"-7", 6}, {"1", 6}, {"x", 0}};
    for (const auto& [ret, state] : cases) {
        auto info = orderSong(2, std::string("<o><ret>") + ret + "</ret></o>");
        ASSERT_TRUE(info) << ret;
        EXPECT_EQ(info->responseState(), state) << ret;
        EXPECT_EQ(info->requestType(), 2);
    }
    EXPECT_FALSE(orderSong(2, "<x/>")) << "no `o`: no record";
}

TEST(OrderSongParser, ReadsThePlainFields) {
    // Kind 8 reads the o block as flat fields. The tips text is Base64, but msg is taken as it
    // stands.
    auto info = orderSong(8, "<o><kivo>10001</kivo><msgid>M1</msgid><msg>hi</msg><a8>A8</a8><send>1</send><new>3</new>"
                             "<sum>9</sum><s>0</s><e>8</e><avail>0</avail><tips>" + b64("用完了") +
                             "</tips><url>u</url><gnum>2</gnum><gid>7</gid><num>4</num></o>");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sponsorKivoNum(), "10001");
    EXPECT_EQ(info->msgid(), "M1");
    EXPECT_EQ(info->msg(), "hi");
    EXPECT_EQ(info->sponsorA8(), "A8");
    EXPECT_TRUE(info->hasSend());
    EXPECT_EQ(info->newOrders(), 3);
    EXPECT_EQ(info->sum(), 9);
    EXPECT_EQ(info->endIndex(), 8);
    EXPECT_EQ(info->noAvaliableTip(), "用完了");
    EXPECT_EQ(info->sarnicServiceUrl(), "u");
    EXPECT_EQ(info->groupCount(), 2);
    // The reply has gid and num, yet this kind creates no group to put them in; kinds 5 and 6 do,
    // as the next test shows.
    EXPECT_FALSE(info->group()) << "gid and num need a group";
    EXPECT_FALSE(info->orderSongRecordArray()) << "nil, not empty";
}

TEST(OrderSongParser, BuddyKindsKeepAGroupEvenWithoutBuddies) {
    for (int kind : {5, 6}) {
        auto info = orderSong(kind, "<o><ret>0</ret><gid>7</gid><num>2</num></o>");
        ASSERT_TRUE(info && info->group()) << kind;
        EXPECT_EQ(info->group()->groupId(), "7");
        EXPECT_EQ(info->group()->count(), 2);
        // The array is absent, not empty, when the reply has no is element. Callers have to test
        // it before use.
        EXPECT_FALSE(info->group()->buddyArray());
    }
    // Shows how bg becomes the gender: 1 stays 1, 5 becomes 2 and 0 stays 0. The third entry has
    // no number and still counts as a buddy.
    auto info = orderSong(5, "<o><is><i><fkivo>20001</fkivo><n>" + b64("乐友") + "</n><f>f</f><bg>1</bg></i>"
                             "<i><fkivo>20002</fkivo><bg>5</bg></i><i><bg>0</bg></i></is></o>");
    const auto& buddies = *info->group()->buddyArray();
    ASSERT_EQ(buddies.size(), 3u);
    EXPECT_EQ(buddies[0]->kivoNum(), "20001");
    EXPECT_EQ(buddies[0]->kivoName(), "乐友");
    EXPECT_EQ(buddies[0]->faceUrl(), "f");
    EXPECT_EQ(buddies[0]->gender(), 1);
    EXPECT_EQ(buddies[1]->gender(), 2);
    EXPECT_EQ(buddies[2]->gender(), 0);
    EXPECT_FALSE(orderSong(7, "<o><is><i><fkivo>1</fkivo></i></is></o>")->group()) << "other kinds ignore `is`";
}

TEST(OrderSongParser, GroupsAndTips) {
    // In kind 7 the buddies sit in an is element inside their own g, and there they are read. The
    // second group has none, so its array stays absent.
    auto groups = orderSong(7, "<o><gs><g><gid>1</gid><gn>" + b64("好友") + "</gn><num>1</num><is><i><fkivo>10002"
                               "</fkivo></i></is></g><g><gid>3</gid></g></gs></o>");
    ASSERT_TRUE(groups->buddyGroupArray());
    const auto& gs = *groups->buddyGroupArray();
    ASSERT_EQ(gs.size(), 2u);
    EXPECT_EQ(gs[0]->groupName(), "好友");
    EXPECT_EQ((*gs[0]->buddyArray())[0]->kivoNum(), "10002");
    EXPECT_FALSE(gs[1]->buddyArray());

    // Kind 3 reads the same is and i elements as tips, with sn for the sender and mn for the song,
    // both Base64.
    auto tips = orderSong(3, "<o><new>1</new><is><i><sn>" + b64("小明") + "</sn><mn>" + b64("晚风") + "</mn></i></is></o>");
    ASSERT_TRUE(tips->orderSongTipArray());
    EXPECT_EQ((*tips->orderSongTipArray())[0]->senderName(), "小明");
    EXPECT_EQ((*tips->orderSongTipArray())[0]->musicName(), "晚风");
}

TEST(OrderSongParser, HistoryRecords) {
    // The address comes from href3 if there is one, in whatever order the elements stand, and
    // otherwise from href2. The name falls back to a fixed text when info1 is missing or, as with
    // the bytes FF FE, does not decode to valid UTF-8.
    struct Case {
        std::string elements;
        std::string url;
        std::string name;
    } cases[] = {
        {"<href2>h2</href2><href3>h3</href3><info1>" + b64("晚风") + "</info1>", "h3", "晚风"},
        {"<href3>h3</href3><href2>h2</href2>", "h3", "未知歌曲"},
        {"<href2>h2</href2>", "h2", "未知歌曲"},
        {"<info1>" + b64("\xff\xfe") + "</info1>", "", "未知歌曲"},
    };
    for (const auto& c : cases) {
        auto info = orderSong(4, "<o><is><i>" + c.elements + "</i></is></o>");
        ASSERT_TRUE(info && info->orderSongRecordArray());
        const auto& song = *(*info->orderSongRecordArray())[0]->mediaInfo();
        EXPECT_EQ(song.url(), c.url) << c.elements;
        EXPECT_EQ(song.songName(), c.name) << c.elements;
    }
    // A full record followed by a nearly empty one. tp is shifted down by one, so 1 gives type 0
    // and 2 gives type 1.
    auto info = orderSong(4, "<o><is><i><msgid>M7</msgid><fkivo>10002</fkivo><n>" + b64("Lucy") + "</n><tp>1</tp>"
                             "<c>" + b64("生日快乐") + "</c><t>2026-12-01-20-15</t><hq5>1</hq5><act>2</act><gl>88</gl>"
                             "<href5>h5</href5><size1>1</size1><size2>22</size2><size5>55</size5><info2>" +
                             b64("歌手") + "</info2><info3>" + b64("专辑") + "</info3><dur>200</dur><icon>i.png</icon>"
                             "</i><i><tp>2</tp></i></is></o>");
    const auto& records = *info->orderSongRecordArray();
    ASSERT_EQ(records.size(), 2u);
    const auto& r = *records[0];
    EXPECT_EQ(r.messageId(), "M7");
    EXPECT_EQ(r.buddy()->kivoNum(), "10002");
    EXPECT_EQ(r.buddy()->kivoName(), "Lucy");
    EXPECT_EQ(r.type(), 0) << "sent by the user";
    EXPECT_EQ(records[1]->type(), 1);
    EXPECT_EQ(r.message(), "生日快乐");
    EXPECT_EQ(r.date(), "2026-12-01-20-15");
    const auto& s = *r.mediaInfo();
    // The fields numbered 5 in the reply fill the first high-quality slot: hq5, href5 and size5
    // become hqType1, hqUrl1 and hqSize1. The plain file size comes from size2, so 22 is expected
    // and not the 1 of size1.
    EXPECT_EQ(s.hqType1(), 1);
    EXPECT_EQ(s.netMediaAction(), 2);
    EXPECT_EQ(s.musicId(), "88");
    EXPECT_EQ(s.hqUrl1(), "h5");
    EXPECT_EQ(s.fileSize(), 22);
    EXPECT_EQ(s.hqSize1(), 55);
    EXPECT_EQ(s.singerName(), "歌手");
    EXPECT_EQ(s.albumName(), "专辑");
    EXPECT_EQ(s.duration(), 200);
    EXPECT_EQ(s.iAlbumURL(), "i.png");
}

TEST(OrderSongRecords, RequestTextsKeepTheirValueOnNull) {
    OrderSongInfo info;
    info.setRequestMusicIdWithCString("9");
    // Null means no change, so the 9 survives. An empty string is a real value and replaces it.
    info.setRequestMusicIdWithCString(nullptr);
    EXPECT_EQ(info.requestMusicId(), "9");
    info.setRequestMusicIdWithCString("");
    EXPECT_EQ(info.requestMusicId(), "");
    EXPECT_EQ(info.requestMessageUTF8String(), nullptr);
    info.setRequestMessageWithCString("你好");
    EXPECT_STREQ(info.requestMessageUTF8String(), "你好");
    KivoGroup group;
    // Adding null must not create the array either, because its absence is how a group without
    // buddies is told apart.
    group.addBuddy(nullptr);
    EXPECT_FALSE(group.buddyArray());
}
