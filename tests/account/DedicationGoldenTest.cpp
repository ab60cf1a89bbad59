// Golden screenshots of the dedication flow: the buddy list with groups open (buddies with and
// without faces, a group still loading), the empty list with its error panel, and the message
// page in both orientations.
#include <gtest/gtest.h>

#include "account/BuddyListFixture.h"

using namespace kit;

class DedicationGoldenTest : public BuddyListTest {
protected:
    void SetUp() override {
        BuddyListTest::SetUp();
        installNavigationBarDrawing();
    }
};

TEST_F(DedicationGoldenTest, BuddyListWithGroupsOpen) {
    open();
    answerGroups({group("1", "我的好友"), group("2", "同学"), group("3", "家人")}, true);
    tapHeader(1);
    answerBuddies(group("1", "我的好友", 4));
    answerFace("20001");
    answerFace("20003");
    tapHeader(2);
    driver.advance(3);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "dedication_buddies_open"));
}

TEST_F(DedicationGoldenTest, EmptyBuddyListShowsTheErrorPanel) {
    open();
    answerGroups({}, false);
    driver.advance(3);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "dedication_buddies_empty"));
}

TEST_F(DedicationGoldenTest, MessagePageInBothOrientations) {
    user->setOrderLeftCount(5);
    open();
    auto b = std::make_shared<KivoBuddy>();
    b->setKivoNum("20001");
    b->setKivoName("小红");
    flow->demandBuddyDidFinishWithBuddy(b, song());
    driver.advance(3);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "dedication_message_landscape"));
    auto page = std::dynamic_pointer_cast<DemandSongVC>(flow->topViewController());
    ASSERT_TRUE(page);
    driver.tap(page->messageBox()->self());
    std::string words;
    for (int i = 0; i < 11; ++i) words += "祝你生日快乐，";
    driver.type(words);
    driver.turn(orientation::Portrait);
    driver.advance(3);
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "dedication_message_portrait"));
}
