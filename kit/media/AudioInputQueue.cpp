/*
 * Turns a stream of microphone samples into filled buffers handed to a callback. The source's
 * thread appends samples to captured_ through take(), and once the front enqueued buffer can be
 * filled, postPump() posts one pump() to the queue's thread, which copies the samples out and
 * calls the client without holding mutex_. Starting and stopping a run are announced by tasks on
 * that same thread, so they keep their place among the deliveries. Posted tasks hold only a weak
 * pointer, so pending work does not keep a queue alive.
 */
#include "kit/media/AudioInputQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kit/media/AudioSession.h"

namespace kit {

namespace {
// What a queue keeps at most when its buffers do not come back: 10 s at 8000 Hz; older
// samples are dropped first.
constexpr size_t kMaxCaptured = 80000;
constexpr float kFullScale = 32767.0f;
}  // namespace

// Every callback runs through here, so a dispose() made inside one can close the source
// right after it.
template <class F>
void AudioInputQueue::callOut(F&& call) {
    ++callbackDepth_;
    call();
    --callbackDepth_;
    // Only the outermost callback closes the source. The queue outlives the call because the
    // posted task running it holds a shared pointer.
    if (callbackDepth_ == 0 && closeAfterCallback_) {
        closeAfterCallback_ = false;
        closeSource();
    }
}

AudioStatus AudioInputQueue::newInput(const AudioStreamBasicDescription& format, InputCallback callback,
                                      std::shared_ptr<AudioInputQueue>& outQueue) {
    outQueue = nullptr;
    // Samples are copied unconverted as int16_t, so stereo, float or big-endian formats answer
    // kAudioErrParam. The rate bounds also reject NaN, and keep the later cast to uint32_t in
    // range.
    const bool pcm16mono = format.mFormatID == kAudioFormatLinearPCM &&
                           (format.mFormatFlags & kAudioFormatFlagIsSignedInteger) &&
                           !(format.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian)) &&
                           format.mBitsPerChannel == 16 && format.mChannelsPerFrame == 1 &&
                           format.mBytesPerFrame == 2 && format.mSampleRate >= 1 && format.mSampleRate <= 192000;
    if (!pcm16mono || !callback) return kAudioErrParam;
    std::shared_ptr<AudioInputQueue> q(new AudioInputQueue(format, std::move(callback)));
    q->thread_.start();
    outQueue = std::move(q);
    return kAudioNoErr;
}

AudioInputQueue::AudioInputQueue(const AudioStreamBasicDescription& format, InputCallback callback)
    : format_(format), callback_(std::move(callback)), thread_("audio-input") {}

AudioInputQueue::~AudioInputQueue() { dispose(true); }

AudioStatus AudioInputQueue::allocateBuffer(uint32_t capacity, AudioQueueBufferRef& out) {
    out = nullptr;
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // A buffer must hold at least one 2-byte sample; with less, a fill would take nothing.
    if (capacity < 2) return kAudioErrParam;
    auto s = std::make_unique<Storage>();
    s->data.resize(capacity);
    s->header.mAudioDataBytesCapacity = capacity;
    // The header points into its own data, which is not resized afterwards. Each Storage is a
    // separate heap object, so growth of storage_ leaves the handed-out pointers valid; they last
    // as long as the queue.
    s->header.mAudioData = s->data.data();
    out = &s->header;
    storage_.push_back(std::move(s));
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::enqueueBuffer(AudioQueueBufferRef buffer) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // Ownership is decided by comparing addresses, so a null or foreign pointer is refused before
    // anything is read through it.
    auto owned = std::find_if(storage_.begin(), storage_.end(), [&](auto& s) { return &s->header == buffer; });
    if (!buffer || owned == storage_.end()) return kAudioQueueErrInvalidBuffer;
    if (std::find(enqueued_.begin(), enqueued_.end(), buffer) != enqueued_.end()) return kAudioQueueErrBufferInQueue;
    buffer->mAudioDataByteSize = 0;
    enqueued_.push_back(buffer);
    postPump();
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::addPropertyListener(AudioQueuePropertyID property, PropertyListener listener) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (property != kAudioQueueProperty_IsRunning) return kAudioErrParam;
    isRunningListener_ = std::move(listener);
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::getIsRunning(uint32_t& out) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    out = running_ ? 1 : 0;
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::setLevelMetering(bool enabled) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    metering_ = enabled;
    // Every call resets the levels, even when metering was already on; they read zero until the
    // next buffer is filled.
    meter_ = {};
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::getCurrentLevelMeter(AudioQueueLevelMeterState& out) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (!metering_) return kAudioQueueErrInvalidProperty;
    out = meter_;
    return kAudioNoErr;
}

AudioInput::Source AudioInputQueue::source() {
    std::lock_guard g(mutex_);
    return sourceKind_;
}

AudioStatus AudioInputQueue::start() {
    {
        std::lock_guard g(mutex_);
        if (disposed_) return kAudioQueueErrDisposed;
        if (stopping_) return kAudioQueueErrInvalidRunState;
        if (running_) {
            // A pause leaves the source open and take() merely drops its samples, so going on
            // needs no new source and no is-running report.
            capturing_ = true;  // after a pause
            return kAudioNoErr;
        }
    }
    if (!AudioSession::shared().allowsRecording()) return kAudioQueueErrCannotStart;
    {
        std::lock_guard g(mutex_);
        // Set before the source opens, because take() discards whatever arrives while capturing_
        // is false and the first samples may come before open() returns.
        running_ = capturing_ = true;
        captured_.clear();
    }
    // Samples may arrive before the run is announced; they wait, so no buffer comes back
    // before is-running 1.
    AudioInput::Source kind = AudioInput::Source::None;
    auto source = AudioInput::shared().open(
        uint32_t(format_.mSampleRate), [this](const int16_t* s, size_t n) { take(s, n); }, &kind);
    if (!source) {
        std::lock_guard g(mutex_);
        running_ = capturing_ = false;
        captured_.clear();
        return kAudioQueueErrInvalidDevice;
    }
    std::unique_ptr<AudioInputSource> previous;
    {
        std::lock_guard g(sourceMutex_);
        previous = std::exchange(source_, std::move(source));
    }
    // Closed with neither lock held: close() waits for the source's thread, which may itself be
    // waiting for mutex_ in take().
    if (previous) previous->close();

    std::lock_guard g(mutex_);
    sourceKind_ = kind;
    std::weak_ptr<AudioInputQueue> weak = weak_from_this();
    thread_.post([weak] {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        PropertyListener listener;
        {
            std::lock_guard g(self->mutex_);
            listener = self->isRunningListener_;
        }
        if (listener) self->callOut([&] { listener(*self, kAudioQueueProperty_IsRunning); });
    });
    // Set after the announcement is posted and under the same lock. take() posts no pump until
    // then, and the postPump() below picks up what gathered meanwhile.
    announced_ = true;
    postPump();
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::pause() {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    capturing_ = false;
    captured_.clear();
    flushing_ = false;
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::flush() {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // Stays off when nothing is captured; otherwise the next few samples to arrive would go out in
    // a short buffer.
    flushing_ = !captured_.empty();
    postPump();
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::stop(bool immediate) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (!running_ || stopping_) return kAudioNoErr;
    // running_ stays true until finishStop() has delivered the rest; meanwhile start() is refused
    // and a second stop() does nothing. The source is closed by the posted task, since closing it
    // here would wait for its thread with mutex_ held.
    stopping_ = true;
    capturing_ = false;
    if (immediate) captured_.clear();
    flushing_ = !captured_.empty();
    std::weak_ptr<AudioInputQueue> weak = weak_from_this();
    thread_.post([weak] {
        if (auto self = weak.lock(); self && !self->disposed_) self->finishStop();
    });
    return kAudioNoErr;
}

AudioStatus AudioInputQueue::dispose(bool) {
    // The exchange lets exactly one caller do the teardown, however many threads dispose at once.
    const bool first = !disposed_.exchange(true);
    if (first) {
        {
            std::lock_guard g(mutex_);
            running_ = capturing_ = stopping_ = flushing_ = false;
            captured_.clear();
            enqueued_.clear();
        }
        // Inside one of our callbacks the device closes once it has returned, never within it.
        if (thread_.isCurrent() && callbackDepth_ > 0)
            closeAfterCallback_ = true;
        else
            closeSource();
    }
    // From another thread: waits for a callback in progress and ends the queue's thread. On
    // that thread itself nothing more starts, and the thread ends when the queue goes (or is
    // disposed again from elsewhere, which then waits for it).
    if (!thread_.isCurrent()) thread_.stop();
    return first ? kAudioNoErr : kAudioQueueErrDisposed;
}

void AudioInputQueue::take(const int16_t* samples, size_t count) {
    std::lock_guard g(mutex_);
    if (!capturing_ || disposed_) return;
    captured_.insert(captured_.end(), samples, samples + count);
    // With 79900 samples held and 400 arriving, the total is 80300, so the oldest 300 go.
    if (captured_.size() > kMaxCaptured)
        captured_.erase(captured_.begin(), captured_.begin() + std::ptrdiff_t(captured_.size() - kMaxCaptured));
    if (announced_) postPump();
}

void AudioInputQueue::postPump() {
    if (pumpPosted_ || enqueued_.empty() || captured_.empty()) return;
    // Capacity is in bytes, so a 1600-byte buffer waits for 800 samples, which is 100 ms at 8000
    // Hz. A flush lifts that wait.
    if (!flushing_ && captured_.size() < enqueued_.front()->mAudioDataBytesCapacity / 2) return;
    pumpPosted_ = true;
    std::weak_ptr<AudioInputQueue> weak = weak_from_this();
    thread_.post([weak] {
        if (auto self = weak.lock(); self && !self->disposed_) self->pump();
    });
}

void AudioInputQueue::pump() {
    {
        std::lock_guard g(mutex_);
        // Cleared before the loop, so samples or buffers arriving during a callback can post
        // another pump; one that finds nothing to do just returns.
        pumpPosted_ = false;
    }
    for (;;) {
        AudioQueueBufferRef buffer = nullptr;
        {
            std::lock_guard g(mutex_);
            if (disposed_ || enqueued_.empty()) return;
            buffer = enqueued_.front();
            const size_t want = buffer->mAudioDataBytesCapacity / 2;
            const size_t n = std::min(want, captured_.size());
            // Flushing 1000 samples into 1600-byte buffers gives one of 800 samples, then a short
            // one of 200 with a byte size of 400.
            if (n == 0 || (n < want && !flushing_)) return;
            auto* out = reinterpret_cast<int16_t*>(buffer->mAudioData);
            double squares = 0;
            int peak = 0;
            for (size_t i = 0; i < n; ++i) {
                const int16_t v = captured_[i];
                out[i] = v;
                squares += double(v) * v;
                // Widened to int first, so -32768 gives 32768 and a peak level just above 1.0.
                peak = std::max(peak, std::abs(int(v)));
            }
            buffer->mAudioDataByteSize = uint32_t(n * 2);
            captured_.erase(captured_.begin(), captured_.begin() + std::ptrdiff_t(n));
            enqueued_.pop_front();
            if (captured_.empty()) flushing_ = false;
            if (metering_) {
                meter_.mAveragePower = float(std::sqrt(squares / double(n))) / kFullScale;
                meter_.mPeakPower = float(peak) / kFullScale;
            }
        }
        // Called without mutex_, so the callback may enqueue the same buffer again and the loop
        // can fill it in this pass.
        callOut([&] { callback_(*this, buffer); });
    }
}

void AudioInputQueue::finishStop() {
    // The order matters: the source ends first, then pump() runs directly so the remaining samples
    // go out before is-running 0. Samples that found no enqueued buffer are dropped below.
    closeSource();
    pump();
    PropertyListener listener;
    {
        std::lock_guard g(mutex_);
        // A callback run by pump() may have disposed the queue, and then no stop is reported.
        if (disposed_) return;
        captured_.clear();
        running_ = stopping_ = flushing_ = false;
        announced_ = false;
        listener = isRunningListener_;
    }
    if (listener) callOut([&] { listener(*this, kAudioQueueProperty_IsRunning); });
}

void AudioInputQueue::closeSource() {
    std::unique_ptr<AudioInputSource> source;
    {
        std::lock_guard g(sourceMutex_);
        // Moving the pointer out under the lock means each source is closed once; a later call
        // finds null and does nothing.
        source = std::move(source_);
    }
    if (source) source->close();
}

}  // namespace kit
