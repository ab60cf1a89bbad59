#pragma once
// Result of a list request, and of the favourites and login requests.
#include <memory>
#include <vector>

#include "kit/core/ImageData.h"
#include "Utils/Parser/CCmdBase.h"
#include "Utils/Parser/CNormalListItem.h"

class CCmdNormalList : public CCmdBase {
public:
    CCmdNormalList() = default;
    ~CCmdNormalList() override;

    // The rows, in reply order; the holder owns them.
    std::vector<std::unique_ptr<CNormalListItem>>& items() { return items_; }
    const std::vector<std::unique_ptr<CNormalListItem>>& items() const { return items_; }

    CMD_VALUE_PROPERTY(int32_t, reserved, setReserved, 0)
    CMD_VALUE_PROPERTY(int32_t, start, setStart, 0)  // first row index; the reply's `sin`
    CMD_VALUE_PROPERTY(int32_t, total, setTotal, 0)  // the reply's `sum`
    CMD_VALUE_PROPERTY(int32_t, end, setEnd, 0)      // last row index; the reply's `ein`
    CMD_TEXT_PROPERTY(reservedText, setReservedText)
    CMD_TEXT_PROPERTY(account, setAccount)
    // Favourites and login: the password digest. Never logged.
    CMD_TEXT_PROPERTY(passwordDigest, setPasswordDigest)
    // Login: the key of the verification picture and the code the user typed.
    CMD_TEXT_PROPERTY(verifyKey, setVerifyKey)
    CMD_TEXT_PROPERTY(verifyCode, setVerifyCode)
    // Login answer 52: the verification picture to show.
    CMD_PICTURE_PROPERTY(verifyPicture, setVerifyPicture)
    // Favourites: the id of the server list whose songs are asked.
    CMD_TEXT_PROPERTY(listId, setListId)
    CMD_TEXT_PROPERTY(reservedText2, setReservedText2)
    CMD_VALUE_PROPERTY(int32_t, gt, setGt, 0)  // list request: the group number
    CMD_TEXT_PROPERTY(gl, setGl)               // list request: the list id
    CMD_VALUE_PROPERTY(int32_t, cid, setCid, 0)  // list request: the command number
    CMD_VALUE_PROPERTY(int32_t, callerTag, setCallerTag, 0)
    // Login answer: the "sarnic" membership value, nickname, "leftday", "a8crt" credential
    // (never logged) and the address of the user's face picture.
    CMD_VALUE_PROPERTY(int32_t, sarnic, setSarnic, 0)
    CMD_TEXT_PROPERTY(nickName, setNickName)
    CMD_VALUE_PROPERTY(int32_t, leftDay, setLeftDay, 0)
    CMD_TEXT_PROPERTY(credential, setCredential)
    CMD_TEXT_PROPERTY(faceUrl, setFaceUrl)
    CMD_TEXT_PROPERTY(dir, setDir)  // list reply: the `dir` of its `meta`

private:
    std::vector<std::unique_ptr<CNormalListItem>> items_;
};
