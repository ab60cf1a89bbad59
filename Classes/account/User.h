#pragma once
// The logged-in account.
#include <cstdint>
#include <memory>
#include <string>

class User {
public:
    const std::string& kivoNum() const { return kivoNum_; }
    void setKivoNum(std::string v) { kivoNum_ = std::move(v); }
    // The nickname; empty when the account has none.
    const std::string& nickName() const { return nickName_; }
    void setNickName(std::string v) { nickName_ = std::move(v); }
    // The membership level; 1 is the member level.
    int32_t vipflag() const { return vipflag_; }
    void setVipflag(int32_t v) { vipflag_ = v; }

private:
    std::string kivoNum_;
    std::string nickName_;
    int32_t vipflag_ = 0;
};

using UserPtr = std::shared_ptr<User>;
