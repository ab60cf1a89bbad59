// The application delegate's voice dialogs: both come as a 267 x 281 sheet centred on the
// screen as if 274 high, in either orientation; voice input starts before it shows, the older
// dialog starts nothing.
#include <gtest/gtest.h>

#include "search/AudioSearchController.h"
#include "search/VoiceInputVC.h"
#include "shell/ShellFixture.h"

using namespace kit;

namespace {

class Heard : public VoiceInputVCDelegate, public AudioSearchDelegate {
public:
    void voiceInputCanceled(VoiceInputVC*) override {}
    void voiceInputError(VoiceInputVC*, const std::string& text) override { errors.push_back(text); }
    void voiceInputDone(VoiceInputVC*, const std::vector<AudioResultPtr>&) override {}
    std::vector<std::string> errors;
};

class VoicePresentersTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        launch();
    }
};

TEST_F(VoicePresentersTest, BothVoiceDialogsSitInTheMiddleOfTheScreen) {
    struct Case {
        int orientation;
        Rect frame;
    } cases[] = {{orientation::LandscapeRight, {378.5, 237, 267, 281}}, {orientation::Portrait, {250.5, 365, 267, 281}}};
    auto heard = std::make_shared<Heard>();
    for (auto& c : cases) {
        driver.turn(c.orientation);
        app->showPeltoAudioSearchController(heard);
        auto voice = std::dynamic_pointer_cast<VoiceInputVC>(rootStack()->presentedViewController());
        ASSERT_TRUE(voice);
        // Started before it showed: with no microphone here, the start failed.
        EXPECT_EQ(heard->errors.size(), c.orientation == orientation::Portrait ? 2u : 1u);
        EXPECT_EQ(voice->view()->superview()->frame(), c.frame);
        driver.advance(1);
        EXPECT_EQ(voice->eVoiceInputStatus(), 3);
        voice->onTouchUpInsideSpeakCancel();
        driver.advance(1);
        EXPECT_FALSE(rootStack()->presentedViewController());

        app->showAudioSearchController(heard);
        auto older = std::dynamic_pointer_cast<AudioSearchController>(rootStack()->presentedViewController());
        ASSERT_TRUE(older);
        EXPECT_EQ(older->view()->superview()->frame(), c.frame);
        older->rightBtnPressedInAudioSearchView(nullptr);
        driver.advance(1);
        EXPECT_FALSE(rootStack()->presentedViewController());
    }
}

}  // namespace
