/*
 * Carries a picture request through its steps on the worker thread: main() tries the caches, then
 * starts either the picture GET or the lookup POST, and replyArrived() uses _isDownloadImage to
 * tell which of the two has answered. Outcomes other than a cancel go through doResponse(), which
 * sets _reported. That flag ends the run loop in main() and makes late callbacks return at once.
 * Both steps share one reply buffer and one timer, so only one request may be under way at a time.
 */
#include "player/ImageLoaderOperation.h"

#include "LvModel/CMusicDB.h"
#include "LvUtils/PictureSizes.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CParseXMLAlbum.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/net/HttpClient.h"
#include "player/ImageCacheManager.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CSessionMgr.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"

namespace {
constexpr int32_t kPictureSize = 150;
constexpr int32_t kCodeFound = 0;

std::string hostPrefix(const std::optional<std::string>& host) {
    return "http://" + (host && !host->empty() ? *host + "/" : std::string());
}
}  // namespace

std::shared_ptr<ImageLoaderOperation> ImageLoaderOperation::initWithAbsolutelyUrl(std::string url) {
    std::shared_ptr<ImageLoaderOperation> op(new ImageLoaderOperation());
    op->_isAbsolutelyURL = true;
    op->imageUrl = std::move(url);
    // Read here, on the caller's (main) thread: the session belongs to it.
    op->_imageServerIP = CSessionMgr::SharedInstance().GetPicDownloadIP();
    return op;
}

std::shared_ptr<ImageLoaderOperation> ImageLoaderOperation::initWithUrl(std::string path,
                                                                        std::optional<std::string> imageServerIP) {
    std::shared_ptr<ImageLoaderOperation> op(new ImageLoaderOperation());
    op->imageUrl = std::move(path);
    op->_imageServerIP = std::move(imageServerIP);
    op->imageSize = kPictureSize;
    return op;
}

std::shared_ptr<ImageLoaderOperation> ImageLoaderOperation::initWithSessionID(std::optional<std::string> sessionID,
                                                                              std::optional<std::string> userID,
                                                                              std::optional<std::string> imageServerIP) {
    std::shared_ptr<ImageLoaderOperation> op(new ImageLoaderOperation());
    op->_needSearch = true;
    op->_sessionID = std::move(sessionID);
    op->_userID = std::move(userID);
    op->_imageServerIP = std::move(imageServerIP);
    op->imageSize = kPictureSize;
    return op;
}

ImageLoaderOperation::~ImageLoaderOperation() = default;

void ImageLoaderOperation::main() {
    if (isCancelled()) {
        errorCode_ = kResultEmpty;
        return;
    }
    // Built here and not in the factory, because the key fields are filled in after construction.
    // The same object later serves as the key for saving the picture. In the two address forms it
    // stays null, which pictureArrived() tests.
    if (_needSearch) {
        _albumCmd = std::make_unique<CCmdAlbum>();
        _albumCmd->setType(static_cast<int32_t>(CActionAlbumImage::kCmdType));
        _albumCmd->setSongName(keyTitle);
        _albumCmd->setSingerName(keyArtist);
        _albumCmd->setAlbumName(keyAlbum);
        _albumCmd->setKind(musicType);
        _albumCmd->setMusicId(keyID);
        _albumCmd->setAccount(kivoNum);
        _albumCmd->setListType(objType);
    }
    // A search consults the music database only for local and downloaded songs; an address form
    // picks its picture table by objType. Any other combination goes on to the network even with
    // findCache set. The cache key is imageUrl as the caller gave it, without server prefix or
    // size suffix, and pictureArrived() must store under the same key for later hits.
    if (findCache) {
        std::shared_ptr<kit::ImageData> found;
        if (_needSearch && (musicType == CActionAlbumImage::kKindLocal || musicType == CActionAlbumImage::kKindDownloaded)) {
            CMusicDB::SharedInstance()->RequestAlbumImage(_albumCmd.get());
            if (_albumCmd->found()) found = _albumCmd->picture();
        } else if (!_needSearch && objType == CActionAlbumImage::kListRadio) {
            found = ImageCacheManager::sharedInstance()->imageForUrl(imageUrl, ImageCacheManager::kTemporaryCache);
        } else if (!_needSearch && objType == CActionAlbumImage::kListOnlineSinger) {
            found = ImageCacheManager::sharedInstance()->imageForUrl(imageUrl, ImageCacheManager::kPersistentCache);
        }
        if (found) {
            doResponse(std::move(found), kCodeFound);
            return;
        }
    }
    if (_needSearch) {
        _isDownloadImage = false;
        // Checked after the caches, so a stored picture is delivered even without a session.
        if (!_sessionID) {
            doResponse(nullptr, kResultNoSession);
            return;
        }
        sendLookup();
    } else {
        _isDownloadImage = true;
        if (!imageUrl) {
            doResponse(nullptr, kResultEmpty);
            return;
        }
        std::string url = hostPrefix(_imageServerIP) + *imageUrl;
        // With imageSize 150 the path "a/b_" becomes "a/b_150.jpg". A full address is sent without
        // this suffix.
        if (!_isAbsolutelyURL) url += std::to_string(imageSize) + ".jpg";
        getPicture(url);
    }
    // Comes back when a result was reported or the operation was cancelled; the test below tells
    // the two apart.
    runLoopUntil([this] { return _reported; });
    if (!_reported) {
        // Cancelled: the requester hears nothing.
        stopWork();
        _reported = true;
        errorCode_ = kResultEmpty;
    }
}

std::shared_ptr<kit::HttpTask> ImageLoaderOperation::startGet(const std::string& url,
                                                              const std::optional<std::string>& postBody) {
    kit::HttpRequest request(url);
    // The operation's own timer ends a step; the request itself waits as long as it is wanted.
    request.timeout = 0;
    if (postBody) {
        request.method = "POST";
        request.headers.set("Content-Type", "text/plain");
        request.body = *postBody;
    }
    // The buffer still belongs to the previous step. Without this, leftovers of the lookup answer
    // could stand in front of the picture bytes.
    _replyBody.clear();
    // The operation holds the task and the task is given these callbacks, so a strong capture here
    // could keep both alive in a cycle.
    std::weak_ptr<ImageLoaderOperation> weak = weak_from_this();
    kit::HttpCallbacks callbacks;
    // Each request gets its own status, so the second step cannot read the one left by the lookup.
    auto status = std::make_shared<int>(0);
    callbacks.onResponse = [status](const kit::HttpResponseHead& head) { *status = head.status; };
    callbacks.onData = [weak](std::string_view chunk) {
        auto self = weak.lock();
        if (!self || self->_reported) return;
        if (self->_replyBody.size() + chunk.size() > kMaxReplyBytes) {
            kit::log::info("picture reply over its size cap; dropped");
            self->stopWork();
            self->doResponse(nullptr, kResultEmpty);
            return;
        }
        self->_replyBody.append(chunk);
    };
    callbacks.onFinish = [weak, status] {
        auto self = weak.lock();
        if (!self || self->_reported) return;
        if (*status >= 400) {
            self->stopWork();
            self->doResponse(nullptr, kResultNetError);
            return;
        }
        // Moved into a local because replyArrived() may start the picture GET, which clears
        // _replyBody while the argument still refers to this text.
        const std::string body = std::move(self->_replyBody);
        self->replyArrived(body);
    };
    callbacks.onFail = [weak](const kit::HttpError&) {
        auto self = weak.lock();
        if (!self || self->_reported) return;
        self->stopWork();
        self->doResponse(nullptr, kResultNetError);
    };
    return kit::HttpTask::start(std::move(request), std::move(callbacks));
}

void ImageLoaderOperation::sendLookup() {
    if (_searchRequest) _searchRequest->cancel();
    const std::string body = CActionAlbumImage::lookupBody(_userID, _sessionID, kivoNum, keyID.value_or(std::string()),
                                                           keyTitle, keyArtist, keyAlbum);
    // Armed before the request leaves, so the step's 15 s cover everything from its send on.
    startTimer();
    _searchRequest = startGet(ProtocolSettings::rootAddress(), body);
}

void ImageLoaderOperation::getPicture(const std::string& url) {
    if (_imageRequest) _imageRequest->cancel();
    startTimer();
    _imageRequest = startGet(url, std::nullopt);
}

// Each step gets a fresh limit in place of the old one. A lookup answered after 14 s still leaves
// the picture its full 15 s, so the two-step form may run for about 29 s in that case.
void ImageLoaderOperation::startTimer() {
    if (_timer) _timer->invalidate();
    std::weak_ptr<ImageLoaderOperation> weak = weak_from_this();
    _timer = kit::Timer::schedule(kStepTimeout, false, [weak](kit::Timer&) {
        if (auto self = weak.lock()) self->Timeout();
    });
}

void ImageLoaderOperation::Timeout() {
    if (_reported) return;
    // Both steps go: a late lookup answer must not start a download for an ended operation.
    stopWork();
    doResponse(nullptr, kResultTimeout);
}

// Each member is emptied before its object is cancelled, so a callback that comes back here finds
// nothing left to stop, and a second call does nothing. The local also keeps a task alive while it
// is cancelled from inside its own callback.
void ImageLoaderOperation::stopWork() {
    if (auto t = std::move(_timer)) t->invalidate();
    if (auto r = std::move(_searchRequest)) r->cancel();
    if (auto r = std::move(_imageRequest)) r->cancel();
}

void ImageLoaderOperation::replyArrived(const std::string& body) {
    if (_timer) _timer->invalidate();
    _timer.reset();
    if (_isDownloadImage) {
        _imageRequest.reset();
        pictureArrived(body);
        return;
    }
    // The lookup is complete, so it is let go without a cancel. The flag has to change before the
    // next GET starts, or the picture bytes would be parsed as a lookup answer.
    _searchRequest.reset();
    _isDownloadImage = true;
    CParseXMLAlbum answer;
    // An answer that does not parse and one without a usable path end alike, with code 75.
    const auto path = answer.Parse(body) ? lookupPicturePath(answer, imageSize) : std::nullopt;
    if (!path) {
        doResponse(nullptr, kResultEmpty);
        return;
    }
    // No suffix is added here: imageSize was already given to lookupPicturePath().
    getPicture(hostPrefix(_imageServerIP) + *path);
}

void ImageLoaderOperation::pictureArrived(const std::string& body) {
    auto picture = pictureOfBody(body, kLargestCoverSide);
    if (!picture) {
        // Kept nowhere: an empty row would hide the picture from every later look-up.
        doResponse(nullptr, kResultEmpty);
        return;
    }
    // Storing does not depend on findCache: a request that skipped the caches still refreshes
    // them. All saving must come before the report below, which moves the picture away.
    if (objType == CActionAlbumImage::kListRadio)
        ImageCacheManager::sharedInstance()->cacheImage(picture, imageUrl, ImageCacheManager::kTemporaryCache);
    else if (objType == CActionAlbumImage::kListOnlineSinger)
        ImageCacheManager::sharedInstance()->cacheImage(picture, imageUrl, ImageCacheManager::kPersistentCache);
    if (_albumCmd && (musicType == CActionAlbumImage::kKindLocal || musicType == CActionAlbumImage::kKindDownloaded)) {
        // A null table name means this kind of picture is not kept; it is still reported.
        if (const char* table = CActionAlbumImage::cacheTableFor(musicType, objType))
            CMusicDB::SharedInstance()->SaveAlbumImage(picture, _albumCmd.get(), table);
    }
    doResponse(std::move(picture), kCodeFound);
}

// The first report wins and later ones are ignored. _reported is set before stopWork(), so a
// callback set off by the cancelling sees it and returns.
void ImageLoaderOperation::doResponse(std::shared_ptr<kit::ImageData> image, int32_t code) {
    if (_reported) return;
    _reported = true;
    errorCode_ = code;
    stopWork();
    // Handed over without waiting: the main thread may itself be cancelling this operation.
    auto self = shared_from_this();
    kit::runOnMain([self, image = std::move(image), code] {
        if (self->isCancelled()) return;
        if (auto d = self->delegate_.lock()) d->imageLoaderOperation(self.get(), image, code);
    });
}
