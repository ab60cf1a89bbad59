// The buddy list against posted answers: the groups answer with and without sent dedications,
// opening and closing groups, lazy face pictures, the error states and choosing a buddy.
#include <gtest/gtest.h>

#include "account/BuddyListFixture.h"

using namespace kit;
using Texts = std::vector<std::string>;

// Follows the list from its request to the groups answer. With hasSend true the recent group goes
// in front of the posted groups, so two posted groups make three sections, and section 0 is not
// the first posted one.
TEST_F(BuddyListTest, GroupsAnswerListsTheRecentGroupFirstEachWithItsLoadingRow) {
    open();
    EXPECT_EQ(flow->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    EXPECT_EQ(list->title(), "月亮代表我的心");
    EXPECT_EQ(list->view()->frame(), (Rect{0, 44, 540, 576}));
    ASSERT_EQ(ordersSent(86).size(), 1u) << "appearing asks for the groups";
    EXPECT_TRUE(list->isHaveRequest());
    EXPECT_FALSE(list->activityView()->isHidden());
    // The indicator stands at x 130 while the list loads and at x 150 once the answer turned out
    // empty, as the next test checks.
    EXPECT_EQ(list->activityView()->frame().x(), 130);
    EXPECT_EQ(list->activityView()->activityTip()->text(), "正在获取好友列表...");
    answerGroups({group("1", "我的好友"), group("2", "同学")}, true);
    EXPECT_FALSE(list->isHaveRequest());
    EXPECT_EQ(headers(), (Texts{"最近点歌", "我的好友", "同学"}));
    EXPECT_TRUE(list->activityView()->isHidden());
    EXPECT_TRUE(list->connectErrorView()->isHidden());
    for (int s = 0; s < 3; ++s) {
        const auto& info = list->sectionInfoArray()[s];
        EXPECT_FALSE(info->open());
        // The row count follows the open flag, not the data: a closed group reports 0 rows
        // although it already holds one placeholder buddy and one row height of 60.
        EXPECT_EQ(list->buddyTableView()->numberOfRowsInSection(s), 0) << "closed";
        ASSERT_EQ(info->group()->buddies().size(), 1u);
        EXPECT_EQ(info->group()->buddies()[0]->statusStr(), "正在拉取好友列表...");
        // The placeholder wraps no buddy and carries just a status text. That is what sets a
        // loading row apart from a row that can be chosen.
        EXPECT_FALSE(info->group()->buddies()[0]->buddy());
        EXPECT_EQ(info->rowHeights(), (std::vector<double>{60}));
    }
    // "resent" is the id the list itself gives the recent group; it stays even when a later answer
    // brings a group with another id.
    EXPECT_EQ(list->groups()[0]->groupId(), "resent");
    EXPECT_EQ(list->openSectionIndex(), DemandBuddysVC::kNoOpenSection);
    EXPECT_EQ(list->uniformRowHeight(), 60);
}

// An empty answer has two forms. Without sent dedications there is no section, and the indicator
// keeps its tip on screen; with them the recent group is still listed, so the indicator is hidden
// and its tip is blank. The error panel shows in both.
TEST_F(BuddyListTest, NoGroupsShowTheErrorPanelAndTheEmptyTip) {
    struct Case {
        bool hasSend;
        Texts headers;
        bool indicatorShown;
    } cases[] = {{false, {}, true}, {true, {"最近点歌"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hasSend);
        // The manager outlives a flow and keeps answers, so each case takes a new one. This must
        // come before open(), because the posted answers are addressed to the manager that is
        // current at that moment.
        OrderSongManager::resetForTesting();
        open();
        answerGroups({}, c.hasSend);
        EXPECT_EQ(headers(), c.headers);
        EXPECT_FALSE(list->connectErrorView()->isHidden()) << "the panel text stays";
        EXPECT_EQ(list->connectErrorView()->contentView()->text(), "您还没有好友。");
        EXPECT_EQ(list->connectErrorView()->frame(), (Rect{95, 198, 354, 109}));
        EXPECT_EQ(list->activityView()->isHidden(), !c.indicatorShown);
        EXPECT_EQ(list->activityView()->frame().x(), 150);
        EXPECT_EQ(list->activityView()->activityTip()->text(), c.indicatorShown ? "获取好友列表为空." : "");
        // The spinner has stopped even in the case where the indicator view stays visible to carry
        // the tip.
        EXPECT_FALSE(list->activityView()->activityView()->isAnimating());
        // The presenter must be free again before the next round presents its own flow.
        presenter->dismissViewControllerAnimated(false);
    }
}

// A normal group is loaded at its first opening and then kept, while the recent group is loaded
// again at each opening. The counts from ordersSent() are running totals, since the fake server
// never finishes a request.
TEST_F(BuddyListTest, OpeningGroupsLoadsThemOnceAndTheRecentGroupEveryTime) {
    open();
    answerGroups({group("1", "我的好友"), group("2", "同学")}, true);
    ASSERT_TRUE(tapHeader(1));
    EXPECT_EQ(rows(1), (Texts{"~正在拉取好友列表..."}));
    EXPECT_EQ(list->openSectionIndex(), 1);
    ASSERT_EQ(ordersSent(84).size(), 1u);
    EXPECT_EQ(ordersSent(84)[0]->orderInfo()->requestGroupId(), "1");
    // The answer replaces the placeholder: one loading row becomes three buddy rows, and the row
    // heights grow from one to three with them.
    answerBuddies(group("1", "我的好友", 3));
    EXPECT_EQ(rows(1), (Texts{"好友20001", "好友20002", "好友20003"}));
    EXPECT_TRUE(list->groups()[1]->isUpdateAlready());
    EXPECT_EQ(list->sectionInfoArray()[1]->countOfRowHeights(), 3u);
    // A second group opens beside the first; closing any forgets the open section.
    ASSERT_TRUE(tapHeader(2));
    // The index holds the section opened last, not the set of open ones. Here it goes 1, 2, then
    // none when section 1 closes, although section 2 is still open.
    EXPECT_EQ(list->openSectionIndex(), 2);
    EXPECT_EQ(rows(1).size(), 3u) << "the first stays open";
    ASSERT_TRUE(tapHeader(1));
    EXPECT_TRUE(rows(1).empty());
    EXPECT_EQ(list->openSectionIndex(), DemandBuddysVC::kNoOpenSection);
    EXPECT_TRUE(list->sectionInfoArray()[2]->open());
    ASSERT_TRUE(tapHeader(1));
    EXPECT_EQ(rows(1).size(), 3u);
    EXPECT_EQ(ordersSent(84).size(), 2u) << "group 2 asked once, group 1 not again";
    // An answer for a group no longer listed changes nothing.
    const auto before = list->groups();
    answerBuddies(group("7", "别人", 2));
    // The copy taken before holds group pointers, so equality means the very same group objects in
    // the same order.
    EXPECT_EQ(list->groups(), before);
    // The recent group shows its loading row and asks the server each time it opens.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(tapHeader(0));
        EXPECT_EQ(rows(0), (Texts{"~正在拉取好友列表..."}));
        EXPECT_EQ(ordersSent(85).size(), size_t(round));
        // The answer's group id differs from "resent", so the recent group cannot be found by id
        // as the others are; the kind of answer decides where these buddies go.
        answerRecent(group("TempGroupId", "", 2, 30001));
        EXPECT_EQ(rows(0), (Texts{"好友30001", "好友30002"}));
        EXPECT_EQ(list->groups()[0]->groupId(), "resent");
        // The flag that marks group 1 as loaded stays clear here, in line with the new request at
        // the next opening.
        EXPECT_FALSE(list->groups()[0]->isUpdateAlready());
        ASSERT_TRUE(tapHeader(0));
    }
}

// The manager's cache outlives the list: a second flow gets its groups and buddies without a new
// request and without a posted answer.
TEST_F(BuddyListTest, ACachedGroupFillsAtOnceAndAsksNothingLater) {
    open();
    // No dedications were sent, so there is no recent group and the first posted group is section
    // 0.
    answerGroups({group("1", "我的好友")}, false);
    tapHeader(0);
    answerBuddies(group("1", "我的好友", 2));
    presenter->dismissViewControllerAnimated(false);
    list.reset();
    // A new flow: groups and buddies come from the manager's cache within the calls.
    open();
    // Still the one request of the first flow; the second list was filled while it appeared.
    EXPECT_EQ(ordersSent(86).size(), 1u);
    EXPECT_EQ(headers(), (Texts{"我的好友"}));
    EXPECT_TRUE(list->isHaveRequest()) << "a cached groups answer leaves the flag set";
    ASSERT_TRUE(tapHeader(0));
    // No answer is posted after the tap, so these rows can only come from the cache.
    EXPECT_EQ(rows(0), (Texts{"好友20001", "好友20002"}));
    EXPECT_EQ(ordersSent(84).size(), 1u);
    tapHeader(0);
    tapHeader(0);
    EXPECT_EQ(ordersSent(84).size(), 1u);
}

// Follows face pictures from the request to the rows. A posted group asks for its first 50 faces
// and a recent group for its first 20; isPulling marks a buddy whose picture is awaited.
TEST_F(BuddyListTest, FirstFacesAreAskedOnArrivalAndOneAnswerServesEveryWaitingBuddy) {
    open();
    answerGroups({group("1", "我的好友")}, true);
    tapHeader(1);
    answerBuddies(group("1", "我的好友", 60));
    const auto& many = list->groups()[1]->buddies();
    // 60 buddies arrive and indexes 0 to 49 are asked, so 49 is pulling and 50 is not.
    EXPECT_EQ(facesAsked(), 50u);
    EXPECT_TRUE(many[49]->isPulling());
    EXPECT_FALSE(many[50]->isPulling());
    tapHeader(0);
    answerRecent(group("TempGroupId", "", 30, 20001));
    // 50 + 20 = 70. Accounts 20001 to 20020 are in both groups and are asked once for each, so a
    // wait in one group does not spare the other.
    EXPECT_EQ(facesAsked(), 70u) << "the first 20 of the recent group";
    const auto& recent = list->groups()[0]->buddies();
    EXPECT_TRUE(recent[19]->isPulling());
    EXPECT_FALSE(recent[20]->isPulling());
    // One answer fills the account's waiting rows in every group, and the open rows show it.
    answerFace("20001");
    ASSERT_TRUE(many[0]->iconImage());
    EXPECT_FALSE(many[0]->isPulling());
    // Both rows hold the same picture object, not two copies.
    EXPECT_EQ(recent[0]->iconImage(), many[0]->iconImage());
    EXPECT_FALSE(recent[0]->isPulling());
    auto cell = std::dynamic_pointer_cast<KvBuddyCell>(list->buddyTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell) << "the recent group's first row is in sight";
    EXPECT_EQ(cell->buddyView()->buddy(), recent[0]);
    // A failed face leaves its buddy waiting for good; a pictured buddy is not asked again.
    answerFace("20002", kResultTimeout);
    // The failure comes without a holder and so names no account; nothing tells the list which
    // buddy to release.
    EXPECT_TRUE(many[1]->isPulling());
    list->requestHeaderIconByBuddy(many[1]);
    // Two different reasons to skip a request: buddy 1 is still pulling, buddy 0 already has its
    // picture. The total stays at 70.
    list->requestHeaderIconByBuddy(many[0]);
    EXPECT_EQ(facesAsked(), 70u);
    // Another screen's answer is not taken.
    auto other = std::make_shared<int>();
    CCmdHeaderIcon holder;
    holder.setAccount(std::string("20003"));
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    holder.setPicture(std::make_shared<ImageData>(ImageData{2, 2, std::vector<uint8_t>(16, 9)}));
    NotificationCenter::defaultCenter().post(kIconNotification, std::make_shared<MsgResponseData>(10, 8, other, &holder));
    // The holder names a buddy who is waiting, but the envelope is addressed to another receiver,
    // so the picture is not used.
    EXPECT_FALSE(many[2]->iconImage());
}

// Faces past the first 50 are loaded lazily. With 70 buddies, indexes 50 to 69 are left for the
// moment when scrolling stops.
TEST_F(BuddyListTest, TheOtherFacesAreAskedForRowsInSightWhenScrollingStops) {
    open();
    answerGroups({group("1", "我的好友")}, false);
    tapHeader(0);
    answerBuddies(group("1", "我的好友", 70));
    // This local hides the fixture's rows() helper for the rest of the test.
    const auto& rows = list->groups()[0]->buddies();
    ASSERT_EQ(facesAsked(), 50u);
    auto* table = list->buddyTableView();
    // A flick down the list: nothing is asked while it glides, the rows in sight when it stops.
    table->scrollToRowAtIndexPath({0, 55}, TableViewScrollPosition::Top, false);
    // The touches are given in window coordinates, while y counts from the content offset to land
    // in the visible part. Moving the finger up by 150 points scrolls towards the end.
    const Point from = table->convertPointTo({270, table->contentOffset().y + 400}, nullptr);
    const Point to = table->convertPointTo({270, table->contentOffset().y + 250}, nullptr);
    driver.fling(from, to);
    ASSERT_TRUE(table->isDecelerating());
    EXPECT_EQ(facesAsked(), 50u) << "still moving";
    // Ten seconds give the glide time to end; the requests are expected at its end and not at the
    // lifting of the finger.
    clock.advance(10);
    ASSERT_FALSE(table->isDecelerating());
    size_t inSight = 0;
    // Counts buddy cells alone, because loading cells have no face to ask for.
    for (const auto& cell : table->visibleCells()) inSight += dynamic_cast<KvBuddyCell*>(cell.get()) != nullptr;
    ASSERT_GT(inSight, 5u);
    EXPECT_EQ(facesAsked(), 50u + inSight) << "the rows in sight, all past the first 50";
    // Index 69 is the last buddy, so the glide reached the end of the list.
    EXPECT_TRUE(rows[69]->isPulling());
    // Back at the top the visible rows belong to the first 50, which are already pulling, so a
    // stop there adds no request.
    table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, false);
    driver.drag(table->convertPointTo({270, 300}, nullptr), table->convertPointTo({270, 260}, nullptr));
    clock.advance(2);
    EXPECT_EQ(facesAsked(), 50u + inSight) << "rows asked before are not asked again";
}

// Where a failure is shown depends on the content: the panel while no group is listed, a toast
// over the list otherwise. The same table of states and texts runs through both.
TEST_F(BuddyListTest, ErrorStatesGoToThePanelWhenEmptyElseToAToast) {
    // Several states share a text: 2 with 6, 3 with 4, and 7 with 11. State 11 is the last one
    // that is reported.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "请先登录，再给好友点歌吧。"},        {2, "点歌服务器忙，休息一下，等会再点吧。"},
        {6, "点歌服务器忙，休息一下，等会再点吧。"}, {3, "很抱歉，没找到您要点播的歌曲。"},
        {4, "很抱歉，没找到您要点播的歌曲。"},    {5, "很抱歉，TA还不是您的好友，不能给TA点歌。"},
        {7, "网络连接异常，请检查网络后重试。"},    {11, "网络连接异常，请检查网络后重试。"},
    };
    open();
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(state);
        answerGroups({}, false, state);
        EXPECT_FALSE(list->connectErrorView()->isHidden());
        EXPECT_EQ(list->connectErrorView()->contentView()->text(), text);
        EXPECT_TRUE(list->activityView()->isHidden());
        EXPECT_FALSE(toast());
    }
    // The text still on the panel is the one state 11 left in the loop before.
    answerGroups({}, false, 12);
    EXPECT_EQ(list->connectErrorView()->contentView()->text(), "网络连接异常，请检查网络后重试。") << "above 11: ignored";
    // The panel's reload asks the count; a positive count asks the groups, none says so.
    ASSERT_TRUE(driver.tap(list->connectErrorView()->reloadButton()->self()));
    ASSERT_EQ(ordersSent(87).size(), 1u);
    // The panel goes away as soon as reload is tapped, before the count is answered. A count of 0
    // brings it back, which makes the second tap on the button possible.
    EXPECT_TRUE(list->connectErrorView()->isHidden());
    answerLeft(0);
    EXPECT_EQ(list->connectErrorView()->contentView()->text(), "很抱歉，您今天的点歌数已用完，明天再给好友点歌吧。");
    driver.tap(list->connectErrorView()->reloadButton()->self());
    answerLeft(2);
    // One request from appearing and one after the count of 2; the count of 0 added none.
    EXPECT_EQ(ordersSent(86).size(), 2u);
    answerGroups({group("1", "我的好友"), group("2", "同学")}, false);
    // With groups listed, a failure is a toast at (80, 200) and waiting rows say so.
    tapHeader(0);
    tapHeader(1);
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(state);
        // The answer names group 1, yet the placeholder of group 2 changes its text as well.
        answerBuddies(group("1", "我的好友"), state);
        driver.settle();
        ToastView* t = toast();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->frame().origin, (Point{80, 200}));
        EXPECT_NE(driver.findText(text), nullptr);
        EXPECT_EQ(rows(0), (Texts{"~拉取列表失败..."}));
        EXPECT_EQ(rows(1), (Texts{"~拉取列表失败..."}));
        // toast() returns the first toast it finds, so time passes before the next state raises
        // its own.
        driver.advance(4);
    }
}

// A choice can be refused by the row (a placeholder), by the account (the user's own) or by the
// flag isHaveClickSelected, which blocks a second choice until the list is shown again.
TEST_F(BuddyListTest, ChoosingABuddyPushesOneMessagePage) {
    open();
    answerGroups({group("1", "我的好友"), group("2", "同学")}, false);
    tapHeader(0);
    auto g = group("1", "我的好友", 2, 10000);  // 10001 is the user
    answerBuddies(g);
    tapHeader(1);
    auto* table = list->buddyTableView();
    // A loading row does nothing.
    driver.tap(table->cellForRowAtIndexPath({1, 0}));
    EXPECT_EQ(flow->viewControllers().size(), 1u);
    // The user's own account.
    driver.tap(table->cellForRowAtIndexPath({0, 1}));
    EXPECT_NE(driver.findText("很抱歉，无法给自己点歌。"), nullptr);
    EXPECT_EQ(toast()->frame().origin, (Point{80, 200}));
    EXPECT_EQ(flow->viewControllers().size(), 1u);
    // A refused choice leaves the flag clear; otherwise the next valid choice would be blocked.
    EXPECT_FALSE(list->isHaveClickSelected());
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row is deselected";
    // Two quick choices push one page.
    list->didSelectRowAtIndexPath(table, {0, 0});
    // The second call comes with no time passing, before the push can finish, so the flag alone
    // has to stop it.
    list->didSelectRowAtIndexPath(table, {0, 0});
    driver.advance(1);
    ASSERT_EQ(flow->viewControllers().size(), 2u);
    auto page = std::dynamic_pointer_cast<DemandSongVC>(flow->topViewController());
    ASSERT_TRUE(page);
    // The page holds the same buddy object that came in the posted group.
    EXPECT_EQ(page->sentBuddy(), g->buddyArray()->at(0));
    EXPECT_EQ(page->musicInfo()->musicId(), "9");
    // Back: the cached groups come again, every group closed, and a buddy can be chosen again.
    ASSERT_TRUE(driver.tap("dcDemandSongVCbackButton"));
    driver.advance(1);
    ASSERT_EQ(flow->viewControllers().size(), 1u);
    EXPECT_FALSE(list->isHaveClickSelected());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    tapHeader(0);
    // One request for each of the two groups from before the push; opening group 1 again adds
    // none.
    EXPECT_EQ(ordersSent(84).size(), 2u) << "filled from the manager's cache";
    driver.tap(table->cellForRowAtIndexPath({0, 0}));
    driver.advance(1);
    EXPECT_EQ(flow->viewControllers().size(), 2u);
    // The close button ends the flow.
    ASSERT_TRUE(driver.tap("dcDemandSongVCcloseButton"));
    driver.advance(1);
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(BuddyListTest, TheListsCloseButtonEndsTheFlow) {
    open();
    ASSERT_TRUE(driver.tap("dcDemandBuddysVCcloseButton"));
    driver.advance(1);
    EXPECT_FALSE(presenter->presentedViewController());
}

// The entry first asks for the dedications left and presents 0.1 seconds after a positive count:
// nothing at 0.09, the flow at 0.09 + 0.01.
TEST_F(BuddyListTest, TheEntryPresentsTheFlowATenthAfterAGoodAnswer) {
    auto& entry = OrderSongController::sharedInstance();
    entry.showDemandNCWithUIViewController(presenter, song());
    answerLeft(3);
    driver.advance(0.09);
    EXPECT_FALSE(presenter->presentedViewController());
    driver.advance(0.01);
    auto shown = std::dynamic_pointer_cast<DemandSongNC>(presenter->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isNavigationBarHidden());
    EXPECT_EQ(shown->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    auto root = std::dynamic_pointer_cast<DemandBuddysVC>(shown->viewControllers().front());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->musicInfo()->musicId(), "9");
    EXPECT_EQ(root->parent(), shown);
    // No groups answer was posted, so the list is on screen but still empty.
    EXPECT_TRUE(root->groups().empty());
    // Lets the presentation finish before close() starts the dismissal.
    driver.advance(1);
    shown->close();
    driver.advance(1);
}

// The row heights are edited through single-index and index-set calls; the steps below build on
// one another.
TEST_F(BuddyListTest, SectionInfoRowHeightAccessors) {
    SectionInfo s;
    s.insertObject(60, 0);
    s.insertObject(40, 1);
    // Indexes are positions in the finished array: {60, 40} with 10 at 0 and 20 at 3 becomes {10,
    // 60, 40, 20}.
    s.insertRowHeights({10, 20}, {0, 3});
    EXPECT_EQ(s.rowHeights(), (std::vector<double>{10, 60, 40, 20}));
    double buf[2] = {};
    s.getRowHeights(buf, 1, 2);
    EXPECT_EQ(buf[0], 60);
    EXPECT_EQ(buf[1], 40);
    s.replaceObjectInRowHeightsAtIndex(0, 11);
    s.replaceRowHeightsAtIndexes({1, 2}, {61, 41});
    EXPECT_EQ(s.objectInRowHeightsAtIndex(2), 41);
    // Both indexes refer to the array before the removal: {11, 61, 41, 20} loses 11 and 20.
    // Removing 0 first and then 3 from the shortened array would miss the 20.
    s.removeRowHeightsAtIndexes({0, 3});
    EXPECT_EQ(s.rowHeights(), (std::vector<double>{61, 41}));
    // Out of range: nothing changes.
    s.insertObject(1, 9);
    s.removeObjectFromRowHeightsAtIndex(5);
    // Index 0 is valid and 4 is not, and the height at 0 stays 61: one bad index stops the whole
    // replacement.
    s.replaceRowHeightsAtIndexes({0, 4}, {1, 1});
    s.getRowHeights(buf, 1, 5);
    EXPECT_EQ(s.countOfRowHeights(), 2u);
    EXPECT_EQ(s.objectInRowHeightsAtIndex(0), 61);
    s.removeAllObjectsFromRowHeights();
    EXPECT_EQ(s.countOfRowHeights(), 0u);
}
