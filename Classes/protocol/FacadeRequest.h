#pragma once
// The request record a caller fills and hands to the facade with a message number. Each kind of
// action reads its own form; the action copies what it needs before the facade call returns,
// so the caller may reuse or drop its record at once. A text that is not given is nil.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class CCmdAlbum;
class LvMediaInfo;

using FacadeText = std::optional<std::string>;

// Numbered list requests.
struct FacadeListRequest {
    int32_t reserved1 = 0;
    int32_t total = 0;       // the reply's total replaces it
    int32_t startIndex = 0;  // first row wanted
    int32_t endIndex = 0;    // last row wanted
    int32_t reserved5 = 0;
    FacadeText account;      // the `kivo` element
    int32_t gt = 0;          // messages 48, 50 and 78
    FacadeText gl;           // messages 48, 49, 50 and 78
    int32_t cid = 0;         // messages 48, 50 and 78
    int32_t callerTag = 0;   // handed back in the holder
};

// Search (message 67).
struct FacadeSearchRequest {
    int32_t total = 0;
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    FacadeText keyword;  // search type 0
    FacadeText account;
    FacadeText singer;   // search type 1
    int32_t gt = 0;      // search types 1 to 3
    FacadeText gl;       // search types 1 to 3
    // 0 songs by keyword, 1 singers by name, 2 a singer's albums, 3 an album's songs.
    int32_t searchType = 0;
    bool hotWord = false;  // the keyword was picked from the hot words
};

// Lyric (message 64).
struct FacadeLyricRequest {
    int32_t kind = 0;  // 1 device library, 2 downloaded, 3 online, 4 fetched ahead for a download
    FacadeText musicId;
    FacadeText songName;
    FacadeText singerName;
    FacadeText albumName;
    FacadeText account;
    int32_t mode = 0;  // 1 ask by song, 0 ask by the two keys
    FacadeText key1;
    FacadeText key2;
    FacadeText cacheId;
    FacadeText lrcUrl;   // fetched from the picture host when given
    FacadeText qrcUrl;   // kept, not used for requests
};

// Picture (message 63).
struct FacadePictureRequest {
    int32_t kind = 0;  // 1 device library, 2 downloaded, 4 fetched ahead for a download, else online
    FacadeText musicId;
    FacadeText songName;
    FacadeText singerName;
    FacadeText albumName;
    FacadeText account;
    int32_t listType = 0;    // the play engine's list type of the requester
    bool cacheOnly = false;  // answer from the cache database at once
    FacadeText pictureUrl;   // fetched by GET when given
    std::shared_ptr<void> attached;  // handed back with the holder
    // The requester's RequestPicInItemSyncCallBack, called with the holder before the facade call
    // returns when `cacheOnly` is set; bind the requester weakly.
    std::function<void(CCmdAlbum&)> syncCallBack;
};

// Favourites and login (messages 51, 53, 54, 55). The digest is a secret: never logged.
struct FacadeFavoRequest {
    FacadeText account;
    FacadeText passwordDigest;
    FacadeText verifyKey;
    FacadeText verifyCode;
    FacadeText listId;
};

// Face icon (message 8).
struct FacadeFaceIconRequest {
    FacadeText pictureUrl;  // full address
    FacadeText buddyAccount;
};

// Advert picture (message 7).
struct FacadeADPicRequest {
    int32_t addressMode = 0;  // 1 a path on the picture host, 0 a full address
    FacadeText address;
};

// Dedication (messages 80 to 88). The credential text is a secret: never logged.
struct FacadeOrderSongRequest {
    FacadeText sponsorAccount;
    FacadeText credential;
    FacadeText musicId;  // message 88: the id of the dedication to delete
    FacadeText receiverAccount;
    FacadeText message;
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    int32_t newFlag = 0;
    FacadeText groupId;
    int32_t sarnicFlag = 0;  // non-zero: a member
    int32_t reserved = 0;
    int32_t deleteDirection = 0;  // 1 sent by me, 2 received
};

// Music videos (message 92).
struct FacadeMVRequest {
    FacadeText account;
    int32_t requestType = 0;  // 0 the music-video home page's adverts and videos, 1 one page of a list
    FacadeText gl;            // the list's key
    int32_t cid = 0;          // the list's category id
    int32_t gt = 0;           // the list's group type
    int32_t startIndex = 0;   // first entry wanted
    int32_t endIndex = 0;     // last entry wanted
};

// A key for one high-quality download of one song (message 90).
struct FacadeDownloadKeyRequest {
    FacadeText account;
    FacadeText musicId;
    std::shared_ptr<LvMediaInfo> song;
    int32_t qualityType = 0;
};

// Feedback (message 66): the user's text, as typed.
struct FacadeFeedbackRequest {
    FacadeText text;
};

using FacadeRequest = std::variant<FacadeListRequest, FacadeSearchRequest, FacadeLyricRequest, FacadePictureRequest,
                                   FacadeFavoRequest, FacadeFaceIconRequest, FacadeADPicRequest,
                                   FacadeOrderSongRequest, FacadeMVRequest, FacadeDownloadKeyRequest,
                                   FacadeFeedbackRequest>;
