#pragma once
// Result of a lyric request; also read and written by the cache database and read by the lyric task.
#include <memory>
#include <vector>

#include "player/CLyricItem.h"
#include "Utils/Parser/CCmdBase.h"

class CCmdLyric : public CCmdBase {
public:
    CCmdLyric() = default;
    ~CCmdLyric() override;

    // 1 device-library, 2 downloaded, 3 online, 4 fetched ahead for a download.
    CMD_VALUE_PROPERTY(int32_t, kind, setKind, 0)
    CMD_TEXT_PROPERTY(songName, setSongName)
    CMD_TEXT_PROPERTY(singerName, setSingerName)
    CMD_TEXT_PROPERTY(albumName, setAlbumName)
    CMD_TEXT_PROPERTY(musicId, setMusicId)
    // The lyric (LRC text) from the cache, the reply or the address.
    CMD_TEXT_PROPERTY(lyric, setLyric)
    // 1 ask by song, 0 ask by keys.
    CMD_VALUE_PROPERTY(int32_t, mode, setMode, 1)
    // The cache database found the lyric.
    CMD_VALUE_PROPERTY(bool, found, setFound, false)
    CMD_TEXT_PROPERTY(account, setAccount)
    CMD_TEXT_PROPERTY(cacheId, setCacheId)
    // The candidates vector was filled from the reply.
    CMD_VALUE_PROPERTY(bool, candidatesFilled, setCandidatesFilled, false)
    // The search keys; a missing key and an empty one are told apart in the request.
    CMD_TEXT_PROPERTY(key1, setKey1)
    CMD_TEXT_PROPERTY(key2, setKey2)
    // When given, the lyric is fetched by GET from this address.
    CMD_TEXT_PROPERTY(lrcUrl, setLrcUrl)
    CMD_TEXT_PROPERTY(qrcUrl, setQrcUrl)
    // 1 when the lyric is fetched by address.
    CMD_VALUE_PROPERTY(int32_t, byUrl, setByUrl, 0)

public:
    // Lyric candidates of a search by keys; the holder owns them.
    std::vector<std::unique_ptr<CLyricItem>>& candidates() { return candidates_; }
    const std::vector<std::unique_ptr<CLyricItem>>& candidates() const { return candidates_; }

private:
    std::vector<std::unique_ptr<CLyricItem>> candidates_;
};
