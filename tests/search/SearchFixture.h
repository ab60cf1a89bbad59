#pragma once
// The search tab against the local service: fresh protocol singletons and an empty last-search
// cache, the play engine on the capture sink, and the tab in its own stack where the main screen
// shows a section (under the 38-point top strip, over the main screen's ground). Answers come
// back over loopback, so every wait for one is a bounded real-time wait on the main run loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "online/NetSongListViewController.h"
#include "online/SingerAlbumSongListVC.h"
#include "search/SearchMusicViewController.h"
#include "service/XmlProtocol.h"
#include "shell/CustomUINavigationController.h"
#include "support/NetPlayerFixture.h"

namespace search_test {

// The number between <tag> and </tag> in a request body; -1 when absent.
int field(const std::string& body, const std::string& tag);
// The text between <tag> and </tag>; "" when absent.
std::string element(const std::string& body, const std::string& tag);
// The Base64 text of an element, decoded.
std::string decoded(const std::string& body, const std::string& tag);
// "sin-ein" of a request body.
std::string range(const std::string& body);

class SearchTest : public testsupport::NetPlayerFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The tab in its stack on a screen of that orientation, shown, its hot words answered.
    void showTab(int orientation = kit::orientation::LandscapeRight);
    void turn(int orientation);
    // Turns the main loop until `done` (bounded in real time), then lets the layout settle.
    bool waitFor(const std::function<bool()>& done);
    // The service's switches (the JSON of "/xml/switches").
    void switches(const std::string& json);

    // Types into the search bar and presses Return.
    void search(const std::string& words);
    // To singer mode through the mode button.
    void toSingers();
    // The search requests (message 67) the service saw, by their category: 110 songs, 120
    // singers and a singer's albums, 102 an album's songs.
    std::vector<std::string> searches(int cid) const;
    std::vector<std::string> hotWordRequests() const;
    // Waits until the service saw `count` searches of the category and their answers were read.
    bool waitForSearches(int cid, size_t count);

    // The open song list, once its push ended.
    std::shared_ptr<NetSongListViewController> songList() const { return tab->netSongListView(); }
    // Pulls a table past its end and lets go, as a user asks for the next page.
    void pullPastEnd(kit::TableView* table);
    // A singer search whose first page was answered.
    void searchSingers(const std::string& key);
    // Opens the tile's album browser and lets its push end.
    std::shared_ptr<SingerAlbumSongListVC> openSinger(size_t tile);
    bool toastShows(const std::string& words) const { return driver.findText(words) != nullptr; }

    kit::ui::Driver driver;
    std::shared_ptr<kit::Window> window;
    kit::ViewPtr root;
    kit::ViewPtr host;
    std::shared_ptr<SearchMusicViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
};

}  // namespace search_test
