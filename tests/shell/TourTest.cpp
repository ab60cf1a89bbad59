// A tour's tap by name presses only what a finger at the view's centre would reach; a view that
// is covered, hidden or absent fails the step instead of pressing whatever lies on top.
#include <gtest/gtest.h>

#include "app/Tour.h"
#include "kit/ui/Button.h"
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
