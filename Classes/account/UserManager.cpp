/*
 * Takes a login from request to listeners. loginWithID sends the request; the answer comes back as
 * a notification to loginResponseCallBack, which keeps the credential and face address, installs
 * the user, asks for the picture and then tells the listeners. The picture arrives through its own
 * notification in responseHeaderIcon. The login type and pending object must be set before the
 * reply comes, because they are read only then. onLogout undoes the user and picture state and
 * tells the listeners.
 */
#include "account/UserManager.h"

#include <cstdio>

#include "LvModel/KvFolder.h"
#include "LvUtils/StringMD5.h"
#include "Utils/Parser/CCmdHeaderIcon.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/ListenerList.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/KeyedArchive.h"
#include "kit/store/UserDefaults.h"
#include "protocol/AppData.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/LirvoPadAppDelegate.h"

namespace {
constexpr int32_t kLoginSuccess = 51;
constexpr int32_t kWrongPassword = 59;
constexpr int32_t kLogoutMessage = 55;
constexpr int32_t kFaceMessage = 8;
constexpr int32_t kAutomaticLogin = 5;
constexpr int32_t kMainButtonLogin = 1;
// The login panel shows this many characters of a remembered digest.
constexpr int64_t kPanelPrefillLength = 10;
constexpr const char* kUserDefaultsKey = "LirvoUser";

// The account number stays in the store; without the digest, loginAutomatically has nothing to log
// in with.
void forgetDigest() {
    auto& credentials = kit::CredentialStore::shared();
    credentials.remove(kKivoPEDKEY);
    credentials.set(kKivoPWDLENGTHKEY, kit::Value(int64_t{0}));
}

}  // namespace

UserManager& UserManager::shareUserManager() { return *shareUserManagerShared(); }

std::shared_ptr<UserManager> UserManager::shareUserManagerShared() { return kit::SharedInstance<UserManager>::get(); }

void UserManager::resetForTesting() { kit::SharedInstance<UserManager>::reset(); }

UserManager::UserManager() {
    // The observations die with the manager, so the handlers may hold it by pointer.
    auto& center = kit::NotificationCenter::defaultCenter();
    loginObservation_ = center.addObserver("LoginNotification", [this](const kit::Notification& n) {
        loginResponseCallBack(n);
    });
    iconObservation_ = center.addObserver("IconNotification", [this](const kit::Notification& n) {
        responseHeaderIcon(n);
    });
}

std::optional<std::string> UserManager::getKivoNum() const {
    if (!loginUser_) return std::nullopt;
    return loginUser_->kivoNum();
}

void UserManager::loginWithID(const std::string& kivoNum, const std::string& passwordDigest,
                              const std::optional<std::string>& securityKey,
                              const std::optional<std::string>& securityCode) {
    loginStatus_ = kLoginRunning;
    FacadeRequest request = FacadeFavoRequest{kivoNum, passwordDigest, securityKey, securityCode, std::nullopt};
    // Set before sending, because loginResponseCallBack drops replies while this is false.
    onLogin_ = true;
    LvFacade::sendMessage(kLoginSuccess, shared_from_this(), &request);
    // Stored without waiting for the answer, so a refused login leaves its account number here
    // too.
    kit::CredentialStore::shared().set(kKivoIDKEY, kit::Value(kivoNum));
}

void UserManager::loginAutomatically() {
    auto& credentials = kit::CredentialStore::shared();
    const kit::Value id = credentials.get(kKivoIDKEY);
    const kit::Value digest = credentials.get(kKivoPEDKEY);
    // Leaves the login type and status untouched when either credential is missing.
    if (!id.string() || !digest.string()) return;
    logintype_ = kAutomaticLogin;
    loginWithID(*id.string(), *digest.string(), std::nullopt, std::nullopt);
}

// The request already sent is not recalled; clearing the flag makes loginResponseCallBack ignore
// its reply until loginWithID sets it again.
void UserManager::cancelLogin() {
    onLogin_ = false;
    loginStatus_ = kLoginIdle;
}

void UserManager::trySavePassword(const std::string& digest) { trySavePassword(digest, kPanelPrefillLength); }

void UserManager::trySavePassword(const std::string& digest, int64_t prefillLength) {
    // An empty digest leaves the remembered one and its pre-fill length as they were.
    if (digest.empty()) return;
    auto& credentials = kit::CredentialStore::shared();
    credentials.set(kKivoPEDKEY, kit::Value(digest));
    credentials.set(kKivoPWDLENGTHKEY, kit::Value(prefillLength));
}

KvFolderPtr UserManager::dedicationsTile() {
    auto tile = std::make_shared<KvFolder>();
    tile->setLine1String("我的点歌");
    tile->setIdentification("我的点歌");
    tile->setIsShowDemandCount(true);
    tile->setItemType(kKvFolderDedicationInbox);
    tile->setIconImage(kit::Image::named("favorite_diange_cover.png"));
    return tile;
}

KvFolderPtr UserManager::serverListTile(const CNormalListItem& row) {
    auto tile = std::make_shared<KvFolder>();
    tile->setLine1String(row.songName().value_or(""));
    tile->setDirID(row.listId().value_or(""));
    tile->setIsShowSelected(true);
    tile->setItemType(kKvFolderServerList);
    tile->setItemCount(row.count());
    // A 32-bit count takes at most 11 characters and the three Chinese characters 9 bytes in
    // UTF-8, so with the terminator 21 bytes are enough.
    char songs[64];
    std::snprintf(songs, sizeof songs, "%d首歌曲", row.count());
    tile->setLine2String(songs);
    tile->setDirVersion(row.listVersion().value_or(""));
    return tile;
}

std::vector<KvFolderPtr> UserManager::tilesFromReply(const CCmdNormalList& reply) {
    std::vector<KvFolderPtr> tiles{dedicationsTile()};
    // Row i becomes tile i + 1, after the dedications tile, so 3 rows give 4 tiles. A null row
    // still gets a default tile, which keeps the later ones in position.
    for (const auto& row : reply.items())
        tiles.push_back(row ? serverListTile(*row) : std::make_shared<KvFolder>());
    return tiles;
}

UserPtr UserManager::userFromLoginReply(const CCmdNormalList& reply) {
    auto user = std::make_shared<User>();
    user->setKivoNum(reply.account().value_or(""));
    user->setNickName(reply.nickName().value_or(""));
    user->setVipflag(reply.sarnic());
    // Level 2 therefore leaves the flag false, while vipflag still holds 2.
    user->setSarnic(reply.sarnic() == 1 || reply.sarnic() == 3);
    user->setUserListArray(tilesFromReply(reply));
    return user;
}

void UserManager::loginResponseCallBack(const kit::Notification& n) {
    if (!onLogin_) return;
    auto reply = n.objectAs<MsgResponseData>();
    if (!reply) {
        loginStatus_ = kLoginIdle;
        return;
    }
    // A reply meant for another delegate is passed over with the status unchanged.
    if (!reply->isForDelegate(shared_from_this())) return;
    const int32_t code = reply->actionCmdId();
    if (code == kLoginSuccess) {
        // A success code whose data is not a CCmdNormalList falls through to the handling of
        // failed logins below.
        if (const auto* holder = reply->dataAs<CCmdNormalList>()) {
            a8CRT_ = holder->credential().value_or("");
            faceURL_ = holder->faceUrl();
            // The user and the face address must both be in place before the picture is requested,
            // since pullLoginedUserFaceImage returns at once without either.
            onLogin(userFromLoginReply(*holder));
            pullLoginedUserFaceImage();
            // A login started for some other reason hands its pending object to the application
            // delegate, before the listeners hear of the result.
            if (logintype_ != kMainButtonLogin)
                if (auto app = LirvoPadAppDelegate::shareInstance()) app->finishTaskBeforeLogin(data_, logintype_);
            loginStatus_ = kLoggedIn;
            processLoginResult(n);
            return;
        }
    }
    if (code == kWrongPassword) forgetDigest();
    // Only an automatic login goes back to idle here; other types keep the status they had.
    // Listeners are told of the failure either way.
    if (logintype_ == kAutomaticLogin) loginStatus_ = kLoginIdle;
    processLoginResult(n);
}

// Does not touch the onLogin_ flag, which the overload without arguments reads.
void UserManager::onLogin(UserPtr user) {
    loginStatus_ = kLoggedIn;
    loginUser_ = std::move(user);
}

void UserManager::pullLoginedUserFaceImage() {
    // The flag stays set while a request is out, so repeated calls send nothing more, and a
    // picture already held is not fetched again.
    if (!loginUser_ || userFaceImg_ || downloadingUserFace_ || !faceURL_) return;
    downloadingUserFace_ = true;
    FacadeRequest request = FacadeFaceIconRequest{faceURL_, loginUser_->kivoNum()};
    LvFacade::sendMessage(kFaceMessage, shared_from_this(), &request);
}

void UserManager::responseHeaderIcon(const kit::Notification& n) {
    auto reply = n.objectAs<MsgResponseData>();
    if (!reply || !reply->isForDelegate(shared_from_this())) return;
    const auto* holder = reply->dataAs<CCmdHeaderIcon>();
    // Clearing the flag after a failed answer lets a later call ask again.
    if (reply->actionCmdId() != kFaceMessage || !holder) {
        downloadingUserFace_ = false;
        return;
    }
    // A reply for an earlier login, or one without a picture, leaves the request as it was.
    if (!loginUser_ || holder->account() != loginUser_->kivoNum() || !holder->picture()) return;
    userFaceImg_ = kit::Image::withData(*holder->picture());
    downloadingUserFace_ = false;
}

// Leaves loginUser_ in place; dropping the user and telling the listeners is onLogout's part. With
// nobody logged in, the request carries no account number.
void UserManager::logout() {
    loginStatus_ = kLoginIdle;
    forgetDigest();
    FacadeRequest request = FacadeFavoRequest{loginUser_ ? std::optional(loginUser_->kivoNum()) : std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    LvFacade::sendMessage(kLogoutMessage, shared_from_this(), &request);
}

void UserManager::onLogout() {
    loginStatus_ = kLoginIdle;
    if (!loginUser_) return;
    // Must come before the reset below, because logout reads the account number from loginUser_.
    logout();
    loginUser_.reset();
    userFaceImg_.reset();
    downloadingUserFace_ = false;
    faceURL_.reset();
    auto& hub = AppData::getInstance();
    // Server lists came with the login reply of the account now leaving, so a selection of that
    // type is cleared from the shared AppData; other types are kept.
    if (hub.itemType() == kKvFolderServerList) {
        hub.setIFolderName(std::string());
        hub.setIKey(std::string());
        hub.setItemType(-1);
    }
    // Comes last, so a listener that asks isLogin already gets false.
    processLogout();
}

void UserManager::registerLoginService(std::weak_ptr<UserLoginDelegate> listener) {
    registerList_.emplace_back(std::move(listener));
}

void UserManager::unregisterLoginService(const UserLoginDelegate* listener) {
    removeFirstListener(registerList_, listener);
}

void UserManager::processLoginResult(const kit::Notification& reply) {
    // A copy: a listener may register or unregister while it is told.
    const auto holders = registerList_;
    // A listener that unregisters during the round is still in the copy and is told if alive; one
    // added meanwhile waits for the next result.
    for (const auto& h : holders)
        if (auto l = h.delegate()) l->handleUserLoginResult(reply, logintype_);
}

void UserManager::processLogout() {
    const auto holders = registerList_;
    for (const auto& h : holders)
        if (auto l = h.delegate()) l->handleUserLogout();
}

void UserManager::startLoing(std::any pending, int32_t loginType) {
    // Both are stored before the panel is asked for, as the login reply reads them to resume the
    // pending task.
    data_ = std::move(pending);
    logintype_ = loginType;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showGlobalLoginNC();
}

void UserManager::storeUserToBD() const {
    if (!loginUser_) return;
    User::registerArchiveClass();
    const std::string bytes = kit::KeyedArchiver::archivedData(kit::Value(std::shared_ptr<kit::Codable>(loginUser_)));
    kit::UserDefaults::standard().setObject(kUserDefaultsKey, kit::Value(kit::Data{bytes}));
}

// Returns nullptr when nothing was stored. The class is registered first so that the unarchiver
// can turn the stored name back into a User, which has only the archived fields; its tiles and
// level are at their defaults.
UserPtr UserManager::fetchUserFromDB() const {
    User::registerArchiveClass();
    const auto bytes = kit::UserDefaults::standard().dataForKey(kUserDefaultsKey);
    if (!bytes) return nullptr;
    return kit::KeyedUnarchiver::unarchiveObjectWithData(bytes->bytes).objectAs<User>();
}

std::string UserManager::MD5(const std::string& text) { return md5sum(text); }
