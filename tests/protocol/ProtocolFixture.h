#pragma once
// Shared set-up of the session and action tests: a fresh home, manual clock, fake server and
// fresh singletons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/OrderSongController.h"
#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/Hourglass.h"
#include "protocol/MsgResponseData.h"
#include "protocol/NetworkRobot.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/StatisticManager.h"
#include "support/FakeProtocolPost.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

class SessionCaller : public MCheckSession {
public:
    explicit SessionCaller(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void ResponseCallBack(unsigned flag) override { log_->push_back(name_ + ":" + std::to_string(flag)); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Records every envelope posted on one notification name.
struct Received {
    int32_t cmdId;
    int32_t code;
    std::shared_ptr<void> delegate;
    bool hasHolder;  // the holder itself is gone after the notification
    MsgResponseDataPtr envelope;
};

class Listener {
public:
    explicit Listener(const std::string& name) {
        obs_ = kit::NotificationCenter::defaultCenter().addObserver(name, [this](const kit::Notification& n) {
            auto env = n.objectAs<MsgResponseData>();
            got.push_back({env ? env->cmdId() : -1, env ? env->actionCmdId() : -1, env ? env->delegate() : nullptr,
                           env && env->pData() != nullptr, env});
            if (onPost) onPost(n);
        });
    }
    std::vector<Received> got;
    std::function<void(const kit::Notification&)> onPost;

private:
    kit::Observation obs_;
};

// Fresh facade, session, account, dedication, statistics, data hub, protocol objects and protocol settings.
inline void resetProtocolSingletons() {
    LvFacade::resetForTesting();
    CSessionMgr::resetForTesting();
    NetworkRobot::resetForTesting();
    ProtocolBase::resetHostsForTesting();
    Hourglass::resetForTesting();
    UserManager::resetForTesting();
    OrderSongManager::resetForTesting();
    OrderSongController::resetForTesting();
    StatisticManager::resetForTesting();
    ProtocolSettings::resetForTesting();
    AppData::resetForTesting();
}

// A screen over fresh protocol singletons, for tests of pages that talk to the service.
class ProtocolUiTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProtocolSingletons();
        makeScreen();
    }
    void TearDown() override {
        resetProtocolSingletons();
        UiTest::TearDown();
    }
};

class ProtocolFixture : public ::testing::Test {
protected:
    void SetUp() override { resetProtocolSingletons(); }
    void TearDown() override { resetProtocolSingletons(); }
    CSessionMgr& session() { return CSessionMgr::SharedInstance(); }
    // Opens a session through the fake server.
    void openSession(const std::string& sid = "S-1") {
        auto caller = std::make_shared<SessionCaller>(&sessionLog, "setup");
        session().CheckSession(caller);
        ASSERT_TRUE(server.last());
        ASSERT_TRUE(server.last()->reply(testsupport::FakeProtocolServer::sessionReply(sid)));
    }

    testsupport::TempHome home;
    kit::ManualClock clock;
    testsupport::FakeProtocolServer server;
    std::vector<std::string> sessionLog;
};
