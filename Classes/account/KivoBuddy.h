/*
 * A plain mutable record that code passes around by KivoBuddyPtr, so holders of the same pointer
 * see each other's changes. The three texts start as nullopt, which keeps "not given" apart from
 * an empty string, while gender starts at 0 and so cannot show that it was never set.
 */
#pragma once
// A messenger buddy a song can be dedicated to.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KivoBuddy {
public:
    const std::optional<std::string>& kivoNum() const { return kivoNum_; }
    void setKivoNum(std::optional<std::string> v) { kivoNum_ = std::move(v); }
    const std::optional<std::string>& kivoName() const { return kivoName_; }
    void setKivoName(std::optional<std::string> v) { kivoName_ = std::move(v); }
    const std::optional<std::string>& faceUrl() const { return faceUrl_; }
    void setFaceUrl(std::optional<std::string> v) { faceUrl_ = std::move(v); }
    // 0, 1 or 2 as the reply gives it.
    int32_t gender() const { return gender_; }
    void setGender(int32_t v) { gender_ = v; }

private:
    std::optional<std::string> kivoNum_;
    std::optional<std::string> kivoName_;
    std::optional<std::string> faceUrl_;
    int32_t gender_ = 0;
};

using KivoBuddyPtr = std::shared_ptr<KivoBuddy>;
