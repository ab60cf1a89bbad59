/*
 * Builds framed XML replies and drives the online tab's pages with them. A test shows a page,
 * which advances the clock until its delayed requests reach the fake server, then answers the
 * newest open request holding a marker and checks what the page made of the reply. The two page
 * caches are shared by the whole process, so they are reset before and after each test; otherwise
 * songs left by one test could keep the next from sending its request.
 */
#include "online/HomeFixture.h"

#include "Utils/Parser/Base64.h"
#include "kit/core/Application.h"
#include "online/MVPageCacheManager.h"
#include "online/NetHomePageCacheManager.h"
#include "support/ReplyFrameBuilder.h"

using namespace kit;

namespace home_test {

namespace {
// Nothing is escaped, so nested elements pass through as markup. Text that may hold markup
// characters has to be encoded first, as the builders do for titles and singers with base64.
std::string el(const std::string& name, const std::string& value) { return "<" + name + ">" + value + "</" + name + ">"; }
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>";

// An empty address leaves its element out altogether instead of sending an empty one.
std::string advertItem(const Advert& a) {
    std::string item = el("type", std::to_string(a.type)) + el("act", std::to_string(a.act)) +
                       el("cid", std::to_string(a.cid)) + el("gt", std::to_string(a.gt)) + el("gl", a.gl);
    if (!a.picture.empty()) item += el("href2", a.picture);
    if (!a.link.empty()) item += el("href4", a.link);
    if (!a.href6.empty()) item += el("href6", a.href6);
    return el("item", item + el("info1", base64EncodeString(a.title)) + el("dir", a.dir));
}
}  // namespace

std::vector<Advert> adverts(int count) {
    std::vector<Advert> out;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        Advert a;
        // Only these four fields change; act 0, gt 1, cid 102 and type 1 stay as the struct's
        // defaults.
        a.gl = n;
        a.picture = "http://127.0.0.1:9/pic/ad_" + n + ".png";
        a.title = "广告" + n;
        a.dir = "ad" + n;
        out.push_back(a);
    }
    return out;
}

std::vector<Video> videos(int first, int count) {
    std::vector<Video> out;
    for (int i = first; i < first + count; ++i) {
        const std::string n = std::to_string(i);
        // The id is joined as text, not added: videos(3, 2) gives gl "63" and "64", and number 10
        // gives "610".
        out.push_back({"6" + n, "MV" + n, "歌手" + n, "http://127.0.0.1:9/pic/mv_" + n + ".png",
                       "http://127.0.0.1:9/mv/" + n + ".mp4"});
    }
    return out;
}

std::string homeReply(const std::vector<Advert>& ads) {
    std::string group;
    // With no adverts the type 13 entry is still sent, with an empty group.
    for (const auto& a : ads) group += advertItem(a);
    return testframe::frame(std::string(kHead) + el("body", el("item", el("type", "13") + el("group", group))) + "</root>");
}

std::string recommendReply(int count, const std::string& dir) {
    // The range is inclusive: 73 songs give sin 0 and ein 72, while 0 songs give ein -1, sum 0 and
    // an empty body.
    std::string xml = std::string(kHead) + el("meta", el("sin", "0") + el("ein", std::to_string(count - 1)) +
                                                          el("sum", std::to_string(count)) + el("dir", dir));
    std::string body;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Song ids are "20" followed by the row, so row 0 is "200" and row 72 is "2072"; the tests
        // work out expected ids from this.
        body += el("item", el("type", "9") + el("act", "1") + el("gl", "20" + n) + el("info1", base64EncodeString("推荐" + n)) +
                               el("info2", base64EncodeString("歌手" + n)) + el("info3", base64EncodeString("专辑" + n)) +
                               el("dur", "120") + el("href3", "http://127.0.0.1:9/music/20" + n + ".mp3") +
                               el("icon", "pic/c/album_" + n + "_"));
    }
    return testframe::frame(xml + el("body", body) + "</root>");
}

std::string mvReply(const std::vector<Advert>& ads, const std::vector<Video>& vids, int sin, int sum) {
    // A negative sum means that the videos given are the whole collection.
    if (sum < 0) sum = int(vids.size());
    std::string items;
    if (!ads.empty()) {
        std::string group;
        for (const auto& a : ads) group += advertItem(a);
        items += el("item", el("type", "13") + el("group", group));
    }
    std::string group;
    for (const auto& v : vids) {
        std::string item = el("type", "19") + el("act", "1") + el("cid", "129") + el("gt", "19") + el("gl", v.gl) +
                           el("dir", "mv") + el("info1", base64EncodeString(v.name)) +
                           el("info2", base64EncodeString(v.singer)) + el("icon", v.icon) + el("size", "2500000") +
                           el("sec", "10");
        if (!v.href6.empty()) item += el("href6", v.href6);
        group += el("item", item);
    }
    items += el("item", el("type", "19") + el("group", group));
    const std::string meta = el("sin", std::to_string(sin)) +
                             el("ein", std::to_string(sin + int(vids.size()) - 1)) + el("sum", std::to_string(sum));
    return testframe::frame(std::string(kHead) + el("meta", meta) + el("body", items) + "</root>");
}

std::string pngOf(int r, int g, int b, int width, int height) {
    ImageData img;
    img.width = width;
    img.height = height;
    // Four bytes a pixel, so the default 8 by 8 picture takes 256 bytes.
    img.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = uint8_t(r);
        img.rgba[i + 1] = uint8_t(g);
        img.rgba[i + 2] = uint8_t(b);
        img.rgba[i + 3] = 255;
    }
    return img.encodePNG();
}

void HomeTest::SetUp() {
    OnlineTest::SetUp();
    NetHomePageCacheManager::resetForTesting();
    MVPageCacheManager::resetForTesting();
    LirvoPadAppDelegate::setShareInstance(mvApp);
    // The opener captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed.
    Application::shared().setURLOpenerForTesting([this](const std::string& address) { opened.push_back(address); });
}

void HomeTest::TearDown() {
    Application::shared().setURLOpenerForTesting({});
    OnlineTest::TearDown();
    // Reset after the base has torn down, so that anything cached on the way out is dropped too.
    NetHomePageCacheManager::resetForTesting();
    MVPageCacheManager::resetForTesting();
}

void HomeTest::showHome(int o) {
    showTab(o);
    // The extra 0.05 carries the clock just past the delay, so the page's requests are already out
    // on return.
    driver.advance(HomePageViewController::kRequestDelay + 0.05);
}

void HomeTest::showMV(int o) {
    showTab(o);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(driver.tapText("MV"));
    driver.advance(MVPageVC::kRequestDelay + 0.05);
}

// Searching both body and address lets one helper find protocol requests by their XML and picture
// requests by their path. Answered posts are kept in, so tests that count new requests compare
// with an earlier count.
std::vector<PostPtr> HomeTest::postsWith(const std::string& marker) const {
    std::vector<PostPtr> found;
    for (const auto& p : server.posts())
        if (p->body.find(marker) != std::string::npos || p->url.find(marker) != std::string::npos) found.push_back(p);
    return found;
}

std::vector<PostPtr> HomeTest::openPostsWith(const std::string& marker) const {
    std::vector<PostPtr> found;
    for (const auto& p : postsWith(marker))
        if (p->open()) found.push_back(p);
    return found;
}

PostPtr HomeTest::lastOpen(const std::string& marker) const {
    auto found = openPostsWith(marker);
    return found.empty() ? nullptr : found.back();
}

// Older open posts with the same marker stay open. The settle at the end lets the page take in the
// reply before the test looks at it.
void HomeTest::answer(const std::string& marker, const std::string& reply) {
    auto post = lastOpen(marker);
    ASSERT_TRUE(post) << "no open request with " << marker;
    ASSERT_TRUE(post->reply(reply));
    driver.settle();
}

void HomeTest::fillHome(int songs, int ads) {
    answer(kHome, homeReply(adverts(ads)));
    answer(kRecommend, recommendReply(songs));
}

// Every field is copied except href6, so the stream address has no effect here.
ADTaskPtr HomeTest::advert(const Advert& a) {
    auto ad = ADTask::create();
    ad->setAction(a.act);
    ad->setIGT(a.gt);
    ad->setIGL(a.gl);
    ad->setICid(a.cid);
    ad->setImageURL(a.picture);
    ad->setLinkURL(a.link);
    ad->setIInfo(a.title);
    ad->setIDir(a.dir);
    ad->setType(a.type);
    ad->setBReady(true);
    return ad;
}

std::vector<std::string> HomeTest::songIdsOf(const BillBoardView& page) {
    std::vector<std::string> ids;
    for (const auto& tile : page.billboardItemArray())
        ids.push_back(tile->extraData() ? tile->extraData()->objectData()->musicId().value_or("") : "");
    return ids;
}

}  // namespace home_test
