#pragma once
// One recognised sentence of a voice search: its text and the server's confidence in it.
#include <cstdint>
#include <memory>
#include <string>

class AudioResult {
public:
    const std::string& resString() const { return resString_; }
    void setResString(std::string s) { resString_ = std::move(s); }
    int32_t confidence() const { return confidence_; }
    void setConfidence(int32_t c) { confidence_ = c; }

private:
    std::string resString_;
    int32_t confidence_ = 0;
};

using AudioResultPtr = std::shared_ptr<AudioResult>;
