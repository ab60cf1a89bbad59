// The user manager against posted replies: the login reply table, automatic login, logout, the
// face picture and the listeners.
#include <gtest/gtest.h>

#include "LvModel/KvFolder.h"
#include "LvModel/LvMediaInfo.h"
#include "LvUtils/StringMD5.h"
#include "Utils/Parser/CCmdHeaderIcon.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/UserManager.h"
#include "kit/store/CredentialStore.h"
#include "protocol/CActionFavoList.h"
#include "protocol/ProtocolFixture.h"
#include "shell/LirvoPadAppDelegate.h"

namespace {

using Log = std::vector<std::string>;

// Records what the application delegate resumes after a login.
class ResumingApp : public LirvoPadAppDelegate {
public:
    // The log is borrowed. The fixture declares it before this object and the recorder, so it is
    // destroyed after both.
    explicit ResumingApp(Log* log) : log_(log) {}
    void showDemandNC(const std::shared_ptr<LvMediaInfo>& song) override {
        log_->push_back("demand " + (song ? song->songName() : "nil"));
    }
    void checkAndDownloadSong(const std::shared_ptr<LvMediaInfo>& song) override {
        log_->push_back("download " + (song ? song->songName() : "nil"));
    }

private:
    Log* log_;
};

class Recorder : public UserLoginDelegate {
public:
    Recorder(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    // A notification without an envelope is logged as -1, which keeps it apart from the real
    // result codes used here.
    void handleUserLoginResult(const kit::Notification& reply, int32_t type) override {
        auto env = reply.objectAs<MsgResponseData>();
        log_->push_back(name_ + " login " + std::to_string(env ? env->actionCmdId() : -1) + " type " +
                        std::to_string(type));
    }
    void handleUserLogout() override { log_->push_back(name_ + " logout"); }

private:
    Log* log_;
    std::string name_;
};

std::unique_ptr<CNormalListItem> listRow(const std::string& name, const std::string& id, int count,
                                         const std::string& version) {
    auto row = std::make_unique<CNormalListItem>();
    row->setSongName(name);
    row->setListId(id);
    row->setCount(count);
    row->setListVersion(version);
    return row;
}

kit::ImageData picture() {
    kit::ImageData d;
    d.width = d.height = 4;
    // Four bytes for each of the 4 by 4 pixels, 64 in all.
    d.rgba.assign(4 * 4 * 4, 200);
    return d;
}

}  // namespace

class UserManagerTest : public ProtocolFixture {
protected:
    // The delegate must be in place before a login succeeds, because the user manager calls it to
    // resume a waiting action. TearDown removes it before the base fixture is taken down.
    void SetUp() override {
        ProtocolFixture::SetUp();
        LirvoPadAppDelegate::setShareInstance(app);
        users().registerLoginService(listener);
    }
    void TearDown() override {
        LirvoPadAppDelegate::resetForTesting();
        ProtocolFixture::TearDown();
    }
    static UserManager& users() { return UserManager::shareUserManager(); }
    static kit::CredentialStore& credentials() { return kit::CredentialStore::shared(); }
    // Delivers a reply as if the network had answered. The holder is a plain pointer to an object
    // the caller owns, often on its stack; that works because the notification is handled before
    // post returns. The delegate names the requester, and the user manager ignores replies meant
    // for another.
    static void post(const std::string& name, int32_t code, CCmdBase* holder,
                     std::shared_ptr<void> delegate = UserManager::shareUserManagerShared()) {
        auto env = std::make_shared<MsgResponseData>(CActionFavoList::kCmdType, code, delegate, holder);
        kit::NotificationCenter::defaultCenter().post(kit::Notification{name, env, nullptr, {}});
    }
    // A successful login reply for the account.
    static void fillLogin(CCmdNormalList& h, const std::string& account = "10001", int level = 1) {
        h.setAccount(account);
        h.setNickName("小明");
        h.setSarnic(level);
        h.setCredential("crt-1");
        h.setFaceUrl("http://127.0.0.1:9/face/10001.png");
    }
    // A remembered credential; "-" when absent.
    static std::string remembered(const char* name) {
        const kit::Value v = credentials().get(name);
        return v.string() ? *v.string() : "-";
    }
    // Sends a login and answers it with a success.
    void logIn(const std::string& account = "10001", int level = 1) {
        users().loginWithID(account, md5sum("demo1234"), std::nullopt, std::nullopt);
        CCmdNormalList h;
        fillLogin(h, account, level);
        post("LoginNotification", 51, &h);
    }
    // How many requests of one message are in flight.
    static size_t sent(uint32_t message) {
        size_t n = 0;
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (a && a->messageNumber() == message) ++n;
        return n;
    }
    // The in-flight account actions for one message.
    std::vector<CActionFavoList*> inFlight(uint32_t message) {
        std::vector<CActionFavoList*> found;
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (auto* f = dynamic_cast<CActionFavoList*>(a.get()); f && f->messageNumber() == message)
                found.push_back(f);
        return found;
    }

    Log log;
    std::shared_ptr<ResumingApp> app = std::make_shared<ResumingApp>(&log);
    std::shared_ptr<Recorder> listener = std::make_shared<Recorder>(&log, "A");
};

TEST_F(UserManagerTest, SuccessfulLoginBuildsTheUserAndItsTiles) {
    // Levels 1 and 3 set the sarnic flag, 0 and 2 do not, while vipflag keeps the level as it
    // came.
    for (int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level);
        // Each level starts logged out, so the user checked below was built from this level's
        // reply.
        users().onLogout();
        users().loginWithID("10001", md5sum("demo1234"), std::nullopt, std::nullopt);
        // The status is 1 while a login waits for its answer, 2 after success and 0 when nothing
        // is going on.
        EXPECT_EQ(users().loginStatus(), 1);
        CCmdNormalList h;
        fillLogin(h, "10001", level);
        h.items().push_back(listRow("我喜欢", "11", 3, "v7"));
        // The gap sits in the middle on purpose: the row after it must still land at index 3.
        h.items().push_back(nullptr);
        h.items().push_back(listRow("Driving Mix", "12", 0, "v1"));
        post("LoginNotification", 51, &h);

        auto user = users().getLoginUser();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->kivoNum(), "10001");
        EXPECT_EQ(user->nickName(), "小明");
        EXPECT_EQ(user->vipflag(), level);
        EXPECT_EQ(user->sarnic(), level == 1 || level == 3);
        // The login was given a digest, but the user object does not keep it.
        EXPECT_EQ(user->passWord(), "");
        EXPECT_EQ(users().loginStatus(), 2);
        EXPECT_EQ(users().a8CRT(), "crt-1");
        EXPECT_EQ(users().faceURL(), "http://127.0.0.1:9/face/10001.png");
        EXPECT_TRUE(users().downloadingUserFace()) << "the face is asked for";

        const auto& tiles = user->userListArray();
        // The dedications tile plus three rows, the empty one included.
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_EQ(tiles[0]->line1String(), "我的点歌");
        EXPECT_EQ(tiles[0]->identification(), "我的点歌");
        EXPECT_TRUE(tiles[0]->isShowDemandCount());
        // The dedications tile has type 11 and the lists from the server have type 8. Logout
        // relies on that 8 to recognise a server list that is playing.
        EXPECT_EQ(tiles[0]->itemType(), 11);
        EXPECT_EQ(tiles[1]->line1String(), "我喜欢");
        EXPECT_EQ(tiles[1]->dirID(), "11");
        EXPECT_TRUE(tiles[1]->isShowSelected());
        EXPECT_EQ(tiles[1]->itemType(), 8);
        EXPECT_EQ(tiles[1]->itemCount(), 3);
        // The second line is made from the count, so 3 gives this text; a count of 0 is still
        // written out, as the last tile shows.
        EXPECT_EQ(tiles[1]->line2String(), "3首歌曲");
        EXPECT_EQ(tiles[1]->dirVersion(), "v7");
        EXPECT_EQ(tiles[2]->line1String(), "") << "a missing entry keeps its place as an empty tile";
        EXPECT_EQ(tiles[2]->itemType(), 0);
        EXPECT_EQ(tiles[3]->line2String(), "0首歌曲");
    }
}

TEST_F(UserManagerTest, AccountWithoutServerListsHasOnlyTheDedicationsTile) {
    logIn();
    ASSERT_TRUE(users().getLoginUser());
    EXPECT_EQ(users().getLoginUser()->userListArray().size(), 1u);
}

TEST_F(UserManagerTest, FaceIsAskedOnceAndWaitingActionsResumeBeforeListeners) {
    // Type 2 resumes a dedication and type 3 a download, each with the waiting song. The other
    // types only tell the listeners. The resumed action is logged first, so it runs before any
    // listener hears of the login.
    auto song = std::make_shared<LvMediaInfo>();
    song->setSongName("晚风");
    struct Case {
        int32_t type;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"A login 51 type 1"}},
        {2, {"demand 晚风", "A login 51 type 2"}},
        {3, {"download 晚风", "A login 51 type 3"}},
        {5, {"A login 51 type 5"}},
        {6, {"A login 51 type 6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        users().onLogout();
        // Cleared after the logout, which writes a line of its own from the second case on.
        log.clear();
        // Stores the song and the type before the login is answered; the success reply then picks
        // the action from them.
        users().startLoing(song, c.type);
        logIn();
        EXPECT_EQ(log, c.expected);
    }
    // One face request per login: a second successful login while it is outstanding asks nothing more.
    LvFacade::cancelAll();
    users().onLogout();
    logIn();
    EXPECT_EQ(sent(8), 1u);
    logIn();
    // Asking directly is held back by the same flag, so the count stays at one.
    users().pullLoginedUserFaceImage();
    EXPECT_EQ(sent(8), 1u);
    EXPECT_TRUE(users().downloadingUserFace());
}

// The type decides the status after a failure: automatic login, type 5, falls back to 0, while the
// others stay at 1. The code decides about the digest: 59 forgets it and the others keep it. A
// success code without a holder counts as a failure too.
TEST_F(UserManagerTest, FailedLoginsByCodeAndType) {
    struct Case {
        int32_t code;
        int32_t type;
        int32_t status;
        bool digestKept;
    } cases[] = {
        {59, 1, 1, false}, {59, 5, 0, false}, {56, 1, 1, true}, {56, 5, 0, true},
        {52, 6, 1, true},  {72, 5, 0, true},  {76, 2, 1, true}, {51, 1, 1, true},  // 51 without a holder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.type));
        log.clear();
        // The login itself does not store the digest, so it is planted here; otherwise kept and
        // forgotten would look alike.
        credentials().set(kKivoPEDKEY, kit::Value(md5sum("demo1234")));
        credentials().set(kKivoPWDLENGTHKEY, kit::Value(int64_t{10}));
        users().setLogintype(c.type);
        users().loginWithID("10001", md5sum("demo1234"), std::nullopt, std::nullopt);
        post("LoginNotification", c.code, nullptr);
        EXPECT_EQ(users().loginStatus(), c.status);
        EXPECT_FALSE(users().isLogin());
        EXPECT_EQ(remembered(kKivoPEDKEY), c.digestKept ? md5sum("demo1234") : "-");
        // Digest and length are kept or removed together; a removed length reads as 0.
        EXPECT_EQ(credentials().get(kKivoPWDLENGTHKEY).integer(), c.digestKept ? 10 : 0);
        EXPECT_EQ(remembered(kKivoIDKEY), "10001") << "the account is always kept";
        EXPECT_EQ(log, (Log{"A login " + std::to_string(c.code) + " type " + std::to_string(c.type)}));
    }
}

TEST_F(UserManagerTest, RepliesThatChangeNothing) {
    users().setLogintype(1);
    users().loginWithID("10001", md5sum("demo1234"), std::nullopt, std::nullopt);
    CCmdNormalList h;
    fillLogin(h);
    // Any object other than the user manager stands for another requester. The reply is complete
    // and successful, so the delegate alone makes it ignored, and the login goes on waiting.
    post("LoginNotification", 51, &h, std::make_shared<int>(1));
    EXPECT_FALSE(users().isLogin()) << "a reply for another requester";
    EXPECT_EQ(users().loginStatus(), 1);

    kit::NotificationCenter::defaultCenter().post(kit::Notification{"LoginNotification", {}, nullptr, {}});
    EXPECT_EQ(users().loginStatus(), 0) << "a notification without object resets the status";
    // The status was reset without a word to the listeners, unlike a failed reply, which they do
    // hear.
    EXPECT_TRUE(log.empty());

    users().loginWithID("10001", md5sum("demo1234"), std::nullopt, std::nullopt);
    // Cancelling sets the status to 0, and the same reply that would have logged the user in is
    // then dropped.
    users().cancelLogin();
    EXPECT_EQ(users().loginStatus(), 0);
    post("LoginNotification", 51, &h);
    EXPECT_FALSE(users().isLogin()) << "a reply after the panel was cancelled";
    EXPECT_TRUE(log.empty());
}

TEST_F(UserManagerTest, AutomaticLoginNeedsBothRememberedCredentials) {
    struct Case {
        bool account, digest;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    auto song = std::make_shared<LvMediaInfo>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.account) + std::to_string(c.digest));
        // Each case needs a clean start: no login in flight from the case before, status 0, and
        // type 2 so that a change to 5 can be seen.
        LvFacade::cancelAll();
        users().cancelLogin();
        users().setLogintype(2);
        users().setData(song);
        credentials().remove(kKivoIDKEY);
        credentials().remove(kKivoPEDKEY);
        if (c.account) credentials().set(kKivoIDKEY, kit::Value("10001"));
        if (c.digest) credentials().set(kKivoPEDKEY, kit::Value(md5sum("demo1234")));
        users().loginAutomatically();
        // One remembered value alone is not enough. Without both, nothing is sent and the type and
        // status stay as they were.
        const bool sent = c.account && c.digest;
        EXPECT_EQ(inFlight(51).size(), sent ? 1u : 0u);
        EXPECT_EQ(users().logintype(), sent ? 5 : 2);
        EXPECT_EQ(users().loginStatus(), sent ? 1 : 0);
        // onLogin tells that a login is under way, not that it has succeeded.
        EXPECT_TRUE(users().onLogin() == sent);
        // The pointer form of any_cast gives null for another type instead of throwing, so this
        // checks both presence and type.
        ASSERT_TRUE(std::any_cast<std::shared_ptr<LvMediaInfo>>(&users().data())) << "the waiting object stays";
        if (sent) {
            EXPECT_EQ(inFlight(51)[0]->currentCmd()->account(), "10001");
            // The remembered digest is sent as stored; hashing it again would give a different
            // value.
            EXPECT_EQ(inFlight(51)[0]->currentCmd()->passwordDigest(), md5sum("demo1234"));
        }
    }
}

TEST_F(UserManagerTest, RememberingTheDigest) {
    // An empty digest is ignored, so nothing is written.
    users().trySavePassword("");
    EXPECT_EQ(remembered(kKivoPEDKEY), "-");
    users().trySavePassword(md5sum("demo1234"));
    EXPECT_EQ(remembered(kKivoPEDKEY), md5sum("demo1234"));
    // The stored length is 10 although the password has eight characters: the method is given only
    // the digest, which does not show the length.
    EXPECT_EQ(credentials().get(kKivoPWDLENGTHKEY).integer(), 10);
}

TEST_F(UserManagerTest, LogoutForgetsTheDigestAndAServerListPlayingFolder) {
    struct Case {
        // Type 8 is the type of the server's list tiles, which belong to the account, so a playing
        // folder of that type is cleared. Types 1 and 3 stay as they are.
        int32_t playingType;
        bool cleared;
    } cases[] = {{8, true}, {1, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playingType);
        // Drops the logout request of the case before, so exactly one is expected below.
        LvFacade::cancelAll();
        credentials().set(kKivoPEDKEY, kit::Value(md5sum("demo1234")));
        logIn();
        users().setUserFaceImg(kit::Image::withData(picture()));
        auto& hub = AppData::getInstance();
        hub.setItemType(c.playingType);
        hub.setIFolderName(std::string("我喜欢"));
        hub.setIKey(std::string("11"));
        // Removes the line written by the login, leaving only what the logout reports.
        log.clear();

        users().onLogout();
        EXPECT_FALSE(users().isLogin());
        EXPECT_EQ(users().loginStatus(), 0);
        EXPECT_EQ(remembered(kKivoPEDKEY), "-");
        EXPECT_EQ(credentials().get(kKivoPWDLENGTHKEY).integer(), 0);
        // The account number outlives a logout; only the digest and its length are forgotten.
        EXPECT_EQ(remembered(kKivoIDKEY), "10001");
        ASSERT_EQ(inFlight(55).size(), 1u);
        // The logout request still carries the account, although the user is gone by the time this
        // is read.
        EXPECT_EQ(inFlight(55)[0]->currentCmd()->account(), "10001");
        EXPECT_FALSE(users().userFaceImg());
        EXPECT_FALSE(users().downloadingUserFace());
        EXPECT_FALSE(users().faceURL());
        // Clearing sets the type to -1 and empties the folder name and the key.
        EXPECT_EQ(hub.itemType(), c.cleared ? -1 : c.playingType);
        EXPECT_EQ(hub.iFolderName(), c.cleared ? "" : "我喜欢");
        EXPECT_EQ(hub.iKey(), c.cleared ? "" : "11");
        EXPECT_EQ(log, (Log{"A logout"}));
    }
    log.clear();
    // The last case already logged out, so this second logout finds no user and the listeners are
    // not told again.
    users().onLogout();
    EXPECT_TRUE(log.empty()) << "nobody logged in: nothing more";
}

TEST_F(UserManagerTest, FaceReplies) {
    // The flag column is the downloading flag afterwards. It falls when the picture is stored, on
    // a failure code or without a holder. It stays up when the reply belongs to another account or
    // brings no picture.
    struct Case {
        int32_t code;
        bool holder;
        std::string account;
        bool picture;
        bool stored, flag;
    } cases[] = {
        {8, true, "10001", true, true, false},    // the face
        {8, true, "10002", true, false, true},    // for an earlier account: still outstanding
        {8, true, "10001", false, false, true},   // no picture: no further request this login
        {74, true, "10001", true, false, false},  // a failure
        {8, false, "", false, false, false},      // no holder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + c.account);
        // Logging out first clears the picture and the flag of the case before, so this login asks
        // for the face again.
        users().onLogout();
        logIn();
        ASSERT_TRUE(users().downloadingUserFace());
        CCmdHeaderIcon icon;
        icon.setAccount(c.account);
        if (c.picture) icon.setPicture(std::make_shared<kit::ImageData>(picture()));
        // Posted with a foreign delegate first: even a failure code or a missing holder must leave
        // this request outstanding.
        post("IconNotification", c.code, nullptr, std::make_shared<int>(2));
        EXPECT_TRUE(users().downloadingUserFace()) << "another requester's face";
        post("IconNotification", c.code, c.holder ? &icon : nullptr);
        EXPECT_EQ(users().userFaceImg() != nullptr, c.stored);
        EXPECT_EQ(users().downloadingUserFace(), c.flag);
    }
}

TEST_F(UserManagerTest, ListenersInRegistrationOrder) {
    auto b = std::make_shared<Recorder>(&log, "B");
    auto gone = std::make_shared<Recorder>(&log, "C");
    users().registerLoginService(b);
    users().registerLoginService(gone);
    // SetUp registered this listener already, so it is now in the list twice, around B and C.
    users().registerLoginService(listener);
    // C is destroyed without being unregistered. The manager does not own it and passes over its
    // entry.
    gone.reset();
    logIn();
    // The type is 0 because no login type was set in this test.
    EXPECT_EQ(log, (Log{"A login 51 type 0", "B login 51 type 0", "A login 51 type 0"}));
    log.clear();
    users().unregisterLoginService(listener.get());
    users().onLogout();
    EXPECT_EQ(log, (Log{"B logout", "A logout"})) << "the first registration is removed";
    log.clear();
    users().removeAllService();
    // Calls the logout announcement directly; with the list emptied there is nobody to hear it.
    users().processLogout();
    EXPECT_TRUE(log.empty());
}

TEST_F(UserManagerTest, StoredUserKeepsNoPassword) {
    // Nothing has been stored yet, and the fetch then returns null instead of an empty user.
    EXPECT_FALSE(users().fetchUserFromDB());
    logIn();
    // Planted so that the empty password read back below shows storing left it out, and not that
    // there was none to store.
    users().getLoginUser()->setPassWord("secret");
    users().storeUserToBD();
    auto stored = users().fetchUserFromDB();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->kivoNum(), "10001");
    EXPECT_EQ(stored->nickName(), "小明");
    EXPECT_TRUE(stored->sarnic());
    EXPECT_EQ(stored->passWord(), "");
    // An MD5 digest is 16 bytes, which makes 32 characters in hexadecimal.
    EXPECT_EQ(UserManager::MD5("demo1234").size(), 32u);
}
