// From a tap to the sound, against the local service: the radio page's first channel is tapped
// and plays its first song; then the full-screen player's radio dial is dragged on to the next
// channel, whose first song plays. The capture holds exactly what a direct decode of each song
// gives, and the service's log shows each channel's songs request.
#include <gtest/gtest.h>

#include "online/OnlineSoundFixture.h"
#include "playerui/CycleViewController.h"
#include "playerui/FullViewController.h"
#include "shell/KvRadioCell.h"

using namespace kit;

class RadioSoundTest : public OnlineSoundTest {
protected:
    bool songsOf(const std::string& title) {
        return engine->getListTitle() == title && !engine->getPlayMusicInfoList().empty();
    }
};

TEST_F(RadioSoundTest, ATappedChannelPlaysItsFirstSongAndTheDialMovesOnToTheNextChannel) {
    ASSERT_TRUE(driver.tapText("音乐电台"));
    auto& radio = *tab->radioVC();
    ASSERT_TRUE(waitUntil([&] { return radio.itemsArray().size() == 8; }));
    driver.settle();
    ASSERT_EQ(requestsOf("123").size(), 1u);
    auto row = std::dynamic_pointer_cast<KvRadioCell>(radio.contentTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->radioViews()[0]->line1Lbl()->text(), "88.7MHZ");
    ASSERT_TRUE(driver.tap(row->radioViews()[0]->iconView()->self()));
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("88.7MHZ"));
    ASSERT_TRUE(waitUntil([&] { return songsOf("88.7MHZ"); }));

    auto requests = requestsOf("124");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("<cid>124</cid><gt>7</gt><gl>501</gl><sin>0</sin><ein>59</ein>"), std::string::npos)
        << requests[0];
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("fm501"));
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 20u);
    const LvMediaInfoPtr first = engine->getPlayMusicInfoList()[0];
    EXPECT_EQ(engine->getPlayItem(), first);
    // Played whole: the channel's second song has begun.
    ASSERT_TRUE(playOn([&] { return engine->getPlayItem() != first; }));
    expectStreamIsSong(0, first);
    EXPECT_EQ(delegate->count(1), 0) << "no playback error";

    // The full-screen player's dial stands on the playing channel; dragged one label on, it
    // chooses the next one.
    auto full = std::make_shared<FullViewController>();
    root->addSubview(full->view());
    full->viewWillAppear(false);
    driver.settle();
    auto* dial = full->cycleViewController();
    ASSERT_TRUE(dial);
    ASSERT_EQ(dial->labels()[7]->text(), "88.7MHZ");
    auto at = [&](double x) { return dial->view()->convertPointTo({x, 20}, nullptr); };
    driver.drag(at(420), at(290), 10);
    driver.advance(CycleViewController::kRollDuration + 0.01);
    driver.advance(CycleViewController::kSelectDelay + 0.01);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("90.1MHZ"));
    // The queues heard so far: the first channel's first song and perhaps the start of its second.
    const size_t heard = capture->queueStreams().size();
    ASSERT_TRUE(waitUntil([&] { return songsOf("90.1MHZ"); }));
    requests = requestsOf("124");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].find("<cid>124</cid><gt>7</gt><gl>502</gl><sin>0</sin><ein>49</ein>"), std::string::npos)
        << requests[1];
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("fm502"));
    const LvMediaInfoPtr next = engine->getPlayMusicInfoList()[0];
    EXPECT_EQ(engine->getPlayItem(), next);
    ASSERT_TRUE(playOn([&] { return engine->getPlayItem() != next; }));
    expectStreamIsSong(heard, next);
    EXPECT_EQ(svc().requestsTo(pathOf(next)).size(), 1u) << "the next channel's first song was fetched";
}
