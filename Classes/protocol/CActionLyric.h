#pragma once
// The lyric request (message 64): the cache database first for device-library and downloaded
// songs, else the server, by song, by two search keys or by a candidate's cache id (command
// 111), or a GET of the song's lyric address on the picture host. Every result is posted on
// "LyricNotification" with type 4; a lyric fetched ahead for a download (kind 4) is only stored.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdLyric;
class CParseXMLLyric;

inline constexpr const char* kLyricNotification = "LyricNotification";

class CActionLyric : public CActionBase {
public:
    static constexpr int32_t kMessage = 64;
    static constexpr uint32_t kCmdType = 4;
    // Kinds of the record.
    static constexpr int32_t kKindLocal = 1;
    static constexpr int32_t kKindDownloaded = 2;
    static constexpr int32_t kKindOnline = 3;
    static constexpr int32_t kKindAheadOfDownload = 4;

    static std::shared_ptr<CActionLyric> create();
    ~CActionLyric() override;

    // Copies the record into the holder; answers from the cache at once when it can, else
    // starts the session check.
    void DoAsynchronousRequestNew();
    // With a holder made by the caller: a lyric the cache holds goes to the holder's delegate at
    // once (and the holder is let go); otherwise the session check starts.
    void DoAsynchronousRequest(std::unique_ptr<CCmdLyric> holder);
    void DoSynchroniseRequest(CCmdLyric*) {}

    CCmdLyric* currentCmd() const { return iCurCmd.get(); }

protected:
    CCmdBase* holder() override;
    void sessionReady() override;
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionLyric();
    void RequestLyricByUrl();
    void RequestLyric();
    void FillLyricItem();
    std::string requestBody() const;
    // Keeps the lyric in the cache table of the song's kind (online songs are not kept).
    void saveLyric(bool downloadsAheadToo);
    // Leaves the in-flight list without posting.
    void finishSilently();

    std::unique_ptr<CCmdLyric> iCurCmd;
    std::unique_ptr<CParseXMLLyric> iLyricParser;
    int32_t iMusicType = 0;
};
