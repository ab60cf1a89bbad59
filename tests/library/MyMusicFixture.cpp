/*
 * Runs the favourites tab in a window of its own against a test service on this machine, with the
 * test deciding when each request is answered. Requests gather as open posts until ServiceRelay
 * forwards them over HTTP and hands the reply back, so one can be held while others go through.
 * SetUp prepares the service, clock and relay; showTab must then build the screen before the tile,
 * login form and page helpers are used. Those helpers act by touch and read the result from the
 * tab's own views.
 */
#include "library/MyMusicFixture.h"

#include <httplib.h>

#include <algorithm>

#include "account/KivoLoginViewController.h"
#include "account/UserManager.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Keyboard.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "shell/KivoLoginAlertView.h"

using namespace kit;

namespace mymusic_test {

// Looks for the exact text of both tags in the body, so spaces inside a tag would make it miss.
// Usable as a Hold; isSync differs only in the request type, 4 instead of 3.
bool isListSongs(const Post& p) {
    return p.body.find("<cid>113</cid>") != std::string::npos && p.body.find("<reqtype>3</reqtype>") != std::string::npos;
}

bool isSync(const Post& p) {
    return p.body.find("<cid>113</cid>") != std::string::npos && p.body.find("<reqtype>4</reqtype>") != std::string::npos;
}

// ---- The relay ----

void ServiceRelay::relay(const std::shared_ptr<Post>& post) {
    // Noted before the call, so a post goes out once at most, even if the service fails to answer.
    passed_.push_back(post);
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    // A picture by its full address, else the protocol's POST.
    const size_t path = post->url.find('/', post->url.find("://") + 3);
    // The search for the path starts behind the scheme: in an http address "://" is at 4, so it
    // starts at 7, the host's first character, and the next slash begins the path. An address
    // without a path asks for "/".
    httplib::Result res = post->body.empty() ? client.Get(path == std::string::npos ? "/" : post->url.substr(path))
                                             : client.Post("/", post->body, "text/plain");
    // No connection and any status from 400 up count as a failure; everything below hands over its
    // body.
    if (!res || res->status >= 400) post->fail();
    else post->reply(res->body);
}

// Gives a list of its own, in the order of the server's posts, leaving out those already answered
// or passed on.
std::vector<std::shared_ptr<Post>> ServiceRelay::waiting() const {
    std::vector<std::shared_ptr<Post>> found;
    for (const auto& p : server_.posts())
        if (p->open() && std::find(passed_.begin(), passed_.end(), p) == passed_.end()) found.push_back(p);
    return found;
}

std::shared_ptr<Post> ServiceRelay::waitingFor(const Hold& which) const {
    for (const auto& p : waiting())
        if (which(*p)) return p;
    return nullptr;
}

// Works on the list taken at the start, so a post made in answer to a reply waits for the next
// call. An empty hold lets all through. True means that something was forwarded, not that it
// succeeded.
bool ServiceRelay::pass(const Hold& hold) {
    bool any = false;
    for (const auto& p : waiting()) {
        if (hold && hold(*p)) continue;
        relay(p);
        any = true;
    }
    return any;
}

bool ServiceRelay::passUntil(const std::function<bool()>& done, const Hold& hold) {
    return RunLoop::main().runUntil([&] {
        // Passing comes before the question, so the effect of a reply counts in the same round.
        // Each round looks again, which carries chains of requests through; held posts stay open.
        pass(hold);
        return done();
    }, 20);
}

// Reads what the service received, not what the app posted, so a request still held by the relay
// is not among them.
std::vector<std::string> favorRequests(int reqtype) {
    std::vector<std::string> bodies;
    const std::string type = "<reqtype>" + std::to_string(reqtype) + "</reqtype>";
    for (const auto& r : lirvo::test::testService().requestsTo("/"))
        if (r.method == "POST" && r.body.find("<cid>113</cid>") != std::string::npos && r.body.find(type) != std::string::npos)
            bodies.push_back(r.body);
    return bodies;
}

// ---- The fixture ----

void MyMusicTest::SetUp() {
    NetPlayerFixture::SetUp();
    // If the base fixture skipped or failed, the service and engine used below may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    // The fixture's manual clock exists only from here on: the driver moves it.
    driver = kit::ui::Driver{kit::Clock::manual()};
    resetProtocolSingletons();
    ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
    lirvo::service::XmlProtocol::of(svc())->setSwitches({});
    relay = std::make_unique<ServiceRelay>(svc().port());
    AlertView::resetForTesting();
    Keyboard::resetForTesting();
    Display::shared().resetForTesting();
    engine->setPlayMode(0);
}

void MyMusicTest::TearDown() {
    // Toasts live 3 s at most, animations a second.
    driver.advance(30);
    // The screen is let go from the tab outwards, before the display, alerts and protocol
    // singletons it uses are reset.
    tab.reset();
    stack.reset();
    host.reset();
    root.reset();
    window.reset();
    relay.reset();
    lirvo::service::XmlProtocol::of(svc())->setSwitches({});
    AlertView::resetForTesting();
    Keyboard::resetForTesting();
    Display::shared().resetForTesting();
    resetProtocolSingletons();
    NetPlayerFixture::TearDown();
}

void MyMusicTest::showTab(int o) {
    // Set before the tab is made, so that its first layout is already for this orientation.
    Display::shared().setStatusBarOrientation(o);
    // A tab shown again replaces the last one's window: the screen holds its windows.
    if (window) Display::shared().removeWindow(window.get());
    window = Window::create();
    root = View::make();
    window->setRootView(root);
    window->makeKeyAndVisible();
    tab = FavoriteViewController::create();
    stack = CustomUINavigationController::create(tab);
    tab->setFatherDelegate(stack);
    // Where the main screen shows a section: under its 38-point top strip.
    host = View::make(Rect{0, 38, 1024, 882});
    host->setBackgroundColor(Color::clear());
    root->addSubview(host);
    host->addSubview(stack->view());
    // No main screen is there to pass these on, so they are called by hand, in order, once the
    // view hangs in the window.
    stack->viewWillAppear(false);
    stack->viewDidAppear(false);
    driver.settle();
}

void MyMusicTest::logInFromForm(const Account& account) {
    auto form = tab->kivoLoginViewController();
    // Both fields are emptied first, so that what is typed is the whole text even if the form was
    // filled in before.
    form->idEdit()->setText("");
    form->pwEdit()->setText("");
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_idEdit"));
    driver.type(account.number);
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_pwEdit"));
    driver.type(account.password);
    ASSERT_TRUE(driver.tap("dcKivoLoginViewControllerm_loginBtn"));
    // Waits only until the login is no longer running. It may have failed as well, so the caller
    // checks the outcome.
    ASSERT_TRUE(passUntil([] { return UserManager::shareUserManager().loginStatus() != kLoginRunning; }));
}

void MyMusicTest::logInElsewhere(const Account& account) {
    auto& users = UserManager::shareUserManager();
    users.setLogintype(1);
    // The password is handed over as its MD5 digest. The form takes no part, so the tab learns of
    // the login only from the user manager.
    users.loginWithID(account.number, UserManager::MD5(account.password), std::nullopt, std::nullopt);
    ASSERT_TRUE(passUntil([&] { return users.loginStatus() != kLoginRunning; }));
}

std::vector<std::string> MyMusicTest::tileNames() const {
    std::vector<std::string> names;
    for (const auto& t : tab->itemsArray()) names.push_back(t->line1String());
    return names;
}

// The first tile wins if two share a name; null if there is none. It searches the tab's items, so
// a tile scrolled out of sight is found too.
KvFolderPtr MyMusicTest::tileNamed(const std::string& name) const {
    for (const auto& t : tab->itemsArray())
        if (t->line1String() == name) return t;
    return nullptr;
}

// Searches only the rows on screen and skips hidden views, so a tile out of sight gives null and
// the two tap helpers below return false.
std::shared_ptr<KvFolderCellView> MyMusicTest::tileView(const KvFolderPtr& tile) const {
    for (const auto& cell : tab->contentTable()->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell))
            for (const auto& v : row->folderViews())
                if (!v->isHidden() && v->folder() == tile) return v;
    return nullptr;
}

bool MyMusicTest::tapCover(const KvFolderPtr& tile) {
    auto v = tileView(tile);
    return v && driver.tap(v->iconView()->self());
}

bool MyMusicTest::tapPlayMark(const KvFolderPtr& tile) {
    auto v = tileView(tile);
    return v && driver.tap(v->selectView()->self());
}

std::shared_ptr<NetSongListViewController> MyMusicTest::openList(const std::string& name) {
    auto tile = tileNamed(name);
    EXPECT_TRUE(tile) << name;
    if (!tile || !tapCover(tile)) return nullptr;
    // A tenth of a second beyond the push, so the page is at rest when the test touches it.
    driver.advance(NavigationController::kPushDuration + 0.1);
    return tab->mediaDetailVC();
}

bool MyMusicTest::gridShown() const { return !tab->contentTable()->isHidden(); }

bool MyMusicTest::formShown() const { return !tab->kivoLoginViewController()->view()->isHidden(); }

// Both buttons must be visible; false therefore does not mean that both are hidden.
bool MyMusicTest::accountButtonsShown() const {
    return !tab->syncbutton()->isHidden() && !tab->nickNameButton()->isHidden();
}

bool MyMusicTest::noticeShown() const { return !tab->forbiddenView()->isHidden() && !tab->forbiddenbutton()->isHidden(); }

std::string MyMusicTest::dialogText() const {
    // An alert of another class counts as no dialog and gives an empty text.
    auto alert = std::dynamic_pointer_cast<KivoLoginAlertView>(AlertView::visibleAlert());
    return alert ? alert->contentLabel()->text() : std::string();
}

void MyMusicTest::closeDialog() {
    if (auto alert = std::dynamic_pointer_cast<KivoLoginAlertView>(AlertView::visibleAlert())) alert->close();
    driver.settle();
}

}  // namespace mymusic_test
