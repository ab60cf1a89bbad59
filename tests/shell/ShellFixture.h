#pragma once
// The launched app for shell tests: a throw-away data root, a fresh screen and managers, the
// service address on a closed loopback port (the first session request fails at once), no
// network, and the application delegate launched through kit::Application.
#include <gtest/gtest.h>

#include "LvModel/CMusicDB.h"
#include "LvUtils/AppIndexer.h"
#include "LvUtils/FileManager.h"
#include "LvUtils/LirvoPersist.h"
#include "account/UserManager.h"
#include "kit/core/Application.h"
#include "kit/net/Reachability.h"
#include "kit/ui/ViewController.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/ReachabilityManager.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/RootViewController.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

class ShellTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetManagers();
        kit::ReachabilityMonitor::setOverride(kit::NetworkKind::None);
        ProtocolSettings::setRootAddress("http://127.0.0.1:9/");
    }
    void TearDown() override {
        kit::Application::shared().resetForTesting();
        if (app) app->unregistLirvoAppNotification();
        ReachabilityManager::sharedInstance().stopNotifier();
        app.reset();
        UiTest::TearDown();
        kit::NavigationBar::setDrawHook({});
        resetManagers();
        kit::ReachabilityMonitor::setOverride(std::nullopt);
    }
    static void resetManagers() {
        // The launch starts a library scan on a thread of its own: it is stopped and joined here.
        LvIPodMediaMgr::resetForTesting();
        LirvoPadAppDelegate::resetForTesting();
        kit::Application::shared().resetForTesting();
        AppIndexer::resetSharedForTesting();
        UserManager::resetForTesting();
        LirvoPersist::resetSharedForTesting();
        FileManager::resetSharedForTesting();
        CMusicDB::resetSharedForTesting();
        AppData::resetForTesting();
        CSessionMgr::resetForTesting();
        LvPlayEngine::resetForTesting();
        ProtocolSettings::resetForTesting();
        ReachabilityManager::resetForTesting();
    }
    // Launches the app and lets the remembered tab be selected. Unless it is to be the first run
    // of this release, the release is marked as run before, so no first-run guide covers the
    // main screen.
    void launch(bool firstRun = false) { launch(std::make_shared<LirvoPadAppDelegate>(), firstRun); }
    // The same with a delegate of the test's own.
    void launch(std::shared_ptr<LirvoPadAppDelegate> delegate, bool firstRun = false) {
        if (!firstRun) LirvoPersist::sharePersist()->isFirstRunning();
        app = std::move(delegate);
        kit::Application::shared().setDelegate(app);
        kit::Application::shared().launch();
        driver.settle();
    }
    std::shared_ptr<RootViewController> rootStack() const { return app->iRootViewController(); }
    std::shared_ptr<MainViewController> mainScreen() const {
        auto& stack = rootStack()->viewControllers();
        return stack.size() > 1 ? std::dynamic_pointer_cast<MainViewController>(stack[1]) : nullptr;
    }

    testsupport::TempHome home;
    std::shared_ptr<LirvoPadAppDelegate> app;
};
