// The radio page: its channels and their pictures, the application's channel list, a tapped
// channel made the playing list at once and filled by its first batch, answers that come too late,
// and the tapped tile alone starting when channels share a picture.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "online/CategoryFixture.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionBase.h"
#include "support/ServiceFixture.h"

using namespace kit;
using namespace online_test;
using testsupport::FakeProtocolServer;

// Drives the radio page through a fake server. Category 123 is the channel list and category 124
// the songs of one channel, so the helpers tell the two requests apart by that number.
class RadioPageTest : public CategoryTest {
protected:
    // Looks the channel up afresh at each call, since a new channel answer replaces the array. An
    // index past the end throws.
    KvRadioFolderPtr channel(int index) const { return radio().itemsArray().at(size_t(index)); }
    // The radio page with `count` channels shown.
    void showChannels(int count = 8, int orientation = orientation::LandscapeRight) {
        // Showing the page sends the channel request, so the post can be looked up and answered
        // right after. A failed assertion here leaves this helper but not the test that called it.
        showRadio(orientation);
        auto post = lastPostWith("<cid>123</cid>");
        ASSERT_TRUE(post);
        ASSERT_TRUE(post->reply(channelReply(channelRows(count))));
        driver.settle();
        ASSERT_EQ(radio().itemsArray().size(), size_t(count));
    }
    // Finds a channel's songs request by its gl value, such as "ch2". The result can be null, so
    // callers assert it before use or pass it to answerSongs, which does.
    std::shared_ptr<FakeProtocolServer::Post> songsPost(const std::string& gl) const {
        return lastPostWith("<cid>124</cid><gt>7</gt><gl>" + gl + "</gl>");
    }
    // Answers a channel's songs request with `count` songs of a channel of `sum`, under "fm<gl>".
    void answerSongs(const std::shared_ptr<FakeProtocolServer::Post>& post, int count, int sum, int firstId = 0) {
        ASSERT_TRUE(post);
        // The 4 is the length of "<gl>". From "<gl>ch2</gl>" this cuts out "ch2", and the reply's
        // folder id becomes "fmch2", so a test can tell which channel's answer was taken.
        const size_t at = post->body.find("<gl>") + 4;
        const std::string gl = post->body.substr(at, post->body.find("</gl>") - at);
        // The batch runs from 0 to count - 1, while sum is the channel's whole size and may be
        // larger: 30 songs of 42 are sent as 0 to 29 with a total of 42.
        ASSERT_TRUE(post->reply(listReply(rows(firstId, count), 0, count - 1, sum, "fm" + gl)));
        driver.settle();
    }
    std::shared_ptr<void> page() const { return tab->radioVC(); }
    static std::shared_ptr<LvPlayEngine> engine() { return LvPlayEngine::sharePlayEngine(); }
};

TEST_F(RadioPageTest, ChannelsAreAskedForOnceShownAsFrequenciesAndHandedToTheDial) {
    showRadio();
    EXPECT_TRUE(radio().activityView()->isAnimating());
    EXPECT_NE(driver.findText("电台列表获取中..."), nullptr);
    auto posts = postsWith("<cid>123</cid>");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0]->body.find("<cid>123</cid><gt>0</gt><gl>0</gl></root>"), std::string::npos) << posts[0]->body;
    ASSERT_TRUE(posts[0]->reply(channelReply(channelRows(8))));
    driver.settle();
    EXPECT_FALSE(radio().activityView()->isAnimating());
    ASSERT_EQ(radio().itemsArray().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const auto& t = channel(i);
        // The frequency is 88 + i with ".5MHZ" joined on, so channel 2 reads "90.5MHZ".
        EXPECT_EQ(t->line1String(), std::to_string(88 + i) + ".5MHZ") << "no blank before MHZ";
        EXPECT_EQ(t->itemType(), 9);
        // The picture's address doubles as the channel's identification. Two channels with one
        // picture therefore share it, and it cannot tell them apart.
        EXPECT_EQ(t->identification(), "http://pics/r" + std::to_string(i) + ".png");
        EXPECT_EQ(t->albumURL(), t->identification());
        EXPECT_EQ(t->gl(), "ch" + std::to_string(i));
        EXPECT_EQ(t->gt(), 7);
        EXPECT_EQ(t->cid(), 124);
    }
    EXPECT_NE(driver.findText("90.5MHZ"), nullptr);
    const auto& dial = AppData::getInstance().FMRadioArray();
    ASSERT_TRUE(dial);
    ASSERT_EQ(dial->size(), 8u);
    // The dial's entry keeps the bare frequency as its song name, without the "MHZ" that the tile
    // adds.
    EXPECT_EQ((*dial)[1]->songName(), "89.5");

    // Every tile in sight asks for its picture by its address; an answer shows it.
    for (int i = 0; i < 8; ++i) {
        const std::string address = "http://pics/r" + std::to_string(i) + ".png";
        // The scan runs to the end and so keeps the latest open request for the address.
        std::shared_ptr<FakeProtocolServer::Post> get;
        for (const auto& p : server.posts())
            if (p->open() && p->url == address) get = p;
        ASSERT_TRUE(get) << address;
        ASSERT_TRUE(get->reply(lirvo::test::catalogueFile("pic/radio_50" + std::to_string(1 + i) + ".png")));
    }
    // A picture is delivered only after the answer delay, so the clock must pass it before the
    // tiles are looked at.
    driver.advance(CActionAlbumImage::kAnswerDelay + 0.1);
    for (const auto& row : radioRowsShown())
        for (const auto& view : row->radioViews()) {
            // Eight channels at six a row take two places in the second row, so a tile may stand
            // there without a channel.
            if (!view->folder()) continue;
            ASSERT_TRUE(view->folder()->iconImage()) << view->folder()->line1String();
            EXPECT_EQ(view->iconView()->image(), view->folder()->iconImage());
        }
    const size_t before = server.count();
    // Called by hand with all pictures present. An unchanged request count shows that loaded tiles
    // are skipped, so scrolling back does not fetch them again.
    radio().requsetVisibleFolderImages();
    EXPECT_EQ(server.count(), before) << "tiles with pictures ask for none";
}

TEST_F(RadioPageTest, EveryChannelAnswerReplacesTheDialsListAndAnEmptyOneLeavesTheGrid) {
    showChannels(3);
    // A copy of the array, so the comparison below notices a rebuilt grid even if it had the same
    // number of channels.
    auto grid = radio().itemsArray();
    CCmdNormalList empty;
    // A successful code with no channels: the dial's list becomes an empty one and not a null one,
    // while the page keeps its old tiles.
    postAnswer("Radio_Channel_Notification", 77, page(), &empty);
    ASSERT_TRUE(AppData::getInstance().FMRadioArray());
    EXPECT_TRUE(AppData::getInstance().FMRadioArray()->empty());
    EXPECT_EQ(radio().itemsArray(), grid) << "the grid stays as it was";

    // A pull-down asks again; its answer rebuilds the grid.
    pullDown(radio().contentTable());
    EXPECT_TRUE(radio().isLoadingPrePage());
    // Five channels in place of three, so both the grid and the dial's list show by their size
    // that they were replaced.
    ASSERT_TRUE(lastPostWith("<cid>123</cid>")->reply(channelReply(channelRows(5))));
    driver.settle();
    EXPECT_FALSE(radio().isLoadingPrePage());
    EXPECT_EQ(radio().itemsArray().size(), 5u);
    EXPECT_EQ(AppData::getInstance().FMRadioArray()->size(), 5u);

    // Answers for another screen only end this page's waits.
    radio().startActivityTip();
    // The delegate is an unrelated object. The spinner stops although the answer is not for this
    // page, but no list is touched, so the dial keeps its 5.
    postAnswer("Radio_Channel_Notification", 77, std::make_shared<int>(0), &empty);
    EXPECT_FALSE(radio().activityView()->isAnimating());
    EXPECT_EQ(AppData::getInstance().FMRadioArray()->size(), 5u);

    const struct {
        int32_t code;
        const char* text;
    } cases[] = {{72, "请求超时。"}, {73, "连接错误，请检查网络。"}, {74, "连接错误，请检查网络。"},
                 {75, "没有列表数据，请稍候重试。"}};
    for (const auto& c : cases) {
        postAnswer("Radio_Channel_Notification", c.code, page(), &empty);
        EXPECT_TRUE(toastShows(c.text)) << c.code;
        EXPECT_EQ(radio().itemsArray().size(), 5u);
        EXPECT_EQ(AppData::getInstance().FMRadioArray()->size(), 5u) << "a failure keeps the list";
        // Lets the toast go before the next code. Codes 73 and 74 share a text, so a toast left
        // standing would pass for the second one's.
        driver.advance(3);
    }
}

TEST_F(RadioPageTest, ATapPlaysAnEmptyRadioListAtOnceThenTheChannelsFirstBatch) {
    showChannels();
    int notFolder = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification& n) {
        // Adds 1 only when the notification's object is this very page, so a post from elsewhere
        // would not be counted.
        notFolder += n.objectAs<RadioCategoryVC>() == tab->radioVC();
    });
    auto row = radioRowsShown().front();
    ASSERT_TRUE(driver.tap(row->radioViews()[2]->iconView()->self()));
    EXPECT_EQ(notFolder, 1);
    EXPECT_EQ(engine()->playListType(), 9);
    EXPECT_EQ(engine()->getListTitle(), std::optional<std::string>("90.5MHZ"));
    // The list is emptied before the request is answered, while its type and title are already the
    // channel's. Code that reads the playing list must cope with a radio list that has no songs
    // yet.
    EXPECT_TRUE(engine()->getPlayMusicInfoList().empty()) << "nothing sounds before the songs come";
    EXPECT_TRUE(channel(2)->isSelected());
    EXPECT_FALSE(radioRowsShown().front()->radioViews()[2]->selectView()->isHidden()) << "the on-air mark";
    EXPECT_EQ(radio().curRadioStr(), std::optional<std::string>("90.5MHZ"));
    auto post = songsPost("ch2");
    ASSERT_TRUE(post);
    EXPECT_EQ(field(post->body, "sin"), 0);
    // Both ends are included, so 0 to 59 asks for 60 songs.
    EXPECT_EQ(field(post->body, "ein"), 59);

    // Forgets the calls made up to here, so the "init" found below can only come from the songs'
    // arrival.
    facade->calls.clear();
    answerSongs(post, 30, 42);
    ASSERT_EQ(engine()->getPlayMusicInfoList().size(), 30u);
    EXPECT_EQ(engine()->getListTitle(), std::optional<std::string>("90.5MHZ"));
    EXPECT_EQ(engine()->getListFolderID(), std::optional<std::string>("fmch2"));
    EXPECT_EQ(engine()->playMode(), 2) << "in order, once through";
    // A music id is "10" followed by the row's number: row 0 gives "100", and in the tests below
    // row 200 gives "10200".
    EXPECT_NE(std::find(facade->calls.begin(), facade->calls.end(), "init 100"), facade->calls.end());
    // This is the channel's total of 42 and not the 30 songs received, and the next request's end
    // is worked out from it.
    EXPECT_EQ(radio().musicListCount(), 42);
    EXPECT_EQ(radio().requestPageIndex(), 1);
    EXPECT_TRUE(channel(2)->isSelected());

    // A grid built while the channel plays marks it.
    pullDown(radio().contentTable());
    // The answer builds new channel objects, so the mark cannot be carried over by them and has to
    // be set again for the channel that plays.
    ASSERT_TRUE(lastPostWith("<cid>123</cid>")->reply(channelReply(channelRows(8))));
    driver.settle();
    EXPECT_TRUE(channel(2)->isSelected());
    EXPECT_FALSE(channel(1)->isSelected());
}

TEST_F(RadioPageTest, ASecondChannelTappedBeforeTheFirstAnswersDropsTheFirstAnswer) {
    showChannels();
    // Opens the channel without a tap, since the order of requests matters here and not the touch.
    radio().handleFolderOpened(channel(1));
    auto first = songsPost("ch1");
    radio().handleFolderOpened(channel(4));
    auto second = songsPost("ch4");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(channel(1)->isSelected());
    EXPECT_TRUE(channel(4)->isSelected());
    // Songs numbered from 100 arrive for channel 1 after channel 4 was chosen. Taking them would
    // put the wrong songs under the title "92.5MHZ".
    answerSongs(first, 20, 20, 100);
    EXPECT_TRUE(engine()->getPlayMusicInfoList().empty()) << "the first channel's songs are dropped";
    EXPECT_EQ(engine()->getListTitle(), std::optional<std::string>("92.5MHZ"));
    answerSongs(second, 25, 25, 200);
    ASSERT_EQ(engine()->getPlayMusicInfoList().size(), 25u);
    // Numbered from 200, the second batch has "10200" as its first id, which proves whose songs
    // are in the list.
    EXPECT_EQ(engine()->getPlayMusicInfoList()[0]->musicId(), std::optional<std::string>("10200"));
    EXPECT_EQ(engine()->getListFolderID(), std::optional<std::string>("fmch4"));
}

TEST_F(RadioPageTest, TappingThePlayingChannelAgainStartsItFromItsFirstBatch) {
    showChannels();
    radio().handleFolderOpened(channel(3));
    answerSongs(songsPost("ch3"), 30, 30);
    // Moves off the first song, so that a restart can be told from simply playing on.
    engine()->playIndex(12);
    ASSERT_EQ(engine()->getPlayItem(), engine()->getPlayMusicInfoList()[12]);
    radio().handleFolderOpened(channel(3));
    EXPECT_TRUE(engine()->getPlayMusicInfoList().empty()) << "the channel starts again";
    EXPECT_EQ(engine()->getListTitle(), std::optional<std::string>("91.5MHZ"));
    auto again = songsPost("ch3");
    ASSERT_TRUE(again);
    EXPECT_EQ(field(again->body, "sin"), 0);
    facade->calls.clear();
    // 29 songs from number 300 differ from the first batch in count and in ids, so the old list
    // cannot pass for the new one.
    answerSongs(again, 29, 29, 300);
    ASSERT_EQ(engine()->getPlayMusicInfoList().size(), 29u);
    EXPECT_EQ(engine()->getPlayItem(), engine()->getPlayMusicInfoList()[0]) << "from its first song";
    EXPECT_NE(std::find(facade->calls.begin(), facade->calls.end(), "init 10300"), facade->calls.end());
}

TEST_F(RadioPageTest, TheSongRequestEndsAtFiftyNineOrAtTheLastReportedTotalLessOne) {
    showChannels();
    struct Case {
        int answered;  // the total the last answer with songs reported (0: none yet)
        int end;
    };
    // The end is the smaller of 60 and the known total, less one: 20 gives 19, 59 gives 58, and
    // both 60 and 120 give 59. The case with no total must come first, because a reported total
    // outlasts the request it came with.
    for (const Case c : {Case{0, 59}, Case{20, 19}, Case{59, 58}, Case{60, 59}, Case{120, 59}}) {
        if (c.answered) {
            // The total is reported by channel 0, yet it limits the request for channel 5 below.
            // It belongs to the page and not to a channel.
            radio().handleFolderOpened(channel(0));
            answerSongs(songsPost("ch0"), 5, c.answered);
        }
        radio().handleFolderOpened(channel(5));
        auto post = songsPost("ch5");
        ASSERT_TRUE(post);
        EXPECT_EQ(field(post->body, "sin"), 0);
        EXPECT_EQ(field(post->body, "ein"), c.end) << c.answered;
        // Ends the request without songs, so it reports no total, and the wait after it clears the
        // toast before the next case.
        post->fail();
        driver.advance(3);
    }
}

TEST_F(RadioPageTest, SongFailuresShowTheirToasts) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* text;
    };
    // The functions look up the request when they run, which is after the channel is opened below.
    // Looked up here, it would not exist yet. The time-out case answers nothing and lets the clock
    // run past the limit.
    const Case cases[] = {
        {"time-out", [this] { driver.advance(CActionBase::kRequestTimeout + 0.1); }, "连接超时，请稍候重试。"},
        {"network error", [this] { songsPost("ch1")->fail(); }, "网络连接异常，请检查网络后重试。"},
        {"empty list", [this] { songsPost("ch1")->reply(listReply({}, 0, 0, 0)); }, "载入歌曲列表失败，请重新载入。"},
    };
    showChannels();
    for (const Case& c : cases) {
        radio().handleFolderOpened(channel(1));
        c.fail();
        driver.settle();
        EXPECT_TRUE(toastShows(c.text)) << c.what;
        // Opening the channel emptied the list and a failure puts nothing back, so what played
        // before does not return.
        EXPECT_TRUE(engine()->getPlayMusicInfoList().empty()) << c.what;
        driver.advance(3);
    }
    // The dial's own answers are not the page's.
    CCmdNormalList holder;
    // The code is the time-out's, but the delegate is another object, so its toast must not
    // appear.
    postAnswer("Channel_Song_Notification", 72, std::make_shared<int>(0), &holder);
    EXPECT_FALSE(toastShows("连接超时，请稍候重试。"));
}

TEST_F(RadioPageTest, OfTwoChannelsSharingAPictureTheTappedOneStarts) {
    showRadio();
    auto shared = channelRows(4);
    // With one picture, the first two channels have the same identification, so a search by it
    // could start or mark the wrong tile.
    shared[1].icon = shared[0].icon;  // one picture for the first two
    shared[2].icon = shared[3].icon = "";  // none for the last two
    ASSERT_TRUE(lastPostWith("<cid>123</cid>")->reply(channelReply(shared)));
    driver.settle();
    // Each pair is tested by its first member, channel 0 and then channel 2. The second round also
    // shows that the mark leaves channel 0.
    for (int tapped : {0, 2}) {
        auto row = radioRowsShown().front();
        ASSERT_TRUE(driver.tap(row->radioViews()[size_t(tapped)]->iconView()->self()));
        EXPECT_EQ(engine()->getListTitle(), std::optional<std::string>(channel(tapped)->line1String())) << tapped;
        EXPECT_EQ(postsWith("<cid>124</cid>").size(), 1u) << "one channel asked for";
        ASSERT_TRUE(songsPost("ch" + std::to_string(tapped))) << tapped;
        // All four are checked, since marking by picture would light both members of a pair.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(channel(i)->isSelected(), i == tapped) << tapped << " " << i;
        answerSongs(songsPost("ch" + std::to_string(tapped)), 5, 5);
        EXPECT_EQ(engine()->getListFolderID(), std::optional<std::string>("fmch" + std::to_string(tapped)));
    }
    // Channels without a picture ask for none.
    for (const auto& p : server.posts()) EXPECT_NE(p->url, "") << "no request for an empty address";
}

TEST_F(RadioPageTest, SixTilesARowInLandscapeFourInPortrait) {
    showChannels(8);
    auto* table = radio().contentTable();
    EXPECT_EQ(radio().itemCountPerLine(), 6);
    // Eight channels need two rows at six a row and also at four, so the row count alone would not
    // show that the grid was laid out anew.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->frame(), (Rect{0, 0, 1024, 506}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 125);
    EXPECT_EQ(radio().view()->frame(), (Rect{0, 40, 1024, 506}));
    turn(orientation::Portrait);
    EXPECT_EQ(radio().itemCountPerLine(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->frame(), (Rect{0, 0, 768, 766}));
    EXPECT_EQ(radio().activityTip()->frame(), (Rect{369, 330, 300, 30}));
    auto row = std::dynamic_pointer_cast<KvRadioCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    // At four a row the second row starts with channel 4. With six it would start with channel 6,
    // so this proves that the tiles were dealt out again after the turn.
    EXPECT_EQ(row->getRadioArray().front(), channel(4));
}
