// The home page and the music-video page as the launched app shows them, with the catalogue's
// advert pictures and covers, in both orientations.
#include <gtest/gtest.h>

#include "Utils/Parser/Base64.h"
#include "online/HomeFixture.h"
#include "online/MVPageCacheManager.h"
#include "online/NetHomePageCacheManager.h"
#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"
#include "support/ReplyFrameBuilder.h"
#include "support/ServiceFixture.h"

using namespace kit;
using testsupport::FakeProtocolServer;

// Runs on the shell fixture with its own fake server, because the pictures compared are of the
// whole launched app and not of the tab alone. Each capture follows the same path: answer the data
// requests, answer the picture requests these cause, then compare.
class HomeGoldenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetProtocolSingletons();
        NetHomePageCacheManager::resetForTesting();
        MVPageCacheManager::resetForTesting();
        // Set after the resets, so none of them can undo it.
        ProtocolSettings::setRootAddress("http://127.0.0.1:9/");
    }
    void TearDown() override {
        ShellTest::TearDown();
        // The singletons are reset only once the shell is gone, so whatever it leaves in them
        // while closing does not reach the next test.
        resetProtocolSingletons();
        NetHomePageCacheManager::resetForTesting();
        MVPageCacheManager::resetForTesting();
    }
    // Launches on the online tab, with the session the launch asked for; its home page asks.
    void start() {
        // The session is answered before the online tab is selected, so the tab's requests start
        // with a session in place. The last advance gives the home page time to send its delayed
        // requests.
        launch();
        answerOpen("<cid>100</cid>", FakeProtocolServer::sessionReply("S-1"));
        mainScreen()->tabBarController()->setSelectedIndex(2);
        driver.advance(1);
    }
    // Replies to every open match, unlike the fixture's answer, which takes the newest. When
    // nothing matches it does nothing and the test does not fail here; the missing content shows
    // up in the capture.
    void answerOpen(const std::string& marker, const std::string& reply) {
        // Answers send new requests: the list is copied first.
        const auto posts = server.posts();
        for (const auto& p : posts)
            if (p->open() && (p->body.find(marker) != std::string::npos || p->url.find(marker) != std::string::npos))
                p->reply(reply);
        driver.settle();
    }
    // Every open picture request answered with a catalogue picture of its kind, in turn.
    void answerPictures() {
        // Pictures are handed out by the order of the requests, not by the number in the address,
        // and the counts start again at each call. Adverts cycle through 711 to 713, so the fourth
        // gets 711 again; covers run from 2001 to 2016 and videos from 601 to 613.
        int ad = 0, album = 0, mv = 0;
        const auto posts = server.posts();
        for (const auto& p : posts) {
            if (!p->open()) continue;
            if (p->url.find("/pic/ad_") != std::string::npos)
                p->reply(lirvo::test::catalogueFile("pic/ad_" + std::to_string(711 + ad++ % 3) + ".png"));
            else if (p->url.find("album_") != std::string::npos)
                p->reply(lirvo::test::catalogueFile("pic/album_" + std::to_string(2001 + album++ % 16) + ".png"));
            else if (p->url.find("/pic/mv_") != std::string::npos)
                p->reply(lirvo::test::catalogueFile("pic/mv_" + std::to_string(601 + mv++ % 13) + ".png"));
        }
        driver.advance(0.5);
    }
    // The catalogue's songs on the home page, and its music videos.
    static std::string recommended() {
        const auto& songs = lirvo::test::testCatalogue()["songs"];
        std::string items;
        for (int i = 0; i < 73; ++i) {
            // Stepping by seven spreads the rows over the catalogue and wraps at its end: with 50
            // songs, row 8 takes song 56 % 50 = 6. The catalogue must hold at least one song, or
            // the remainder divides by zero.
            const auto& s = songs[size_t(i * 7 % int(songs.size()))];
            items += "<item><type>9</type><act>1</act><gl>" + std::to_string(s["id"].get<int64_t>()) + "</gl><info1>" +
                     base64EncodeString(s["name"].get<std::string>()) + "</info1><info2>" +
                     base64EncodeString(s["singer"].get<std::string>()) + "</info2><dur>60</dur><icon>pic/c/album_" +
                     std::to_string(i) + "_</icon></item>";
        }
        return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><meta><sin>0</sin><ein>72</ein><sum>73</sum>"
                                "<dir>14005</dir></meta><body>" + items + "</body></root>");
    }
    static std::vector<home_test::Video> catalogueVideos() {
        std::vector<home_test::Video> out;
        for (const auto& v : lirvo::test::testCatalogue()["musicVideos"]) {
            const std::string id = std::to_string(v["id"].get<int>());
            // The cover address keeps the "/pic/mv_" part that answerPictures looks for; without
            // it the covers would stay unanswered.
            out.push_back({id, v["name"].get<std::string>(), v["singer"].get<std::string>(),
                           "http://127.0.0.1:9/pic/mv_" + id + ".png", "http://127.0.0.1:9/mv/" + id + ".mp4"});
        }
        return out;
    }

    FakeProtocolServer server;
};

TEST_F(HomeGoldenTest, TheHomePageAndTheMusicVideoPageInBothOrientations) {
    start();
    answerOpen("<cid>101</cid>", home_test::homeReply(home_test::adverts(5)));
    answerOpen("<gt>14</gt>", recommended());
    answerPictures();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_home_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    // Pictures asked for after the turn are answered as well, so none is still waiting when the
    // screen is captured.
    answerPictures();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_home_portrait"));

    ASSERT_TRUE(driver.tapText("MV"));
    driver.advance(1);
    home_test::Advert play, list, link;
    // The three adverts differ in what they carry: a video with its own stream, a music-video
    // list, and a web page link.
    play.act = 1, play.type = 19, play.picture = "http://127.0.0.1:9/pic/ad_711.png", play.title = "新歌MV首播";
    play.href6 = "http://127.0.0.1:9/mv/602.mp4";
    list.act = 0, list.gt = 19, list.cid = 129, list.gl = "all", list.picture = "http://127.0.0.1:9/pic/ad_712.png";
    link.act = 4, link.link = "http://127.0.0.1:9/i/vip_benefits.html", link.picture = "http://127.0.0.1:9/pic/ad_713.png";
    // The closing root tag in the marker limits it to a request whose last element is the cid, so
    // a list request that goes on with a gt is not answered with this page.
    answerOpen("<cid>129</cid></root>", home_test::mvReply({play, list, link}, catalogueVideos()));
    answerPictures();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_mv_portrait"));
    driver.turn(orientation::LandscapeRight);
    driver.advance(1);
    answerPictures();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_mv_landscape"));
}
