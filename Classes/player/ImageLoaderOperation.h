#pragma once
// One tile picture, found in the caches or fetched on the operation's own thread, and handed
// to the requester on the main thread. Three forms: a full address (GET), a path on a picture
// server (GET of "<server>/<path><size>.jpg"), and the two-step form that first asks the
// protocol server for the path (command 112) and then GETs the picture.
//
// Threads: the caller sets the properties on the main thread before adding the operation to a
// queue; main() and every request and timer callback run on the queue's worker thread, whose
// run loop it turns while it waits. The result is posted to the main thread and the operation
// finishes at once, never waiting for the main thread: there the delegate, held weakly and
// touched only on the main thread, is called only when the operation has not been cancelled.
// A cancel from the main thread wakes the worker, which drops its requests and ends. No lock of
// its own: the caches it reaches serialise themselves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/ImageData.h"
#include "kit/core/OperationQueue.h"

namespace kit {
class HttpTask;
class Timer;
}  // namespace kit
class CCmdAlbum;
class ImageLoaderOperation;

class ImageLoaderOperationDelegate {
public:
    virtual ~ImageLoaderOperationDelegate() = default;
    virtual void imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<kit::ImageData>& image,
                                      int32_t errorCode) = 0;
};

class ImageLoaderOperation : public kit::Operation, public std::enable_shared_from_this<ImageLoaderOperation> {
public:
    static constexpr double kStepTimeout = 15.0;
    // The largest picture or lookup answer taken.
    static constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;

    static std::shared_ptr<ImageLoaderOperation> initWithAbsolutelyUrl(std::string url);
    static std::shared_ptr<ImageLoaderOperation> initWithUrl(std::string path, std::optional<std::string> imageServerIP);
    static std::shared_ptr<ImageLoaderOperation> initWithSessionID(std::optional<std::string> sessionID,
                                                                   std::optional<std::string> userID,
                                                                   std::optional<std::string> imageServerIP);
    ~ImageLoaderOperation() override;

    void main() override;

    // Set before the operation is queued.
    int32_t objType = 0;
    int32_t musicType = 0;
    int32_t imageSize = 0;
    std::optional<std::string> keyTitle, keyArtist, keyAlbum, keyID, kivoNum;
    std::optional<std::string> imageUrl;
    bool findCache = false;
    std::shared_ptr<void> obj;
    // Main thread only; a caller that goes away may clear it, or simply let it lapse.
    void setDelegate(std::weak_ptr<ImageLoaderOperationDelegate> d) { delegate_ = std::move(d); }

    // The code of the report (valid once finished): 0 picture, 72 time-out, 73 no session,
    // 74 network failure, 75 cancelled, no address, no path or no picture.
    int32_t errorCode() const { return errorCode_; }

private:
    ImageLoaderOperation() = default;
    void sendLookup();
    void getPicture(const std::string& url);
    void replyArrived(const std::string& body);
    void pictureArrived(const std::string& body);
    void startTimer();
    void Timeout();
    void stopWork();
    void doResponse(std::shared_ptr<kit::ImageData> image, int32_t code);
    std::shared_ptr<kit::HttpTask> startGet(const std::string& url, const std::optional<std::string>& postBody);

    std::shared_ptr<kit::HttpTask> _searchRequest;
    std::shared_ptr<kit::HttpTask> _imageRequest;
    std::shared_ptr<kit::Timer> _timer;
    std::unique_ptr<CCmdAlbum> _albumCmd;
    bool _isDownloadImage = false;
    bool _needSearch = false;
    bool _isAbsolutelyURL = false;
    std::optional<std::string> _sessionID, _userID, _imageServerIP;
    std::string _replyBody;
    bool _reported = false;
    int32_t errorCode_ = 0;
    std::weak_ptr<ImageLoaderOperationDelegate> delegate_;
};
