#pragma once
// The answer of a dedication delete: its result code and message.
#include <cstdint>
#include <optional>
#include <string>

class CCmdDeleteOrderSong {
public:
    int32_t ret() const { return ret_; }
    void setRet(int32_t v) { ret_ = v; }
    const std::optional<std::string>& msg() const { return msg_; }
    void setMsg(std::optional<std::string> v) { msg_ = std::move(v); }

private:
    int32_t ret_ = -1;
    std::optional<std::string> msg_;
};
