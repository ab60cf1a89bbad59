// The web view against the local service's pages: what a load fetches and when it is finished,
// links followed in place, what it refuses to load, scaling to fit, and scripts kept unrun.
#include "kit/ui/WebView.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <cstdio>

#include "kit/core/RunLoop.h"
#include "kit/ui/Renderer.h"
#include "service/WebPages.h"
#include "support/HugePicture.h"
#include "support/ServiceFixture.h"
#include "support/UiTestSupport.h"

using kit::Rect;
using kit::WebView;

namespace {

class Recorder : public kit::WebViewDelegate {
public:
    std::vector<std::string> events;  // "start", "finish", "fail"
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView& w) override {
        events.push_back("finish");
        // What had been asked of the service when the page was declared finished.
        requestsAtFinish = lirvo::test::testService().requests();
        titleAtFinish = w.pageTitle();
    }
    void webViewDidFailLoad(WebView&, const std::string&) override { events.push_back("fail"); }
    std::vector<lirvo::service::LoggedRequest> requestsAtFinish;
    std::string titleAtFinish;
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

bool asked(const std::vector<lirvo::service::LoggedRequest>& log, const std::string& path) {
    for (const auto& r : log)
        if (r.path == path) return true;
    return false;
}

}  // namespace

class WebViewTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(kit::orientation::Portrait);
        svc().clearFaults();
        svc().clearLog();
        web = kit::View::make<WebView>(Rect{20, 20, 320, 470});
        web->setDelegate(recorder);
        root->addSubview(web);
        driver.settle();
    }
    void TearDown() override {
        web.reset();
        svc().clearFaults();
        UiTest::TearDown();
    }
    static lirvo::service::Service& svc() { return lirvo::test::testService(); }
    static std::string url(const std::string& path) { return svc().baseUrl() + path; }
    // Runs the loop until the load ends (the manual clock stands still). A page's fonts,
    // layout and pictures take seconds under the thread sanitizer on a loaded machine: the wait
    // is generous, and only a page that never finishes spends it.
    bool settle() {
        const bool done = kit::RunLoop::main().runUntil([this] { return !web->isLoading(); }, 60);
        driver.settle();
        return done;
    }

    std::shared_ptr<WebView> web;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(WebViewTest, FinishesOnceTheStyleSheetAndThePictureHaveCome) {
    web->loadRequest(url(lirvo::service::kVipDownloadPage));
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(settle());
    ASSERT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(asked(recorder->requestsAtFinish, lirvo::service::kVipStyleSheet));
    EXPECT_TRUE(asked(recorder->requestsAtFinish, "/pic/ad_701.png"));
    EXPECT_EQ(recorder->titleAtFinish, "Sarnic会员下载");
    EXPECT_NE(web->pageText().find("Sarnic会员专享下载"), std::string::npos);
    EXPECT_EQ(web->pageText().find("Sarnic会员下载"), std::string::npos) << "the title is not page text";

    // The style sheet took effect: its ground colour and its blue link button are drawn.
    auto shot = kit::render::view(*web);
    auto ground = testsupport::pixelAt(shot, 4, 300);
    EXPECT_EQ((std::vector<int>{ground.r, ground.g, ground.b}), (std::vector<int>{0xf3, 0xf6, 0xfa}));
    auto links = web->links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].address, url(lirvo::service::kVipBenefitsPage));
    auto button = testsupport::pixelAt(shot, int(links[0].frame.x() + 8), int(links[0].frame.midY()));
    EXPECT_EQ((std::vector<int>{button.r, button.g, button.b}), (std::vector<int>{0x3c, 0x78, 0xc8}));
}

TEST_F(WebViewTest, ATappedLinkLoadsInPlace) {
    web->loadRequest(url(lirvo::service::kVipDownloadPage));
    ASSERT_TRUE(settle());
    auto links = web->links();
    ASSERT_EQ(links.size(), 1u);
    // The new page is held at the service until its loading has been seen, however fast the
    // loopback answers.
    svc().addFault({.pathPrefix = lirvo::service::kVipBenefitsPage, .hold = true});
    driver.tapAt(web->convertPointTo(links[0].frame.center(), nullptr));
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(web->requestedAddress(), url(lirvo::service::kVipBenefitsPage));
    svc().releaseStalls();
    ASSERT_TRUE(settle());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Sarnic特权");
    EXPECT_EQ(web->scrollView()->contentOffset(), (kit::Point{0, 0}));
    // A tap beside the link follows nothing.
    driver.tapAt(web->convertPointTo({160, 460}, nullptr));
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, MissingOrFailingResourcesStillFinish) {
    struct Case {
        const char* name;
        lirvo::service::Fault fault;
        double clockAdvance;  // how long the manual clock must run for the failure to show
    } cases[] = {
        {"style sheet 500", {.pathPrefix = lirvo::service::kVipStyleSheet, .status = 500}, 0},
        {"picture 404", {.pathPrefix = "/pic/", .status = 404}, 0},
        {"picture never answers", {.pathPrefix = "/pic/", .stall = true}, WebView::kRequestTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc().clearFaults();
        svc().addFault(c.fault);
        recorder->events.clear();
        web->loadRequest(url(lirvo::service::kVipDownloadPage));
        if (c.clockAdvance > 0) {
            ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !svc().requestsTo("/pic/").empty(); }));
            kit::RunLoop::main().runFor(0.2);
            EXPECT_TRUE(web->isLoading()) << "waits for the picture";
            driver.advance(c.clockAdvance + 1);
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
        EXPECT_NE(web->pageText().find("Sarnic会员专享下载"), std::string::npos);
        svc().releaseStalls();
        svc().clearLog();
    }
}

TEST_F(WebViewTest, OnlyWebAddressesLoad) {
    for (const char* address : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "不是地址",
                                "http://"}) {
        SCOPED_TRACE(address);
        web->loadRequest(address);
        EXPECT_FALSE(web->isLoading());
        EXPECT_EQ(web->requestedAddress(), "");
    }
    EXPECT_TRUE(recorder->events.empty());

    // A page that cannot be reached fails and is not declared finished.
    web->loadRequest("http://127.0.0.1:9/i/vip_download.html");
    ASSERT_TRUE(settle());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fail"}));
}

TEST_F(WebViewTest, AWidePageIsScaledToFit) {
    web->setFrame({0, 0, 160, 300});
    web->loadRequest(url(lirvo::service::kVipDownloadPage));
    ASSERT_TRUE(settle());
    EXPECT_DOUBLE_EQ(web->pageScale(), 1.0) << "not asked to fit";
    EXPECT_GT(web->pageSize().width, 160);

    web->setScalesPageToFit(true);
    EXPECT_LT(web->pageScale(), 1.0);
    EXPECT_DOUBLE_EQ(web->pageSize().width, 160);
    EXPECT_DOUBLE_EQ(web->scrollView()->contentSize().width, 160);
}

TEST_F(WebViewTest, ScriptsAreRecordedNotRun) {
    EXPECT_EQ(web->scrollView(), web->subviews().front().get()) << "the scroll view is the first subview";
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title = 'x'; 1 + 1"), "");
    web->loadRequest(url(lirvo::service::kVipDownloadPage));
    ASSERT_TRUE(settle());
    EXPECT_EQ(web->evaluatedScripts(), (std::vector<std::string>{"document.title = 'x'; 1 + 1"}));
    EXPECT_EQ(web->pageTitle(), "Sarnic会员下载");
}

// Pages made to break a browser, served in place of the membership page: nesting that would
// recurse past the stack or take exponential layout time, and pictures that would take gigabytes
// decoded. Each page opens, within bounds, with the process's memory staying low.
TEST_F(WebViewTest, HostilePagesOpenWithinBoundsAndTheirPicturesStaySmall) {
    const std::string picture = testsupport::blankPng(8192, 8192);
    ASSERT_LT(picture.size(), WebView::kMaxPictureBytes);
    struct Page {
        const char* name;
        std::string html;
    };
    const Page pages[] = {
        {"150,000 nested div", "<html><body>" + repeated("<div>", 150000) + "深处的字</body></html>"},
        {"30,000 nested tables", "<html><body>" + repeated("<table><tr><td>", 30000) + "深处的字</body></html>"},
        {"20 nested tables", "<html><body>" + repeated("<table><tr><td>", 20) + "深处的字" +
                                 repeated("</td></tr></table>", 20) + "</body></html>"},
        {"40 pictures of 8192 x 8192",
         "<html><body><p>图片</p>" + repeated("<img src=\"/hostile/big.png\">", 40) + "</body></html>"},
    };
    auto served = std::make_shared<std::map<std::string, std::string>>();
    (*served)["/hostile/big.png"] = picture;
    for (size_t i = 0; i < std::size(pages); ++i) (*served)["/hostile/page" + std::to_string(i) + ".html"] = pages[i].html;
    svc().addRoute("GET", "/hostile/", [served](const httplib::Request& req, httplib::Response& res) {
        auto it = served->find(req.path);
        if (it == served->end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, req.path.size() > 4 && req.path.substr(req.path.size() - 4) == ".png" ? "image/png"
                                                                                                          : "text/html");
    });
    for (size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(pages[i].name);
        ASSERT_LT(pages[i].html.size(), WebView::kMaxPageBytes);
        recorder->events.clear();
        const auto start = std::chrono::steady_clock::now();
        web->loadRequest(url("/hostile/page" + std::to_string(i) + ".html"));
        ASSERT_TRUE(settle());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: shown in %.3f s\n", pages[i].name, seconds);
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
        if (i < 3) {
            EXPECT_NE(web->pageText().find("深处的字"), std::string::npos) << "the text past the bounds stays";
        } else {
            // The picture declares more pixels than a page may read, so it is never decoded: its
            // placeholder takes no room (each read picture would add up to 1024 points).
            EXPECT_LT(web->pageSize().height, WebView::kMaxPictureSide);
        }
        // Drawing walks the whole laid-out page.
        kit::render::view(*web);
    }
    // The 40 pictures are one address, read once at most at the screen's size.
    EXPECT_EQ(svc().requestsTo("/hostile/big.png").size(), 1u);
    const double peak = testsupport::peakMegabytes();
    std::printf("peak memory: %.0f MB\n", peak);
    EXPECT_LT(peak, 300);
}

TEST(ViewCornerRadiusTest, RoundsTheGroundAndMasksSubviews) {
    auto v = kit::View::make(Rect{0, 0, 40, 40});
    v->setCornerRadius(10);
    v->setBackgroundColor(kit::Color::white());
    auto child = kit::View::make(Rect{0, 0, 40, 40});
    child->setBackgroundColor(kit::Color::black());
    v->addSubview(child);
    // Unmasked, the child's square corner shows.
    EXPECT_EQ(testsupport::pixelAt(kit::render::view(*v), 0, 0).a, 255);
    v->setClipsToBounds(true);
    auto shot = kit::render::view(*v);
    EXPECT_EQ(testsupport::pixelAt(shot, 0, 0).a, 0);
    EXPECT_EQ(testsupport::pixelAt(shot, 39, 39).a, 0);
    EXPECT_EQ(testsupport::pixelAt(shot, 20, 20).a, 255);
    EXPECT_EQ(testsupport::pixelAt(shot, 20, 0).a, 255);
    child->removeFromSuperview();
    EXPECT_EQ(testsupport::pixelAt(kit::render::view(*v), 0, 0).a, 0) << "the ground itself is rounded";
}
