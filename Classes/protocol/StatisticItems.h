#pragma once
// Statistics records: each event becomes one line of fields, each followed by "|", ending CR LF.
#include <memory>
#include <optional>
#include <string>
#include <vector>

using OptText = std::optional<std::string>;

class PlayErrorStatisticItem {
public:
    const OptText& uID() const { return uID_; }
    void setUID(OptText v) { uID_ = std::move(v); }
    const OptText& version() const { return version_; }
    void setVersion(OptText v) { version_ = std::move(v); }
    const OptText& kivo() const { return kivo_; }
    void setKivo(OptText v) { kivo_ = std::move(v); }
    const OptText& musicid() const { return musicid_; }
    void setMusicid(OptText v) { musicid_ = std::move(v); }
    const OptText& occurTime() const { return occurTime_; }
    void setOccurTime(OptText v) { occurTime_ = std::move(v); }
    const OptText& netenv() const { return netenv_; }
    void setNetenv(OptText v) { netenv_ = std::move(v); }

    // The record's line; also kept in packageAll().
    const std::string& packageItem();
    const std::string& packageAll() const { return packageAll_; }

private:
    OptText uID_, version_, kivo_, musicid_, occurTime_, netenv_;
    std::string packageAll_;
};

// Builds a record line from an optional type code and the fields in declared order. "|", CR
// and LF are taken out of values so that a value can never add fields or lines.
std::string packageStatisticLine(const char* typeCode, const std::vector<const OptText*>& fields);
