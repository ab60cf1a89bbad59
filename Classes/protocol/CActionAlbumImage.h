#pragma once
// The picture requests: the cover, singer, radio or music-video picture of a song or list item
// (message 63: the cache database first, else the path lookup of command 112 and a GET of the
// picture host, or a GET of a given address), an advert picture (message 7) and a face icon
// (message 8). Every picture is fetched by GET with a 15 s time-out; a body that does not decode
// as a picture is no picture. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdAlbum;
class CCmdADPic;
class CCmdHeaderIcon;
class CParseXMLAlbum;
namespace kit {
struct ImageData;
}

inline constexpr const char* kAlbumNotification = "AlbumNotification";
inline constexpr const char* kADPicNotification = "ADPicNotification";
inline constexpr const char* kIconNotification = "IconNotification";

// The picture of a body, read no larger than largestSide on either side (see PictureSizes.h):
// nullptr for a body that is not a PNG or JPEG picture, or whose header declares more than
// kMaxPictureSourcePixels (refused unread).
std::shared_ptr<kit::ImageData> pictureOfBody(const std::optional<std::string>& body, int largestSide);
// "http://" + host + "/" + path; the host part stays empty when none is known.
std::string picHostAddress(const std::optional<std::string>& host, const std::string& path);
// The path of a lookup answer: its href1, else its href2, followed by the size and ".jpg";
// nil when the answer has neither.
std::optional<std::string> lookupPicturePath(const CParseXMLAlbum& answer, int size = 150);

class CActionAlbumImage : public CActionBase {
public:
    static constexpr int32_t kMessage = 63;
    static constexpr uint32_t kCmdType = 3;
    static constexpr int32_t kLookupCid = 112;
    static constexpr double kAnswerDelay = 0.1;
    // Kinds of the record.
    static constexpr int32_t kKindLocal = 1;
    static constexpr int32_t kKindDownloaded = 2;
    static constexpr int32_t kKindAheadOfDownload = 4;
    // List types with a picture form of their own.
    static constexpr int32_t kListSinger = 4;
    static constexpr int32_t kListAlbum = 5;
    static constexpr int32_t kListOnlineSinger = 7;
    static constexpr int32_t kListRadio = 9;
    static constexpr int32_t kListMusicVideo = 14;

    static std::shared_ptr<CActionAlbumImage> create();
    ~CActionAlbumImage() override;

    void DoAsynchronousRequestNew();

    // The lookup body: the common head with these values, then cid 112 and the names in Base64.
    static std::string lookupBody(const std::optional<std::string>& userId, const std::optional<std::string>& sessionId,
                                  const std::optional<std::string>& account, const std::optional<std::string>& gl,
                                  const std::optional<std::string>& music, const std::optional<std::string>& singer,
                                  const std::optional<std::string>& album);
    // The cache database's table for a picture of that kind and list type; nullptr: not kept.
    static const char* cacheTableFor(int32_t kind, int32_t listType);

protected:
    CCmdBase* holder() override;
    void sessionReady() override;
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionAlbumImage();
    void RequestAlbumImage();
    // The given-address forms (chart, radio, music video).
    void requestByAddress(const std::string& address, int32_t imageCacheType);
    void pictureArrived(const std::optional<std::string>& body);

    std::unique_ptr<CCmdAlbum> iCurCmd;
    std::unique_ptr<CParseXMLAlbum> iAlbumParser;
    bool iIsDownloadImage = false;
    int32_t iMusicType = 0;
    int32_t iImageCacheType = 0;
};

// Advert picture (message 7) and face icon (message 8): one GET after the session check. A
// session answer 0 posts 73 and a reply without a picture 75, both without holder; a failed
// load is left to the time-out (72, without holder).
class CPictureGetAction : public CActionBase {
public:
    ~CPictureGetAction() override;
    void DoAsynchronousRequest();

protected:
    CCmdBase* holder() override { return iWithHolder ? pictureHolder() : nullptr; }
    virtual CCmdBase* pictureHolder() = 0;
    virtual void makeHolder(const FacadeRequest* record) = 0;
    virtual std::string address() const = 0;
    virtual void setPicture(std::shared_ptr<kit::ImageData> picture) = 0;
    void sessionReady() override;
    void replyArrived(const std::optional<std::string>& body) override;
    void loadFailed() override {}
    CPictureGetAction() = default;

private:
    bool iWithHolder = false;
};

class CDownloadADPic : public CPictureGetAction {
public:
    static constexpr int32_t kMessage = 7;
    static constexpr uint32_t kCmdType = 2;
    static std::shared_ptr<CDownloadADPic> create();
    ~CDownloadADPic() override;
    using CPictureGetAction::DoAsynchronousRequest;
    // With a holder made by the caller: keeps it and starts the session check.
    void DoAsynchronousRequest(std::unique_ptr<CCmdADPic> holder);
    void DoSynchroniseRequest(CCmdADPic*) {}

protected:
    CCmdBase* pictureHolder() override;
    void makeHolder(const FacadeRequest* record) override;
    std::string address() const override;
    void setPicture(std::shared_ptr<kit::ImageData> picture) override;

private:
    CDownloadADPic();
    std::unique_ptr<CCmdADPic> iCurCmd;
};

class CActionHeaderIcon : public CPictureGetAction {
public:
    static constexpr int32_t kMessage = 8;
    static constexpr uint32_t kCmdType = 10;
    static std::shared_ptr<CActionHeaderIcon> create();
    ~CActionHeaderIcon() override;

protected:
    CCmdBase* pictureHolder() override;
    void makeHolder(const FacadeRequest* record) override;
    std::string address() const override;
    void setPicture(std::shared_ptr<kit::ImageData> picture) override;

private:
    CActionHeaderIcon();
    std::unique_ptr<CCmdHeaderIcon> iCurCmd;
};
