#pragma once
// The online tab against the local service, for tests that follow a tap to the sound: the
// streaming player with its capture (NetPlayerFixture), fresh protocol singletons pointed at the
// service, and the tab in its stack on a landscape screen, shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "online/NetHomePageCacheManager.h"
#include "online/OnlineFixture.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "support/AudioTestFiles.h"
#include "support/NetPlayerFixture.h"

class OnlineSoundTest : public testsupport::NetPlayerFixture {
protected:
    void SetUp() override {
        NetPlayerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The fixture's manual clock exists only now.
        driver = kit::ui::Driver{kit::Clock::manual()};
        resetProtocolSingletons();
        AppIndexer::resetSharedForTesting();
        NetHomePageCacheManager::resetForTesting();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        lirvo::service::XmlProtocol::of(svc())->setSwitches({});
        kit::Display::shared().resetForTesting();
        kit::Display::shared().setStatusBarOrientation(kit::orientation::LandscapeRight);
        window = kit::Window::create();
        root = kit::View::make();
        window->setRootView(root);
        window->makeKeyAndVisible();
        tab = NetMusicViewController::create();
        stack = CustomUINavigationController::create(tab);
        tab->setFatherDelegate(stack);
        root->addSubview(stack->view());
        stack->viewWillAppear(false);
        driver.settle();
    }
    void TearDown() override {
        if (tab) tab->viewWillDisappear(false);
        tab.reset();
        stack.reset();
        root.reset();
        window.reset();
        kit::Display::shared().resetForTesting();
        resetProtocolSingletons();
        AppIndexer::resetSharedForTesting();
        NetHomePageCacheManager::resetForTesting();
        NetPlayerFixture::TearDown();
    }
    // The protocol requests the service saw whose body holds the text.
    std::vector<std::string> requestsWith(const std::string& text) const {
        std::vector<std::string> bodies;
        for (const auto& r : svc().requestsTo("/"))
            if (r.method == "POST" && r.body.find(text) != std::string::npos) bodies.push_back(r.body);
        return bodies;
    }
    // The sound captured is exactly one stream, the song's file decoded, and nothing failed.
    void expectPlayedExactly(const LvMediaInfoPtr& song) {
        auto streams = capture->queueStreams();
        ASSERT_EQ(streams.size(), 1u);
        auto direct = testaudio::decodeDirect(fileOf(song));
        EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
        ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
        EXPECT_TRUE(streams[0].samples == direct.samples);
        EXPECT_EQ(delegate->count(1), 0) << "no playback error";
    }

    kit::ui::Driver driver;
    std::shared_ptr<kit::Window> window;
    kit::ViewPtr root;
    std::shared_ptr<NetMusicViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
};
