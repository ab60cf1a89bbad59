#pragma once
// Statistics records: each event becomes one line of fields, each followed by "|", ending CR LF.
#include <memory>
#include <optional>
#include <string>
#include <vector>

using OptText = std::optional<std::string>;

// A listening record: one song heard from its start to its end. Its line has no type code.
class StatisticItem {
public:
    const OptText& uID() const { return uID_; }
    void setUID(OptText v) { uID_ = std::move(v); }
    const OptText& version() const { return version_; }
    void setVersion(OptText v) { version_ = std::move(v); }
    const OptText& songFolder() const { return songFolder_; }
    void setSongFolder(OptText v) { songFolder_ = std::move(v); }
    const OptText& songID() const { return songID_; }
    void setSongID(OptText v) { songID_ = std::move(v); }
    const OptText& startTime() const { return startTime_; }
    void setStartTime(OptText v) { startTime_ = std::move(v); }
    const OptText& endTime() const { return endTime_; }
    void setEndTime(OptText v) { endTime_ = std::move(v); }
    const OptText& netEnvir() const { return netEnvir_; }
    void setNetEnvir(OptText v) { netEnvir_ = std::move(v); }

    const std::string& packageItem();
    const std::string& packageAll() const { return packageAll_; }

private:
    OptText uID_, version_, songFolder_, songID_, startTime_, endTime_, netEnvir_;
    std::string packageAll_;
};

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
