// From a tap to the sound, against the local service: the charts page asks for the new-song
// chart's first page, its dialog shows the songs, and a tap on a row plays that song; the capture
// holds exactly what a direct decode of the song's file gives.
#include <gtest/gtest.h>

#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "online/OnlineFixture.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "shell/KvFolderCell.h"
#include "support/AudioTestFiles.h"
#include "support/NetPlayerFixture.h"

using namespace kit;

class ChartSoundTest : public testsupport::NetPlayerFixture {
protected:
    void SetUp() override {
        NetPlayerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetProtocolSingletons();
        AppIndexer::resetSharedForTesting();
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
        tab.reset();
        stack.reset();
        root.reset();
        window.reset();
        Display::shared().resetForTesting();
        resetProtocolSingletons();
        AppIndexer::resetSharedForTesting();
        NetPlayerFixture::TearDown();
    }
    // The chart requests the service saw.
    std::vector<std::string> chartRequests() const {
        std::vector<std::string> bodies;
        for (const auto& r : svc().requestsTo("/"))
            if (r.method == "POST" && r.body.find("<cid>102</cid>") != std::string::npos) bodies.push_back(r.body);
        return bodies;
    }

    kit::ui::Driver driver{kit::Clock::manual()};
    std::shared_ptr<Window> window;
    ViewPtr root;
    std::shared_ptr<NetMusicViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
};

TEST_F(ChartSoundTest, ATapOnARowOfTheNewSongChartPlaysThatSong) {
    ASSERT_TRUE(driver.tapText("热门榜单"));
    driver.advance(0.5);
    auto& charts = *tab->hotAlbumVC();
    auto firstRow = std::dynamic_pointer_cast<KvFolderCell>(charts.contentTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(firstRow);
    auto cover = firstRow->folderViews()[0];
    ASSERT_EQ(cover->folder()->line1String(), "新歌榜");
    ASSERT_TRUE(driver.tap(cover->iconView()->self()));
    driver.advance(NavigationController::kPushDuration + 0.1);
    auto dialog = charts.mediaDetailVC();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->getArraySize() > 0; }));
    driver.settle();

    // The chart's first page went to the service.
    auto requests = chartRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("<gt>9</gt><gl>5</gl><sin>0</sin><ein>29</ein>"), std::string::npos) << requests[0];
    EXPECT_EQ(dialog->getArraySize(), 30);
    EXPECT_NE(driver.findText("42首歌曲"), nullptr);

    // The third row is tapped: the whole chart becomes the list, from that song, which is played once.
    engine->setPlayMode(0);
    auto cell = dialog->contentTable()->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell));
    const LvMediaInfoPtr song = dialog->songArray()[3];
    EXPECT_EQ(engine->getPlayItem(), song);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("新歌榜"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("30209005"));
    ASSERT_TRUE(playOn([&] { return finished(); }));

    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    auto direct = testaudio::decodeDirect(fileOf(song));
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[0].samples == direct.samples);
    EXPECT_EQ(delegate->count(1), 0) << "no playback error";
}
