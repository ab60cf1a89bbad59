#include "player/SplitRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>

#include "LvUtils/FileManager.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Timer.h"
#include "player/MusicDownloadManager.h"
#include "protocol/Mini_TTURLRequest.h"

namespace {

// The process-wide lock "lock".
std::recursive_mutex& splitLock() {
    static std::recursive_mutex m;
    return m;
}

// A download key goes into the query: it may add nothing to the address but its own value.
std::string queryEscape(const std::string& s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

SplitRequest::~SplitRequest() {
    closeFile();
    if (mRequest && mRequest->isLoading()) mRequest->cancel();
}

std::string SplitRequest::requestUrl() const {
    if (mQualityType > 0 && !mTokenKey.empty()) return mDownloadUrl + "?k=" + queryEscape(mTokenKey);
    return mDownloadUrl;
}

std::string SplitRequest::referer() const {
    if (mQualityType > 0) return mRefererValue;
    static const std::string kScheme = "http://";
    const std::string rest = mDownloadUrl.rfind(kScheme, 0) == 0 ? mDownloadUrl.substr(kScheme.size()) : mDownloadUrl;
    const size_t slash = rest.rfind('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

void SplitRequest::onStart() {
    auto self = shared_from_this();
    std::lock_guard lock(splitLock());
    if (mDownloadUrl.empty()) {
        report(kResultFailed);
        return;
    }
    // A file that already holds the whole song needs no request.
    if (mFileSize > 0 && mDownloadSize >= mFileSize) {
        report(kResultComplete);
        return;
    }
    if (mFileSize <= 0 && mDownloadSize < 1)
        sendPart(0, kProbeLast);
    else
        sendPart(mDownloadSize, mDownloadSize + kPartSpan);
}

void SplitRequest::onStop() {
    auto self = shared_from_this();
    std::lock_guard lock(splitLock());
    cancelFlag = true;
    if (auto request = mRequest) request->cancel();
    // Stopped between parts, with no request to answer for it: the run ends here all the same.
    report(kResultCancelled);
}

void SplitRequest::closeFile() {
    if (mFileHandle >= 0) {
        ::close(mFileHandle);
        mFileHandle = -1;
    }
}

void SplitRequest::releaseSelf() {
    closeFile();
    mRequest.reset();
    mResponse.reset();
}

void SplitRequest::sendPart(int32_t first, int32_t last) {
    auto response = std::make_shared<Mini_TTURLRangeDataResponse>();
    response->setNRequestRangeStart(first);
    response->setNRequestRangeEnd(last);
    response->setNCookieHeader(std::string(kCookie));
    response->setNHostHeader(referer());
    auto request = Mini_TTURLRequest::requestWithURL(requestUrl(), weak_from_this());
    request->setResponse(response);
    mRequest = request;
    mResponse = response;
    partChecked_ = false;
    partAccepted_ = false;
    request->send();
}

void SplitRequest::requestNextFilePart() {
    auto self = shared_from_this();
    std::lock_guard lock(splitLock());
    if (cancelFlag) {
        releaseSelf();
        return;
    }
    sendPart(mDownloadSize, mDownloadSize + kPartSpan);
}

void SplitRequest::requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>&) {
    if (cancelFlag) {
        releaseSelf();
        return;
    }
    if (auto d = callbackDelgate.lock()) d->handleState(0);
}

bool SplitRequest::acceptPart(const Mini_TTURLRangeDataResponse& range) {
    // A part is the bytes at downloadSize, as a 206 names them; a 200 is the whole file, and
    // only while nothing is written. A total that contradicts the one known means another file.
    int32_t total = 0;
    if (range.nStatusCode() == 206 && range.hasContentRange() && range.nRangeStart() == mDownloadSize)
        total = range.nRangeTotalSize();
    else if (range.nStatusCode() == 200 && mDownloadSize == 0)
        total = range.nContentLen();
    if (total <= 0 || (mFileSize > 0 && total != mFileSize)) return false;
    mFileSize = total;
    return true;
}

void SplitRequest::failPart(int32_t result) {
    cancelFlag = true;
    cancelResult_ = result;
    auto request = mRequest;
    releaseSelf();
    if (request) request->cancel();
    report(result);
}

bool SplitRequest::openFile() {
    if (mFileHandle >= 0) return true;
    const bool existed = ::access(mSaveFilePath.c_str(), F_OK) == 0;
    const int fd = ::open(mSaveFilePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st {};
    // The file must hold exactly the bytes counted so far: more are cut, fewer would leave a gap.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= mDownloadSize;
    if (ok && st.st_size > mDownloadSize) ok = ::ftruncate(fd, mDownloadSize) == 0;
    if (ok) ok = ::lseek(fd, mDownloadSize, SEEK_SET) == mDownloadSize;
    if (!ok) {
        ::close(fd);
        return false;
    }
    mFileHandle = fd;
    if (!existed) FileManager::sharedFileManager()->addSkipBackupAttributeToItemAtURL(mSaveFilePath);
    return true;
}

bool SplitRequest::writeData(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(mFileHandle, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SplitRequest::requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const std::string& data) {
    auto self = shared_from_this();
    if (cancelFlag) {
        releaseSelf();
        return;
    }
    if (!isCurrent(request)) return;
    if (mDownloadSize >= mFileSize && mFileSize != 0 && mDownloadSize != 0) return;
    if (!partChecked_) {
        // Nothing of a reply is written before it shows it holds the asked bytes: an error page
        // or another part of the file never lands in the song.
        partChecked_ = true;
        partAccepted_ = mResponse && acceptPart(*mResponse);
        if (!partAccepted_) {
            failPart(mResponse && mResponse->nStatusCode() == 401 ? kResultRefused : kResultFailed);
            return;
        }
    }
    // The file never grows past its total, whatever the server sends.
    const size_t room = static_cast<size_t>(mFileSize - mDownloadSize);
    const size_t take = std::min(data.size(), room);
    if (!openFile() || !writeData(data.data(), take)) {
        cancelFlag = true;
        if (MusicDownloadManager::getInstance().getFreeSpace() < kLowSpace) {
            // The manager pauses every download, which stops this run through its request.
            closeFile();
            kit::NotificationCenter::defaultCenter().post(kHasNoFreeSpace);
        } else {
            // With room left the file cannot be written at all: fail, so the queue moves on.
            failPart(kResultFailed);
        }
        return;
    }
    mDownloadSize += static_cast<int32_t>(take);
    if (auto d = callbackDelgate.lock()) d->onProgress(mDownloadSize, mFileSize);
}

void SplitRequest::requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
    auto self = shared_from_this();
    if (mDownloadSize >= mFileSize && mFileSize != 0 && mDownloadSize != 0) {
        releaseSelf();
        report(kResultComplete);
        return;
    }
    if (cancelFlag) {
        releaseSelf();
        return;
    }
    if (!isCurrent(request)) return;
    if (!partAccepted_) {
        // A reply without usable bytes would be asked for again and again.
        releaseSelf();
        report(kResultFailed);
        return;
    }
    kit::performAfter(self, kPartGap, [self] { self->requestNextFilePart(); });
}

void SplitRequest::request(const std::shared_ptr<Mini_TTURLRequest>&, const kit::Error& error) {
    auto self = shared_from_this();
    cancelFlag = true;
    releaseSelf();
    report(error.code == 401 ? kResultRefused : kResultFailed);
}

void SplitRequest::requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>&) {
    auto self = shared_from_this();
    cancelFlag = true;
    releaseSelf();
    report(cancelResult_ ? cancelResult_ : kResultCancelled);
}

void SplitRequest::report(int32_t result) {
    if (reported_) return;
    reported_ = true;
    if (auto d = callbackDelgate.lock()) d->onResult(result);
}
