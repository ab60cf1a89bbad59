#pragma once
// A screen (for toasts), fresh protocol, account and dedication singletons, and a fake protocol
// server that keeps every request in flight, so a test posts the answers itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/OrderSongController.h"
#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "protocol/CActionOrderSong.h"
#include "protocol/ProtocolFixture.h"
#include "support/UiTestSupport.h"

using DedicationLog = std::vector<std::string>;

// Writes down every answer it hears: its name, the request kind and the state.
class DedicationListener : public OrderSongDelegate {
public:
    DedicationListener(DedicationLog* log, std::string name) : log_(log), name_(std::move(name)) {}
    void handleResut(const OrderSongInfoPtr& info) override {
        last = info;
        log_->push_back(name_ + (info ? " " + std::to_string(info->requestType()) + "/" +
                                            std::to_string(info->responseState())
                                      : " nil"));
    }
    OrderSongInfoPtr last;

private:
    DedicationLog* log_;
    std::string name_;
};

// A record as the request layer hands it over.
inline OrderSongInfoPtr orderAnswer(int32_t kind, int32_t state = 0) {
    auto info = std::make_shared<OrderSongInfo>();
    info->setRequestType(kind);
    info->setResponseState(state);
    return info;
}

// Posts the request layer's notification for the dedication manager; the code is the message
// number on success, else 72 to 75.
inline void postOrderAnswer(int32_t code, OrderSongInfoPtr info) {
    auto env = std::make_shared<MsgResponseData>(CActionOrderSong::kCmdType, code,
                                                 OrderSongManager::sharedInstanceShared(), nullptr);
    env->setOrderSongInfo(std::move(info));
    kit::NotificationCenter::defaultCenter().post(kit::Notification{CActionOrderSong::kNotification, env, nullptr, {}});
}

// The dedication requests in flight for one message, oldest first.
inline std::vector<CActionOrderSong*> ordersSent(uint32_t message) {
    std::vector<CActionOrderSong*> found;
    for (const auto& a : LvFacade::SharedInstance().messages())
        if (auto* o = dynamic_cast<CActionOrderSong*>(a.get()); o && o->messageNumber() == message) found.push_back(o);
    return found;
}

class DedicationTest : public ProtocolUiTest {
protected:
    static OrderSongManager& manager() { return OrderSongManager::sharedInstance(); }
    static UserManager& users() { return UserManager::shareUserManager(); }
    // A logged-in account with its credential.
    static UserPtr logIn(const std::string& kivo = "10001", bool sarnic = true) {
        auto user = std::make_shared<User>();
        user->setKivoNum(kivo);
        user->setSarnic(sarnic);
        users().setLoginUserForTesting(user);
        users().setA8CRT("crt-" + kivo);
        return user;
    }
    static KivoGroupPtr group(const std::string& id, const std::string& buddy = "10002") {
        auto g = std::make_shared<KivoGroup>();
        g->setGroupId(id);
        auto b = std::make_shared<KivoBuddy>();
        b->setKivoNum(buddy);
        g->addBuddy(b);
        return g;
    }
    testsupport::TempHome home;
    testsupport::FakeProtocolServer server;
    DedicationLog log;
};
