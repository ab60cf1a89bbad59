#pragma once
// The account manager: who is logged in, the running login and why it was started, the
// credential the dedication requests carry, the user's face picture, and the listeners told of
// every login result and logout. It sends the login (51), logout (55) and face-picture (8)
// requests through the facade, remembers the account number and the password digest in the
// credential store (the digest stands in for the password, so it lives nowhere else) and logs in
// again by itself after each new session.
//
// Main thread only: the facade's notifications, the listeners and the credential store are all
// used on the main run loop.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/LoginDelegateHolder.h"
#include "account/User.h"
#include "account/UserLoginDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/SharedInstance.h"
#include "kit/ui/Image.h"

class CCmdNormalList;
class CNormalListItem;

// Names of the remembered credentials in the credential store.
inline constexpr const char* kKivoIDKEY = "kKivoIDKEY";                // the account number last submitted
inline constexpr const char* kKivoPEDKEY = "kKivoPEDKEY";              // the password digest (a secret)
inline constexpr const char* kKivoPWDLENGTHKEY = "kKivoPWDLENGTHKEY";  // pre-fill length, 0 when forgotten

// Login status.
enum : int32_t { kLoginIdle = 0, kLoginRunning = 1, kLoggedIn = 2, kLoginWaitingCode = 3 };

class UserManager : public std::enable_shared_from_this<UserManager> {
public:
    static UserManager& shareUserManager();
    static std::shared_ptr<UserManager> shareUserManagerShared();
    static void resetForTesting();

    // Whether someone is logged in: told by the held user alone, never by the status.
    bool isLogin() const { return loginUser_ != nullptr; }
    // The logged-in user, or nullptr when nobody is logged in.
    UserPtr getLoginUser() const { return loginUser_; }
    // The logged-in account number; nil when nobody is logged in.
    std::optional<std::string> getKivoNum() const;

    // Login listeners, not retained: a listener registered twice is called twice; unregistering
    // removes its first registration; a gone listener is skipped.
    void registerLoginService(std::weak_ptr<UserLoginDelegate> listener);
    void unregisterLoginService(const UserLoginDelegate* listener);
    void removeAllService() { registerList_.clear(); }
    // Hands a login reply (with the running login's type) to every listener, in order.
    void processLoginResult(const kit::Notification& reply);
    // Tells every listener of a logout.
    void processLogout();

    // Starts a login for a reason: keeps the waiting object (a song, or nothing) and the login
    // type, then asks the application delegate for the global login panel.
    void startLoing(std::any pending, int32_t loginType);
    const std::any& data() const { return data_; }
    void setData(std::any v) { data_ = std::move(v); }

    // Sends the login (message 51) and remembers the account number. The digest is a secret.
    void loginWithID(const std::string& kivoNum, const std::string& passwordDigest,
                     const std::optional<std::string>& securityKey, const std::optional<std::string>& securityCode);
    // After a session reply: logs in with the remembered account and digest, when both exist.
    void loginAutomatically();
    // Replies that arrive from now on are ignored.
    void cancelLogin();
    // Remembers a non-empty digest, with the login panel's pre-fill length or the given one.
    void trySavePassword(const std::string& digest);
    void trySavePassword(const std::string& digest, int64_t prefillLength);
    // The logout the user asked for: forgets the digest and the user, tells the listeners.
    void onLogout();
    // Forgets the digest and sends message 55 for the logged-in account.
    void logout();
    // Keeps the user as logged in.
    void onLogin(UserPtr user);
    bool onLogin() const { return onLogin_; }
    // Asks once per login for the user's face picture.
    void pullLoginedUserFaceImage();

    // The user under the user-defaults key "LirvoUser" (without password); nothing calls them.
    void storeUserToBD() const;
    UserPtr fetchUserFromDB() const;
    // The lower-case hexadecimal MD5 of the text's UTF-8 bytes: what the server takes in place
    // of the password.
    static std::string MD5(const std::string& text);

    // The user built from a successful login reply (tiles included).
    static UserPtr userFromLoginReply(const CCmdNormalList& reply);
    // The my-music tiles of a login or sync reply: the dedications tile, then one per server
    // list in reply order.
    static std::vector<KvFolderPtr> tilesFromReply(const CCmdNormalList& reply);
    // "我的点歌", the dedications received (item type 11), with its count badge.
    static KvFolderPtr dedicationsTile();
    // One server list of a reply (item type 8): its name, id, song count and play mark.
    static KvFolderPtr serverListTile(const CNormalListItem& row);

    // 1 the main screen's button, 2 a dedication, 3 a download, 5 automatic after a session,
    // 6 the my-music tab's form.
    int32_t logintype() const { return logintype_; }
    void setLogintype(int32_t v) { logintype_ = v; }
    int32_t loginStatus() const { return loginStatus_; }
    void setLoginStatus(int32_t v) { loginStatus_ = v; }
    // The credential every dedication request sends back. A secret: never logged.
    const std::string& a8CRT() const { return a8CRT_; }
    void setA8CRT(std::string v) { a8CRT_ = std::move(v); }
    const std::optional<std::string>& faceURL() const { return faceURL_; }
    void setFaceURL(std::optional<std::string> v) { faceURL_ = std::move(v); }
    int32_t orderSongNum() const { return orderSongNum_; }
    void setOrderSongNum(int32_t v) { orderSongNum_ = v; }
    // A face request is outstanding, or was answered without a picture for this login.
    bool downloadingUserFace() const { return downloadingUserFace_; }
    void setDownloadingUserFace(bool v) { downloadingUserFace_ = v; }
    const kit::ImagePtr& userFaceImg() const { return userFaceImg_; }
    void setUserFaceImg(kit::ImagePtr v) { userFaceImg_ = std::move(v); }

    void setLoginUserForTesting(UserPtr user) { loginUser_ = std::move(user); }

private:
    template <class>
    friend class kit::SharedInstance;
    UserManager();

    void loginResponseCallBack(const kit::Notification& n);
    void responseHeaderIcon(const kit::Notification& n);

    UserPtr loginUser_;
    std::any data_;
    int32_t logintype_ = 0;
    int32_t loginStatus_ = kLoginIdle;
    std::vector<LoginDelegateHolder> registerList_;
    std::string a8CRT_;
    std::optional<std::string> faceURL_;
    bool onLogin_ = false;
    int32_t orderSongNum_ = 0;
    bool downloadingUserFace_ = false;
    kit::ImagePtr userFaceImg_;
    kit::Observation loginObservation_;
    kit::Observation iconObservation_;
};
