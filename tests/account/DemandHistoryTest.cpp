/*
 * Checks how dedication records turn into rows, and how the history dialog loads, plays, pages and
 * deletes them. The helpers build records, wrap them in a page and post it as the answer to the
 * history request; the dialog then sorts them into days, and a cell view draws each row. What the
 * dialog sends is read back from the messages kept in flight, whose counts grow over a whole test.
 * A test logs in before it opens the dialog, because the account decides which records count as
 * sent, and opens the dialog before it posts an answer.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdHeaderIcon.h"
#include "account/DemandHistoryVC.h"
#include "account/KvDRecordCell.h"
#include "account/DedicationFixture.h"
#include "kit/core/ImageData.h"
#include "kit/ui/Button.h"
#include "kit/ui/Renderer.h"
#include "library/FavoriteViewController.h"
#include "player/LvAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "protocol/CActionAlbumImage.h"
#include "shell/CustomUINavigationController.h"

using namespace kit;

namespace {

// An audio facade whose state the test sets; it writes down what it is asked.
class StateFacade : public LvAudioPlayer {
public:
    // Returned as the playback state, so a test can put the player in a state without any sound.
    int32_t state = 0;
    std::vector<std::string> calls;
    void initPlayerWithSong(const LvMediaInfoPtr& s) override { calls.push_back("init " + s->musicId().value_or("")); }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    int32_t playbackState() override { return state; }
};

// The id and the quality together identify a song here; two songs with the same id and different
// quality are separate entries in a play list.
LvMediaInfoPtr song(const std::string& id, int32_t hq = 0) {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setHqType1(hq);
    s->setSongName("歌曲" + id);
    return s;
}

// A history entry: type 0 sent by the user, 1 received.
OrderSongRecordPtr entry(const std::string& id, const std::string& date, int32_t type = 1,
                         std::optional<std::string> message = std::string("好听"), LvMediaInfoPtr media = nullptr) {
    // The ids derive from one argument, and the tests rely on it: entry "3" has message M3, buddy
    // 23 and, without a song of its own, song 93.
    auto r = std::make_shared<OrderSongRecord>();
    r->setMessageId("M" + id);
    r->setDate(date);
    r->setType(type);
    r->setMessage(std::move(message));
    auto b = std::make_shared<KivoBuddy>();
    b->setKivoNum("2" + id);
    b->setKivoName("好友" + id);
    b->setFaceUrl("http://127.0.0.1:9/face/" + id);
    r->setBuddy(b);
    r->setMediaInfo(media ? media : song("9" + id));
    return r;
}

// The default height of 146 is that of a row whose message takes one line.
KvDemandRecordPtr rowOf(OrderSongRecordPtr e, bool fromMe, uint32_t height = 146) {
    auto row = std::make_shared<KvDemandRecord>();
    row->setSongRecord(std::move(e));
    row->setIsFromMe(fromMe);
    row->setHeight(height);
    return row;
}

// A history page as the dedication manager hands it over.
OrderSongInfoPtr page(std::vector<OrderSongRecordPtr> records, int32_t sum, int32_t start, int32_t end, int32_t state = 0) {
    // The sum is the number of records on the server, and start and end are the inclusive range of
    // this page: 30 of 35 records are 0 to 29. An empty page ends one before its start, such as 0
    // to -1.
    auto info = orderAnswer(4, state);
    for (auto& r : records) info->addOrderSongRecord(r);
    info->setSum(sum);
    info->setStartIndex(start);
    info->setEndIndex(end);
    return info;
}

// A plain picture of 8 x 8 pixels, four bytes each.
std::shared_ptr<ImageData> face() {
    auto img = std::make_shared<ImageData>();
    img->width = img->height = 8;
    img->rgba.assign(8 * 8 * 4, 200);
    return img;
}

Rect rectOf(const View& v) { return v.frame(); }

}  // namespace

// ---- The row ----

class DemandRecordRowTest : public DedicationTest {};

// A received record has its face on the left and a sent one on the right, so a sent row depends on
// the width of the list while its bubble keeps the same size.
TEST_F(DemandRecordRowTest, PlacesByDirectionAndOrientation) {
    struct Case {
        bool fromMe;
        int orientation;
        Rect icon, nickName, time, top, bar, button, name;
    };
    // From portrait to landscape the bubble, bar, button and song name of a sent row move right by
    // 256, which is 832 - 576. The face and the two texts under it move by 258, so they need their
    // own numbers.
    const Case cases[] = {
        {false, orientation::Portrait, {24, 8, 54, 54}, {15, 80, 70, 12}, {15, 98, 70, 12}, {86, 8, 443, 72},
         {110, 18, 397, 39}, {453, 18, 54, 39}, {120, 27, 360, 20}},
        {true, orientation::PortraitUpsideDown, {479, 8, 54, 54}, {470, 80, 70, 12}, {470, 98, 70, 12}, {28, 8, 443, 72},
         {52, 18, 397, 39}, {395, 18, 54, 39}, {60, 27, 360, 20}},
        {true, orientation::LandscapeLeft, {737, 8, 54, 54}, {728, 80, 70, 12}, {728, 98, 70, 12}, {284, 8, 443, 72},
         {308, 18, 397, 39}, {651, 18, 54, 39}, {316, 27, 360, 20}},
    };
    // Read from the picture itself, because the mask is as wide as its image and sits at the right
    // edge.
    const double mask = Image::named("diange_delete_bg.png")->size().width;
    for (const Case& c : cases) {
        // The view starts 60 high and must take the height of 146 from its row when the record is
        // set.
        auto view = View::make<KvDRecordCellView>(Rect{0, 0, 827, 60});
        view->reLayout(c.orientation);
        view->setRecord(rowOf(entry("1", "2012-10-01-08-05"), c.fromMe, 146), false);
        const auto& p = view->places();
        EXPECT_EQ(p.icon, c.icon);
        EXPECT_EQ(p.nickName, c.nickName);
        EXPECT_EQ(p.time, c.time);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.musicNameBg, c.bar);
        EXPECT_EQ(p.playbtn, c.button);
        EXPECT_EQ(p.musicName, c.name);
        EXPECT_EQ(view->frame(), (Rect{0, 0, 827, 146}));
        // The tap area starts at the bar and is as wide as the bar and the button together: 397 +
        // 54 = 451.
        EXPECT_EQ(rectOf(*view->viewWithTag(KvDRecordCellView::kTapViewTag)),
                  (Rect{c.bar.x(), c.bar.y(), c.bar.width() + c.button.width(), c.bar.height()}));
        const double W = orientation::isPortrait(c.orientation) ? 576 : 832;
        EXPECT_EQ(p.editMask, (Rect{W - mask, 0, mask, 146}));
    }
}

// The texts come from the row model and need no view; the position of the bottom picture needs
// one, because it depends on how the message wraps.
TEST_F(DemandRecordRowTest, TextsTimeAndTheBottomPictureUnderTheLines) {
    struct Case {
        bool fromMe;
        std::optional<std::string> message, date;
        std::string text, prefix, time;
    };
    // The time uses the fourth and fifth parts of the date, so seconds are dropped. A date with
    // three parts, or none, gives 00-00-00. A missing message leaves the prefix alone.
    const Case cases[] = {
        {true, "好听", "2012-10-01-08-05", "点给好友1：好听", "点给好友1：", "08:05"},
        {true, std::nullopt, "2012-10-01", "点给好友1：", "点给好友1：", "00-00-00"},
        {false, "好听", "2012-10-01-23-59-30", "TA说：好听", "TA说：", "23:59"},
        {false, std::nullopt, std::nullopt, "TA说：", "TA说：", "00-00-00"},
    };
    for (const Case& c : cases) {
        // The entry has type 1 in all four cases, so the wording follows the row's isFromMe and
        // not the type of the record.
        auto row = rowOf(entry("1", "", 1, c.message), c.fromMe);
        // Set afterwards because entry() takes a plain string and cannot pass a missing date.
        row->songRecord()->setDate(c.date);
        EXPECT_EQ(row->messageText(), c.text);
        EXPECT_EQ(row->prefixText(), c.prefix);
        EXPECT_EQ(row->timeText(), c.time);
    }
    // The bottom picture ends 101 + 37 n down, n being the lines the message takes.
    for (const std::string& message : {std::string("短"), std::string(60, 'a') + " " + std::string(60, 'b')}) {
        auto view = View::make<KvDRecordCellView>(Rect{0, 0, 827, 60});
        view->setRecord(rowOf(entry("1", "2012-10-01-08-05", 1, message), false), false);
        const size_t n = view->messageLines().size();
        EXPECT_GE(n, 1u);
        // One line puts the picture at y = 80 + 37 = 117, and its height of 21 ends it at 138, 8
        // points above the end of a row 146 high.
        EXPECT_EQ(view->places().bottom, (Rect{86, 80 + 37.0 * double(n), 443, 21}));
    }
}

// Works on rendered pixels, since the colours and the missing time cannot be read from the view's
// places.
TEST_F(DemandRecordRowTest, DrawsTheTimeOnlyWithADateAndThePrefixInItsOwnColour) {
    auto shot = [](std::optional<std::string> date) {
        auto view = View::make<KvDRecordCellView>(Rect{0, 0, 827, 146});
        auto row = rowOf(entry("1", "", 1, std::string("好听好听好听")), false);
        row->songRecord()->setDate(std::move(date));
        view->setRecord(row, false);
        // On white, a dark pixel in the time's area can only come from drawn text.
        view->setBackgroundColor(Color::white());
        // The view goes along with the picture because the checks need its places.
        return std::pair{render::view(*view), view};
    };
    auto [dated, view] = shot("2012-10-01-08-05");
    auto [undated, unused] = shot(std::nullopt);
    EXPECT_TRUE(testsupport::hasDarkPixel(dated, view->places().time, 130));
    EXPECT_FALSE(testsupport::hasDarkPixel(undated, view->places().time, 130));
    // "TA说：" shows in (56, 92, 121); the message after it in (86, 84, 84).
    auto bluish = [&](const Rect& area) {
        for (int y = int(area.minY()); y < int(area.maxY()); ++y)
            for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
                auto p = testsupport::pixelAt(dated, x, y);
                // In the prefix colour blue exceeds red by 121 - 56 = 65, which passes the 40; in
                // the message colour blue is below red. The limit of 160 leaves out the pale edges
                // of smoothed letters.
                if (p.b > p.r + 40 && p.b < 160) return true;
            }
        return false;
    };
    // The border between the two colours depends on the font, so it is measured and not written as
    // a number.
    const double prefixWidth = text::sizeOf("TA说：", Font::system(16)).width;
    EXPECT_TRUE(bluish({112, 80, prefixWidth, 20}));
    // Starts 2 points past the prefix so that its last smoothed edge is not counted.
    EXPECT_FALSE(bluish({112 + prefixWidth + 2, 80, 80, 20}));
}

// Either the forced edit mode or the row's own flag is enough to show the mask.
TEST_F(DemandRecordRowTest, TheDeleteMaskShowsOnEveryRowInEditModeOtherwiseOnTheSwipedRow) {
    auto view = View::make<KvDRecordCellView>(Rect{0, 0, 827, 60});
    // One view serves the three cases in turn. The case without a mask comes last, so it also
    // checks that a mask shown before is taken away, as a reused cell needs.
    auto row = rowOf(entry("1", "2012-10-01-08-05"), false);
    for (auto [force, editing, shown] : {std::tuple{true, false, true}, std::tuple{false, true, true},
                                         std::tuple{false, false, false}}) {
        row->setIsEditing(editing);
        view->setRecord(row, force);
        EXPECT_EQ(view->isEdit(), shown);
    }
}

// ---- The history ----

class DemandHistoryTest : public DedicationTest {
protected:
    void SetUp() override {
        DedicationTest::SetUp();
        // The engine is replaced first; a facade given to the old one would be lost with it.
        LvPlayEngine::resetForTesting();
        LvPlayEngine::sharePlayEngine()->setAudioPlayerForTesting(facade);
    }
    // The dialog and its screens go before the engine and the singletons they work with are reset.
    void TearDown() override {
        dialog.reset();
        tab.reset();
        stack.reset();
        LvPlayEngine::resetForTesting();
        DedicationTest::TearDown();
    }
    // The my-music tab in its stack opens the dedications tile.
    void open(int o = orientation::LandscapeRight) {
        makeScreen(o);
        // The tab's stack where the main screen shows it, under the panel and the tab bar.
        tab = std::make_shared<FavoriteViewController>();
        stack = CustomUINavigationController::create(tab);
        // The tab opens its folders through this delegate, so it must be set before
        // handleFolderOpened().
        tab->setFatherDelegate(stack);
        auto host = View::make(Rect{0, 121, 1024, 882});
        root->addSubview(host);
        host->addSubview(stack->view());
        // The stack's view is added by hand, not through a window's root controller, so the
        // appearance calls are made by hand as well.
        stack->viewWillAppear(false);
        stack->viewDidAppear(false);
        driver.settle();
        tile = std::make_shared<KvFolder>();
        tile->setItemType(kKvFolderDedicationInbox);
        // A count above zero, so that a test can see it cleared when the dedications are opened.
        tile->setDemandCount(3);
        tab->handleFolderOpened(tile);
        // The push has to run to its end before the dialog counts as shown.
        driver.advance(NavigationController::kPushDuration);
        dialog = tab->demandHistoryVC();
        ASSERT_TRUE(dialog);
    }
    // A fresh tab and dialog, once the toasts of the last one have gone.
    void reopen(int o = orientation::LandscapeRight) {
        dialog.reset();
        tab.reset();
        stack.reset();
        // Three seconds with no dialog on screen, so a text found later belongs to the new one.
        driver.advance(3);
        open(o);
    }
    // The history request in flight answered with a page.
    void answer(OrderSongInfoPtr info) { postOrderAnswer(83, std::move(info)); }
    void postDeleteAnswer(int32_t code, int32_t state) {
        // Addressed to the dialog itself, unlike the history pages, which go to the dedication
        // manager.
        auto env = std::make_shared<MsgResponseData>(CActionOrderSong::kCmdType, code, dialog, nullptr);
        env->setOrderSongInfo(orderAnswer(9, state));
        NotificationCenter::defaultCenter().post(Notification{CActionOrderSong::kNotification, env, nullptr, {}});
    }
    std::vector<std::string> days() const { return dialog->dayKeys(); }
    // A point of the content table as the driver's touches take it.
    Point onTable(Point p) const {
        auto* table = dialog->contentTable();
        // Two steps: from the table's content to the window, then to the device, whose axes differ
        // from the window's when the screen is turned.
        return window->toDeviceSpace(table->convertPointTo(p, nullptr));
    }
    static std::vector<CActionBase*> facesSent() {
        std::vector<CActionBase*> found;
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (a->messageNumber() == 8) found.push_back(a.get());
        return found;
    }
    // The history request last sent: from, to, first-page flag.
    static std::tuple<int32_t, int32_t, bool> lastHistoryRequest() {
        auto sent = ordersSent(83);
        // Negative indexes stand for no request, so a comparison with a real range fails instead
        // of reading an empty list.
        if (sent.empty()) return {-1, -1, false};
        const auto& info = sent.back()->orderInfo();
        return {info->requestStartIndex(), info->requestEndIndex(), info->requestNewFlag()};
    }
    // Three days of records: two sent and one received today, one received on each earlier day.
    std::vector<OrderSongRecordPtr> threeDays() {
        // Type 0 marks entries 1 and 4 as sent, 2 and 3 are received. The text of entry 1 is long
        // enough to wrap, and entry 4 has no message. Days are written without leading zeros,
        // which puts the numeric order of days to the test.
        return {entry("1", "2012-10-3-21-40", 0, std::string("这首歌送给你，祝你生日快乐，天天开心，每一天都像今天一样快乐。")),
                entry("2", "2012-10-3-09-15", 1, std::string("谢谢")),
                entry("3", "2012-9-30-18-02", 1, std::string("周末一起听")),
                entry("4", "2012-9-28-07-30", 0, std::nullopt)};
    }

    std::shared_ptr<StateFacade> facade = std::make_shared<StateFacade>();
    std::shared_ptr<FavoriteViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
    std::shared_ptr<DemandHistoryVC> dialog;
    KvFolderPtr tile;
};

// A negative result puts the first day above the second, and newer days come first.
TEST_F(DemandHistoryTest, DaysComeNewestFirstAndShortDatesGoToTheZeroDay) {
    // Compared as text, "2012-9-30" would count as later than "2012-10-1"; the parts have to be
    // compared as numbers.
    EXPECT_LT(DemandHistoryVC::timecompare("2012-10-1", "2012-9-30"), 0);
    EXPECT_LT(DemandHistoryVC::timecompare("2012-10-02", "2012-10-01"), 0);
    EXPECT_GT(DemandHistoryVC::timecompare("00-00-00", "2012-01-01"), 0);
    EXPECT_EQ(DemandHistoryVC::timecompare("2012-10-01", "2012-10-01"), 0);
    // A key without numbers sorts below real dates, like the zero day.
    EXPECT_LT(DemandHistoryVC::timecompare("2012-01-01", "x-y-z"), 0);
    EXPECT_EQ(DemandHistoryVC::dayKey("2012-10-01-08-05"), "2012-10-01");
    // A key needs three parts; with fewer, the record is gathered under the zero day and not
    // dropped.
    EXPECT_EQ(DemandHistoryVC::dayKey("2012-10"), "00-00-00");
    EXPECT_EQ(DemandHistoryVC::dayKey(std::nullopt), "00-00-00");

    logIn();
    open();
    auto records = threeDays();
    // A date of one part, so this record must end up in a section of its own at the bottom.
    records.push_back(entry("5", "2012", 1));
    answer(page(records, 5, 0, 4));
    EXPECT_EQ(days(), (std::vector<std::string>{"2012-10-3", "2012-9-30", "2012-9-28", "00-00-00"}));
    auto* table = dialog->contentTable();
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // The day's line carries its key.
    EXPECT_TRUE(driver.findText("2012-9-30"));
}

// The heights are computed when the page arrives, before a cell exists, so they must agree with
// the line breaks the cell view will use.
TEST_F(DemandHistoryTest, RowHeightsFollowTheMessageLines) {
    logIn();
    open();
    answer(page(threeDays(), 4, 0, 3));
    for (const auto& day : days())
        for (const auto& row : dialog->groups().at(day)) {
            const double n = double(KvDRecordCellView::messageLinesOf(*row).size());
            // One line gives 37 + 109 = 146 and two give 183. The minimum of 126 matters only
            // without a line, where the sum would be 109.
            EXPECT_EQ(row->height(), uint32_t(std::max(126.0, 37 * n + 109)));
        }
    // One line: 146; the long message wraps.
    EXPECT_EQ(dialog->groups().at("2012-10-3")[1]->height(), 146u);
    EXPECT_GT(dialog->groups().at("2012-10-3")[0]->height(), 146u);
}

// A tap on one record puts the songs of the whole history into the play list, without repeats, and
// starts the tapped one.
TEST_F(DemandHistoryTest, PlayingBuildsTheListOnceBySongAndTapsPauseAndResume) {
    logIn();
    open();
    // Record 1 holds this object. Record 3 has another object with the same id and quality, and
    // record 4 has the same id in another quality.
    auto shared = song("77", 1);
    answer(page({entry("1", "2012-10-3-21-40", 0, std::string("a"), shared),
                 entry("2", "2012-10-2-09-15", 1, std::string("b"), song("88")),
                 entry("3", "2012-10-1-09-15", 1, std::string("c"), song("77", 1)),
                 entry("4", "2012-10-1-08-15", 1, std::string("d"), song("77", 0))},
                4, 0, 3));
    int heard = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        "Play_Not_FolderNotification", [&](const Notification& n) { heard += n.objectAs<DemandHistoryVC>() == dialog; });
    // The tap on the third record's song bar.
    auto cell = std::dynamic_pointer_cast<KvDRecordCell>(dialog->contentTable()->cellForRowAtIndexPath({2, 0}));
    ASSERT_TRUE(cell);
    // The tapped record's song was merged into the entry of record 1, so the song to play has to
    // be found by id and quality and not by pointer.
    ASSERT_TRUE(driver.tap(cell->recordView()->viewWithTag(KvDRecordCellView::kTapViewTag)->self()));
    auto engine = LvPlayEngine::sharePlayEngine();
    std::vector<std::string> ids;
    for (const auto& s : engine->getPlayMusicInfoList()) ids.push_back(*s->musicId() + "/" + std::to_string(s->hqType1()));
    // Four records give three entries in the order of the list: 77/1 from record 1, 88/0, then
    // 77/0. Record 3 adds nothing.
    EXPECT_EQ(ids, (std::vector<std::string>{"77/1", "88/0", "77/0"}));
    EXPECT_EQ(engine->playListType(), 11);
    EXPECT_EQ(engine->getListTitle(), "我的点歌");
    EXPECT_EQ(engine->getListFolderID(), "202");
    EXPECT_EQ(*engine->getPlayItem()->musicId(), "77");
    // The observer counts notifications sent by this dialog; the one start makes one.
    EXPECT_EQ(heard, 1);

    // On the playing song's bar: 5 pauses, 8 and 9 resume, 6 does nothing.
    for (auto [state, call] : {std::pair{5, "pause"}, std::pair{8, "resume"}, std::pair{9, "resume"}, std::pair{6, ""}}) {
        // Starting the song and the rounds before left calls behind, which would spoil the exact
        // comparison.
        facade->calls.clear();
        facade->state = state;
        dialog->handlePlayMedia(shared);
        // An empty name stands for no call at all, so the expected list is empty too.
        EXPECT_EQ(facade->calls, call[0] ? std::vector<std::string>{call} : std::vector<std::string>{}) << state;
    }
    // Marks follow the states 1, 2, 4 and 5 on every record of the song and quality.
    for (int state = 0; state <= 9; ++state) {
        facade->state = state;
        // The state is set before the notification because the marks are worked out when it
        // arrives.
        NotificationCenter::defaultCenter().post("ASStatusChangedNotification");
        const bool on = state == 1 || state == 2 || state == 4 || state == 5;
        EXPECT_EQ(dialog->groups().at("2012-10-3")[0]->isPlaying(), on) << state;
        // This row was tapped and the one above was not, yet both carry the mark, since they share
        // id and quality.
        EXPECT_EQ(dialog->groups().at("2012-10-1")[0]->isPlaying(), on) << state;
        // The same id in the other quality stays unmarked.
        EXPECT_FALSE(dialog->groups().at("2012-10-1")[1]->isPlaying()) << state;
        EXPECT_FALSE(dialog->groups().at("2012-10-2")[0]->isPlaying()) << state;
    }
}

// Follows two pages from request to footer. The first request asks for 0 to 30 with the first-page
// flag; later ones start at the last index already loaded.
TEST_F(DemandHistoryTest, PagingAsksThirtyAtATimeAndTheFooterShowsWhatIsLeft) {
    logIn();
    // A count of waiting dedications that the first page, once it has arrived, must clear. The
    // tile's own count is cleared earlier, at opening.
    UserManager::shareUserManager().setOrderSongNum(5);
    open();
    EXPECT_EQ(lastHistoryRequest(), std::make_tuple(0, 30, true));
    EXPECT_TRUE(dialog->isHaveRequest());
    EXPECT_EQ(tile->demandCount(), 0);
    // 35 records, 30 on the first page: faces for all 30 (each buddy its own).
    std::vector<OrderSongRecordPtr> first;
    // Received records of 30 different buddies, so no face request can be shared and the count is
    // exactly 30.
    for (int i = 0; i < 30; ++i) first.push_back(entry(std::to_string(100 + i), "2012-10-3-21-40"));
    answer(page(first, 35, 0, 29));
    EXPECT_EQ(UserManager::shareUserManager().orderSongNum(), 0);
    EXPECT_EQ(facesSent().size(), 30u);
    auto* footer = dialog->refreshNextPageView();
    EXPECT_FALSE(footer->isHidden());
    EXPECT_EQ(footer->getState(), RefreshStatusView::kStateNormal);
    // With 30 rows loaded this gives 29, the index of the last one, and the next request starts
    // there.
    EXPECT_EQ(dialog->howManyCells(), 29);
    // The list pulled 100 points past its end and let go.
    auto table = dialog->contentTable();
    table->setContentOffset(table->maximumContentOffset());
    const double y = table->contentOffset().y;
    // The finger moves 200 points, but past its end the list follows at half the distance, which
    // gives the 100 points.
    driver.drag(table->convertPointTo({300, y + 300}, nullptr), table->convertPointTo({300, y + 100}, nullptr));
    // From 29 to 29 + 30 = 59, without the first-page flag.
    EXPECT_EQ(lastHistoryRequest(), std::make_tuple(29, 59, false));
    // While it is out, the footer asks nothing more.
    dialog->refreshBottomDidTriggerRefresh(footer);
    // The first page and the one still in flight; a second trigger while isHaveRequest is set must
    // not add a third.
    EXPECT_EQ(ordersSent(83).size(), 2u);
    answer(page({entry("200", "2012-10-2-21-40")}, 35, 30, 34));
    // 31 rows are loaded, fewer than the sum of 35, yet the page's range reaches 34, the last
    // index, and that ends the list.
    EXPECT_EQ(footer->getState(), RefreshBottomView::kStateAllLoaded);
    EXPECT_EQ(dialog->contentTable()->numberOfSections(), 2);
}

// The range 0 to 3 covers the sum of 4, so the footer needs no further request to know the end.
TEST_F(DemandHistoryTest, AFirstPageHoldingEverythingShowsAllLoadedAtOnce) {
    logIn();
    open();
    answer(page(threeDays(), 4, 0, 3));
    EXPECT_FALSE(dialog->hasMore());
    EXPECT_EQ(dialog->refreshNextPageView()->getState(), RefreshBottomView::kStateAllLoaded);
}

// An empty page means different things: an error with a failure state, "no records" on an empty
// list, and merely the end when rows are already shown.
TEST_F(DemandHistoryTest, AFailedPageToastsAndAnEmptyOneSaysSoOnlyWithoutRows) {
    logIn();
    open();
    answer(page({}, 0, 0, -1, 2));
    EXPECT_TRUE(driver.findText("网络连接异常，请检查网络后重试。"));
    // A failure must clear the flag too, or no later request could be sent.
    EXPECT_FALSE(dialog->isHaveRequest());
    // Lets the first toast go before the next answer.
    driver.advance(3);
    // Appearing again without rows asks again; an empty answer says there are none.
    dialog->viewWillAppear(false);
    answer(page({}, 0, 0, -1));
    EXPECT_FALSE(dialog->contentIndicatorView()->isHidden());
    EXPECT_EQ(dialog->contentIndicatorView()->activityTip()->text(), "您还没有点歌纪录。");

    // With rows on screen an empty page only ends the list.
    answer(page(threeDays(), 6, 0, 3));
    dialog->refreshBottomDidTriggerRefresh(dialog->refreshNextPageView());
    // The sum before was 6 with 4 rows loaded, so the footer could still ask. This answer is
    // empty, with the range 4 to 3, and must leave the three days as they are.
    answer(page({}, 4, 4, 3));
    EXPECT_TRUE(dialog->contentIndicatorView()->isHidden());
    EXPECT_EQ(dialog->refreshNextPageView()->getState(), RefreshBottomView::kStateAllLoaded);
    EXPECT_EQ(dialog->contentTable()->numberOfSections(), 3);
}

// A sent record shows the user's face and a received one its buddy's. The user's face is shared by
// the rows and kept by the user manager, which also remembers that it is on its way.
TEST_F(DemandHistoryTest, FacesArriveForTheirRowsAndTheUserFaceIsAskedOnce) {
    logIn();
    // Set before the dialog opens, since the page needs an address to ask for the user's face.
    UserManager::shareUserManager().setFaceURL(std::string("http://127.0.0.1:9/face/me"));
    open();
    answer(page(threeDays(), 4, 0, 3));
    // Two sent records, one request for the user's face; one for each buddy of a received one.
    EXPECT_EQ(facesSent().size(), 3u);
    EXPECT_TRUE(UserManager::shareUserManager().downloadingUserFace());
    auto post = [&](const std::string& account) {
        CCmdHeaderIcon holder;
        holder.setAccount(account);
        holder.setPicture(face());
        auto env = std::make_shared<MsgResponseData>(CActionHeaderIcon::kCmdType, 8, dialog, &holder);
        NotificationCenter::defaultCenter().post(kIconNotification, env);
    };
    // 22 is the buddy of entry 2, the second row of the newest day.
    post("22");
    EXPECT_TRUE(dialog->groups().at("2012-10-3")[1]->iconImage());
    EXPECT_FALSE(dialog->groups().at("2012-10-3")[1]->isPulling());
    // The flag is cleared by this answer already, before the user's own face has arrived.
    EXPECT_FALSE(UserManager::shareUserManager().downloadingUserFace());
    post("10001");
    // The user's account matches no buddy here; its picture goes to both sent rows, entries 1 and
    // 4, on different days.
    EXPECT_TRUE(dialog->groups().at("2012-10-3")[0]->iconImage());
    EXPECT_TRUE(dialog->groups().at("2012-9-28")[0]->iconImage());
    EXPECT_TRUE(UserManager::shareUserManager().userFaceImg());
    // Rows in sight when scrolling stops: the user's face is set at once, nobody is asked twice.
    dialog->loadImagesForOnscreenRows();
    // The request for buddy 23 is still unanswered, but that row is marked as pulling and so is
    // left alone.
    EXPECT_EQ(facesSent().size(), 3u);
}

// The two ways to delete share one path: the row leaves the list at once, a deletion request goes
// out, and a day without rows loses its section.
TEST_F(DemandHistoryTest, DeletingInEditModeAndBySwipeSendsTheDeletionAndDropsEmptyDays) {
    logIn();
    open();
    answer(page(threeDays(), 4, 0, 3));
    auto* table = dialog->contentTable();
    // Edit mode: the mask on every row, the footer hidden, the done button shown.
    ASSERT_TRUE(driver.tap(dialog->editButton()->self()));
    EXPECT_TRUE(dialog->isEditBegin());
    EXPECT_TRUE(table->isEditing());
    EXPECT_TRUE(dialog->refreshNextPageView()->isHidden());
    EXPECT_TRUE(dialog->editButton()->isHidden());
    for (auto& cell : table->visibleCells()) EXPECT_TRUE(std::dynamic_pointer_cast<KvDRecordCell>(cell)->recordView()->isEdit());
    // Deleting the only record of 2012-9-30 takes its day with it.
    ASSERT_TRUE(driver.tap(table->cellForRowAtIndexPath({1, 0})->editingControl()));
    // The confirmation button exists only after the tap on the row's editing control, so the cell
    // is asked for it afterwards.
    auto confirm = std::dynamic_pointer_cast<Button>(table->cellForRowAtIndexPath({1, 0})->deleteConfirmationButton());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->currentTitle(), " 删除 ");
    ASSERT_TRUE(driver.tap(confirm));
    EXPECT_EQ(days(), (std::vector<std::string>{"2012-10-3", "2012-9-28"}));
    EXPECT_EQ(table->numberOfSections(), 2);
    auto sent = ordersSent(88);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->orderInfo()->requestSponsorKivoNum(), "10001");
    // The request's music id field carries the message id of the record, M3, and not the id of its
    // song.
    EXPECT_EQ(sent[0]->orderInfo()->requestMusicId(), "M3");
    // The direction of the record: 2 for a received one here, 1 for the sent one deleted at the
    // end.
    EXPECT_EQ(sent[0]->orderInfo()->mf(), 2);
    ASSERT_TRUE(driver.tap(dialog->doneButton()->self()));
    EXPECT_FALSE(table->isEditing());
    EXPECT_FALSE(dialog->refreshNextPageView()->isHidden());

    // A swipe that ends without deleting takes the mask away again, also after an edit-mode
    // deletion (which no swipe end followed).
    Rect r = table->rectForRowAtIndexPath({0, 0});
    // A swipe of 120 points to the left in the middle of the first row.
    const Point from = onTable({600, r.midY()}), leftwards = onTable({480, r.midY()});
    driver.drag(from, leftwards);
    EXPECT_TRUE(dialog->groups().at("2012-10-3")[0]->isEditing());
    // A tap on another row ends the swipe without choosing or deleting anything.
    driver.tapAt(onTable({300, table->rectForRowAtIndexPath({1, 0}).midY()}));
    EXPECT_FALSE(dialog->groups().at("2012-10-3")[0]->isEditing());
    // Both the row's flag and the visible cell have to change; the flag alone would leave the mask
    // on screen until the cell is set again.
    EXPECT_FALSE(std::dynamic_pointer_cast<KvDRecordCell>(table->cellForRowAtIndexPath({0, 0}))->recordView()->isEdit());

    // A swipe on the sent record of today: its mask while swiped, then the same deletion.
    driver.drag(from, leftwards);
    EXPECT_TRUE(dialog->groups().at("2012-10-3")[0]->isEditing());
    EXPECT_TRUE(std::dynamic_pointer_cast<KvDRecordCell>(table->cellForRowAtIndexPath({0, 0}))->recordView()->isEdit());
    // A swipe marks its own row alone, unlike edit mode.
    EXPECT_FALSE(std::dynamic_pointer_cast<KvDRecordCell>(table->cellForRowAtIndexPath({0, 1}))->recordView()->isEdit());
    ASSERT_TRUE(driver.tap(table->cellForRowAtIndexPath({0, 0})->deleteConfirmationButton()));
    // The day had two records and keeps one, so its section stays, in contrast to 2012-9-30 above.
    EXPECT_EQ(dialog->groups().at("2012-10-3").size(), 1u);
    // The remembered position must not outlast the deletion, as it would point at whichever row
    // moved up.
    EXPECT_FALSE(dialog->deleteIndexPath());
    sent = ordersSent(88);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]->orderInfo()->requestMusicId(), "M1");
    EXPECT_EQ(sent[1]->orderInfo()->mf(), 1);
}

// The row is removed before the server has answered, so a refusal leaves the list out of step. The
// dialog then drops its rows and loads the first page again.
TEST_F(DemandHistoryTest, ADeletionTheServerRefusesBringsTheListBackFromTheFirstPage) {
    struct Case {
        int32_t code, state;
        bool refused;
    };
    logIn();
    // 88 is the number of the deletion message and means success only together with state 0. With
    // state 4, or with the codes 74 and 72, the deletion counts as refused.
    for (const Case& c : {Case{88, 0, false}, Case{88, 4, true}, Case{74, 0, true}, Case{72, 0, true}}) {
        // Each case needs a list of three days and a screen without the toast of the case before.
        reopen();
        answer(page(threeDays(), 4, 0, 3));
        dialog->commitEditingStyle(dialog->contentTable(), TableViewCellEditingStyle::Delete, {1, 0});
        ASSERT_EQ(days().size(), 2u);
        // Requests of earlier rounds stay in the count, so the check below compares with this
        // number and not with a fixed one.
        const size_t asked = ordersSent(83).size();
        postDeleteAnswer(c.code, c.state);
        EXPECT_EQ(bool(driver.findText("网络连接异常，请检查网络后重试。")), c.refused) << c.code << "/" << c.state;
        EXPECT_EQ(ordersSent(83).size(), asked + (c.refused ? 1 : 0)) << c.code;
        if (c.refused) {
            EXPECT_EQ(lastHistoryRequest(), std::make_tuple(0, 30, true));
            // The old rows go at once and do not wait for the new page.
            EXPECT_TRUE(days().empty());
            answer(page(threeDays(), 4, 0, 3));
            // The day removed in advance is back, because the server still has the record.
            EXPECT_EQ(days().size(), 3u);
        }
    }
}

// Entries 1 and 4 are of type 0, but without an account nothing can be the user's own, so the type
// alone does not make a row a sent one.
TEST_F(DemandHistoryTest, LoggedOutEveryRecordCountsAsReceived) {
    open();
    answer(page(threeDays(), 4, 0, 3));
    for (const auto& day : days())
        for (const auto& row : dialog->groups().at(day)) EXPECT_FALSE(row->isFromMe());
}

// ---- Screens ----

TEST_F(DemandHistoryTest, GoldenThreeDaysAndEditModeInBothOrientations) {
    auto user = logIn();
    // The nickname is set before the dialog is built, so it can appear in the pictures.
    user->setNickName("小鹿");
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        reopen(o);
        answer(page(threeDays(), 4, 0, 3));
        driver.settle();
        const std::string name = o == orientation::Portrait ? "portrait" : "landscape";
        if (o != orientation::Portrait) {
            // The days fill the landscape list: held 100 points past its end, the footer shows.
            auto table = dialog->contentTable();
            table->setContentOffset(table->maximumContentOffset());
            const double y = table->contentOffset().y;
            // The finger stays down through the screenshot; lifting it would let the list spring
            // back and hide the footer.
            driver.touchDown(table->convertPointTo({300, y + 300}, nullptr));
            driver.touchMove(table->convertPointTo({300, y + 100}, nullptr));
        }
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "demand_history_" + name));
        if (o != orientation::Portrait) {
            // Lifts the finger where it now is, computed again because the content offset has
            // changed under it.
            driver.touchUp(dialog->contentTable()->convertPointTo({300, dialog->contentTable()->contentOffset().y + 100}, nullptr));
            // Time for the list to come to rest before the edit button is tapped.
            clock.advance(2);
        }
        ASSERT_TRUE(driver.tap(dialog->editButton()->self()));
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "demand_history_edit_" + name));
    }
}
