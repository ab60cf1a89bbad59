// A tour's tap by name presses only what a finger at the view's centre would reach; a view that
// is covered, hidden or absent fails the step instead of pressing whatever lies on top.
#include <gtest/gtest.h>

#include "app/Tour.h"
#include "kit/core/Clock.h"
#include "kit/core/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

class TourTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::LandscapeRight);
        under = button("under", "下面", {100, 100, 200, 60});
        // An opaque panel that takes touches, over the whole of "under".
        auto cover = View::make(Rect{50, 50, 300, 160});
        cover->setBackgroundColor(Color::white());
        root->addSubview(cover);
        free = button("free", "自由", {500, 100, 200, 60});
        hidden = button("hidden", "藏起", {500, 300, 200, 60});
        hidden->setHidden(true);
        driver.settle();
    }
    std::shared_ptr<Button> button(const std::string& label, const std::string& title, const Rect& frame) {
        auto b = std::make_shared<Button>(ButtonType::Custom, frame);
        b->setAccessibilityLabel(label);
        b->setIsAccessibilityElement(true);
        b->setTitle(title, control_state::Normal);
        b->addAction([this, label](Control*) { pressed.push_back(label); }, control_event::TouchUpInside);
        root->addSubview(b);
        return b;
    }
    std::string run(const std::string& script) {
        auto parsed = lirvo::app::parseTour(script);
        if (!parsed.error.empty()) return parsed.error;
        return lirvo::app::runTour(parsed.steps, ::testing::TempDir() + "/tour-shots",
                                   [this](double seconds) { driver.advance(seconds); });
    }

    std::shared_ptr<Button> under, free, hidden;
    std::vector<std::string> pressed;
};

TEST_F(TourTest, ATapByNamePressesOnlyWhatAFingerReaches) {
    struct Case {
        const char* script;
        const char* error;  // what the step's error says, "" when it runs
        std::vector<std::string> pressed;
    } cases[] = {
        {"tap free", "", {"free"}},
        {"tap \"自由\"", "", {"free"}},
        {"tap under", "tour line 1: under is covered by", {}},
        {"tap \"下面\"", "tour line 1: \"下面 is covered by", {}},
        {"tap hidden", "tour line 1: ", {}},
        {"tap absent", "tour line 1: nothing to tap for absent", {}},
        {"wait 1\ntap under\ntap free", "tour line 2: under is covered by", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        pressed.clear();
        const std::string error = run(c.script);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        EXPECT_EQ(error.empty(), std::string(c.error).empty()) << error;
        EXPECT_EQ(pressed, c.pressed);
    }
}

// What moves on by itself (a video's time) is awaited until it shows, never for a fixed time: the
// step goes on as soon as one of its texts shows and fails past its bound; a hidden text is not
// shown.
TEST_F(TourTest, UntilWaitsForOneOfItsTextsWithinItsBound) {
    auto time = std::make_shared<Label>(Rect{100, 400, 200, 30});
    time->setText(" 0:04");
    root->addSubview(time);
    auto tucked = std::make_shared<Label>(Rect{400, 400, 200, 30});
    tucked->setText(" 0:09");
    tucked->setHidden(true);
    root->addSubview(tucked);
    struct Case {
        const char* script;
        const char* error;
        std::vector<std::string> pressed;
        double took;  // the seconds the tour let the app run
    } cases[] = {
        {"until 60 \" 0:07\" \" 0:08\"\ntap free", "", {"free"}, 3.0},
        {"until 2 \" 0:07\"\ntap free", "tour line 1: none of its texts showed within 2 s", {}, 2.0},
        {"until 5 \" 0:09\"", "tour line 1: none of its texts showed within 5 s", {}, 5.0},
        {"until 5 \" 0:04\"", "", {}, 0.0},
        {"until 5", "tour line 1: not understood: until 5", {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        pressed.clear();
        time->setText(" 0:04");
        auto owner = std::make_shared<int>(0);
        kit::performAfter(owner, 3.0, [time] { time->setText(" 0:07"); });
        const double before = kit::Clock::now();
        EXPECT_EQ(run(c.script), c.error);
        EXPECT_NEAR(kit::Clock::now() - before, c.took, 0.15);
        EXPECT_EQ(pressed, c.pressed);
        kit::cancelPerforms(owner.get());
    }
}

TEST_F(TourTest, SwitchesGoToTheServiceTheAppSpeaksTo) {
    auto& service = lirvo::test::testService();
    auto xml = lirvo::service::XmlProtocol::of(service);
    ASSERT_TRUE(xml);
    const std::string before = ProtocolSettings::rootAddress();
    ProtocolSettings::setRootAddress(service.baseUrl() + "/");
    EXPECT_EQ(run("switches list_limit=3 empty_lists=true"), "");
    EXPECT_EQ(xml->switches().listLimit, 3);
    EXPECT_TRUE(xml->switches().emptyLists);
    EXPECT_EQ(run("switches"), "");
    EXPECT_EQ(xml->switches().listLimit, -1);
    EXPECT_FALSE(xml->switches().emptyLists);
    EXPECT_EQ(run("switches list_limit"), "tour line 1: not understood: switches list_limit");
    ProtocolSettings::setRootAddress(before);
}

}  // namespace
