#pragma once
// The online tab against the local service, with real sound: the tab in its own stack on a
// screen, the protocol pointed at the service, and the capture sink of NetPlayerFixture, which
// keeps each queue's samples to compare with a direct decode of the song.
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
    // The protocol requests the service saw whose body holds the text, in order.
    std::vector<std::string> requestsWith(const std::string& text) const {
        std::vector<std::string> bodies;
        for (const auto& r : svc().requestsTo("/"))
            if (r.method == "POST" && r.body.find(text) != std::string::npos) bodies.push_back(r.body);
        return bodies;
    }
    // The list requests of that category the service saw, in order.
    std::vector<std::string> requestsOf(const std::string& cid) const { return requestsWith("<cid>" + cid + "</cid>"); }
    // The queue the capture heard plays exactly the song's decoded samples.
    void expectStreamIsSong(size_t queue, const LvMediaInfoPtr& song) {
        auto streams = capture->queueStreams();
        ASSERT_GT(streams.size(), queue);
        auto direct = testaudio::decodeDirect(fileOf(song));
        EXPECT_EQ(long(streams[queue].sampleRate), direct.rate);
        ASSERT_EQ(streams[queue].samples.size(), direct.samples.size());
        EXPECT_TRUE(streams[queue].samples == direct.samples);
    }
    // The sound captured is exactly one stream, the song's file decoded, and nothing failed.
    void expectPlayedExactly(const LvMediaInfoPtr& song) {
        ASSERT_EQ(capture->queueStreams().size(), 1u);
        expectStreamIsSong(0, song);
        EXPECT_EQ(delegate->count(1), 0) << "no playback error";
    }

    kit::ui::Driver driver;
    std::shared_ptr<kit::Window> window;
    kit::ViewPtr root;
    std::shared_ptr<NetMusicViewController> tab;
    std::shared_ptr<CustomUINavigationController> stack;
};
