#pragma once
// The my-music tab against the local service. Every request of the protocol passes through the
// test on its way to the service and back (a relay over the fake sender): the service answers
// it and logs it as it would any request, but the answer reaches the app only when the test lets
// it, so the order of two answers is the test's and never the machine's. Songs stream from the
// service directly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "library/FavoriteViewController.h"
#include "online/NetSongListViewController.h"
#include "shell/CustomUINavigationController.h"
#include "support/FakeProtocolPost.h"
#include "support/NetPlayerFixture.h"

namespace mymusic_test {

using Post = testsupport::FakeProtocolServer::Post;
using Hold = std::function<bool(const Post&)>;

// The demo accounts the tab is tried with.
struct Account {
    const char* number;
    const char* password;
};
inline constexpr Account kWithLists{"10004", "lists2026"};     // lists of 12, 0 and 40 songs
inline constexpr Account kWithoutLists{"10005", "plain2026"};  // no nickname, no list

// The posts of the account's list songs (cid 113, reqtype 3), of the sync (reqtype 4).
bool isListSongs(const Post& p);
bool isSync(const Post& p);

// Installs itself as the protocol's sender for its lifetime.
class ServiceRelay {
public:
    explicit ServiceRelay(int servicePort) : port_(servicePort) {}
    // The service's answer to one post (a POST of its body, or a GET of a picture's address),
    // handed to the app now: a body, or a failed load for an HTTP error.
    void relay(const std::shared_ptr<Post>& post);
    // Passes every post not yet passed, except the ones `hold` keeps. Answers whether any was.
    bool pass(const Hold& hold = {});
    // Passes posts (all but the held ones) until `done`, bounded in real time.
    bool passUntil(const std::function<bool()>& done, const Hold& hold = {});
    // Posts the app sent that are not passed yet and still open, oldest first.
    std::vector<std::shared_ptr<Post>> waiting() const;
    std::shared_ptr<Post> waitingFor(const Hold& which) const;

private:
    int port_;
    testsupport::FakeProtocolServer server_;
    std::vector<std::shared_ptr<Post>> passed_;
};

// The bodies of the account requests (cid 113) of one request type the service saw.
std::vector<std::string> favorRequests(int reqtype);

class MyMusicTest : public testsupport::NetPlayerFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the tab in its stack, where the main screen shows it, and shows it.
    void showTab(int orientation = kit::orientation::LandscapeRight);
    bool passUntil(const std::function<bool()>& done, const Hold& hold = {}) {
        const bool reached = relay->passUntil(done, hold);
        driver.settle();
        return reached;
    }

    // Logs in from the tab's form and waits for the answer.
    void logInFromForm(const Account& account);
    // Logs in as another screen does (the main login button) and waits for the answer.
    void logInElsewhere(const Account& account);
    std::vector<std::string> tileNames() const;
    KvFolderPtr tileNamed(const std::string& name) const;
    // The tile's view in the grid (nullptr when its row is not on screen).
    std::shared_ptr<KvFolderCellView> tileView(const KvFolderPtr& tile) const;
    // Taps the tile's cover or its play mark as a finger would.
    bool tapCover(const KvFolderPtr& tile);
    bool tapPlayMark(const KvFolderPtr& tile);
    // Opens the tile's list and lets the dialog's push end.
    std::shared_ptr<NetSongListViewController> openList(const std::string& name);
    bool gridShown() const;
    bool formShown() const;
    bool accountButtonsShown() const;
    bool noticeShown() const;
    // The text of the form's one-button dialog on screen, "" when none shows.
    std::string dialogText() const;
    void closeDialog();

    kit::ui::Driver driver;
    std::shared_ptr<kit::Window> window;
    kit::ViewPtr root;
    kit::ViewPtr host;
    std::shared_ptr<FavoriteViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
    std::unique_ptr<ServiceRelay> relay;
};

}  // namespace mymusic_test
