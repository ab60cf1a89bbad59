#pragma once
// Statistics records: each event becomes one line of fields, each followed by "|", ending CR LF.
// Every class but the listening record starts its line with its type code.
#include <memory>
#include <optional>
#include <string>
#include <vector>

using OptText = std::optional<std::string>;

// A retained text field with a plain getter and setter (nil stores nil).
#define STATISTIC_FIELD(name, setter)                  \
public:                                                \
    const OptText& name() const { return name##_; }    \
    void setter(OptText v) { name##_ = std::move(v); } \
                                                       \
private:                                               \
    OptText name##_;

// What every record class shares: the last line built, kept in packageAll().
class StatisticRecord {
public:
    virtual ~StatisticRecord() = default;
    // Builds the record's line and keeps it in packageAll().
    const std::string& packageItem() {
        packageAll_ = buildLine();
        return packageAll_;
    }
    const std::string& packageAll() const { return packageAll_; }

protected:
    virtual std::string buildLine() const = 0;

private:
    std::string packageAll_;
};

// A listening record: one song heard from its start to its end. Its line has no type code.
class StatisticItem : public StatisticRecord {
    STATISTIC_FIELD(uID, setUID)
    STATISTIC_FIELD(version, setVersion)
    STATISTIC_FIELD(songFolder, setSongFolder)
    STATISTIC_FIELD(songID, setSongID)
    STATISTIC_FIELD(startTime, setStartTime)
    STATISTIC_FIELD(endTime, setEndTime)
    STATISTIC_FIELD(netEnvir, setNetEnvir)
protected:
    std::string buildLine() const override;
};

// "EP": an online song failed to play.
class PlayErrorStatisticItem : public StatisticRecord {
    STATISTIC_FIELD(uID, setUID)
    STATISTIC_FIELD(version, setVersion)
    STATISTIC_FIELD(kivo, setKivo)
    STATISTIC_FIELD(musicid, setMusicid)
    STATISTIC_FIELD(occurTime, setOccurTime)
    STATISTIC_FIELD(netenv, setNetenv)
protected:
    std::string buildLine() const override;
};

// "D": a download finished.
class DownloadStatisticItem : public StatisticRecord {
    STATISTIC_FIELD(uID, setUID)
    STATISTIC_FIELD(version, setVersion)
    STATISTIC_FIELD(kivo, setKivo)
    STATISTIC_FIELD(vip, setVip)
    STATISTIC_FIELD(musicid, setMusicid)
    STATISTIC_FIELD(dir, setDir)
    STATISTIC_FIELD(quality, setQuality)
    STATISTIC_FIELD(finishtime, setFinishtime)
protected:
    std::string buildLine() const override;
};

// "ED": a download failed.
class DownloadErrorStatisticItem : public StatisticRecord {
    STATISTIC_FIELD(uID, setUID)
    STATISTIC_FIELD(version, setVersion)
    STATISTIC_FIELD(kivo, setKivo)
    STATISTIC_FIELD(musicid, setMusicid)
    STATISTIC_FIELD(occurTime, setOccurTime)
    STATISTIC_FIELD(netenv, setNetenv)
protected:
    std::string buildLine() const override;
};

// "MC": a music video watched for more than 6 s.
class PlayMVStatisticItem : public StatisticRecord {
    STATISTIC_FIELD(uID, setUID)
    STATISTIC_FIELD(version, setVersion)
    STATISTIC_FIELD(kivo, setKivo)
    STATISTIC_FIELD(mvID, setMvID)
    STATISTIC_FIELD(startTime, setStartTime)
    STATISTIC_FIELD(endTime, setEndTime)
protected:
    std::string buildLine() const override;
};

// "ME": a music video failed to play.
class PlayMVErrorStatisticItem : public StatisticRecord {
    STATISTIC_FIELD(uID, setUID)
    STATISTIC_FIELD(version, setVersion)
    STATISTIC_FIELD(kivo, setKivo)
    STATISTIC_FIELD(mvID, setMvID)
    STATISTIC_FIELD(occurTime, setOccurTime)
    STATISTIC_FIELD(netenv, setNetenv)
protected:
    std::string buildLine() const override;
};

#undef STATISTIC_FIELD

// Builds a record line from an optional type code and the fields in declared order. "|", CR
// and LF are taken out of values so that a value can never add fields or lines.
std::string packageStatisticLine(const char* typeCode, const std::vector<const OptText*>& fields);
