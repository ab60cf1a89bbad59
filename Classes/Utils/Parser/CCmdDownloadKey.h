/*
 * Carries a download-key request and its answer in one holder, on top of the success flag and
 * delegate of the base. The request type and the result code start at -1, so a value not yet set
 * differs from 0.
 */
#pragma once
// Result of a download-key request: the song it was asked for and the server's answer.
#include <memory>

#include "LvModel/LvMediaInfo.h"
#include "Utils/Parser/CCmdBase.h"

class CCmdDownloadKey : public CCmdBase {
public:
    static constexpr int32_t kHolderType = 11;
    // Replaces the base's type 0, so code that holds only a CCmdBase can tell this holder by its
    // number.
    CCmdDownloadKey() { setType(kHolderType); }
    ~CCmdDownloadKey() override;

    CMD_VALUE_PROPERTY(int32_t, requestType, setRequestType, -1)
    CMD_TEXT_PROPERTY(kivoNum, setKivoNum)
    CMD_TEXT_PROPERTY(musicId, setMusicId)
    CMD_VALUE_PROPERTY(int32_t, qualityType, setQualityType, 0)
    CMD_VALUE_PROPERTY(int32_t, ret, setRet, -1)
    CMD_VALUE_PROPERTY(int32_t, left, setLeft, 0)
    CMD_TEXT_PROPERTY(ltk, setLtk)

public:
    const LvMediaInfoPtr& song() const { return song_; }
    void setSong(LvMediaInfoPtr s) { song_ = std::move(s); }

private:
    LvMediaInfoPtr song_;
};
