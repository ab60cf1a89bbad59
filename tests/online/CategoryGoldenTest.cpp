// The hot singers and radio pages as the launched app shows them, with their pictures: the singers
// grid (its pictures fetched from the local service, one singer without one), a singer's dialog,
// and the radio grid with a channel on air, in both orientations.
#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"
#include "online/CategoryFixture.h"
#include "player/ImageCacheManager.h"
#include "protocol/CActionAlbumImage.h"
#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"
#include "support/ServiceFixture.h"

using namespace kit;
using testsupport::FakeProtocolServer;

// Runs the launched app against two sources: the fake server answers protocol requests and radio
// pictures, while the singers' pictures come from the local service over real connections. Tests
// call start first, then answer the page's list request, wait for the pictures and compare
// captures.
class CategoryGoldenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetProtocolSingletons();
        ImageCacheManager::resetForTesting();
        ProtocolSettings::setRootAddress("http://127.0.0.1:9/");
        lirvo::test::testService().clearFaults();
    }
    void TearDown() override {
        ShellTest::TearDown();
        resetProtocolSingletons();
        ImageCacheManager::resetForTesting();
    }
    // Launches on the online tab's page with that title; the session names the local service as
    // the picture host.
    void start(const std::string& pageTitle) {
        // The session is answered before the tab is chosen, so the page starts with a picture host
        // already known. Only then is the page's title on screen to be tapped.
        launch();
        for (const auto& p : server.posts())
            if (p->open() && p->body.find("<cid>100</cid>") != std::string::npos)
                p->reply(FakeProtocolServer::sessionReply("S-1", "u-1001", host()));
        driver.settle();
        mainScreen()->tabBarController()->setSelectedIndex(2);
        driver.settle();
        // A failed assertion here leaves only this helper, not the test, which is why the tests
        // check again that the page's request exists.
        ASSERT_TRUE(driver.tapText(pageTitle));
        driver.advance(1);
    }
    static std::string host() { return "127.0.0.1:" + std::to_string(lirvo::test::testService().port()); }
    static const nlohmann::json& catalogue() { return lirvo::test::testCatalogue(); }
    NetMusicViewController& tab() {
        // Valid only while the online tab is selected and its page controller is the first on the
        // navigation stack; neither cast is checked.
        auto nav = std::dynamic_pointer_cast<NavigationController>(mainScreen()->tabBarController()->selectedViewController());
        return *std::dynamic_pointer_cast<NetMusicViewController>(nav->viewControllers().front());
    }
    std::shared_ptr<FakeProtocolServer::Post> openPost(const std::string& text) const {
        // Gives the first open match in the server's order, or null when none is open.
        for (const auto& p : server.posts())
            if (p->open() && p->body.find(text) != std::string::npos) return p;
        return nullptr;
    }
    // The singers as the service gives them: its catalogue's names and picture keys, the eighth
    // singer's key finding no picture.
    static std::string serviceSingers() {
        const auto& singers = catalogue()["singers"];
        std::vector<online_test::SingerRow> rows;
        for (int i = 0; i < 60; ++i) {
            // Sixty rows are wanted whatever the catalogue's size, so its singers are used again
            // in turn, pictures and language included.
            const auto& s = singers[size_t(i) % singers.size()];
            const std::string picture = s["picture"].get<std::string>();
            // Repeated singers get made-up names so that rows stay distinct: past the catalogue's
            // end, index 51 is called Singer 52 and index 52 is 歌手53.
            const std::string name = i < int(singers.size()) ? s["name"].get<std::string>()
                                                             : (i % 2 ? "Singer " : "歌手") + std::to_string(i + 1);
            // The picture key drops four characters from each end of the path, so pic/abc.jpg
            // would become pic/c/abc_. Paths need a prefix and a suffix of exactly that length.
            rows.push_back({std::to_string(3001 + i), name, s["chinese"].get<bool>() ? "华语歌手" : "欧美歌手",
                            i == 7 ? "pic/c/singer_missing_" : "pic/c/" + picture.substr(4, picture.size() - 8) + "_"});
        }
        return online_test::singerReply(rows, 0, 200);
    }
    // Every singer tile in sight that has a picture to find holds it.
    bool singerPicturesShown() {
        auto& page = *tab().hotSingerVC();
        // With no folder rows in sight this is true at once, so the list must be answered and
        // settled before waiting on it. The tile with the missing key is left out, as waiting for
        // its picture would never end.
        for (const auto& cell : page.contentTable()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell))
                for (const auto& t : row->getFolderArray())
                    if (!t->iconImage() && t->identification() != "pic/c/singer_missing_") return false;
        return true;
    }
    void waitForSingerPictures() {
        // The pictures arrive in real time, which the driver's clock does not move, hence a real
        // limit of 20 seconds. The driver's own half second follows once they are in.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return singerPicturesShown(); }, 20));
        driver.advance(0.5);
    }
    // Answers every open picture request of the radio page with the catalogue's channel picture.
    void answerChannelPictures() {
        for (const auto& p : server.posts()) {
            const auto at = p->url.find("/pic/radio_");
            if (!p->open() || at == std::string::npos) continue;
            p->reply(lirvo::test::catalogueFile(p->url.substr(at + 1)));
        }
        // The driver's time has to pass the answer delay before the tiles can be expected to hold
        // their pictures.
        driver.advance(CActionAlbumImage::kAnswerDelay + 0.5);
    }

    // Being a member, it exists before SetUp runs and is still there through TearDown.
    FakeProtocolServer server;
};

TEST_F(CategoryGoldenTest, SingersGridWithPicturesAndASingersDialogInBothOrientations) {
    start("热门歌手");
    auto post = openPost("<gl>SINGER-0</gl>");
    ASSERT_TRUE(post);
    ASSERT_TRUE(post->reply(serviceSingers()));
    driver.settle();
    waitForSingerPictures();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_singers_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    // Turning changes which tiles are in sight, and some of them may still lack a picture.
    waitForSingerPictures();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_singers_portrait"));

    // The first singer's dialog with the catalogue's songs of that singer, one page.
    auto& singers = *tab().hotSingerVC();
    auto row = std::dynamic_pointer_cast<KvFolderCell>(singers.contentTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    ASSERT_TRUE(driver.tap(row->folderViews()[0]->iconView()->self()));
    driver.advance(1);
    // Row 0 was given gl 3001 by serviceSingers, so this text picks out the song request of the
    // singer just tapped.
    auto songs = openPost("<cid>102</cid><gt>3</gt><gl>3001</gl>");
    ASSERT_TRUE(songs);
    std::vector<online_test::Row> page;
    for (const auto& s : catalogue()["songs"]) {
        // The first tile carries the catalogue's first singer, so matching on that name gives the
        // songs the dialog should list.
        if (s["singer"] != catalogue()["singers"][0]["name"]) continue;
        page.push_back({std::to_string(s["id"].get<int64_t>()), s["name"].get<std::string>(),
                        s["singer"].get<std::string>(), s["album"].get<std::string>(), s.contains("hqFile"),
                        s["copyright"].get<bool>()});
    }
    // An empty page would make the reply's last index -1 and leave the dialog nothing to show.
    ASSERT_FALSE(page.empty());
    ASSERT_TRUE(songs->reply(online_test::listReply(page, 0, int(page.size()) - 1, int(page.size()))));
    driver.advance(1);
    ASSERT_TRUE(singers.mediaDetailVC());
    EXPECT_EQ(singers.mediaDetailVC()->getArraySize(), int(page.size()));
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_singer_dialog_portrait"));
    driver.turn(orientation::LandscapeRight);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_singer_dialog_landscape"));
}

TEST_F(CategoryGoldenTest, RadioGridWithPicturesAndAChannelOnAirInBothOrientations) {
    start("音乐电台");
    auto post = openPost("<cid>123</cid>");
    ASSERT_TRUE(post);
    std::vector<online_test::ChannelRow> channels;
    for (const auto& c : catalogue()["radioChannels"])
        channels.push_back({std::to_string(c["id"].get<int>()), c["frequency"].get<std::string>(),
                            lirvo::test::testService().baseUrl() + "/" + c["picture"].get<std::string>()});
    ASSERT_TRUE(post->reply(online_test::channelReply(channels)));
    driver.settle();
    answerChannelPictures();
    auto& radio = *tab().radioVC();
    ASSERT_EQ(radio.itemsArray().size(), 8u);
    // Checked before the capture so that a missing picture is reported by its channel instead of
    // as a difference between images.
    for (const auto& t : radio.itemsArray()) ASSERT_TRUE(t->iconImage()) << t->line1String();
    // The third channel is opened through the page's handler, without a tap, to put it on air.
    radio.handleFolderOpened(radio.itemsArray()[2]);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_radio_landscape"));
    driver.turn(orientation::Portrait);
    driver.advance(1);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "online_radio_portrait"));
}
