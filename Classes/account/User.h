#pragma once
// The logged-in account, built from a successful login reply. Only the account number, the
// nickname and the membership flag are archived; the password is never kept or archived.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/store/KeyedArchive.h"

class User : public kit::Codable {
public:
    static constexpr const char* kArchiveClassName = "User";

    const std::string& kivoNum() const { return kivoNum_; }
    void setKivoNum(std::string v) { kivoNum_ = std::move(v); }
    // Never filled: the password itself is not kept.
    const std::string& passWord() const { return passWord_; }
    void setPassWord(std::string v) { passWord_ = std::move(v); }
    // The account holds the Sarnic membership (levels 1 and 3).
    bool sarnic() const { return sarnic_; }
    void setSarnic(bool v) { sarnic_ = v; }
    // Dedications the user may still send this month.
    int32_t orderLeftCount() const { return orderLeftCount_; }
    void setOrderLeftCount(int32_t v) { orderLeftCount_ = v; }
    // The nickname; empty when the account has none.
    const std::string& nickName() const { return nickName_; }
    void setNickName(std::string v) { nickName_ = std::move(v); }
    // The account's tiles for the my-music tab: the dedications tile, then one per server list.
    const std::vector<KvFolderPtr>& userListArray() const { return userListArray_; }
    void setUserListArray(std::vector<KvFolderPtr> v) { userListArray_ = std::move(v); }
    // The membership level as the server gives it; 1 is the level marked bright.
    int32_t vipflag() const { return vipflag_; }
    void setVipflag(int32_t v) { vipflag_ = v; }

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static std::shared_ptr<User> initWithCoder(const kit::Decoder& decoder);
    static void registerArchiveClass();

private:
    std::string kivoNum_;
    std::string passWord_;
    bool sarnic_ = false;
    int32_t orderLeftCount_ = 0;
    std::string nickName_;
    std::vector<KvFolderPtr> userListArray_;
    int32_t vipflag_ = 0;
};

using UserPtr = std::shared_ptr<User>;
