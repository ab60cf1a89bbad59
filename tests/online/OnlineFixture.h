#pragma once
// The online tab on a screen, over fresh protocol singletons: a fake protocol server that keeps
// every request in flight until the test answers it (with an open session), a play engine whose
// audio facade only records, an application delegate that notes downloads and dedications, and
// the tab in its own stack where the main screen shows it (under the top strip).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LvUtils/AppIndexer.h"
#include "online/HomePageViewController.h"
#include "online/HotAlbumCategoryVC.h"
#include "online/HotSingerCategoryVC.h"
#include "online/KvNetTabBarController.h"
#include "online/MVPageVC.h"
#include "online/NetMusicViewController.h"
#include "online/NetSongListViewController.h"
#include "online/RadioCategoryVC.h"
#include "player/LvAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "protocol/ProtocolFixture.h"
#include "shell/CustomUINavigationController.h"
#include "shell/LirvoPadAppDelegate.h"

namespace online_test {

// An audio facade whose state the test sets; it writes down what it is asked.
class StateFacade : public LvAudioPlayer {
public:
    int32_t state = 0;
    std::vector<std::string> calls;
    void initPlayerWithSong(const LvMediaInfoPtr& s) override { calls.push_back("init " + s->musicId().value_or("")); }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    int32_t playbackState() override { return state; }
};

// Notes the songs handed to the download entry and the dedication flow.
class WatchingApp : public LirvoPadAppDelegate {
public:
    std::vector<LvMediaInfoPtr> downloads, dedications;
    bool downloadSong(const LvMediaInfoPtr& song) override {
        downloads.push_back(song);
        return true;
    }
    void showDemandNC(const std::shared_ptr<LvMediaInfo>& song) override { dedications.push_back(song); }
};

// One song row of a list reply.
struct Row {
    std::string id, name, singer, album;
    bool hq = false;
    bool copyright = true;
};
// `count` rows numbered from `first`: "歌曲<n>" by "歌手<n>" on "专辑<n>".
std::vector<Row> rows(int first, int count);
// A list reply frame holding the rows, for rows sin to ein of a list of `sum` (with the list's id
// when one is given).
std::string listReply(const std::vector<Row>& rows, int sin, int ein, int sum, const std::string& dir = {});
// The number between <tag> and </tag> in a request body; -1 when absent.
int field(const std::string& body, const std::string& tag);

class OnlineTest : public ProtocolUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The tab in its stack on a screen of that orientation, shown.
    void showTab(int orientation = kit::orientation::LandscapeRight);
    // The same, with the charts page selected.
    void showCharts(int orientation = kit::orientation::LandscapeRight);
    KvNetTabBarController& container() const { return *tab->tabBarController(); }
    KvNetTabBar& bar() const { return *container().tabBar(); }
    HotAlbumCategoryVC& charts() const { return *tab->hotAlbumVC(); }
    KvFolderPtr tile(int index) const { return charts().itemsArray().at(size_t(index)); }
    // Turns the device; the tab's stack hears it as the main screen hands it on.
    void turn(int orientation);
    // Opens a chart's dialog from its tile and lets the push end.
    std::shared_ptr<NetSongListViewController> openChart(int index);

    // The chart requests still waiting for an answer, oldest first.
    std::vector<std::shared_ptr<testsupport::FakeProtocolServer::Post>> chartPosts() const;
    std::shared_ptr<testsupport::FakeProtocolServer::Post> lastChartPost() const;
    // Answers the post with the page it asks for of a list of `sum` songs (rows numbered by index).
    void answerPage(const std::shared_ptr<testsupport::FakeProtocolServer::Post>& post, int sum);
    // Pulls the dialog's table past its end and lets go, as a user asks for the next page.
    void pullPastEnd(const std::shared_ptr<NetSongListViewController>& dialog);
    void pullPastEnd(kit::TableView* table);
    // Whether a toast with the text shows.
    bool toastShows(const std::string& text) const;

    void openSession();

    testsupport::TempHome home;
    testsupport::FakeProtocolServer server;
    std::shared_ptr<StateFacade> facade = std::make_shared<StateFacade>();
    std::shared_ptr<WatchingApp> app = std::make_shared<WatchingApp>();
    std::shared_ptr<NetMusicViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
    kit::ViewPtr host;
    std::vector<std::string> sessionLog;
};

}  // namespace online_test
