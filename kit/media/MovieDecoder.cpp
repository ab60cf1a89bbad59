// The movie player's real backend: libavformat demuxes from the kit's HTTP client (custom I/O,
// every nested address through the io_open hook), libavcodec decodes on the decoder's own
// thread, libswscale turns frames into RGBA for the movie view and libswresample brings the
// sound to 44.1 kHz stereo for an output queue of the one mixer. The picture follows the
// sound's clock (the frames the mixer has taken from the queue); a movie without sound follows
// kit::Clock.
//
// Threads: start/play/pause/stop/seek are called on the main thread; the decoder thread runs
// the demuxer and decoders; a network thread owns the HTTP tasks (their callbacks arrive on its
// loop); the output queue calls back on its own thread. State shared between them is guarded
// by Shared::mutex, and each byte source guards its buffer with its own mutex. Nothing blocks
// while holding a lock except the condition waits, which are bounded in real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <deque>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/AudioQueue.h"
#include "kit/media/LoopThread.h"
#include "kit/media/MoviePlayer.h"
#include "kit/net/HttpClient.h"

namespace kit {

namespace {

using namespace std::chrono_literals;

constexpr int kOutRate = 44100;
constexpr int kOutChannels = 2;
// Real-time bound of one wait for bytes from the network.
constexpr auto kReadTimeout = 30s;
// Limit for unread bytes per source, 4 MiB: acceptsMore turns data away from there on, and read()
// resumes the task once less than half, 2 MiB, is left. The gap keeps the transfer from flipping
// between paused and running around a single mark.
constexpr size_t kSourceBufferLimit = 4 << 20;

// FFmpeg's own messages go to the kit's log at debug level: a refused or broken address is
// reported through the finish notice, not on the console.
void routeLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback([](void*, int level, const char* fmt, va_list args) {
            if (level > AV_LOG_WARNING) return;
            char line[512];
            std::vsnprintf(line, sizeof line, fmt, args);
            log::debug("ffmpeg: %s", line);
        });
    });
}

bool isLocalPath(const std::string& address) {
    return address.rfind("file:", 0) == 0 || (!address.empty() && address[0] == '/');
}

std::string localPathOf(const std::string& address) {
    if (address.rfind("file://", 0) == 0) return address.substr(7);
    if (address.rfind("file:", 0) == 0) return address.substr(5);
    return address;
}

// One address read through the kit's HTTP client: bytes arrive on the network thread and the
// demuxer takes them with blocking reads. A seek outside what is buffered asks again from the
// new offset.
class HttpSource {
public:
    // The first request goes out at once. net is kept by reference and the destructor still posts
    // to it, so the loop thread must outlive its sources.
    HttpSource(LoopThread& net, std::string url, std::shared_ptr<std::atomic<bool>> abort)
        : net_(net), url_(std::move(url)), abort_(std::move(abort)), state_(std::make_shared<State>()) {
        request(0);
    }
    ~HttpSource() { cancel(); }

    // Blocks until there is at least one byte, then gives what is there, up to size. Buffered
    // bytes go out before an end or a failure is reported. The time limit starts anew with each
    // call and does not cover the whole transfer.
    int read(uint8_t* buf, int size) {
        std::unique_lock l(state_->mutex);
        const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
        // Waits in short slices so that a stop (the abort flag) is seen soon even while the
        // server sends nothing.
        while (state_->buffer.size() == state_->readOffset && !state_->ended && !state_->failed && !*abort_) {
            if (std::chrono::steady_clock::now() >= deadline) return AVERROR(ETIMEDOUT);
            state_->cv.wait_for(l, 50ms);
        }
        if (*abort_) return AVERROR_EXIT;
        const size_t avail = state_->buffer.size() - state_->readOffset;
        if (avail == 0) return state_->failed ? AVERROR(EIO) : AVERROR_EOF;
        const size_t n = std::min<size_t>(avail, size_t(size));
        std::memcpy(buf, state_->buffer.data() + state_->readOffset, n);
        state_->readOffset += n;
        position_ += int64_t(n);
        // Consumed bytes are kept until they exceed 1 MiB, which makes short seeks back cheap and
        // spares moving the buffer on each read. bufferStart grows by what is cut off, so
        // bufferStart + readOffset stays equal to position_: 0 + 1048600 becomes 1048600 + 0.
        if (state_->readOffset > (1 << 20)) {
            state_->buffer.erase(0, state_->readOffset);
            state_->bufferStart += int64_t(state_->readOffset);
            state_->readOffset = 0;
        }
        if (state_->receivingPaused && state_->buffer.size() - state_->readOffset < kSourceBufferLimit / 2) {
            state_->receivingPaused = false;
            auto task = state_->task;
            net_.post([task] {
                if (task) task->resumeReceiving();
            });
        }
        return int(n);
    }

    // Moves the read position, or with AVSEEK_SIZE only asks for the length, which is unknown
    // (ENOSYS) until a response head has told it. Runs on the demuxer's thread like read(), so
    // position_ needs no lock of its own.
    int64_t seek(int64_t offset, int whence) {
        std::unique_lock l(state_->mutex);
        if (whence & AVSEEK_SIZE) return state_->size >= 0 ? state_->size : AVERROR(ENOSYS);
        int64_t target = offset;
        if ((whence & 3) == SEEK_CUR) target = position_ + offset;
        else if ((whence & 3) == SEEK_END) {
            if (state_->size < 0) return AVERROR(ENOSYS);
            target = state_->size + offset;
        }
        if (target < 0) return AVERROR(EINVAL);
        const int64_t bufEnd = state_->bufferStart + int64_t(state_->buffer.size());
        // The end counts as inside, since the next bytes to arrive belong there. With bufferStart
        // 1000 and 500 bytes held, targets 1000 to 1500 only move readOffset; 999 or 1501 needs a
        // new request. A failed source is asked again even for bytes it holds.
        if (target >= state_->bufferStart && target <= bufEnd && !state_->failed) {
            state_->readOffset = size_t(target - state_->bufferStart);
            position_ = target;
            return target;
        }
        // cancel() takes this same mutex, and request() replaces the State that owns it, so the
        // lock has to go first.
        l.unlock();
        cancel();
        position_ = target;
        request(target);
        return target;
    }

private:
    // What one request and its callbacks share. Each request gets a fresh State, so late data of a
    // cancelled one lands in the old State and cannot mix with the new bytes.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::string buffer;
        size_t readOffset = 0;
        int64_t bufferStart = 0;
        int64_t size = -1;
        int64_t skip = 0;  // bytes to drop when a server ignored the range
        bool ended = false, failed = false, receivingPaused = false;
        std::shared_ptr<HttpTask> task;
    };

    void request(int64_t offset) {
        state_ = std::make_shared<State>();
        state_->bufferStart = offset;
        auto st = state_;
        HttpRequest req(url_);
        req.timeout = 0;  // the reads are bounded instead: a movie may take minutes
        if (offset > 0) req.headers.set("Range", "bytes=" + std::to_string(offset) + "-");
        net_.post([st, req, offset]() mutable {
            HttpCallbacks cb;
            cb.onResponse = [st, offset](const HttpResponseHead& head) {
                std::lock_guard g(st->mutex);
                if (head.status != 200 && head.status != 206) {
                    st->failed = true;
                    st->cv.notify_all();
                    return;
                }
                const int64_t len = head.contentLength();
                if (head.status == 206) {
                    // The total stands after the slash: bytes 500-999/1000 gives 1000. If it is
                    // missing or a star, offset plus the length of this part serves instead, here
                    // 500 + 500.
                    auto range = head.headers.get("Content-Range");
                    const size_t slash = range ? range->rfind('/') : std::string::npos;
                    if (slash != std::string::npos && range->substr(slash + 1) != "*")
                        st->size = std::atoll(range->c_str() + slash + 1);
                    else if (len >= 0) st->size = offset + len;
                } else {
                    // A 200 carries the movie from its first byte even when a range was asked for,
                    // so what lies before offset has to be dropped as it arrives.
                    st->size = len;
                    st->skip = offset;
                }
            };
            cb.onData = [st](std::string_view chunk) {
                std::lock_guard g(st->mutex);
                // A skip can span chunks: with 1000 bytes to drop and chunks of 600, the first
                // goes entirely, the second loses 400 and keeps 200, which then sit at
                // bufferStart.
                if (st->skip > 0) {
                    const size_t drop = std::min<size_t>(size_t(st->skip), chunk.size());
                    chunk.remove_prefix(drop);
                    st->skip -= int64_t(drop);
                }
                st->buffer.append(chunk);
                st->cv.notify_all();
            };
            cb.onFinish = [st] {
                std::lock_guard g(st->mutex);
                st->ended = true;
                st->cv.notify_all();
            };
            cb.onFail = [st](const HttpError&) {
                std::lock_guard g(st->mutex);
                st->failed = true;
                st->cv.notify_all();
            };
            cb.acceptsMore = [st](size_t queued) {
                std::lock_guard g(st->mutex);
                if (st->buffer.size() - st->readOffset + queued < kSourceBufferLimit) return true;
                st->receivingPaused = true;
                return false;
            };
            auto task = HttpTask::start(std::move(req), std::move(cb));
            std::lock_guard g(st->mutex);
            st->task = task;
        });
    }

    void cancel() {
        auto st = state_;
        {
            std::lock_guard g(st->mutex);
            st->failed = st->failed || !st->ended;
        }
        // The task lives on the network thread; it is cancelled there.
        net_.post([st] {
            std::shared_ptr<HttpTask> task;
            {
                std::lock_guard g(st->mutex);
                // Taken out under the lock but cancelled outside it, since the task's callbacks
                // lock the same mutex.
                task = std::move(st->task);
            }
            if (task) task->cancel();
        });
    }

    LoopThread& net_;
    std::string url_;
    std::shared_ptr<std::atomic<bool>> abort_;
    std::shared_ptr<State> state_;
    int64_t position_ = 0;
};

// What an AVIOContext reads from; one of the two is set. Once makeIo has succeeded the context
// owns the bridge and freeIo releases both. Deleting a bridge does not close file, so whoever
// drops one earlier must do that.
struct IoBridge {
    std::unique_ptr<HttpSource> http;
    FILE* file = nullptr;
};

int ioRead(void* opaque, uint8_t* buf, int size) {
    auto* io = static_cast<IoBridge*>(opaque);
    if (io->http) return io->http->read(buf, size);
    const size_t n = std::fread(buf, 1, size_t(size), io->file);
    return n ? int(n) : AVERROR_EOF;
}

int64_t ioSeek(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<IoBridge*>(opaque);
    if (io->http) return io->http->seek(offset, whence);
    if (whence & AVSEEK_SIZE) {
        const long here = std::ftell(io->file);
        std::fseek(io->file, 0, SEEK_END);
        const long size = std::ftell(io->file);
        std::fseek(io->file, here, SEEK_SET);
        return size;
    }
    if (std::fseek(io->file, long(offset), whence & 3) != 0) return AVERROR(EIO);
    return std::ftell(io->file);
}

// Wraps a bridge for reading and seeking. The buffer comes from av_malloc because libavformat may
// free and replace it. On null the bridge still belongs to the caller.
AVIOContext* makeIo(IoBridge* bridge) {
    constexpr int kIoBuffer = 32 * 1024;
    auto* buf = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buf) return nullptr;
    AVIOContext* io = avio_alloc_context(buf, kIoBuffer, 0, bridge, ioRead, nullptr, ioSeek);
    if (!io) av_free(buf);
    return io;
}

void freeIo(AVIOContext* io) {
    if (!io) return;
    // The bridge is fetched before the context goes, and the buffer is freed through the context,
    // whose pointer may no longer be the one makeIo allocated. Deleting the bridge also cancels
    // its HTTP request.
    auto* bridge = static_cast<IoBridge*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
    if (bridge) {
        if (bridge->file) std::fclose(bridge->file);
        delete bridge;
    }
}

// Resampling shared by the player and decodeMovieSound, so both give the same samples.
SwrContext* makeResampler(AVCodecContext* codec) {
    SwrContext* swr = nullptr;
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, kOutRate, &codec->ch_layout, codec->sample_fmt,
                            codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return swr;
}

// Appends to out; a null frame draws out the samples the resampler still holds. out grows to the
// upper bound first and is then cut to what came: with 100 values in it, a bound of 1100 frames
// and 1050 delivered, it goes to 2300 and back to 2200. An error counts as 0 frames.
void resample(SwrContext* swr, const AVFrame* frame, std::vector<int16_t>& out) {
    const int maxOut = swr_get_out_samples(swr, frame ? frame->nb_samples : 0);
    if (maxOut <= 0) return;
    const size_t at = out.size();
    out.resize(at + size_t(maxOut) * kOutChannels);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(swr, &dst, maxOut, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                frame ? frame->nb_samples : 0);
    out.resize(at + size_t(std::max(got, 0)) * kOutChannels);
}

// An opened movie: the demuxer and both decoders.
struct Demux {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* audio = nullptr;
    AVCodecContext* video = nullptr;
    int audioIndex = -1, videoIndex = -1;
    ~Demux() { reset(); }
    // Can be called again, as each free leaves its pointer null. avformat_close_input does not
    // close custom I/O but frees the context that points to it, so top is remembered first and
    // released last.
    void reset() {
        audioIndex = videoIndex = -1;
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        if (fmt) {
            AVIOContext* top = (fmt->flags & AVFMT_FLAG_CUSTOM_IO) ? fmt->pb : nullptr;
            avformat_close_input(&fmt);
            freeIo(top);
        }
    }
};

AVCodecContext* openDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// Opens the demuxer over `top` (owned from then on) and the decoders of the best streams.
bool openDemux(Demux& d, const std::string& address, AVIOContext* top, void* hookOpaque,
               int (*ioOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**),
               int (*ioClose)(AVFormatContext*, AVIOContext*), AVIOInterruptCB interrupt) {
    d.fmt = avformat_alloc_context();
    if (!d.fmt) {
        freeIo(top);
        return false;
    }
    d.fmt->pb = top;
    d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.fmt->opaque = hookOpaque;
    d.fmt->interrupt_callback = interrupt;
    if (ioOpen) d.fmt->io_open = ioOpen;
    if (ioClose) d.fmt->io_close2 = ioClose;
    AVDictionary* opts = nullptr;
    // Each segment is its own request through the hook; the demuxer's own keep-alive would
    // reach into a protocol context we do not have.
    av_dict_set(&opts, "http_persistent", "0", 0);
    av_dict_set(&opts, "protocol_whitelist", "http,https", 0);
    const int rc = avformat_open_input(&d.fmt, address.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        // avformat_open_input frees the context (not our I/O) on failure.
        d.fmt = nullptr;
        freeIo(top);
        return false;
    }
    // From here a plain return is enough: d holds the context, and its reset() releases it
    // together with top.
    if (avformat_find_stream_info(d.fmt, nullptr) < 0) return false;
    d.audioIndex = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    d.videoIndex = av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A stream whose decoder does not open loses its index, so a movie whose sound cannot be
    // decoded still plays, silently.
    if (d.audioIndex >= 0 && !(d.audio = openDecoder(d.fmt->streams[d.audioIndex]))) d.audioIndex = -1;
    if (d.videoIndex >= 0 && !(d.video = openDecoder(d.fmt->streams[d.videoIndex]))) d.videoIndex = -1;
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i)
        if (int(i) != d.audioIndex && int(i) != d.videoIndex) d.fmt->streams[i]->discard = AVDISCARD_ALL;
    // The picture is required: a file with sound alone is refused, for decodeMovieSound as well.
    return d.videoIndex >= 0;
}

// Plays one movie once. play(), pause() and seek() change flags and clock values under mutex_;
// run(), on the decoder thread, looks at them on each turn and does the reading, decoding and
// showing. Events are called directly from the decoder thread without mutex_ held, so a handler
// may ask currentTime().
class FfmpegMovieBackend : public MovieBackend {
public:
    ~FfmpegMovieBackend() override { stop(); }

    // The decoder thread reads these fields without a lock, which works because they are set
    // before it is created. The network thread comes first too, since run() opens the address
    // through it. Playback begins by itself once the movie is open, unless pause() came earlier.
    void start(const std::string& address, bool allowFiles, MovieEvents events) override {
        address_ = address;
        allowFiles_ = allowFiles;
        events_ = std::move(events);
        net_ = std::make_unique<LoopThread>("movie-net");
        net_->start();
        thread_ = std::thread([this] { run(); });
    }

    void play() override {
        std::lock_guard g(mutex_);
        if (!paused_) return;
        paused_ = false;
        if (queue_) queue_->start();
        // Sets the clock time of movie second 0 so that the position continues from wallPos_.
        // After a seek to 12 s while paused, resuming at clock 100 gives a base of 88, so at 103
        // the position is 15.
        wallBase_ = Clock::now() - wallPos_;
        cv_.notify_all();
    }

    void pause() override {
        std::lock_guard g(mutex_);
        if (paused_) return;
        paused_ = true;
        wallPos_ = clockLocked();
        if (queue_) queue_->pause();
    }

    // The abort flag stays set, so a stopped backend cannot be used again. The decoder thread's
    // waits look at it at least every 50 ms, so a silent server does not hold up the join. Not to
    // be called from an event: the decoder thread would be joining itself.
    void stop() override {
        if (!thread_.joinable()) return;
        *abort_ = true;
        cv_.notify_all();
        thread_.join();
        // Only after the join: byte sources post to this loop until cleanup() has deleted them.
        if (net_) net_->stop();
        net_.reset();
    }

    // Leaves a note for the decoder thread; a second seek before it is read replaces the first.
    // Negative times become 0, because a negative seekTo_ means that none is waiting.
    void seek(double seconds) override {
        std::lock_guard g(mutex_);
        seekTo_ = std::max(0.0, seconds);
        cv_.notify_all();
    }

    double currentTime() const override {
        std::lock_guard g(mutex_);
        return clockLocked();
    }

    double playableDuration() const override {
        std::lock_guard g(mutex_);
        return playable_;
    }

private:
    // The position being shown, by the sound's clock when there is sound.
    double clockLocked() const {
        // Frames played since the base, at the output rate: a base of 30 and 88200 frames give 32
        // s. If the queue cannot answer, the position is the base itself.
        if (hasAudio_) {
            double played = 0;
            if (queue_ && queue_->getCurrentTime(played) != kAudioNoErr) played = 0;
            return audioBase_ + played / kOutRate;
        }
        return paused_ || !started_ ? wallPos_ : Clock::now() - wallBase_;
    }

    static int interrupt(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

    static int hookOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary**) {
        auto* self = static_cast<FfmpegMovieBackend*>(s->opaque);
        if (!self || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
        *pb = self->openIo(url);
        return *pb ? 0 : AVERROR(EPERM);
    }

    static int hookClose(AVFormatContext*, AVIOContext* pb) {
        freeIo(pb);
        return 0;
    }

    // Every address the demuxer reads goes through here: network addresses through the kit's
    // HTTP client, a local file only for the File source type, anything else is refused.
    AVIOContext* openIo(const std::string& url) {
        auto* bridge = new IoBridge;
        if (isNetworkMovieAddress(url)) {
            bridge->http = std::make_unique<HttpSource>(*net_, url, abort_);
        } else if (allowFiles_ && isLocalPath(url)) {
            bridge->file = std::fopen(localPathOf(url).c_str(), "rb");
        }
        if (!bridge->http && !bridge->file) {
            log::warn("movie: refused an address that is not http or https");
            
            delete bridge;
            return nullptr;
        }
        AVIOContext* io = makeIo(bridge);
        if (!io) {
            if (bridge->file) std::fclose(bridge->file);
            delete bridge;
        }
        return io;
    }

    // Silent once stop() has been called, so whoever stopped the movie gets no error notice for
    // it.
    void fail(const std::string& why) {
        if (!*abort_ && events_.finished) events_.finished(kMovieFinishReasonPlaybackError, why);
    }

    // Creates the output queue and puts its buffers on the free list. The callback runs on the
    // queue's thread; it holds the list and its lock by shared_ptr and does not touch mutex_,
    // which other methods hold while calling the queue.
    bool makeQueue() {
        AudioStreamBasicDescription fmt;
        fmt.mSampleRate = kOutRate;
        fmt.mFormatID = kAudioFormatLinearPCM;
        fmt.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
        fmt.mBitsPerChannel = 16;
        fmt.mChannelsPerFrame = kOutChannels;
        fmt.mBytesPerFrame = fmt.mBytesPerPacket = 2 * kOutChannels;
        fmt.mFramesPerPacket = 1;
        std::shared_ptr<AudioQueue> q;
        auto freeList = freeBuffers_;
        auto cvp = bufferCv_;
        if (AudioQueue::newOutput(fmt, [freeList, cvp](AudioQueue&, AudioQueueBufferRef b) {
                {
                    std::lock_guard g(cvp->first);
                    freeList->push_back(b);
                }
                cvp->second.notify_all();
            }, q) != kAudioNoErr)
            return false;
        // 4410 frames of 4 bytes are 17640 bytes; the ten buffers together hold about a second of
        // sound.
        constexpr uint32_t kBufferBytes = kOutRate / 10 * kOutChannels * 2;  // 0.1 s
        for (int i = 0; i < kAudioBuffers; ++i) {
            AudioQueueBufferRef b = nullptr;
            if (q->allocateBuffer(kBufferBytes, b) != kAudioNoErr) return false;
            freeBuffers_->push_back(b);
        }
        std::lock_guard g(mutex_);
        queue_ = std::move(q);
        return true;
    }

    // Hands resampled sound to the queue, waiting (bounded, abortable) for free buffers.
    bool feedAudio() {
        // False means aborted, a seek waiting or a buffer the queue refused; callers ask
        // seekPending() to tell the seek apart. The wait is cut into 20 ms slices so that pictures
        // keep being shown while the buffers are full.
        while (pcm_.size() - pcmRead_ > 0) {
            AudioQueueBufferRef b = nullptr;
            {
                std::unique_lock l(bufferCv_->first);
                bufferCv_->second.wait_for(l, 20ms, [&] { return !freeBuffers_->empty() || *abort_; });
                if (!freeBuffers_->empty()) {
                    b = freeBuffers_->front();
                    freeBuffers_->pop_front();
                }
            }
            if (*abort_ || seekPending()) {
                // A buffer taken but not used must go back, or audioDrained() would never count
                // all ten and the movie would not end.
                if (b) returnBuffer(b);
                return false;
            }
            if (!b) {
                presentDueFrames();
                continue;
            }
            // A sample takes 2 bytes, so a full buffer carries 8820 samples, or 4410 stereo
            // frames.
            const size_t samples = std::min<size_t>(pcm_.size() - pcmRead_, b->mAudioDataBytesCapacity / 2);
            std::memcpy(b->mAudioData, pcm_.data() + pcmRead_, samples * 2);
            b->mAudioDataByteSize = uint32_t(samples * 2);
            pcmRead_ += samples;
            if (queue_->enqueueBuffer(b) != kAudioNoErr) return false;
            presentDueFrames();
        }
        pcm_.clear();
        pcmRead_ = 0;
        return true;
    }

    void returnBuffer(AudioQueueBufferRef b) {
        std::lock_guard g(bufferCv_->first);
        freeBuffers_->push_front(b);
    }

    bool audioFull() {
        std::lock_guard g(bufferCv_->first);
        return freeBuffers_->empty();
    }

    bool seekPending() {
        std::lock_guard g(mutex_);
        return seekTo_ >= 0;
    }

    // Shows the newest frame whose time has come.
    void presentDueFrames() {
        // The position is copied and the lock released before the handler runs. Of several due
        // frames the last is shown: with frames at 1.00, 1.04 and 1.08 and the clock at 1.05, 1.04
        // appears, 1.00 is dropped and 1.08 waits.
        double now;
        {
            std::lock_guard g(mutex_);
            now = clockLocked();
        }
        std::optional<ImageData> due;
        while (!frames_.empty() && frames_.front().first <= now + 0.005) {
            due = std::move(frames_.front().second);
            frames_.pop_front();
        }
        if (due && events_.frame) {
            events_.frame(std::move(*due));
            if (!toldPlayable_) {
                toldPlayable_ = true;
                if (events_.loadState) events_.loadState(kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
            }
        }
    }

    // Changes the pixel format and keeps the size. Rows are packed without padding, so a 640 by
    // 360 picture takes 921600 bytes. The scaler is reused until size or format changes; without
    // one the image is empty.
    ImageData convert(const AVFrame* f) {
        ImageData img;
        img.width = f->width;
        img.height = f->height;
        img.rgba.resize(size_t(f->width) * size_t(f->height) * 4);
        sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return {};
        uint8_t* dst[1] = {img.rgba.data()};
        int stride[1] = {f->width * 4};
        sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, stride);
        return img;
    }

    // Turns a stream's ticks into seconds: 180000 at a time base of 1/90000 is 2. A missing
    // timestamp gives -1, which the callers test for.
    double seconds(int64_t pts, int stream) const {
        if (pts == AV_NOPTS_VALUE) return -1;
        return double(pts) * av_q2d(demux_.fmt->streams[stream]->time_base);
    }

    // Takes out the frames the decoder has ready. After a seek, decoding restarts at an earlier
    // key frame, and the frames in between are needed to build later ones but not shown: for a
    // seek to 10 from a key frame at 8, those before 9.999 are dropped. A frame without a time is
    // queued at 0, so it is due at once.
    void drainVideo(double dropBefore) {
        while (true) {
            const int rc = avcodec_receive_frame(demux_.video, frame_);
            if (rc < 0) return;
            const double t = seconds(frame_->best_effort_timestamp, demux_.videoIndex);
            if (t >= dropBefore - 0.001 || t < 0) frames_.emplace_back(std::max(t, 0.0), convert(frame_));
            av_frame_unref(frame_);
        }
    }

    // Keeps a frame that reaches past the target even if it begins earlier. The first one kept
    // sets the clock's base to its own start: for a target of 10, 1024 samples at 44100 Hz from
    // 9.99 end at 10.013, so the base becomes 9.99 and the clock matches the sound handed over.
    void drainAudio(double dropBefore) {
        while (true) {
            const int rc = avcodec_receive_frame(demux_.audio, frame_);
            if (rc < 0) return;
            const double t = seconds(frame_->best_effort_timestamp, demux_.audioIndex);
            const double end = t + double(frame_->nb_samples) / std::max(frame_->sample_rate, 1);
            if (end > dropBefore || t < 0) {
                if (!audioBaseSet_) {
                    std::lock_guard g(mutex_);
                    audioBase_ = std::max(t, 0.0);
                    audioBaseSet_ = true;
                }
                resample(swr_, frame_, pcm_);
            }
            av_frame_unref(frame_);
        }
    }

    void doSeek(double target) {
        // Stream -1 means the time is in AV_TIME_BASE units, so 12.5 s is 12500000. With the
        // target as upper limit the demuxer aims at or before it, and dropBefore_ removes the
        // surplus.
        const int64_t ts = int64_t(target * AV_TIME_BASE);
        avformat_seek_file(demux_.fmt, -1, INT64_MIN, ts, ts, AVSEEK_FLAG_BACKWARD);
        // Frames from before the jump must not serve as references after it, and a decoder drained
        // at the end of the file takes packets again only after a flush.
        if (demux_.audio) avcodec_flush_buffers(demux_.audio);
        if (demux_.video) avcodec_flush_buffers(demux_.video);
        frames_.clear();
        pcm_.clear();
        pcmRead_ = 0;
        std::lock_guard g(mutex_);
        if (queue_) {
            queue_->reset();
            if (!paused_) queue_->start();
        }
        audioBase_ = target;
        audioBaseSet_ = false;
        wallPos_ = target;
        wallBase_ = Clock::now() - target;
        dropBefore_ = target;
        eof_ = false;
    }

    // Opens the movie, sets up the sound, then on each turn takes a pending seek, shows due
    // pictures and either waits or reads one packet. Each way out passes through cleanup(), and
    // unless stopped it reports one finish.
    void run() {
        frame_ = av_frame_alloc();
        AVPacket* pkt = av_packet_alloc();
        AVIOContext* top = frame_ && pkt ? openIo(address_) : nullptr;
        const bool opened = top && openDemux(demux_, address_, top, this, hookOpen, hookClose,
                                             AVIOInterruptCB{interrupt, abort_.get()});
        if (!opened) {
            fail(top ? "not a playable movie" : "address refused");
            cleanup(pkt);
            return;
        }
        if (demux_.fmt->duration > 0 && events_.duration)
            events_.duration(double(demux_.fmt->duration) / AV_TIME_BASE);
        if (demux_.audio && (!(swr_ = makeResampler(demux_.audio)) || !makeQueue())) {
            fail("sound cannot be played");
            cleanup(pkt);
            return;
        }
        {
            std::lock_guard g(mutex_);
            hasAudio_ = queue_ != nullptr;
            started_ = true;
            wallBase_ = Clock::now();
            if (queue_ && !paused_) queue_->start();
        }
        bool ok = true;
        while (!*abort_) {
            double seekTo;
            {
                // Read and cleared together: a seek that arrives during doSeek() stays pending for
                // the next turn.
                std::lock_guard g(mutex_);
                seekTo = seekTo_;
                seekTo_ = -1;
            }
            if (seekTo >= 0) doSeek(seekTo);
            presentDueFrames();
            // Reading waits while enough picture is decoded ahead, unless the sound lags behind
            // (the file interleaves coarsely) and its clock could not reach the pictures.
            const bool enoughAhead = frames_.size() >= kMaxFrames && (!queue_ || audioFull());
            if (enoughAhead || frames_.size() >= kHardMaxFrames || eof_) {
                // With sound the movie ends when the queue has returned its buffers, without it
                // when the last picture has been shown.
                if (eof_ && (queue_ ? audioDrained() : frames_.empty())) {
                    // The sound has played out: the last picture shows whatever its time.
                    if (!frames_.empty() && events_.frame) events_.frame(std::move(frames_.back().second));
                    frames_.clear();
                    break;
                }
                std::unique_lock l(mutex_);
                cv_.wait_for(l, 10ms);
                continue;
            }
            const int rc = av_read_frame(demux_.fmt, pkt);
            if (rc == AVERROR_EXIT || *abort_) break;
            if (rc < 0) {
                // Another error still counts as the end if the input has been read to its end;
                // before that it is a real read error.
                if (rc != AVERROR_EOF && !avio_feof(demux_.fmt->pb)) {
                    ok = false;
                    break;
                }
                // Flush both decoders, then play out what is left.
                if (demux_.video && avcodec_send_packet(demux_.video, nullptr) >= 0) drainVideo(dropBefore_);
                // The null packet makes the decoder give up its delayed frames, and the null frame
                // does the same for the resampler; without both, the last moments of sound could
                // be lost.
                if (demux_.audio && avcodec_send_packet(demux_.audio, nullptr) >= 0) {
                    drainAudio(dropBefore_);
                    resample(swr_, nullptr, pcm_);
                }
                if (demux_.audio && !feedAudio() && !seekPending()) break;
                eof_ = true;
                std::lock_guard g(mutex_);
                playable_ = std::max(playable_, double(demux_.fmt->duration) / AV_TIME_BASE);
                continue;
            }
            const double t = seconds(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, pkt->stream_index);
            if (t > 0) {
                std::lock_guard g(mutex_);
                // Packets of the two streams interleave and pictures are stored in decoding order,
                // so times can step back; the maximum keeps the value from shrinking.
                playable_ = std::max(playable_, t);
            }
            if (pkt->stream_index == demux_.videoIndex) {
                if (avcodec_send_packet(demux_.video, pkt) >= 0) drainVideo(dropBefore_);
            } else if (pkt->stream_index == demux_.audioIndex) {
                if (avcodec_send_packet(demux_.audio, pkt) >= 0) drainAudio(dropBefore_);
                // False with a seek waiting is no reason to leave: the next turn's doSeek() throws
                // the rest away and goes on.
                if (!feedAudio() && !seekPending()) {
                    av_packet_unref(pkt);
                    break;
                }
            }
            av_packet_unref(pkt);
        }
        const bool aborted = *abort_;
        cleanup(pkt);
        if (aborted) return;
        if (!ok) fail("read error");
        else if (events_.finished) events_.finished(kMovieFinishReasonPlaybackEnded, {});
    }

    bool audioDrained() {
        if (!queue_) return true;
        std::lock_guard g(bufferCv_->first);
        return freeBuffers_->size() == size_t(kAudioBuffers);
    }

    // Also runs after a failed opening, so it copes with what was never made. The queue is moved
    // out under mutex_ but disposed after unlocking, because dispose(true) waits for a callback in
    // progress and currentTime() must not be held up by that.
    void cleanup(AVPacket* pkt) {
        std::shared_ptr<AudioQueue> q;
        {
            std::lock_guard g(mutex_);
            q = std::move(queue_);
            hasAudio_ = false;
        }
        if (q) q->dispose(true);
        av_packet_free(&pkt);
        av_frame_free(&frame_);
        swr_free(&swr_);
        sws_freeContext(sws_);
        sws_ = nullptr;
        demux_.reset();
        frames_.clear();
    }

    // Six pictures are about a quarter of a second at 25 a second. The hard limit matters when
    // sound lags behind in the file and more pictures pile up before it is reached.
    static constexpr size_t kMaxFrames = 6;
    static constexpr size_t kHardMaxFrames = 120;
    static constexpr int kAudioBuffers = 10;

    std::string address_;
    bool allowFiles_ = false;
    MovieEvents events_;
    std::unique_ptr<LoopThread> net_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);

    mutable std::mutex mutex_;  // guards the fields below up to frame_
    std::condition_variable cv_;
    std::shared_ptr<AudioQueue> queue_;
    bool paused_ = false, started_ = false, hasAudio_ = false;
    double audioBase_ = 0, wallBase_ = 0, wallPos_ = 0, playable_ = 0, seekTo_ = -1;

    // The decoder thread's own.
    AVFrame* frame_ = nullptr;
    Demux demux_;
    SwrContext* swr_ = nullptr;
    SwsContext* sws_ = nullptr;
    std::vector<int16_t> pcm_;
    size_t pcmRead_ = 0;
    bool audioBaseSet_ = false, eof_ = false, toldPlayable_ = false;
    double dropBefore_ = 0;
    std::deque<std::pair<double, ImageData>> frames_;
    // Buffers the queue has handed back; filled on the queue's thread.
    std::shared_ptr<std::deque<AudioQueueBufferRef>> freeBuffers_ = std::make_shared<std::deque<AudioQueueBufferRef>>();
    std::shared_ptr<std::pair<std::mutex, std::condition_variable>> bufferCv_ =
        std::make_shared<std::pair<std::mutex, std::condition_variable>>();
};

}  // namespace

std::unique_ptr<MovieBackend> makeFfmpegMovieBackend() {
    routeLibraryLog();
    return std::make_unique<FfmpegMovieBackend>();
}

// Decodes the whole sound track into memory as interleaved stereo, 88200 values a second. On
// false, out is empty.
bool decodeMovieSound(const std::string& path, std::vector<int16_t>& out) {
    routeLibraryLog();
    out.clear();
    auto* bridge = new IoBridge;
    bridge->file = std::fopen(path.c_str(), "rb");
    if (!bridge->file) {
        delete bridge;
        return false;
    }
    AVIOContext* top = makeIo(bridge);
    if (!top) {
        std::fclose(bridge->file);
        delete bridge;
        return false;
    }
    Demux d;
    if (!openDemux(d, path, top, nullptr, nullptr, nullptr, AVIOInterruptCB{}) || !d.audio) return false;
    SwrContext* swr = makeResampler(d.audio);
    if (!swr) return false;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(d.audio, frame) >= 0) {
            resample(swr, frame, out);
            av_frame_unref(frame);
        }
    };
    // Stops at the first error as at the end, and keeps what was decoded up to there.
    while (av_read_frame(d.fmt, pkt) >= 0) {
        if (pkt->stream_index == d.audioIndex && avcodec_send_packet(d.audio, pkt) >= 0) drain();
        av_packet_unref(pkt);
    }
    if (avcodec_send_packet(d.audio, nullptr) >= 0) drain();
    resample(swr, nullptr, out);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    return true;
}

}  // namespace kit
