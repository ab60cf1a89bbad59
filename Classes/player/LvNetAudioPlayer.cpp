#include "player/LvNetAudioPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/media/AudioSession.h"
#include "shell/LirvoPadAppDelegate.h"

using kit::AudioQueue;
using kit::AudioQueueBufferRef;
using kit::HttpReadStream;

namespace {

// curl's "transfer closed with outstanding read data remaining": the server closed the
// connection before the announced length. The platform's stream reported that as an end.
constexpr int kCurlPartialFile = 18;

// The shell's network status: 0 no network (also before launching), 1 Wi-Fi, 2 mobile network.
int32_t currentNetworkStatus() {
    auto shell = LirvoPadAppDelegate::shareInstance();
    return shell ? shell->currentNetworkStatus() : 0;
}

bool mayStandInUrl(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

// "bytes a-b/len" → a; -1 when unreadable.
int64_t contentRangeStart(const kit::HttpResponseHead& head) {
    auto value = head.headers.get("Content-Range");
    if (!value) return -1;
    const std::string& v = *value;
    size_t p = v.find("bytes");
    if (p == std::string::npos) return -1;
    p += 5;
    while (p < v.size() && (v[p] == ' ' || v[p] == '=')) ++p;
    if (p >= v.size() || !std::isdigit(static_cast<unsigned char>(v[p]))) return -1;
    int64_t start = 0;
    while (p < v.size() && std::isdigit(static_cast<unsigned char>(v[p]))) {
        start = start * 10 + (v[p] - '0');
        if (start > (int64_t(1) << 50)) return -1;
        ++p;
    }
    return start;
}

constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Making a player

std::shared_ptr<LvNetAudioPlayer> LvNetAudioPlayer::initWithMediaInfo(const LvMediaInfoPtr& song) {
    if (!song || song->musicType() != 0) return nullptr;
    return initWithNetURL(song->url());
}

std::shared_ptr<LvNetAudioPlayer> LvNetAudioPlayer::initWithNetURL(const std::optional<std::string>& address) {
    if (!address) return nullptr;
    std::string escaped = URLEncodedString(*address);
    if (escaped.empty()) return nullptr;
    return std::shared_ptr<LvNetAudioPlayer>(new LvNetAudioPlayer(escaped));
}

LvNetAudioPlayer::~LvNetAudioPlayer() {
    // The streaming thread holds the player while it runs, so it has ended (or never ran).
    if (iHttpTimer_) iHttpTimer_->invalidate();
    if (stream_) stream_->close();
    if (audioQueue_) audioQueue_->dispose(true);
}

std::string LvNetAudioPlayer::URLEncodedString(const std::string& address) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (unsigned char c : address) {
        if (mayStandInUrl(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string LvNetAudioPlayer::refererForAddress(const std::string& address) {
    const std::string scheme = "http://";
    size_t at = address.find(scheme);
    if (at == std::string::npos) return {};
    size_t from = at + scheme.size();
    size_t to = address.find_first_of("/:?", from);
    return address.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

uint32_t LvNetAudioPlayer::hintForFileExtension(const std::string& ext) {
    if (ext == "mp3") return fourCC("MPG3");
    if (ext == "wav") return fourCC("WAVE");
    if (ext == "aifc") return fourCC("AIFC");
    if (ext == "aiff") return fourCC("AIFF");
    if (ext == "m4a") return fourCC("m4af");
    if (ext == "mp4") return fourCC("mp4f");
    if (ext == "caf") return fourCC("caff");
    if (ext == "aac") return fourCC("adts");
    return fourCC("MPG3");
}

std::string LvNetAudioPlayer::stringForErrorCode(int32_t code) {
    switch (code) {
        case 0: return "No error.";
        case 1: return "Network connection failed";
        case 2: return "File stream get property failed.";
        case 3: return "File stream seek failed.";
        case 4: return "Parse bytes failed.";
        case 5: return "Open audio file stream failed.";
        case 6: return "Close audio file stream failed.";
        case 7: return "No audio data found.";
        case 8: return "Audio queue creation failed.";
        case 9: return "Audio buffer allocation failed.";
        case 10: return "Queueing of audio buffer failed.";
        case 11: return "Audio queue add listener failed.";
        case 12: return "Audio queue remove listener failed.";
        case 13: return "Audio queue start failed.";
        case 14: return "Audio queue dispose failed.";
        case 15: return "Audio queue buffers don't match.";
        case 16: return "Audio queue dispose failed.";
        case 17: return "Audio queue stop failed.";
        case 18: return "Audio queue flush failed.";
        case 20: return "Audio queue get current time failed.";
        case 21: return "Audio packets are larger than kAQDefaultBufSize.";
        default: return "Audio playback failed";
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

kit::HttpHeaders LvNetAudioPlayer::httpHeaders() {
    std::lock_guard g(lock_);
    return httpHeaders_;
}

int64_t LvNetAudioPlayer::fileLength() {
    std::lock_guard g(lock_);
    return fileLength_;
}

std::shared_ptr<AudioQueue> LvNetAudioPlayer::audioQueue() {
    std::lock_guard g(lock_);
    return audioQueue_;
}

uint32_t LvNetAudioPlayer::packetBufferSize() {
    std::lock_guard g(lock_);
    return packetBufferSize_;
}

bool LvNetAudioPlayer::isFinishing() {
    std::lock_guard g(lock_);
    const int32_t s = state();
    if (errorCode() != 0 && s != kStateInitialized) return true;
    return s == kStateStopped && stopReason() != kStopReasonTemporary;
}

bool LvNetAudioPlayer::isWaiting() {
    std::lock_guard g(lock_);
    const int32_t s = state();
    return isFinishing() || s == kStateStarting || s == kStateWaitingForData || s == kStateWaitingForQueueToStart ||
           s == kStateBuffering;
}

bool LvNetAudioPlayer::runLoopShouldExit() {
    std::lock_guard g(lock_);
    return errorCode() != 0 || (state() == kStateStopped && stopReason() != kStopReasonTemporary);
}

bool LvNetAudioPlayer::seekPending() {
    std::lock_guard g(lock_);
    return seekWasRequested_ && !isNotAllowSeek_;
}

bool LvNetAudioPlayer::waitForThreadEnd(double realSeconds) {
    std::unique_lock l(endMutex_);
    return endCondition_.wait_for(l, std::chrono::duration<double>(realSeconds), [&] { return !threadRunning_.load(); });
}

void LvNetAudioPlayer::wakeLoop() {
    wakeRequested_ = true;
    std::shared_ptr<kit::RunLoop> loop;
    {
        std::lock_guard g(endMutex_);
        loop = threadLoop_;
    }
    if (loop) loop->wake();
    queueBufferReadyCondition_.notify_all();
}

void LvNetAudioPlayer::fail(int32_t code) {
    failWithErrorCode(code);
    wakeLoop();
}

// ---------------------------------------------------------------------------------------------
// Controls (main thread)

bool LvNetAudioPlayer::start() {
    std::lock_guard g(lock_);
    const int32_t s = state();
    if (s == kStateInitialized) {
        registerPlaybackStats();
        setState(kStateStarting);
        idleReached_ = false;
        threadRunning_ = true;
        auto me = self();
        std::thread([me] { me->startInternal(); }).detach();
    } else if (s == kStatePaused) {
        pause();
    }
    return true;
}

void LvNetAudioPlayer::stop() {
    std::shared_ptr<AudioQueue> queue;
    {
        std::lock_guard g(lock_);
        const int32_t s = state();
        if (audioQueue_ && (s == kStatePlaying || s == kStateBuffering || s == kStatePaused)) {
            setStopReason(kStopReasonUser);
            setState(kStateStopping);
            isNotAllowSeek_ = true;
            queue = audioQueue_;
        } else if (s != kStateInitialized) {
            setStopReason(kStopReasonUser);
            setState(kStateStopped);
        }
        seekWasRequested_ = false;
    }
    // The queue is stopped outside the player lock: its callbacks take that lock.
    if (queue) {
        const kit::AudioStatus status = queue->stop(true);
        std::lock_guard g(lock_);
        if (status != kit::kAudioNoErr) {
            fail(kAudioErrQueueStopFailed);
            return;
        }
        setStopReason(kStopReasonUser);
        setState(kStateStopped);
    }
    wakeLoop();
    // Wait, bounded, for the streaming thread to wind down.
    std::unique_lock l(endMutex_);
    endCondition_.wait_for(l, std::chrono::duration<double>(kStopWait),
                           [&] { return !threadRunning_.load() || idleReached_.load(); });
}

void LvNetAudioPlayer::pause() {
    std::lock_guard g(lock_);
    const int32_t s = state();
    // A song that is ending or stopping, or a player that never started, has nothing to pause;
    // marking it paused would keep its thread from ever winding down.
    if (s == kStateInitialized || s == kStateStopping || s == kStateStopped || s == kStatePaused) return;
    if (audioQueue_) {
        err_ = audioQueue_->pause();
        if (err_ != kit::kAudioNoErr) {
            fail(kAudioErrQueuePauseFailed);
            return;
        }
    }
    seenPlayingOrPaused_ = true;
    setState(kStatePaused);
}

void LvNetAudioPlayer::resume() {
    std::lock_guard g(lock_);
    if (state() != kStatePaused) return;
    if (!audioQueue_) {
        // Paused before any audio came: go on waiting for it.
        setState(kStateWaitingForData);
        return;
    }
    err_ = audioQueue_->start();
    if (err_ != kit::kAudioNoErr) {
        fail(kAudioErrQueueStartFailed);
        return;
    }
    // The data ended while paused: the queue now plays out what it holds.
    setState(eofQueued_ ? kStateStopping : kStatePlaying);
}

bool LvNetAudioPlayer::seekToTime(double seconds) {
    std::lock_guard g(lock_);
    if (!seekWasRequested_ && !isNotAllowSeek_) {
        seekWasRequested_ = true;
        requestedSeekTime_ = seconds;
        lastProgress_ = seconds;
        wakeLoop();
    }
    return true;
}

void LvNetAudioPlayer::stopForFailure() {
    isNotAllowSeek_ = true;
    if (audioQueue_) audioQueue_->stop(true);
}

// ---------------------------------------------------------------------------------------------
// The streaming thread

void LvNetAudioPlayer::startInternal() {
    {
        std::lock_guard g(endMutex_);
        threadLoop_ = kit::RunLoop::currentShared();
    }
    bool opened = false;
    {
        std::lock_guard g(lock_);
        dropWatchdog();
        iTryHttpCount_ = 0;
        if (state() != kStateStarting) {
            setState(kStateInitialized);
            idleReached_ = true;
        } else {
            auto& session = kit::AudioSession::shared();
            session.setCategory(kPlaybackCategory);
            session.setActive(true);
            opened = openReadStream();
        }
    }
    if (idleReached_) {
        endThread();
        return;
    }
    if (opened) {
        std::lock_guard g(lock_);
        std::weak_ptr<LvNetAudioPlayer> weak = self();
        iHttpTimer_ = kit::Timer::schedule(kWatchdogInterval, true, [weak](kit::Timer&) {
            if (auto s = weak.lock()) s->httpTimer();
        });
    }

    // Bounded by the player's own end: an error or a stop makes runLoopShouldExit answer YES.
    while (!runLoopShouldExit()) {
        threadLoop_->runUntil([this] { return wakeRequested_.exchange(false); }, kLoopSlice);

        bool doSeek = false, doRestart = false;
        double seekTo = 0;
        {
            std::lock_guard g(lock_);
            if (seekWasRequested_ && !isNotAllowSeek_) {
                doSeek = true;
                seekTo = requestedSeekTime_;
            } else if (restartWasRequested_) {
                doRestart = true;
            }
        }
        if (doSeek) {
            internalSeekToTime(seekTo);
        } else if (doRestart) {
            std::lock_guard g(lock_);
            internalRestartReadStream();
            restartWasRequested_ = false;
        }

        std::lock_guard g(lock_);
        int32_t used;
        {
            std::lock_guard b(queueBuffersMutex_);
            used = buffersUsed_;
        }
        if (used == 0 && state() == kStatePlaying && audioQueue_) {
            err_ = audioQueue_->pause();
            if (err_ != kit::kAudioNoErr) {
                fail(kAudioErrQueuePauseFailed);
                break;
            }
            setState(kStateBuffering);
        }
        const int32_t s = state();
        if (s == kStatePlaying || s == kStatePaused) {
            seenPlayingOrPaused_ = true;
            dropWatchdog();
        }
    }
    cleanupOnThread();
    endThread();
}

void LvNetAudioPlayer::cleanupOnThread() {
    std::shared_ptr<AudioQueue> queue;
    {
        std::lock_guard g(lock_);
        dropWatchdog();
        closeReadStream();
        audioFileStream_.reset();
        if (audioQueue_) {
            isNotAllowSeek_ = true;
            queue = audioQueue_;
        }
    }
    // Disposing waits for a queue callback in progress, which may want the player lock.
    if (queue && queue->dispose(true) != kit::kAudioNoErr) fail(kAudioErrQueueDisposeFailed);
    std::lock_guard g(lock_);
    audioQueue_.reset();
    httpHeaders_.clear();
    bytesFilled_ = packetsFilled_ = 0;
    seekByteOffset_ = 0;
    packetBufferSize_ = 0;
    // A failure reported through the failure path must not also read as the end of the song.
    if (errorCode() != 0 && stopReason() != kStopReasonError && stopReason() != kStopReasonErrorWaiting)
        setStopReason(kStopReasonError);
    setState(kStateInitialized);
    idleReached_ = true;
}

void LvNetAudioPlayer::endThread() {
    {
        std::lock_guard g(endMutex_);
        threadLoop_.reset();
        threadRunning_ = false;
    }
    endCondition_.notify_all();
}

void LvNetAudioPlayer::dropWatchdog() {
    if (iHttpTimer_) {
        iHttpTimer_->invalidate();
        iHttpTimer_.reset();
    }
}

void LvNetAudioPlayer::httpTimer() {
    std::lock_guard g(lock_);
    dropWatchdog();
    // The loop drops the watchdog when it sees the player playing; a loop held up waiting for
    // a free buffer may not have looked yet.
    if (seenPlayingOrPaused_) return;
    kit::log::warn("song stream: nothing played within %.0f s", kWatchdogInterval);
    fail(kAudioErrNetworkConnectionFailed);
}

// ---------------------------------------------------------------------------------------------
// The connection

bool LvNetAudioPlayer::openReadStream() {
    std::lock_guard g(lock_);
    int64_t from = 0;
    if (fileLength_ > 0 && seekByteOffset_ > 0) {
        from = seekByteOffset_;
        discontinuous_ = true;
    }
    setState(kStateWaitingForData);
    return openStreamFrom(from);
}

bool LvNetAudioPlayer::reopenReadStream() {
    std::lock_guard g(lock_);
    // The continuation's bytes follow the last ones received exactly (its answer is checked
    // for that), so the parse goes on without a jump.
    int64_t from = 0;
    if (endByteOffset_ > 0 && fileLength_ > 0) from = endByteOffset_;
    return openStreamFrom(from);
}

bool LvNetAudioPlayer::openStreamFrom(int64_t from) {
    kit::HttpRequest request(url_);
    request.headers.set("Cookie", kCookie);
    request.headers.set("Referer", refererForAddress(url_));
    if (from > 0) {
        char range[64];
        std::snprintf(range, sizeof range, "bytes=%lld-%lld", static_cast<long long>(from),
                      static_cast<long long>(fileLength_));
        request.headers.set("Range", range);
    }
    request.followRedirects = true;
    auto stream = HttpReadStream::create(std::move(request));
    std::weak_ptr<LvNetAudioPlayer> weak = self();
    HttpReadStream* raw = stream.get();
    stream->setClient([weak, raw](HttpReadStream::Event e) {
        if (auto s = weak.lock()) s->handleReadFromStream(raw, e);
    });
    stream_ = stream;
    requestRangeStart_ = from;
    responseChecked_ = false;
    bytesOnThisRequest_ = false;
    if (!stream->open()) {
        stream_.reset();
        setStopReason(kStopReasonError);
        fail(kAudioErrNetworkConnectionFailed);
        return false;
    }
    return true;
}

void LvNetAudioPlayer::closeReadStream() {
    if (stream_) {
        stream_->close();
        stream_.reset();
    }
}

void LvNetAudioPlayer::handleReadFromStream(HttpReadStream* stream, HttpReadStream::Event event) {
    {
        std::lock_guard g(lock_);
        if (!stream_ || stream_.get() != stream) return;
    }
    switch (event) {
        case HttpReadStream::Event::HasBytesAvailable: handleBytesAvailable(); break;
        case HttpReadStream::Event::EndEncountered: {
            std::unique_lock g(lock_);
            if (!responseChecked_ && stream_->responseHead() && !acceptResponse(*stream_->responseHead())) return;
            g.unlock();
            handleEndOfStream();
            break;
        }
        case HttpReadStream::Event::ErrorOccurred: handleStreamError(); break;
    }
}

bool LvNetAudioPlayer::acceptResponse(const kit::HttpResponseHead& head) {
    responseChecked_ = true;
    // An error page is not a song.
    if (head.status >= 400) {
        kit::log::warn("song stream answered HTTP %d", head.status);
        fail(kAudioErrNoAudioDataFound);
        return false;
    }
    // A continuation must start exactly where it was asked to, or the song would be garbled.
    if (requestRangeStart_ > 0 && (head.status != 206 || contentRangeStart(head) != requestRangeStart_)) {
        kit::log::warn("song stream: the ranged answer (HTTP %d) does not start at byte %lld", head.status,
                       static_cast<long long>(requestRangeStart_));
        fail(kAudioErrNoAudioDataFound);
        return false;
    }
    return true;
}

void LvNetAudioPlayer::handleBytesAvailable() {
    uint8_t bytes[kReadSize];
    long length = 0;
    bool jump = false;
    {
        std::lock_guard g(lock_);
        auto stream = stream_;
        if (!stream) return;
        if (!responseChecked_ && stream->responseHead() && !acceptResponse(*stream->responseHead())) return;
        if (!haveHeaders_ && stream->responseHead()) {
            httpHeaders_ = stream->responseHead()->headers;
            haveHeaders_ = true;
            if (seekByteOffset_ == 0) fileLength_ = std::max<int64_t>(0, stream->responseHead()->contentLength());
        }
        if (!audioFileStream_) {
            // The callbacks run inside parseBytes on this thread while the player lives.
            audioFileStream_ = std::make_unique<kit::AudioFileStream>(
                [this](kit::AudioFileStreamProperty p) { handlePropertyChangeForFileStream(p); },
                [this](const uint8_t* d, uint32_t n, uint32_t np, const kit::AudioStreamPacketDescription* descs) {
                    handleAudioPackets(d, n, np, descs);
                });
        }
        if (isFinishing()) return;
        if (stream->hasBytesAvailable()) {
            length = stream->read(bytes, kReadSize);
            if (length > 0) totalbytes_ += uint32_t(length);
        }
        if (length != -1) {
            iTryHttpCount_ = 0;
            if (length > 0) bytesOnThisRequest_ = true;
            jump = discontinuous_ && length > 0;
            if (jump) discontinuous_ = false;
        }
    }
    if (length == -1) {
        handleReadError();
        return;
    }
    if (length > 0 && audioFileStream_->parseBytes(bytes, size_t(length), jump) != kit::kAudioNoErr)
        fail(kAudioErrFileStreamParseBytesFailed);
}

void LvNetAudioPlayer::handleReadError() {
    std::lock_guard g(lock_);
    // Reconnecting means seeking to where the song is; without a known bit rate and length
    // that seek could not be made, so the song fails now rather than hanging.
    const bool canReconnect = iTryHttpCount_ == 0 && currentNetworkStatus() != 0 && bitRate_ != 0 &&
                              fileLength_ > 0 && !seekWasRequested_ && !isNotAllowSeek_;
    if (!canReconnect) {
        iTryHttpCount_ = 0;
        fail(kAudioErrNoAudioDataFound);
        return;
    }
    iTryHttpCount_ = 1;
    kit::log::info("song stream: read error, reconnecting at %.1f s", progress());
    seekToTime(progress());
}

void LvNetAudioPlayer::handleStreamError() {
    bool asEnd = false, asReadError = false;
    {
        std::lock_guard g(lock_);
        if (!stream_) return;
        if (!responseChecked_ && stream_->responseHead() && !acceptResponse(*stream_->responseHead())) return;
        const auto& error = stream_->error();
        if (error && error->curlCode == kCurlPartialFile)
            asEnd = true;
        else if (bytesOnThisRequest_)
            asReadError = true;
        else
            fail(kAudioErrNoAudioDataFound);
    }
    if (asEnd) handleEndOfStream();
    if (asReadError) handleReadError();
}

void LvNetAudioPlayer::handleEndOfStream() {
    {
        std::lock_guard g(lock_);
        endByteOffset_ = int64_t(totalbytes_) + seekByteOffset_;
        const int64_t limit = fileLength_ - 2 * int64_t(packetBufferSize_);
        const bool short_ = limit < 0 || endByteOffset_ < limit;
        if (short_ && progress() < duration() - 5) {
            // A continuation that brought nothing would be asked for again and again.
            if (requestRangeStart_ > 0 && !bytesOnThisRequest_) {
                fail(kAudioErrNoAudioDataFound);
                return;
            }
            restartWasRequested_ = true;
            wakeLoop();
            return;
        }
        if (isFinishing()) return;
    }
    // The parser hands over a last frame that only the end of the data confirms; packets may
    // wait for a free buffer, so no player lock is held here.
    if (audioFileStream_) audioFileStream_->finish();
    bool queueLast = false;
    {
        std::lock_guard g(lock_);
        if (isFinishing()) return;
        if (bytesFilled_ > 0) {
            if (state() == kStateWaitingForData) setState(kStateFlushingEOF);
            queueLast = true;
        }
    }
    if (queueLast) enqueueBuffer();

    std::lock_guard g(lock_);
    if (isFinishing()) return;
    int32_t used;
    {
        std::lock_guard b(queueBuffersMutex_);
        used = buffersUsed_;
    }
    if (state() == kStateWaitingForData && audioQueue_ && used > 0) {
        // Every buffer was full when the data ended: what is queued still has to play.
        setState(kStateWaitingForQueueToStart);
        if (audioQueue_->start() != kit::kAudioNoErr) {
            fail(kAudioErrQueueStartFailed);
            return;
        }
        isNotAllowSeek_ = false;
    }
    if (state() == kStateWaitingForData) {
        fail(kAudioErrNoAudioDataFound);
        return;
    }
    if (audioQueue_) {
        if (state() == kStateBuffering) {
            // Buffering paused the queue; the rest of the song plays now.
            if (audioQueue_->start() != kit::kAudioNoErr) {
                fail(kAudioErrQueueStartFailed);
                return;
            }
            setState(kStatePlaying);
        }
        if (audioQueue_->flush() != kit::kAudioNoErr) {
            fail(kAudioErrQueueFlushFailed);
            return;
        }
        setStopReason(kStopReasonEOF);
        eofQueued_ = true;
        // A paused song stays paused; resuming plays out what is queued. A queue started just
        // now goes through 5 first when it reports running (below), so a short song is heard
        // as playing like any other.
        if (state() != kStatePaused && state() != kStateWaitingForQueueToStart) setState(kStateStopping);
        if (audioQueue_->stop(false) != kit::kAudioNoErr) {
            fail(kAudioErrQueueFlushFailed);
            return;
        }
    } else {
        setStopReason(kStopReasonEOF);
        setState(kStateStopped);
    }
    wakeLoop();
}

void LvNetAudioPlayer::internalRestartReadStream() {
    std::lock_guard g(lock_);
    if (bitRate_ == 0 || fileLength_ <= 0) return;
    const int64_t limit = fileLength_ - 2 * int64_t(packetBufferSize_);
    if (limit >= 0 && endByteOffset_ > limit) endByteOffset_ = limit;
    kit::log::info("song stream ended early at byte %lld of %lld; continuing", static_cast<long long>(endByteOffset_),
                   static_cast<long long>(fileLength_));
    closeReadStream();
    reopenReadStream();
}

void LvNetAudioPlayer::internalSeekToTime(double t) {
    std::shared_ptr<AudioQueue> queue;
    {
        std::lock_guard g(lock_);
        lastProgress_ = t;
        const double songDuration = duration();
        if (bitRate_ == 0 || fileLength_ <= 0 || songDuration <= 0) {
            seekWasRequested_ = false;
            return;
        }
        const int64_t limit = fileLength_ - 2 * int64_t(packetBufferSize_);
        seekByteOffset_ = dataOffset_ + int64_t(t / songDuration * double(fileLength_ - dataOffset_));
        seekByteOffset_ = std::max<int64_t>(0, std::min(seekByteOffset_, limit));
        seekTime_ = t;
        const double rate = calculatedBitRate();
        if (packetDuration_ > 0 && rate > 0 && audioFileStream_) {
            int64_t packetOffset = 0;
            bool estimated = true;
            const auto packet = uint64_t(std::floor(std::max(0.0, t) / packetDuration_));
            if (audioFileStream_->seekToPacket(packet, packetOffset, estimated) == kit::kAudioNoErr && !estimated) {
                seekTime_ = t - double((seekByteOffset_ - dataOffset_) - packetOffset) * 8.0 / rate;
                seekByteOffset_ = packetOffset + dataOffset_;
            }
        }
        closeReadStream();
        totalbytes_ = 0;
        setStopReason(kStopReasonTemporary);
        setState(kStateStopping);
        isNotAllowSeek_ = true;
        queue = audioQueue_;
    }
    if (queue && queue->stop(true) != kit::kAudioNoErr) {
        std::lock_guard g(lock_);
        seekWasRequested_ = false;
        fail(kAudioErrQueueStopFailed);
        return;
    }
    // Every buffer comes back from the stopped queue before the ring is filled anew.
    if (queue) waitForBuffersReturned();
    std::lock_guard g(lock_);
    seekWasRequested_ = false;
    if (isFinishing()) return;
    resetFillState();
    eofQueued_ = false;
    openReadStream();
}

void LvNetAudioPlayer::resetFillState() {
    bytesFilled_ = 0;
    packetsFilled_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Parsing and the queue

void LvNetAudioPlayer::handlePropertyChangeForFileStream(kit::AudioFileStreamProperty property) {
    std::lock_guard g(lock_);
    if (isFinishing() || !audioFileStream_) return;
    switch (property) {
        case kit::AudioFileStreamProperty::ReadyToProducePackets:
            // The first bytes are no jump for this parser; seeks mark theirs when they ask.
            break;
        case kit::AudioFileStreamProperty::DataFormat:
            if (asbd_.mSampleRate == 0) asbd_ = audioFileStream_->dataFormat();
            break;
        case kit::AudioFileStreamProperty::AudioDataByteCount:
            if (auto count = audioFileStream_->audioDataByteCount()) {
                audioDataByteCount_ = *count;
                fileLength_ = dataOffset_ + int64_t(audioDataByteCount_);
            }
            break;
        case kit::AudioFileStreamProperty::DataOffset:
            dataOffset_ = audioFileStream_->dataOffset();
            if (audioDataByteCount_ != 0) fileLength_ = dataOffset_ + int64_t(audioDataByteCount_);
            break;
        default:
            break;
    }
}

void LvNetAudioPlayer::handleAudioPackets(const uint8_t* data, uint32_t numBytes, uint32_t numPackets,
                                          const kit::AudioStreamPacketDescription* descs) {
    {
        std::lock_guard g(lock_);
        if (isFinishing() || (seekWasRequested_ && !isNotAllowSeek_)) return;
        if (bitRate_ == 0) bitRate_ = 0xFFFFFFFFu;
        discontinuous_ = false;
        if (!audioQueue_) {
            createQueue();
            if (!audioQueue_ || errorCode() != 0) return;
        }
    }
    if (descs) {
        for (uint32_t i = 0; i < numPackets; ++i) {
            const int64_t offset = descs[i].mStartOffset;
            const uint32_t size = descs[i].mDataByteSize;
            if (offset < 0 || uint64_t(offset) + size > numBytes) return;
            {
                std::lock_guard g(lock_);
                if (processedPacketsCount_ < kBitRateEstimationMaxPackets) {
                    processedPacketsSizeTotal_ += size;
                    ++processedPacketsCount_;
                }
                if (isFinishing() || seekPending()) return;
                if (size > packetBufferSize_) fail(kAudioErrAudioBufferTooSmall);
                if (isFinishing()) return;
            }
            bool full;
            {
                std::lock_guard g(lock_);
                full = packetBufferSize_ - bytesFilled_ < size;
            }
            if (full) enqueueBuffer();
            {
                std::lock_guard g(lock_);
                if (isFinishing() || seekPending()) return;
                if (packetBufferSize_ - bytesFilled_ < size) return;
                AudioQueueBufferRef buffer = audioQueueBuffer_[fillBufferIndex_];
                std::memcpy(buffer->mAudioData + bytesFilled_, data + offset, size);
                packetDescs_[packetsFilled_] = {int64_t(bytesFilled_), descs[i].mVariableFramesInPacket, size};
                bytesFilled_ += size;
                ++packetsFilled_;
                full = packetsFilled_ >= kAQMaxPacketDescs;
            }
            if (full) enqueueBuffer();
        }
        return;
    }
    // Without descriptions: plain bytes, at most 2048 a buffer.
    uint32_t offset = 0;
    while (offset < numBytes) {
        const uint32_t left = numBytes - offset;
        bool full;
        {
            std::lock_guard g(lock_);
            full = kAQDefaultBufSize - std::min(bytesFilled_, kAQDefaultBufSize) < left;
        }
        if (full) enqueueBuffer();
        std::lock_guard g(lock_);
        if (isFinishing() || seekPending() || bytesFilled_ >= packetBufferSize_) return;
        uint32_t copy = std::min({left, kAQDefaultBufSize - std::min(bytesFilled_, kAQDefaultBufSize),
                                  packetBufferSize_ - bytesFilled_});
        if (copy == 0) return;
        std::memcpy(audioQueueBuffer_[fillBufferIndex_]->mAudioData + bytesFilled_, data + offset, copy);
        bytesFilled_ += copy;
        packetsFilled_ = 0;
        offset += copy;
    }
}

void LvNetAudioPlayer::createQueue() {
    sampleRate_ = asbd_.mSampleRate;
    packetDuration_ = sampleRate_ > 0 ? asbd_.mFramesPerPacket / sampleRate_ : 0;
    std::weak_ptr<LvNetAudioPlayer> weak = self();
    std::shared_ptr<AudioQueue> queue;
    err_ = AudioQueue::newOutput(
        asbd_,
        [weak](AudioQueue& q, AudioQueueBufferRef b) {
            if (auto s = weak.lock()) s->handleBufferCompleteForQueue(q, b);
        },
        queue);
    if (err_ != kit::kAudioNoErr || !queue) {
        fail(kAudioErrQueueCreationFailed);
        return;
    }
    audioQueue_ = queue;
    err_ = queue->addPropertyListener(kit::kAudioQueueProperty_IsRunning,
                                      [weak](AudioQueue& q, kit::AudioQueuePropertyID id) {
                                          if (auto s = weak.lock()) s->handlePropertyChangeForQueue(q, id);
                                      });
    if (err_ != kit::kAudioNoErr) {
        fail(kAudioErrQueueAddListenerFailed);
        return;
    }
    packetBufferSize_ = audioFileStream_ ? audioFileStream_->packetSizeUpperBound() : 0;
    if (packetBufferSize_ == 0 && audioFileStream_) packetBufferSize_ = audioFileStream_->maximumPacketSize();
    if (packetBufferSize_ == 0) packetBufferSize_ = kAQDefaultBufSize;
    for (uint32_t i = 0; i < kNumAQBufs; ++i) {
        err_ = queue->allocateBuffer(packetBufferSize_, audioQueueBuffer_[i]);
        if (err_ != kit::kAudioNoErr) {
            fail(kAudioErrQueueBufferAllocationFailed);
            return;
        }
    }
}

void LvNetAudioPlayer::enqueueBuffer() {
    {
        std::lock_guard g(lock_);
        if (isFinishing() || !stream_ || !audioQueue_) return;
        int32_t used;
        {
            std::lock_guard b(queueBuffersMutex_);
            inuse_[fillBufferIndex_] = true;
            used = ++buffersUsed_;
        }
        AudioQueueBufferRef buffer = audioQueueBuffer_[fillBufferIndex_];
        buffer->mAudioDataByteSize = bytesFilled_;
        err_ = audioQueue_->enqueueBuffer(buffer, packetsFilled_, packetsFilled_ ? packetDescs_.data() : nullptr);
        if (err_ != kit::kAudioNoErr) {
            fail(kAudioErrQueueEnqueueFailed);
            return;
        }
        const int32_t s = state();
        bool startQueue = false;
        if (s == kStateFlushingEOF)
            startQueue = true;
        else if (s == kStateWaitingForData || s == kStateBuffering)
            startQueue = used == kBuffersToStart;
        else if (s == kStateStopped && stopReason() == kStopReasonTemporary)
            startQueue = used == kBuffersToStart;
        if (startQueue) {
            if (buffersAtFirstStart_ == 0) buffersAtFirstStart_ = used;
            if (s == kStateBuffering) {
                if (audioQueue_->start() != kit::kAudioNoErr) {
                    fail(kAudioErrQueueStartFailed);
                    return;
                }
                setState(kStatePlaying);
            } else {
                setState(kStateWaitingForQueueToStart);
                if (audioQueue_->start() != kit::kAudioNoErr) {
                    fail(kAudioErrQueueStartFailed);
                    return;
                }
                isNotAllowSeek_ = false;
            }
        }
        fillBufferIndex_ = (fillBufferIndex_ + 1) % kNumAQBufs;
        bytesFilled_ = 0;
        packetsFilled_ = 0;
    }
    waitForFreeBuffer();
}

void LvNetAudioPlayer::waitForFreeBuffer() {
    // Not bounded in time: a paused song keeps its buffers as long as the user likes. It ends
    // when a buffer comes back, the player finishes or a seek waits to be made.
    for (;;) {
        {
            std::unique_lock b(queueBuffersMutex_);
            if (queueBufferReadyCondition_.wait_for(b, std::chrono::milliseconds(100),
                                                    [&] { return !inuse_[fillBufferIndex_]; }))
                return;
        }
        if (isFinishing() || seekPending()) return;
    }
}

void LvNetAudioPlayer::waitForBuffersReturned() {
    std::unique_lock b(queueBuffersMutex_);
    queueBufferReadyCondition_.wait_for(b, std::chrono::duration<double>(kStopWait), [&] { return buffersUsed_ <= 0; });
}

void LvNetAudioPlayer::handleBufferCompleteForQueue(AudioQueue&, AudioQueueBufferRef buffer) {
    int index = -1;
    for (uint32_t i = 0; i < kNumAQBufs; ++i)
        if (audioQueueBuffer_[i] == buffer) index = int(i);
    if (index < 0) {
        fail(kAudioErrQueueBufferMismatch);
        queueBufferReadyCondition_.notify_all();
        return;
    }
    bool drained;
    {
        std::lock_guard b(queueBuffersMutex_);
        if (inuse_[size_t(index)]) {
            inuse_[size_t(index)] = false;
            --buffersUsed_;
        }
        drained = buffersUsed_ == 0;
    }
    queueBufferReadyCondition_.notify_all();
    // The streaming loop notices buffering when the last buffer has played.
    if (drained) wakeLoop();
}

void LvNetAudioPlayer::handlePropertyChangeForQueue(AudioQueue& queue, kit::AudioQueuePropertyID property) {
    if (property != kit::kAudioQueueProperty_IsRunning) return;
    {
        std::lock_guard g(lock_);
        uint32_t running = 0;
        if (queue.getIsRunning(running) != kit::kAudioNoErr) return;
        const int32_t s = state();
        if (s == kStateWaitingForQueueToStart && (running || eofQueued_)) {
            seenPlayingOrPaused_ = true;
            setState(kStatePlaying);
            // The data ended before the queue ran: it now plays out what it holds.
            if (eofQueued_) setState(kStateStopping);
        }
        if (state() == kStateStopping && !running) setState(kStateStopped);
    }
    wakeLoop();
}

double LvNetAudioPlayer::progress() {
    std::lock_guard g(lock_);
    if (seekWasRequested_) return requestedSeekTime_;
    return progressOfQueue(audioQueue_.get(), isFinishing(), seekTime_, sampleRate_, lastProgress_);
}

double LvNetAudioPlayer::calculatedBitRate() {
    std::lock_guard g(lock_);
    if (packetDuration_ != 0 && processedPacketsCount_ > kBitRateEstimationMinPackets) {
        const uint64_t averagePacket = processedPacketsSizeTotal_ / processedPacketsCount_;
        return double(averagePacket) * 8.0 / packetDuration_;
    }
    return double(bitRate_.load());
}

double LvNetAudioPlayer::duration() {
    std::lock_guard g(lock_);
    const double rate = calculatedBitRate();
    if (rate == 0 || fileLength_ == 0) return 0;
    return double(fileLength_ - dataOffset_) / (rate / 8.0);
}
