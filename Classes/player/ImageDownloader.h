#pragma once
// A plain picture download on a queue's thread: three seconds after it starts it GETs its
// address, decodes the body and hands the picture, with the caller's parameter, to its
// delegate. A failed load, an error status or a body that is no picture ends without a call.
//
// Threads: the caller sets delPara and the delegate on the main thread before queueing it;
// main() and the request and timer callbacks run on the queue's worker thread, whose run loop
// it turns while it waits. The picture is posted to the main thread, where the delegate (held
// weakly, touched only there) is called unless the operation was cancelled meanwhile. No lock.
#include <memory>
#include <string>

#include "kit/core/ImageData.h"
#include "kit/core/OperationQueue.h"

class imageDownloaderDelegate {
public:
    virtual ~imageDownloaderDelegate() = default;
    virtual void imageDidFinished(const std::shared_ptr<kit::ImageData>& image, const std::shared_ptr<void>& para) = 0;
};

class ImageDownloader : public kit::Operation, public std::enable_shared_from_this<ImageDownloader> {
public:
    static constexpr double kStartDelay = 3.0;
    static constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;

    static std::shared_ptr<ImageDownloader> initWithURLString(std::string url);

    void main() override;

    // Handed back unchanged with the picture.
    std::shared_ptr<void> delPara;
    // Main thread only.
    void setDelegate(std::weak_ptr<imageDownloaderDelegate> d) { delegate_ = std::move(d); }

private:
    explicit ImageDownloader(std::string url) : url_(std::move(url)) {}
    std::string url_;
    std::weak_ptr<imageDownloaderDelegate> delegate_;
};
