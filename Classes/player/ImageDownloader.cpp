/*
 * Runs a delayed picture GET as a straight sequence inside main(): wait, request, decode, post.
 * The callbacks only record into a shared Load, and main() turns the run loop until that record
 * says it ended. A cancel can cut either wait short, so isCancelled() is asked again after each
 * one and once more on the main thread.
 */
#include "player/ImageDownloader.h"

#include "LvUtils/PictureSizes.h"
#include "kit/core/ImageDecode.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/net/HttpClient.h"

std::shared_ptr<ImageDownloader> ImageDownloader::initWithURLString(std::string url) {
    return std::shared_ptr<ImageDownloader>(new ImageDownloader(std::move(url)));
}

void ImageDownloader::main() {
    if (isCancelled()) return;
    bool waited = false;
    auto timer = kit::Timer::schedule(kStartDelay, false, [&waited](kit::Timer&) { waited = true; });
    runLoopUntil([&] { return waited; });
    // A cancelled wait leaves the timer armed, and its callback writes to a local of this call, so
    // it must not outlive it.
    timer->invalidate();
    if (isCancelled()) return;

    // Touched only on this thread, by the callbacks of the request below.
    struct Load {
        int status = 0;
        std::string body;
        bool ended = false;
        bool good = false;
    };
    auto load = std::make_shared<Load>();
    kit::HttpCallbacks callbacks;
    callbacks.onResponse = [load](const kit::HttpResponseHead& head) { load->status = head.status; };
    callbacks.onData = [load](std::string_view chunk) {
        if (load->ended) return;
        // Exactly 4194304 bytes still fit. One more ends the load with good left false, so a
        // cut-off body is never decoded.
        if (load->body.size() + chunk.size() > kMaxBodyBytes) {
            load->ended = true;
            return;
        }
        load->body.append(chunk);
    };
    callbacks.onFinish = [load] {
        if (load->ended) return;
        load->ended = true;
        load->good = load->status < 400;
    };
    callbacks.onFail = [load](const kit::HttpError&) { load->ended = true; };
    kit::HttpRequest request(url_);
    auto task = kit::HttpTask::start(std::move(request), std::move(callbacks));
    runLoopUntil([&] { return load->ended; });
    task->cancel();
    if (!load->good || isCancelled()) return;
    auto decoded = kit::decodeImage(load->body, kLargestPictureSide, kLargestPictureSide);
    if (!decoded || decoded->empty()) return;
    auto picture = std::make_shared<kit::ImageData>(std::move(*decoded));
    auto self = shared_from_this();
    kit::runOnMain([self, picture] {
        if (self->isCancelled()) return;
        if (auto d = self->delegate_.lock()) d->imageDidFinished(picture, self->delPara);
    });
}
