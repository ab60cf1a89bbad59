// One whole login against the local service, through the user manager.
#include <gtest/gtest.h>

#include "LvUtils/StringMD5.h"
#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/store/CredentialStore.h"
#include "protocol/ProtocolFixture.h"
#include "support/ServiceFixture.h"

class UserManagerServiceTest : public lirvo::test::ServiceTest {
protected:
    // The service must be running before its address is read, and the root address must be in
    // place before the login is sent.
    void SetUp() override {
        ServiceTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
    }
    void TearDown() override {
        resetProtocolSingletons();
        ServiceTest::TearDown();
    }
    testsupport::TempHome home;
    kit::ManualClock clock;
};

TEST_F(UserManagerServiceTest, LoginBuildsTheUserFromTheServiceAndFetchesItsFace) {
    auto& users = UserManager::shareUserManager();
    users.setLogintype(1);
    // The password goes in as its MD5 digest, not as plain text.
    users.loginWithID("10001", md5sum("demo1234"), std::nullopt, std::nullopt);
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return users.isLogin(); }, 10.0));
    auto user = users.getLoginUser();
    EXPECT_EQ(user->kivoNum(), "10001");
    EXPECT_EQ(user->nickName(), "小明");
    EXPECT_EQ(user->vipflag(), 1);
    EXPECT_TRUE(user->sarnic());
    std::vector<std::string> tiles;
    // The dedications tile comes first; the lists the service returned follow in their order.
    for (const auto& t : user->userListArray()) tiles.push_back(t->line1String());
    EXPECT_EQ(tiles, (std::vector<std::string>{"我的点歌", "我喜欢", "Driving Mix"}));
    EXPECT_EQ(users.loginStatus(), 2);
    // The service picks the credential, so the test can only ask that there is one.
    EXPECT_FALSE(users.a8CRT().empty());
    const kit::Value id = kit::CredentialStore::shared().get(kKivoIDKEY);
    ASSERT_TRUE(id.string());
    EXPECT_EQ(*id.string(), "10001");
    EXPECT_EQ(kit::CredentialStore::shared().get(kKivoPEDKEY).string(), nullptr) << "only the login screens remember it";
    // The face picture follows from the address the reply gave.
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return users.userFaceImg() != nullptr; }, 10.0));
    EXPECT_FALSE(users.downloadingUserFace());
}
