/*
 * Runs the search tab in a window of its own, without the app's main screen, against the local
 * test service, and reads back what the tab asked for. SetUp() clears the shared state and points
 * the protocol at the service; showTab() must then build the tab before a helper that touches it.
 * Searches go in through the driver's taps and keys, and the service logs the requests they cause.
 * The request helpers pick bodies from that log, and the free functions take single values out of
 * a body.
 */
#include "search/SearchFixture.h"

#include <httplib.h>

#include "LvUtils/AppIndexer.h"
#include "Utils/Parser/Base64.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Keyboard.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/ProtocolSettings.h"
#include "search/SearchCacheManager.h"

using namespace kit;

namespace search_test {

// Gives -1 for a missing tag, but 0 for one that holds no number. The reading stops at the closing
// tag: <sin>20</sin> gives 20.
int field(const std::string& body, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const size_t at = body.find(open);
    if (at == std::string::npos) return -1;
    return std::atoi(body.c_str() + at + open.size());
}

// A missing tag, an unclosed one and an empty element all give an empty string. For <gl>abc</gl>
// the opening tag is 4 long and the closing one is found at 7, so 7 - 0 - 4 = 3 characters are
// taken.
std::string element(const std::string& body, const std::string& tag) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const size_t at = body.find(open);
    if (at == std::string::npos) return {};
    const size_t end = body.find(close, at);
    return end == std::string::npos ? std::string() : body.substr(at + open.size(), end - at - open.size());
}

std::string decoded(const std::string& body, const std::string& tag) { return base64DecodeString(element(body, tag)); }

// A first and last position such as "0-200". A body without the two tags gives "-1--1", which
// matches no real range.
std::string range(const std::string& body) { return std::to_string(field(body, "sin")) + "-" + std::to_string(field(body, "ein")); }

void SearchTest::SetUp() {
    NetPlayerFixture::SetUp();
    // A skip or a failed ASSERT in the base leaves only the base's own SetUp(), so it has to be
    // asked for here before the service is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The base made the manual clock the driver moves.
    driver = kit::ui::Driver(kit::Clock::manual());
    resetProtocolSingletons();
    AppIndexer::resetSharedForTesting();
    SearchCacheManager::resetForTesting();
    AlertView::resetForTesting();
    Keyboard::resetForTesting();
    ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
    lirvo::service::XmlProtocol::of(svc())->setSwitches({});
    Display::shared().resetForTesting();
    View::setAnimationsEnabled(true);
}

void SearchTest::TearDown() {
    // Toasts live 3 s at most, animations a second.
    driver.advance(30);
    // Released from the inside out, the tab before the stack and views that hold it. What is still
    // queued then runs in runPending(), before the protocol singletons and the caches are reset.
    tab.reset();
    stack.reset();
    host.reset();
    root.reset();
    window.reset();
    lirvo::service::XmlProtocol::of(svc())->setSwitches({});
    AlertView::resetForTesting();
    Keyboard::resetForTesting();
    Display::shared().resetForTesting();
    RunLoop::main().runPending();
    resetProtocolSingletons();
    SearchCacheManager::resetForTesting();
    AppIndexer::resetSharedForTesting();
    NetPlayerFixture::TearDown();
}

void SearchTest::showTab(int o) {
    // Set before the window and the tab are made, so that they are built for this orientation.
    Display::shared().setStatusBarOrientation(o);
    window = Window::create();
    root = View::make();
    window->setRootView(root);
    window->makeKeyAndVisible();
    // The main screen's ground, behind the clear section.
    auto ground = View::make<ImageView>(Rect{0, 0, 1024, 1024});
    ground->setImage(Image::named("main_bg", o));
    root->addSubview(ground);
    tab = SearchMusicViewController::create();
    stack = CustomUINavigationController::create(tab);
    tab->setFatherDelegate(stack);
    // Where the main screen shows a section: under its 38-point top strip.
    host = View::make(Rect{0, 38, 1024, 882});
    host->setBackgroundColor(Color::clear());
    root->addSubview(host);
    host->addSubview(stack->view());
    // Only the stack's view is placed in the window, so the appearance calls that its owner would
    // make are made by hand.
    stack->viewWillAppear(false);
    stack->viewDidAppear(false);
    driver.settle();
}

void SearchTest::turn(int o) {
    driver.turn(o);
    // The stack is told of the turn by hand, for the same reason as in showTab().
    stack->willRotateToInterfaceOrientation(o, 0);
    driver.settle();
}

bool SearchTest::waitFor(const std::function<bool()>& done) {
    // Generous: a loaded machine runs the sanitizer build many times slower; only a failure waits.
    const bool ok = waitUntil(done, 60);
    driver.settle();
    return ok;
}

void SearchTest::switches(const std::string& json) {
    httplib::Client client("127.0.0.1", svc().port());
    auto res = client.Post("/xml/switches", json, "application/json");
    // A failed connection gives an empty result, so it is tested before the status is read.
    ASSERT_TRUE(res && res->status == 200) << json;
}

// Returns without waiting for the answer; tests wait for what they need, for instance with
// waitForSearches().
void SearchTest::search(const std::string& words) {
    ASSERT_TRUE(driver.tap("dcSearchBarViewsearchField"));
    auto* field = tab->searchBar()->searchField();
    while (!field->text().empty()) driver.backspace();
    driver.type(words);
    driver.pressReturn();
    driver.settle();
}

void SearchTest::toSingers() {
    ASSERT_TRUE(driver.tap("dcSearchMusicViewControllersearchTypeBtn"));
    ASSERT_FALSE(tab->searchSong());
}

std::vector<std::string> SearchTest::searches(int cid) const {
    std::vector<std::string> bodies;
    const std::string mark = "<cid>" + std::to_string(cid) + "</cid>";
    // Only bodies that also carry a <sin> range count, so other requests with the same cid are
    // left out. They come in the order of the log, which need not be the order of sending.
    for (const auto& r : svc().requestsTo("/"))
        if (r.method == "POST" && r.body.find(mark) != std::string::npos && r.body.find("<sin>") != std::string::npos)
            bodies.push_back(r.body);
    return bodies;
}

std::vector<std::string> SearchTest::hotWordRequests() const {
    std::vector<std::string> bodies;
    for (const auto& r : svc().requestsTo("/"))
        if (r.method == "POST" && r.body.find("<cid>118</cid>") != std::string::npos) bodies.push_back(r.body);
    return bodies;
}

// Waits for at least this many since the log was last cleared, so earlier searches count too.
bool SearchTest::waitForSearches(int cid, size_t count) {
    return waitFor([&] { return searches(cid).size() >= count; });
}

void SearchTest::pullPastEnd(TableView* table) {
    table->setContentOffset(table->maximumContentOffset());
    const double y = table->contentOffset().y;
    // Both points lie in the table's content and are turned into window points before the drag
    // starts. With the list at its end at y = 500, the finger goes from 800 to 600: from 300
    // points below the table's top edge to 100, a pull of 200 points upward.
    driver.drag(table->convertPointTo({300, y + 300}, nullptr), table->convertPointTo({300, y + 100}, nullptr));
    driver.settle();
}

void SearchTest::searchSingers(const std::string& key) {
    // The type button is tapped only in song mode, so this can be called again while the tab
    // already searches singers.
    if (tab->searchSong()) toSingers();
    search(key);
    ASSERT_TRUE(waitFor([&] { return tab->searchSingerPageIndex() >= 1; })) << key;
}

std::shared_ptr<SingerAlbumSongListVC> SearchTest::openSinger(size_t tile) {
    // Calls the tab's handler directly instead of tapping the tile. A tile number past the list
    // throws.
    tab->handleFolderOpened(tab->itemsArray().at(tile));
    // A little more than the push takes, so the browser is in place on return. Its albums may
    // still be on their way.
    driver.advance(NavigationController::kPushDuration + 0.1);
    return tab->singerAlbumSongListView();
}

}  // namespace search_test
