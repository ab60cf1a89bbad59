#pragma once
// The account requests (command 113): log in (51), the account's server lists (53), the songs
// of one server list (54) and log out (55). They carry a sequence number instead of the common
// head, may be sent while the client is region-locked, and the login's answer is mapped to its
// own result codes. Request bodies and replies hold the password digest, the authentication
// text and the credential: none of them is ever logged. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdNormalList;
class CParseXMLFavo;

class CActionFavoList : public CActionBase {
public:
    static constexpr uint32_t kCmdType = 8;
    enum : int32_t {
        kLogin = 51,
        kLoginNeedsPicture = 52,
        kServerLists = 53,
        kListSongs = 54,
        kLogout = 55,
        kRefused = 56,           // `ret` 1 or 105
        kVerifyFailed = 57,      // 201
        kTooOften = 58,          // 202
        kWrongPassword = 59,     // 203
        kWrongAccount = 60,      // 205
        kOtherFailure = 61,      // any other answer
        kRegionRefused = 76,
    };

    static std::shared_ptr<CActionFavoList> create();
    ~CActionFavoList() override;

    static bool handlesMessage(int32_t message) { return message == kLogin || (message >= kServerLists && message <= kLogout); }
    static const char* notificationNameForMessage(int32_t message);

    // Copies the record into the holder and starts the session check.
    void DoAsynchronousRequestNew();

    // A session answer 0 under the region lock still sends: a login may lift the lock.
    void ResponseCallBack(unsigned flag) override;

    CCmdNormalList* currentCmd() const { return iCurCmd.get(); }
    // The MD5 of a text's UTF-8 bytes as 32 lower-case hexadecimal digits, nil for nil (the login
    // screens make the digest they send; nothing here calls it).
    static std::optional<std::string> MD5(const std::optional<std::string>& text);
    // The server lists are not kept in the database: both do nothing.
    void UpdateDirInfoInDatabase(CCmdNormalList*) {}
    void UpdateMusicInfoInDatabase(CCmdNormalList*) {}

protected:
    CCmdBase* holder() override;
    void sessionReady() override { FavoriateListMusic(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionFavoList();
    void FavoriateListMusic();
    std::string requestBody();
    int32_t ResponseCmd(bool unwrapped);
    int32_t loginResultCode(int32_t ret) const;
    void FillDir();
    void FillList();

    std::unique_ptr<CCmdNormalList> iCurCmd;
    std::unique_ptr<CParseXMLFavo> iFavoParser;
    bool iLoginWithForbidden = false;
};
