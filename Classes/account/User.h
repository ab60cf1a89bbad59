#pragma once
// The logged-in account.
#include <memory>
#include <string>

class User {
public:
    const std::string& kivoNum() const { return kivoNum_; }
    void setKivoNum(std::string v) { kivoNum_ = std::move(v); }

private:
    std::string kivoNum_;
};

using UserPtr = std::shared_ptr<User>;
