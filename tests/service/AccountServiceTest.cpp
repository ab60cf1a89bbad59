// The service's account and dedication replies (cid 113 and 125).
#include <gtest/gtest.h>
#include <httplib.h>

#include "LvUtils/StringMD5.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXMLDownloadKey.h"
#include "Utils/Parser/CParseXMLFavo.h"
#include "Utils/Parser/CParseXMLOrderSong.h"
#include "account/OrderSongInfo.h"
#include "kit/core/ImageData.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"

using lirvo::service::AccountSwitches;
using lirvo::service::XmlProtocol;
using lirvo::service::XmlSwitches;

namespace {

// Hands request documents to the service's protocol object and reads the replies back with the
// app's parsers, so both sides of the account, dedication and download-key messages are checked
// together. head opens the root element and leaves it open; favor and order add their part and
// close it. The service remembers logins, sent dedications and spent keys between calls, so the
// order of requests within a test matters: a login supplies the auth text for the lists and the
// a8crt text for dedications. The last two tests use HTTP as well.
std::string head(const std::string& sid, int cid) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u</uid><sid>" + sid + "</sid><v>171</v>" +
           (cid == 125 ? "<kivo></kivo>" : "") + "<cid>" + std::to_string(cid) + "</cid>";
}

// reqtype 1 logs in, 4 asks for the lists, 3 for the songs of one list and 6 logs out. extra goes
// in as raw XML, unescaped. The fixed seq of 101 is expected back in the login record.
std::string favor(int reqtype, const std::string& kivo, const std::string& extra, const std::string& sid = "S1") {
    return head(sid, 113) + "<favor><seq>101</seq><reqtype>" + std::to_string(reqtype) + "</reqtype><kivo>" + kivo +
           "</kivo>" + extra + "</favor></root>";
}

// a8 takes the a8crt text of a login, not its auth text. req goes to the service while the parser
// is told its kind separately, so the caller has to keep the two in step.
std::string order(int req, const std::string& kivo, const std::string& a8, const std::string& extra = "") {
    return head("S1", 125) + "<o><req>" + std::to_string(req) + "</req><kivo>" + kivo + "</kivo><a8>" + a8 + "</a8>" +
           extra + "</o></root>";
}

}  // namespace

class AccountServiceTest : public lirvo::test::XmlServiceTest {
protected:
    // Keeps the parser in favo so that a test can still read the session id after a login. The
    // next ask replaces it, so the returned reference holds only until then; copy what has to
    // last.
    CParseXMLFavo& ask(const std::string& body) {
        favo = std::make_unique<CParseXMLFavo>();
        EXPECT_TRUE(favo->Parse(xml->answer(body)));
        return *favo;
    }
    // Logs in and answers the login record.
    LoginInfo login(const std::string& kivo, const std::string& password) {
        return ask(favor(1, kivo, "<pass>" + md5sum(password) + "</pass>")).loginInfo;
    }
    // The kind tells the parser how to read the reply. It equals the body's req except for the
    // deletion, which is kind 9 for req 10. The result outlives the local parser.
    std::shared_ptr<OrderSongInfo> dedication(int kind, const std::string& body) {
        CParseXMLOrderSong parser(kind);
        EXPECT_TRUE(parser.Parse(xml->answer(body)));
        return parser.orderSongInfo();
    }
    std::string songId(size_t i) { return std::to_string(lirvo::test::testCatalogue()["songs"][i].value("id", 0)); }

    std::unique_ptr<CParseXMLFavo> favo;
};

TEST_F(AccountServiceTest, LoginsCompareDigestsAndHandOutFreshTexts) {
    EXPECT_FALSE(lirvo::test::testCatalogue()["accounts"][0].contains("password")) << "only digests are kept";
    const LoginInfo first = login("10001", "demo1234");
    EXPECT_EQ(favo->sid, "S1");
    EXPECT_EQ(first.ret, 0);
    EXPECT_EQ(first.seq, 101);
    EXPECT_EQ(first.nickname, "小明");
    EXPECT_EQ(first.sarnic, 1);
    ASSERT_TRUE(first.auth && first.a8crt && first.face);
    ASSERT_EQ(first.dirs.size(), 3u);
    EXPECT_EQ(first.dirs[0].id, "0");
    EXPECT_TRUE(first.dirs[1].items.empty()) << "the login names the lists only";
    const LoginInfo second = login("10001", "demo1234");
    EXPECT_NE(second.auth, first.auth);
    EXPECT_NE(second.a8crt, first.a8crt);
    EXPECT_EQ(login("10001", "wrong").ret, 203);
    EXPECT_EQ(login("55555", "demo1234").ret, 205);
}

TEST_F(AccountServiceTest, SwitchedLoginAnswersAndTheRegionLock) {
    xml->setSwitches(XmlSwitches{.accounts = AccountSwitches{.loginRet = 101}});
    const LoginInfo picture = login("10001", "demo1234");
    EXPECT_EQ(picture.ret, 101);
    ASSERT_TRUE(picture.img && picture.skey);
    EXPECT_TRUE(kit::ImageData::isPNG(*picture.img));
    xml->setSwitches(XmlSwitches{.accounts = AccountSwitches{.loginRet = 202}});
    EXPECT_EQ(login("10001", "demo1234").ret, 202);

    // Back to the defaults, or the forced 202 would stay. By default a login sent under the
    // FORBIDDEN session is given a new session id; with loginKeepsLock the same one comes back.
    xml->setSwitches({});
    const std::string locked = favor(1, "10001", "<pass>" + md5sum("demo1234") + "</pass>", "FORBIDDEN");
    ask(locked);
    ASSERT_TRUE(favo->sid);
    EXPECT_NE(*favo->sid, "FORBIDDEN") << "a fresh session";
    xml->setSwitches(XmlSwitches{.accounts = AccountSwitches{.loginKeepsLock = true}});
    ask(locked);
    EXPECT_EQ(favo->sid, "FORBIDDEN");
}

TEST_F(AccountServiceTest, ListsNeedTheCurrentAuthentication) {
    // The order of these two logins matters: the second makes the first auth text stale, and the
    // lists refuse that one with 1.
    const std::string old = *login("10003", "vip2026").auth;
    const std::string auth = *login("10003", "vip2026").auth;
    EXPECT_EQ(ask(favor(4, "10003", "<auth>" + old + "</auth>")).loginInfo.ret, 1);
    const LoginInfo lists = ask(favor(4, "10003", "<auth>" + auth + "</auth>")).loginInfo;
    EXPECT_EQ(lists.ret, 0);
    ASSERT_EQ(lists.dirs.size(), 3u);
    const std::string id = *lists.dirs[2].id;
    const LoginInfo songs = ask(favor(3, "10003", "<auth>" + auth + "</auth><d><id>" + id + "</id><dv>0</dv></d>")).loginInfo;
    ASSERT_EQ(songs.dirs.size(), 1u);
    // The count announced with the lists includes removed songs: they still arrive, marked by o ==
    // 0, and the check on removed makes sure that at least one is among them.
    EXPECT_EQ(songs.dirs[0].items.size(), static_cast<size_t>(lists.dirs[2].c));
    int removed = 0;
    for (const auto& item : songs.dirs[0].items) {
        removed += item.o == 0;
        EXPECT_EQ(item.type, 9);
        EXPECT_TRUE(item.info1 && item.href3);
    }
    EXPECT_GT(removed, 0);
    // The logout carries no auth text and still succeeds; afterwards even the auth text that
    // worked above is refused.
    EXPECT_EQ(ask(favor(6, "10003", "")).loginInfo.ret, 0);
    EXPECT_EQ(ask(favor(4, "10003", "<auth>" + auth + "</auth>")).loginInfo.ret, 1) << "gone with the logout";
}

TEST_F(AccountServiceTest, Dedications) {
    const std::string a8 = *login("10003", "vip2026").a8crt;
    const std::string lucy = *login("10002", "demo5678").a8crt;
    EXPECT_EQ(dedication(7, order(7, "10003", "stale"))->responseState(), 1);

    auto groups = dedication(7, order(7, "10003", a8));
    EXPECT_EQ(groups->groupCount(), 3);
    ASSERT_TRUE(groups->buddyGroupArray());
    ASSERT_EQ(groups->buddyGroupArray()->size(), 3u);
    EXPECT_EQ((*groups->buddyGroupArray())[0]->groupName(), "我的好友");
    EXPECT_EQ((*groups->buddyGroupArray())[0]->buddyArray()->size(), 2u) << "not the account itself";
    // The third group comes without an array, not with an empty one, so a reader has to test for
    // it before use.
    EXPECT_FALSE((*groups->buddyGroupArray())[2]->buddyArray());
    auto buddies = dedication(5, order(5, "10003", a8, "<gid>2</gid>"));
    EXPECT_EQ(buddies->group()->buddyArray()->size(), 12u);
    EXPECT_TRUE(dedication(5, order(5, "10003", a8, "<gid>3</gid>"))->group()) << "an empty group";

    const std::string hello = "<c>" + base64EncodeString("你好") + "</c>";
    // The refusals come before the accepted send: 3 for song id 0, 5 for recipient 77 and 6 for a
    // sender with no dedications left.
    EXPECT_EQ(dedication(2, order(2, "10003", a8, "<id>0</id><rkivo>10002</rkivo>" + hello))->responseState(), 3);
    EXPECT_EQ(dedication(2, order(2, "10003", a8, "<id>" + songId(1) + "</id><rkivo>77</rkivo>"))->responseState(), 5);
    EXPECT_EQ(dedication(2, order(2, "10002", lucy, "<id>" + songId(1) + "</id><rkivo>10003</rkivo>"))->responseState(), 6)
        << "none left";
    auto sent = dedication(2, order(2, "10003", a8, "<id>" + songId(1) + "</id><rkivo>10002</rkivo>" + hello));
    EXPECT_EQ(sent->responseState(), 0);
    EXPECT_EQ(sent->msg(), "你好");
    ASSERT_TRUE(sent->msgid());
    EXPECT_EQ((*dedication(6, order(6, "10003", a8))->group()->buddyArray())[0]->kivoNum(), "10002");
    EXPECT_EQ(dedication(8, order(8, "10003", a8))->avaliableCount(), 19);
    auto none = dedication(8, order(8, "10002", lucy));
    EXPECT_EQ(none->avaliableCount(), 0);
    EXPECT_TRUE(none->noAvaliableTip());

    // The tips end with the dedication just sent, while the history begins with it. The tips are
    // asked for first because reading the history brings the number of new orders down to 0.
    auto tips = dedication(3, order(3, "10002", lucy));
    EXPECT_GE(tips->newOrders(), 1);
    ASSERT_TRUE(tips->orderSongTipArray());
    EXPECT_EQ(tips->orderSongTipArray()->back()->senderName(), "音乐达人");
    auto history = dedication(4, order(4, "10002", lucy, "<s>0</s><e>19</e><n>1</n>"));
    ASSERT_TRUE(history->orderSongRecordArray());
    const auto& newest = *history->orderSongRecordArray()->front();
    EXPECT_EQ(newest.messageId(), sent->msgid());
    EXPECT_EQ(newest.type(), 1) << "received";
    EXPECT_EQ(newest.message(), "你好");
    EXPECT_EQ(history->sum(), static_cast<int>(history->orderSongRecordArray()->size()));
    EXPECT_EQ(dedication(3, order(3, "10002", lucy))->newOrders(), 0) << "seen with the history";

    // Built by hand because this request carries no a8 text and names the message by the msgid
    // that the send returned. Sent twice, it gives 0 and then 4.
    const std::string del = head("S1", 125) + "<o><req>10</req><kivo>10002</kivo><mt>0</mt><mi>" + *sent->msgid() +
                            "</mi><mf>2</mf></o></root>";
    EXPECT_EQ(dedication(9, del)->responseState(), 0);
    EXPECT_EQ(dedication(9, del)->responseState(), 4) << "already gone";

    xml->setSwitches(XmlSwitches{.accounts = AccountSwitches{.orderRet = -2}});
    EXPECT_EQ(dedication(8, order(8, "10003", a8))->responseState(), 2);
}

TEST_F(AccountServiceTest, SwitchesOverHttp) {
    // The post changes the same protocol object the test holds, so the fields can be read from xml
    // once the response is back. The client's result is empty when the connection fails, hence the
    // ASSERT before its status is read.
    httplib::Client client("127.0.0.1", svc().port());
    auto res = client.Post("/xml/switches", R"({"login_ret": 101, "login_keeps_lock": true, "order_ret": -2})",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const XmlSwitches s = xml->switches();
    EXPECT_EQ(s.accounts.loginRet, 101);
    EXPECT_TRUE(s.accounts.loginKeepsLock);
    EXPECT_EQ(s.accounts.orderRet, -2);
}

TEST_F(AccountServiceTest, DownloadKeysOpenOnlyTheirOwnHighQualityFile) {
    auto keyAnswer = [&](const std::string& kivo, const std::string& songId) {
        CParseXMLDownloadKey parser(2);
        EXPECT_TRUE(parser.Parse(xml->answer("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u</uid><sid>S1</sid>"
                                             "<v>171</v><kivo>" + kivo + "</kivo><cid>127</cid><super><req>4</req><id>" +
                                             songId + "</id></super></root>")));
        return std::make_tuple(parser.ret, parser.left, parser.ltk);
    };
    std::vector<std::string> hq;
    for (const auto& s : lirvo::test::testCatalogue()["songs"])
        if (s.contains("hqFile")) hq.push_back(std::to_string(s.value("id", int64_t{0})));
    ASSERT_GE(hq.size(), 2u);
    auto fileOf = [](const std::string& id) { return "/music/" + id + "_hq.mp3"; };

    EXPECT_EQ(std::get<0>(keyAnswer("99999", hq[0])), -1) << "an account that is not logged in";
    const std::string key = lirvo::test::serviceDownloadKey(hq[0]);
    ASSERT_FALSE(key.empty());
    // Five keys go with a login. The helper above took one, leaving 4; the refused song 42 takes
    // none; the key for hq[1] leaves 3.
    EXPECT_EQ(std::get<0>(keyAnswer("10001", "42")), 2) << "a song without a high-quality file";
    EXPECT_EQ(std::get<1>(keyAnswer("10001", hq[1])), 3) << "the second key of this login";

    httplib::Client http(svc().baseUrl());
    // A missing response gives -1, so a lost connection can't pass for a refusal with 403.
    auto status = [&](const std::string& target) {
        auto res = http.Get(target);
        return res ? res->status : -1;
    };
    EXPECT_EQ(status(fileOf(hq[0])), 403);
    EXPECT_EQ(status(fileOf(hq[0]) + "?k=wrong"), 403);
    // Encoded because a raw plus or ampersand in a key would change its meaning when the query is
    // parsed.
    EXPECT_EQ(status(fileOf(hq[0]) + "?k=" + httplib::detail::encode_query_param(key)), 200);
    EXPECT_EQ(status(fileOf(hq[1]) + "?k=" + httplib::detail::encode_query_param(key)), 403) << "another song";
    EXPECT_EQ(status("/music/" + hq[0] + ".mp3"), 200) << "the standard file needs no key";

    xml->setSwitches(XmlSwitches{.accounts = AccountSwitches{.keyNoLtk = true, .keyLeft = -2}});
    auto [ret, left, ltk] = keyAnswer("10001", hq[0]);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(left, -2);
    EXPECT_FALSE(ltk);
    xml->setSwitches({});
    // The switched answer above counted as the third key, so two more use up the five and the next
    // request gets 3.
    for (int i = 0; i < 2; ++i) keyAnswer("10001", hq[0]);
    EXPECT_EQ(std::get<0>(keyAnswer("10001", hq[0])), 3) << "five keys per login";
    EXPECT_FALSE(lirvo::test::serviceDownloadKey(hq[0]).empty()) << "a new login has keys again";
}
