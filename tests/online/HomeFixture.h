#pragma once
// The online tab's home page and music-video page on a screen, over the online tab's fixture (a
// fake protocol server holding every request until the test answers it): reply builders for the
// home page's adverts, the recommended songs and the music videos, the requests still waiting by
// kind, and an application delegate that also notes the music videos it is asked to play.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/core/ImageData.h"
#include "online/ADTask.h"
#include "online/BillboardPage.h"
#include "online/HomeImagePage.h"
#include "online/MVboardPage.h"
#include "online/OnlineFixture.h"

namespace home_test {

using Post = testsupport::FakeProtocolServer::Post;
using PostPtr = std::shared_ptr<Post>;

// One advert of a reply's advert group.
struct Advert {
    int act = 0;
    int gt = 1;
    std::string gl = "701";
    int cid = 102;
    std::string picture;  // the picture's full address; none when empty
    std::string link;     // `href4`; none when empty
    std::string title = "本周推荐";
    std::string dir = "ad701";
    int type = 1;
    std::string href6;  // music-video adverts: the video's stream
};
// `count` adverts opening song lists, numbered from 0: picture "http://127.0.0.1:9/pic/ad_<n>.png",
// title "广告<n>", gl "<n>", dir "ad<n>".
std::vector<Advert> adverts(int count);

// One music video.
struct Video {
    std::string gl, name, singer, icon, href6;
};
// `count` videos numbered from `first`: "MV<n>" by "歌手<n>", cover "http://127.0.0.1:9/pic/mv_<n>.png",
// stream "http://127.0.0.1:9/mv/<n>.mp4".
std::vector<Video> videos(int first, int count);

// The home page's reply: its advert group (entry type 13).
std::string homeReply(const std::vector<Advert>& ads);
// The recommended songs: `count` rows (covers by address) under the list id.
std::string recommendReply(int count, const std::string& dir = "14005");
// A music-video reply: the advert group, when there are adverts, and the video group, for a page
// starting at `sin` of a collection of `sum`.
std::string mvReply(const std::vector<Advert>& ads, const std::vector<Video>& vids, int sin = 0, int sum = -1);

// A small picture of one colour, as PNG bytes, and decoded.
std::string pngOf(int r, int g, int b, int width = 8, int height = 8);

// Notes the music videos it is asked to play as well.
class MVWatchingApp : public online_test::WatchingApp {
public:
    std::vector<std::shared_ptr<MVItem>> presented;
    void presentMVVCWithMVItem(const std::shared_ptr<MVItem>& item) override { presented.push_back(item); }
};

class HomeTest : public online_test::OnlineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    HomePageViewController& home() const { return *tab->homePage(); }
    MVPageVC& mvPage() const { return *tab->mvVC(); }
    HomeImagePage& carousel() const { return *home().homeImagePage(); }
    BillboardPage& board() const { return home().billboardPage(); }
    MVboardPage& mvBoard() const { return mvPage().mvboardPage(); }

    // The tab shown on its home page, the page's requests gone out.
    void showHome(int orientation = kit::orientation::LandscapeRight);
    // The tab shown on its music-video page, its request gone out.
    void showMV(int orientation = kit::orientation::LandscapeRight);

    // Every post whose body (or address) holds the marker, answered or not / still open.
    std::vector<PostPtr> postsWith(const std::string& marker) const;
    std::vector<PostPtr> openPostsWith(const std::string& marker) const;
    PostPtr lastOpen(const std::string& marker) const;
    // Answers the newest open post holding the marker; fails the test when there is none.
    void answer(const std::string& marker, const std::string& reply);

    // The home page's adverts and songs answered.
    void fillHome(int songs = 73, int ads = 5);
    // An advert made as the home page makes them.
    static ADTaskPtr advert(const Advert& a);
    // The songs of the board page's tiles, in order.
    static std::vector<std::string> songIdsOf(const BillBoardView& page);

    static constexpr const char* kHome = "<cid>101</cid>";
    static constexpr const char* kRecommend = "<cid>102</cid><gt>14</gt>";
    static constexpr const char* kADSongs = "<cid>102</cid><gt>1</gt>";
    static constexpr const char* kMVHome = "<cid>129</cid></root>";
    static constexpr const char* kMVList = "<cid>129</cid><gt>19</gt>";

    std::shared_ptr<MVWatchingApp> mvApp = std::make_shared<MVWatchingApp>();
    std::vector<std::string> opened;
};

}  // namespace home_test
