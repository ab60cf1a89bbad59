// From a tap to the sound, against the local service: the home page asks for its adverts and
// recommended songs, the board shows them, and a tap on a tile plays that song; the capture holds
// exactly what a direct decode of the song's file gives.
#include <gtest/gtest.h>

#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "online/BillboardPage.h"
#include "online/NetHomePageCacheManager.h"
#include "online/OnlineFixture.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "support/AudioTestFiles.h"
#include "support/NetPlayerFixture.h"

using namespace kit;

class HomeSoundTest : public testsupport::NetPlayerFixture {
protected:
    void SetUp() override {
        NetPlayerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The fixture's manual clock exists only now.
        driver = kit::ui::Driver{kit::Clock::manual()};
        resetProtocolSingletons();
        AppIndexer::resetSharedForTesting();
        NetHomePageCacheManager::resetForTesting();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        lirvo::service::XmlProtocol::of(svc())->setSwitches({});
        Display::shared().resetForTesting();
        Display::shared().setStatusBarOrientation(orientation::LandscapeRight);
        window = Window::create();
        root = View::make();
        window->setRootView(root);
        window->makeKeyAndVisible();
        tab = NetMusicViewController::create();
        stack = CustomUINavigationController::create(tab);
        tab->setFatherDelegate(stack);
        root->addSubview(stack->view());
        stack->viewWillAppear(false);
        driver.settle();
    }
    void TearDown() override {
        if (tab) tab->viewWillDisappear(false);
        tab.reset();
        stack.reset();
        root.reset();
        window.reset();
        Display::shared().resetForTesting();
        resetProtocolSingletons();
        AppIndexer::resetSharedForTesting();
        NetHomePageCacheManager::resetForTesting();
        NetPlayerFixture::TearDown();
    }
    // The request bodies the service saw that hold the text.
    std::vector<std::string> requestsWith(const std::string& text) const {
        std::vector<std::string> bodies;
        for (const auto& r : svc().requestsTo("/"))
            if (r.method == "POST" && r.body.find(text) != std::string::npos) bodies.push_back(r.body);
        return bodies;
    }

    kit::ui::Driver driver;
    std::shared_ptr<Window> window;
    ViewPtr root;
    std::shared_ptr<NetMusicViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
};

TEST_F(HomeSoundTest, ATapOnABoardTilePlaysThatSong) {
    driver.advance(HomePageViewController::kRequestDelay + 0.05);
    auto& board = tab->homePage()->billboardPage();
    ASSERT_TRUE(waitUntil([&] { return board.totalPage() > 0; }));
    driver.settle();

    // Both requests went to the service; its 73 songs make six pages, its five adverts the carousel.
    ASSERT_EQ(requestsWith("<cid>101</cid>").size(), 1u);
    auto songs = requestsWith("<cid>102</cid><gt>14</gt>");
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_NE(songs[0].find("<gl>5</gl><sin>0</sin><ein>72</ein>"), std::string::npos) << songs[0];
    EXPECT_EQ(NetHomePageCacheManager::shareInstance()->getCacheListSize(), 73);
    EXPECT_EQ(board.totalPage(), 6);
    ASSERT_TRUE(waitUntil([&] { return tab->homePage()->homeImagePage()->getADList().size() == 5; }));

    // The eighth tile of the first page is tapped: that page's songs become the list, from it.
    engine->setPlayMode(0);
    auto page = std::static_pointer_cast<BillBoardView>(board.billBoardViewArray()[0]);
    auto tile = page->billboardItemArray()[7];
    ASSERT_TRUE(driver.tap(tile));
    const LvMediaInfoPtr song = tile->extraData()->objectData();
    EXPECT_EQ(engine->getPlayItem(), song);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("推荐单曲"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("14005"));
    ASSERT_TRUE(playOn([&] { return finished(); }));

    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    auto direct = testaudio::decodeDirect(fileOf(song));
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[0].samples == direct.samples);
    EXPECT_EQ(delegate->count(1), 0) << "no playback error";
}
