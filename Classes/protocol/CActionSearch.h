#pragma once
// The search request (message 67): songs by keyword, singers by name, a found singer's albums and
// an album's songs. Every result is posted on "SearchNotification" with type 6 and the search
// holder, whose rows are the reply's singers, albums and songs.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdSearch;
class CParseXMLSearch;

inline constexpr const char* kSearchNotification = "SearchNotification";

class CActionSearch : public CActionBase {
public:
    static constexpr int32_t kMessage = 67;
    // The type the facade gives; the action answers with its own.
    static constexpr uint32_t kFacadeType = 4;
    static constexpr uint32_t kCmdType = 6;
    // Search types of the record.
    static constexpr int32_t kSongsByKeyword = 0;
    static constexpr int32_t kSingersByName = 1;
    static constexpr int32_t kSingerAlbums = 2;
    static constexpr int32_t kAlbumSongs = 3;

    static std::shared_ptr<CActionSearch> create();
    ~CActionSearch() override;

    // Copies the record into the holder and starts the session check.
    void DoAsynchronousRequestNew();

    CCmdSearch* currentCmd() const { return iCurCmd.get(); }

protected:
    CCmdBase* holder() override;
    void sessionReady() override { SearchMusic(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionSearch();
    void SearchMusic();
    void FillSearchItem();
    std::string requestBody() const;

    std::unique_ptr<CCmdSearch> iCurCmd;
    std::unique_ptr<CParseXMLSearch> iSearchParser;
};
