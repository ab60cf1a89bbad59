// The my-music tab against the local service: the tiles of a login and of a sync, the name
// button, a server list opened in its dialog or played at once from its play mark, the
// dedication badge, the covers, logging out with a dialog open and the region notice.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/DemandHistoryVC.h"
#include "account/KivoLoginViewController.h"
#include "account/UserManager.h"
#include "kit/ui/AlertView.h"
#include "library/MyMusicFixture.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionFavoList.h"
#include "protocol/MsgResponseData.h"
#include "service/XmlProtocol.h"
#include "support/AudioTestFiles.h"
#include "support/UiTestSupport.h"

using namespace kit;
using namespace mymusic_test;

namespace {

// Drives the tab from the user's side and checks three places against each other: what the tab
// shows, what the service logged and what the engine plays. A typical test shows the tab, logs in,
// acts by a tap or a notification, then lets answers through with passUntil until a condition
// holds. Before that call the app is still waiting, which is how the states in between are
// checked. Some tests hold a request back to answer it themselves, and others build a reply by
// hand and give it straight to the tab's handler. Time moves by the driver's clock, so animations
// and time-outs need an explicit advance.
UserManager& users() { return UserManager::shareUserManager(); }

// Plain substring search, used on the raw request bodies. An empty part is found in every text, so
// pass a whole element such as <id>201</id>, which also keeps 201 from matching inside a longer
// number.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Acts on the shared test service. The tests call it before they show the tab and log in, so that
// the login and all that follows it are answered under the new switches.
void setSwitches(const lirvo::service::XmlSwitches& s) { lirvo::service::XmlProtocol::of(lirvo::test::testService())->setSwitches(s); }

}  // namespace

class MyMusicTabTest : public MyMusicTest {};

// Covers both ways into the logged-in state on one tab: the form's own login, then a logout and a
// login made by another screen, which the tab has to notice without its form being used.
TEST_F(MyMusicTabTest, ALoginFromTheFormOrElsewhereShowsTheAccountsListsInReplyOrder) {
    showTab();
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(gridShown());
    EXPECT_FALSE(tab->syncbutton()->isVisibleOnScreen());
    EXPECT_EQ(tab->contentTable()->numberOfRowsInSection(0), 0);

    logInFromForm(kWithLists);
    ASSERT_TRUE(tab->iLogin());
    // The list "0" gives no tile.
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"我的点歌", "通勤路上", "还没收藏", "Road Trip 四十首"}));
    const auto& tiles = tab->itemsArray();
    EXPECT_EQ(tiles[0]->itemType(), kKvFolderDedicationInbox);
    EXPECT_TRUE(tiles[0]->isShowDemandCount());
    // Captions belong to the server lists only. Tile 0 is the dedication inbox, so the loop starts
    // at 1 and tile i is compared with captions[i - 1]: tile 3 is the list of 40 songs.
    const char* captions[] = {"12首歌曲", "0首歌曲", "40首歌曲"};
    for (size_t i = 1; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->itemType(), kKvFolderServerList);
        EXPECT_EQ(tiles[i]->line2String(), captions[i - 1]);
        EXPECT_TRUE(tiles[i]->isShowSelected());
        EXPECT_FALSE(tiles[i]->dirID().empty());
        EXPECT_NE(tiles[i]->dirID(), "0");
    }
    EXPECT_TRUE(gridShown());
    EXPECT_FALSE(formShown());
    EXPECT_TRUE(accountButtonsShown());
    EXPECT_TRUE(driver.findText("通勤路上"));
    EXPECT_TRUE(driver.findText("40首歌曲"));
    EXPECT_EQ(tab->nickNameButton()->currentTitle(), "用户: 周末电台");

    // Another screen's login of an account without lists: "我的点歌" alone, named by its number.
    users().onLogout();
    driver.settle();
    EXPECT_TRUE(formShown());
    EXPECT_TRUE(tab->itemsArray().empty());
    logInElsewhere(kWithoutLists);
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"我的点歌"}));
    EXPECT_TRUE(gridShown());
    EXPECT_EQ(tab->nickNameButton()->currentTitle(), "用户: 10005");

    // The title falls back in steps: a nickname is used when there is one, an empty nickname gives
    // way to the account number, and with neither only the bare prefix remains. The setter is
    // called directly, so no login is needed for these cases.
    struct Case {
        std::optional<std::string> nickName, account;
        const char* title;
    } names[] = {{"小明", "10001", "用户: 小明"}, {"", "10001", "用户: 10001"}, {std::nullopt, std::nullopt, "用户:"}};
    for (const auto& c : names) {
        tab->setNickNameOnlogin(c.nickName, c.account);
        EXPECT_EQ(tab->nickNameButton()->currentTitle(), c.title);
    }
}

// The login is over before the tab exists, so the tab cannot learn of it from the login's answer
// and has to take its state from the user manager while it is being built.
TEST_F(MyMusicTabTest, AViewBuiltWhileLoggedInAdoptsTheUsersTiles) {
    logInElsewhere(kWithLists);
    auto user = users().getLoginUser();
    ASSERT_TRUE(user);
    showTab();
    ASSERT_EQ(tab->itemsArray().size(), user->userListArray().size());
    // The elements are compared as pointers. Tiles that were merely equal in content would fail
    // here: the tab must share the user's objects, not build its own from the same lists.
    for (size_t i = 0; i < tab->itemsArray().size(); ++i)
        EXPECT_EQ(tab->itemsArray()[i], user->userListArray()[i]) << "the user's own tiles";
    EXPECT_TRUE(tab->iLogin());
    EXPECT_TRUE(gridShown());
    EXPECT_FALSE(formShown());
    // The number stands in the login form although the form was not used for this login.
    EXPECT_EQ(tab->kivoLoginViewController()->loginKivoID(), "10004");
    EXPECT_EQ(tab->nickNameButton()->currentTitle(), "用户: 周末电台");
}

TEST_F(MyMusicTabTest, SyncHidesTheGridBehindItsTipAndAsksOnceForTheAccountsLists) {
    showTab();
    logInFromForm(kWithLists);
    // Both are copies of the arrays taken before the sync. The comparisons at the end need the old
    // pointers, which a reference to the tab's own array would no longer give once the sync has
    // replaced the tiles.
    const auto loginTiles = tab->itemsArray();
    const auto userTiles = users().getLoginUser()->userListArray();
    // Empties the service's log so that the requests counted below are those made after the tap,
    // and a second sync request would show as a size of 2.
    svc().clearLog();
    ASSERT_TRUE(driver.tap("dcFavoriteViewControllersyncbutton"));
    // The answer is still outstanding here, because the relay passes nothing until passUntil runs.
    // These three checks therefore see the sync in progress whatever the speed of the machine.
    EXPECT_FALSE(gridShown());
    EXPECT_TRUE(tab->activityView()->isAnimating());
    EXPECT_TRUE(driver.findText("正在同步，请稍侯..."));
    ASSERT_TRUE(passUntil([&] { return !tab->activityView()->isAnimating(); }));
    const auto syncs = favorRequests(4);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_TRUE(has(syncs[0], "<kivo>10004</kivo>"));
    EXPECT_FALSE(driver.findText("正在同步，请稍侯..."));
    EXPECT_TRUE(gridShown());
    EXPECT_EQ(dialogText(), "") << "lists came: nothing to say";
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"我的点歌", "通勤路上", "还没收藏", "Road Trip 四十首"}));
    EXPECT_NE(tab->itemsArray()[1], loginTiles[1]) << "built anew";
    EXPECT_EQ(users().getLoginUser()->userListArray(), userTiles) << "the user keeps the login's tiles";
}

// Three ways for a sync to bring no list: the load fails, the reply carries no response, or the
// service answers for an account that has none. In each the user gets a text and the tiles stay
// the same objects as before.
TEST_F(MyMusicTabTest, SyncAnswersTellTheirTextAndKeepTheTilesWhenNoListCame) {
    showTab();
    logInFromForm(kWithLists);
    struct Case {
        const char* what;
        std::function<void(Post&)> answer;  // nullptr: the service's own answer
        const char* text;
    } cases[] = {
        {"a failed load", [](Post& p) { p.fail(); }, "网络连接异常，请检查网络后重试。"},
        {"no reply", [](Post& p) { p.replyWithoutResponse(); }, FavoriteViewController::kEmptyListText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = tab->itemsArray();
        ASSERT_TRUE(driver.tap("dcFavoriteViewControllersyncbutton"));
        // isSync serves as the hold here, so the request stays in the relay and never reaches the
        // service. Once it is waiting, the case answers it by hand.
        ASSERT_TRUE(passUntil([&] { return relay->waitingFor(isSync) != nullptr; }, isSync));
        c.answer(*relay->waitingFor(isSync));
        driver.settle();
        EXPECT_EQ(dialogText(), c.text);
        EXPECT_EQ(tab->itemsArray(), before);
        EXPECT_TRUE(gridShown());
        EXPECT_FALSE(tab->activityView()->isAnimating());
        // The dialog has to go before the next round, whose tap on the sync button and whose
        // dialog text must not meet the one from this round.
        closeDialog();
    }
    // An account without lists: the service's answer has none.
    users().onLogout();
    driver.settle();
    logInFromForm(kWithoutLists);
    const auto inbox = tab->itemsArray();
    ASSERT_EQ(inbox.size(), 1u);
    ASSERT_TRUE(driver.tap("dcFavoriteViewControllersyncbutton"));
    // No hold this time: the service itself answers, and the end of the spinner tells that the
    // answer was handled.
    ASSERT_TRUE(passUntil([&] { return !tab->activityView()->isAnimating(); }));
    EXPECT_EQ(dialogText(), FavoriteViewController::kEmptyListText);
    EXPECT_EQ(tab->itemsArray(), inbox);
}

TEST_F(MyMusicTabTest, ATileOpensItsListInTheDialogWithItsCover) {
    showTab();
    logInFromForm(kWithLists);
    svc().clearLog();
    auto tile = tileNamed("通勤路上");
    auto dialog = openList("通勤路上");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(tab->openedItem(), tile);
    EXPECT_EQ(dialog->getSongListName(), "通勤路上");
    EXPECT_TRUE(driver.findText("12首歌曲"));
    // The dialog is already open at this point but has no songs yet. Its request is answered only
    // now, so opening does not depend on the songs having come.
    ASSERT_TRUE(passUntil([&] { return dialog->getArraySize() > 0; }));
    const auto asked = favorRequests(3);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(has(asked[0], "<kivo>10004</kivo>"));
    EXPECT_TRUE(has(asked[0], "<id>" + tile->dirID() + "</id>"));
    EXPECT_EQ(dialog->getArraySize(), 12);
    EXPECT_EQ(dialog->getSongSum(), 12);
    EXPECT_EQ(dialog->dirID(), "201");
    EXPECT_FALSE(dialog->refreshBottomView()) << "the whole list at once: no further page";

    // The first song's cover comes to the tile and to the dialog.
    // A picture's answer is posted a moment after it arrived.
    ASSERT_TRUE(passUntil([&] {
        // The condition moves the clock itself. passUntil alone would let the picture's answer
        // arrive, but the delayed post that hands it to the tile waits for the driver's time and
        // would never fall due.
        driver.advance(CActionAlbumImage::kAnswerDelay);
        return tile->iconImage() != nullptr;
    }));
    // A cover is tied to its tile by the music id of the list's first song. The "?" stands in for
    // a missing id, so that a song without one fails the check instead of matching an empty
    // identification.
    EXPECT_EQ(tile->identification(), dialog->songArray()[0]->musicId().value_or("?"));
    EXPECT_EQ(tab->imageLimitArray(), std::vector<KvFolderPtr>{tile});
    EXPECT_EQ(dialog->cover(), tile->iconImage());

    // While the list is open the dedication history does not open.
    tab->handleFolderOpened(tileNamed("我的点歌"));
    EXPECT_FALSE(tab->demandHistoryVC());
    EXPECT_EQ(tab->openedItem(), tile);

    dialog->onClose();
    driver.advance(1);
    EXPECT_FALSE(tab->mediaDetailVC());
    EXPECT_FALSE(tab->openedItem());
}

// The same empty answer means two things. For the tile that counts 0 songs it is the expected
// result and gives the tip; for the tile that counts 12 it contradicts the count and is shown as a
// failed load.
TEST_F(MyMusicTabTest, AnEmptyListTellsWhetherItsTileSaysItHasNoSongs) {
    lirvo::service::XmlSwitches empty;
    empty.accounts.listSongsEmpty = true;
    setSwitches(empty);
    showTab();
    logInFromForm(kWithLists);
    struct Case {
        const char* tile;
        const char* text;
        bool tip;  // the empty-list tip, else the load-error panel
    } cases[] = {
        {"还没收藏", FavoriteViewController::kEmptyListText, true},
        {"通勤路上", FavoriteViewController::kListFailedText, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        auto dialog = openList(c.tile);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(passUntil([&] { return !dialog->isReloading(); }));
        EXPECT_EQ(dialog->getArraySize(), 0);
        // The two panels exclude each other. With tip true the tip view is shown and the error
        // view hidden, and with tip false it is the reverse, so one flag checks both.
        EXPECT_EQ(!dialog->contentTipView()->isHidden(), c.tip);
        EXPECT_EQ(!dialog->connectErrorView()->isHidden(), !c.tip);
        EXPECT_TRUE(driver.findText(c.text));
        dialog->onClose();
        // Gives the closed dialog time to leave the stack before the next round opens another one.
        driver.advance(3);
    }
}

// Follows a quick play from the tap on the mark to the sound: the tile is marked at once, the list
// is fetched without a dialog, the engine takes all 12 songs under the tile's name and id, and the
// first stream is compared with the song's file.
TEST_F(MyMusicTabTest, APlayMarkPlaysTheListUnderTheTilesNameAndTheSoundIsItsFirstSong) {
    showTab();
    logInFromForm(kWithLists);
    svc().clearLog();
    int notFolder = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification&) { ++notFolder; });
    auto tile = tileNamed("通勤路上");
    ASSERT_TRUE(tapPlayMark(tile));
    // These checks come before any answer is passed, so the notification, the mark and the
    // quick-play state follow from the tap alone and do not wait for the songs.
    EXPECT_EQ(notFolder, 1);
    EXPECT_TRUE(tile->isSelected());
    EXPECT_TRUE(tab->isFastPlay());
    EXPECT_EQ(tab->playedItem(), tile);
    ASSERT_TRUE(passUntil([&] { return !tab->isFastPlay(); }));
    EXPECT_FALSE(tab->mediaDetailVC()) << "no dialog opens";
    ASSERT_EQ(favorRequests(3).size(), 1u);
    EXPECT_TRUE(has(favorRequests(3)[0], "<id>" + tile->dirID() + "</id>"));
    EXPECT_EQ(engine->playListType(), kKvFolderServerList);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("通勤路上"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("201"));
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 12u);
    EXPECT_TRUE(tile->isSelected());
    for (const auto& other : tab->itemsArray())
        if (other != tile) {
            EXPECT_FALSE(other->isSelected()) << other->line1String();
        }

    const LvMediaInfoPtr first = engine->getPlayItem();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, engine->getPlayMusicInfoList().front());
    ASSERT_TRUE(playOn([&] { return finished(); }));
    auto streams = capture->queueStreams();
    // More than one stream is allowed, since the list can go on to its next song. Only the first
    // stream is compared.
    ASSERT_GE(streams.size(), 1u);
    // Decodes the song's file without the player as the reference. Rate, length and samples must
    // all be equal, so a resampled, cut or altered stream fails.
    auto direct = testaudio::decodeDirect(fileOf(first));
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[0].samples == direct.samples);
    EXPECT_EQ(delegate->count(1), 0) << "no playback error";
}

// Two lists share a name here and differ in their ids, which shows that the mark goes by the name
// of the playing list.
TEST_F(MyMusicTabTest, EveryTileNamedLikeThePlayingListIsMarked) {
    showTab();
    CCmdNormalList reply;
    reply.setAccount(std::string("10004"));
    for (const char* name : {"晚安", "晨跑", "晚安"}) {
        auto row = std::make_unique<CNormalListItem>();
        row->setSongName(std::string(name));
        // The id is taken from the number of rows already in the reply, so the rows get 90, 91 and
        // 92 although the first and the last have the same name.
        row->setListId(std::string("9") + std::to_string(reply.items().size()));
        row->setCount(3);
        reply.items().push_back(std::move(row));
    }
    users().setLogintype(1);
    // The envelope is given the address of reply, a local object. It has to outlive the handler,
    // which is called directly on the next line and not through the service.
    auto envelope = std::make_shared<MsgResponseData>(CActionFavoList::kCmdType, CActionFavoList::kLogin, std::weak_ptr<void>{}, &reply);
    tab->handleUserLoginResult(Notification{"LoginNotification", envelope, nullptr, {}}, 1);
    ASSERT_EQ(tab->itemsArray().size(), 4u);
    // No songs are needed for the mark, so the list is empty. Its id 201 belongs to none of the
    // rows, which leaves the name as the only possible match; the marks are then read after
    // viewWillAppear.
    engine->setPlayList({}, kKvFolderServerList, std::string("晚安"), std::string("201"));
    tab->viewWillAppear(false);
    std::vector<bool> marks;
    for (const auto& t : tab->itemsArray()) marks.push_back(t->isSelected());
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false, true}));
}

// A quick play can end without songs in two ways, by a failed load or by no answer at all. Each
// has its own toast, and both must clear the mark and the quick-play state and leave the engine
// without a server list.
TEST_F(MyMusicTabTest, AFailedQuickPlayToastsAndUnmarksItsTile) {
    showTab();
    logInFromForm(kWithLists);
    struct Case {
        const char* what;
        bool timeOut;  // else the load fails
        const char* toast;
    } cases[] = {{"failed load", false, "网络连接异常，请检查网络后重试。"}, {"time-out", true, "连接超时，请稍候重试。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto tile = tileNamed("Road Trip 四十首");
        ASSERT_TRUE(tapPlayMark(tile));
        ASSERT_TRUE(passUntil([&] { return relay->waitingFor(isListSongs) != nullptr; }, isListSongs));
        // The held request is left unanswered while the driver's clock runs 16 seconds, so the
        // time-out is reached without any real waiting.
        if (c.timeOut) driver.advance(16);
        else relay->waitingFor(isListSongs)->fail();
        driver.settle();
        EXPECT_TRUE(driver.findText(c.toast));
        EXPECT_FALSE(tile->isSelected());
        EXPECT_FALSE(tab->isFastPlay());
        EXPECT_NE(engine->playListType(), kKvFolderServerList) << "nothing played";
        driver.advance(3);
    }
}

// A quick play and an open dialog each wait for their own list: the quick play's answer that
// comes after the dialog's reaches only the engine, and the dialog shows only its own list.
TEST_F(MyMusicTabTest, AQuickPlayAnsweredAfterADialogOpenedReachesOnlyTheEngine) {
    showTab();
    logInFromForm(kWithLists);
    auto played = tileNamed("Road Trip 四十首");
    ASSERT_TRUE(tapPlayMark(played));
    // Both requests are of the list-songs kind, so isListSongs alone would hold the dialog's as
    // well. The tile's id in the body singles out the quick play's request.
    const Hold quickPlay = [&](const Post& p) { return isListSongs(p) && has(p.body, "<id>" + played->dirID() + "</id>"); };
    auto dialog = openList("通勤路上");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(passUntil([&] { return dialog->getArraySize() > 0; }, quickPlay));
    EXPECT_EQ(dialog->getArraySize(), 12);
    EXPECT_TRUE(tab->isFastPlay()) << "the dialog's list is not the quick play's";
    EXPECT_NE(engine->playListType(), kKvFolderServerList);

    // Without the hold the relay now passes the quick play's request too. That makes its answer
    // the later of the two, although it was asked for first.
    ASSERT_TRUE(passUntil([&] { return !tab->isFastPlay(); }));
    EXPECT_EQ(dialog->getArraySize(), 12) << "only its own list";
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("Road Trip 四十首"));
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 40u);
    EXPECT_EQ(engine->playListType(), kKvFolderServerList);
}

TEST_F(MyMusicTabTest, TheDedicationBadgeTakesNewCountsAboveZeroAndGoesWhenTheHistoryOpens) {
    // Set before the login so that the inbox tile is built with a count already known, instead of
    // receiving it by a notification.
    users().setOrderSongNum(3);
    showTab();
    logInFromForm(kWithLists);
    auto inbox = tab->itemsArray().front();
    EXPECT_EQ(inbox->demandCount(), 3) << "the count known at login";
    auto& center = NotificationCenter::defaultCenter();
    center.post("OrderRequestGetOrders", 2);
    EXPECT_EQ(inbox->demandCount(), 2);
    EXPECT_EQ(tileView(inbox)->tipLbl()->text(), "2");
    center.post("OrderRequestGetOrders", 0);
    EXPECT_EQ(inbox->demandCount(), 2) << "0 changes nothing";
    ASSERT_TRUE(tapCover(inbox));
    driver.advance(NavigationController::kPushDuration + 0.1);
    // Opening the history is what brings the count to 0. The posted 0 above could not do it,
    // because a count of 0 from the notification is ignored.
    EXPECT_EQ(inbox->demandCount(), 0);
    ASSERT_TRUE(tab->demandHistoryVC());
    EXPECT_EQ(stack->topViewController(), tab->demandHistoryVC());
}

TEST_F(MyMusicTabTest, TheHundredAndFirstCoverDropsTheFirstAndLeavingKeepsOnlyTheCoversOnScreen) {
    showTab();
    CCmdNormalList reply;
    reply.setAccount(std::string("10004"));
    // 101 lists and the dedication inbox make 102 tiles, one list more than the 100 covers the tab
    // keeps.
    for (int i = 0; i < 101; ++i) {
        auto row = std::make_unique<CNormalListItem>();
        row->setSongName("列表" + std::to_string(i));
        row->setListId(std::to_string(5000 + i));
        reply.items().push_back(std::move(row));
    }
    users().setLogintype(1);
    auto login = std::make_shared<MsgResponseData>(CActionFavoList::kCmdType, CActionFavoList::kLogin, std::weak_ptr<void>{}, &reply);
    tab->handleUserLoginResult(Notification{"LoginNotification", login, nullptr, {}}, 1);
    const auto tiles = tab->itemsArray();
    ASSERT_EQ(tiles.size(), 102u);
    auto picture = std::make_shared<ImageData>();
    picture->width = picture->height = 4;
    // Four by four pixels of four bytes each are 64 bytes, so the buffer fits the size set above.
    picture->rgba.assign(64, 200);
    // Delivers one cover as the album request would. The tile gets the music id that the answer
    // carries, which lets the tab find it; the inbox at 0 shifts the index, so cover(0) goes to
    // tiles[1]. The envelope points at album, which ends with this call, so it must not be used
    // after the post.
    auto cover = [&](int i) {
        tiles[size_t(i) + 1]->setIdentification("s" + std::to_string(i));
        CCmdAlbum album;
        album.setMusicId("s" + std::to_string(i));
        album.setPicture(picture);
        auto env = std::make_shared<MsgResponseData>(CActionAlbumImage::kCmdType, CActionAlbumImage::kMessage, tab, &album);
        NotificationCenter::defaultCenter().post(Notification{kAlbumNotification, env, nullptr, {}});
    };
    for (int i = 0; i < 100; ++i) cover(i);
    EXPECT_EQ(tab->imageLimitArray().size(), 100u);
    EXPECT_TRUE(tiles[1]->iconImage());
    // The covers sit on tiles 1 to 100 by now. One more, on tile 101, pushes out the oldest, so
    // tile 1 loses its picture and tile 2 becomes the first in the array.
    cover(100);
    EXPECT_EQ(tab->imageLimitArray().size(), 100u);
    EXPECT_FALSE(tiles[1]->iconImage()) << "the first cover went";
    EXPECT_EQ(tab->imageLimitArray().front(), tiles[2]);
    EXPECT_TRUE(tiles[101]->iconImage());

    tab->viewDidDisappear(false);
    EXPECT_TRUE(tiles[2]->iconImage()) << "on screen";
    EXPECT_FALSE(tiles[101]->iconImage()) << "not on screen";
}

// Logs out on top of each kind of dialog, then during a sync. In all three the tab has to end on
// the form with nothing of the account left open or running.
TEST_F(MyMusicTabTest, LogoutPopsAnOpenDialogAtOnceAndShowsTheFormRefilled) {
    struct Case {
        const char* what;
        bool history;
    } cases[] = {{"list dialog", false}, {"dedication history", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showTab();
        logInFromForm(kWithLists);
        if (c.history) {
            ASSERT_TRUE(tapCover(tab->itemsArray().front()));
            driver.advance(NavigationController::kPushDuration + 0.1);
            ASSERT_TRUE(tab->demandHistoryVC());
        } else {
            ASSERT_TRUE(openList("通勤路上"));
        }
        ASSERT_EQ(stack->viewControllers().size(), 2u);
        users().onLogout();
        // Checked before the driver settles or its clock moves. An animated pop would still have
        // two controllers on the stack here.
        EXPECT_EQ(stack->viewControllers().size(), 1u) << "popped without waiting for an animation";
        EXPECT_FALSE(tab->mediaDetailVC());
        EXPECT_FALSE(tab->demandHistoryVC());
        driver.settle();
        EXPECT_TRUE(formShown());
        EXPECT_FALSE(gridShown());
        EXPECT_FALSE(tab->syncbutton()->isVisibleOnScreen());
        // The number is kept for the next login, but the password field comes back empty.
        EXPECT_EQ(tab->kivoLoginViewController()->idEdit()->text(), "10004");
        EXPECT_EQ(tab->kivoLoginViewController()->pwEdit()->text(), "");
        EXPECT_FALSE(tab->iLogin());
        driver.advance(3);
    }
    // A sync still running ends with the account: its tip goes and its answer is not awaited.
    logInFromForm(kWithLists);
    ASSERT_TRUE(driver.tap("dcFavoriteViewControllersyncbutton"));
    ASSERT_TRUE(passUntil([&] { return relay->waitingFor(isSync) != nullptr; }, isSync));
    users().onLogout();
    driver.settle();
    EXPECT_FALSE(tab->activityView()->isAnimating());
    EXPECT_FALSE(driver.findText("正在同步，请稍侯..."));
    // The relay lists only posts that are still open. The request was held and never passed, so
    // its absence means that the app cancelled it.
    EXPECT_FALSE(relay->waitingFor(isSync)) << "withdrawn";
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(gridShown());
}

TEST_F(MyMusicTabTest, ARegionRefusalOfTheFormsLoginShowsTheNoticeAndItsButtonReturnsToTheForm) {
    lirvo::service::XmlSwitches locked;
    locked.forbidden = true;
    locked.accounts.loginKeepsLock = true;
    setSwitches(locked);
    showTab();
    // Counted with "at least one" below, because the refusal may be announced more than once
    // during a login.
    int forbidden = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("ForbiddenIPNotification", [&](const Notification&) { ++forbidden; });
    logInFromForm(kWithLists);
    EXPECT_TRUE(tab->iForbiddenIP());
    EXPECT_TRUE(noticeShown());
    EXPECT_FALSE(formShown());
    EXPECT_FALSE(gridShown());
    EXPECT_TRUE(tab->syncbutton()->isHidden());
    EXPECT_TRUE(tab->nickNameButton()->isHidden());
    EXPECT_GE(forbidden, 1);
    EXPECT_TRUE(driver.findText("提  示"));

    // The button only changes what the tab shows. The refusal in AppData remains set, and the sync
    // and name buttons stay hidden because nobody is logged in.
    ASSERT_TRUE(driver.tap("dcFavoriteViewControllerforbiddenbutton"));
    EXPECT_FALSE(noticeShown());
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(gridShown());
    EXPECT_TRUE(tab->syncbutton()->isHidden());
    EXPECT_TRUE(tab->nickNameButton()->isHidden());
    EXPECT_TRUE(AppData::getInstance().IsForbiddenIP()) << "the refusal stays";
}

// The looks a person sees after logging in from the tab, in both orientations: the tiles and the
// sync in progress; then the region notice of a refused login.
struct Look {
    // Goes into the golden image's name as well as the trace, as in mymusic_tiles_portrait.
    // Renaming or adding an entry needs matching images for the tiles, the sync and the notice.
    const char* name;
    int orientation;
};
const Look kLooks[] = {{"landscape", orientation::LandscapeRight}, {"portrait", orientation::Portrait}};

TEST_F(MyMusicTabTest, TheTilesAndTheSyncLookRight) {
    for (const auto& c : kLooks) {
        SCOPED_TRACE(c.name);
        showTab(c.orientation);
        logInFromForm(kWithLists);
        // A fixed step of the driver's clock before each picture brings animations to the same
        // point in every run; a different step can change the captured image.
        driver.advance(1);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), std::string("mymusic_tiles_") + c.name));

        ASSERT_TRUE(driver.tap("dcFavoriteViewControllersyncbutton"));
        // The sync is held so that the picture shows it in progress. It is released after the
        // capture, and only then does the round log out, which leaves the form for the next
        // orientation.
        ASSERT_TRUE(passUntil([&] { return relay->waitingFor(isSync) != nullptr; }, isSync));
        driver.advance(0.5);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), std::string("mymusic_syncing_") + c.name));
        ASSERT_TRUE(passUntil([&] { return !tab->activityView()->isAnimating(); }));
        users().onLogout();
        driver.advance(3);
    }
}

TEST_F(MyMusicTabTest, TheRegionNoticeLooksRight) {
    lirvo::service::XmlSwitches locked;
    locked.forbidden = true;
    locked.accounts.loginKeepsLock = true;
    setSwitches(locked);
    for (const auto& c : kLooks) {
        SCOPED_TRACE(c.name);
        showTab(c.orientation);
        logInFromForm(kWithLists);
        driver.advance(1);
        ASSERT_TRUE(noticeShown());
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), std::string("mymusic_region_notice_") + c.name));
        // The refused login leaves the notice up, so its button, and not a logout, brings back the
        // form that the next round logs in from.
        ASSERT_TRUE(driver.tap("dcFavoriteViewControllerforbiddenbutton"));
        driver.advance(3);
    }
}
