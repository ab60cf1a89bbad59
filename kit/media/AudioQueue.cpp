/*
 * Turns queued MPEG or 16-bit PCM buffers into one run of samples for the mixer and hands each
 * buffer back once its sound is used up. enqueueBuffer appends an entry, decodeEntry adds its
 * samples to pcm_ and stamps it with the frame total so far, pull copies samples out, and
 * returnFinishedBuffers gives back the entries whose stamp has been passed. prime and flush run
 * the same decoding ahead of playback. mutex_ guards the shared state; client callbacks are posted
 * to the queue's thread and run without it, so they may call back into the queue. AudioOutput is
 * likewise called only with mutex_ released.
 */
#include "kit/media/AudioQueue.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "kit/core/Log.h"
#include "kit/media/AudioOutput.h"

namespace kit {

namespace {
// Each queue gets its own id, so a detach by id cannot remove a queue made later.
std::atomic<uint64_t> gNextQueueId{1};

// Concurrent first callers wait in call_once until the library is ready, so no decoder is made
// before that.
void initDecoderLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}
}  // namespace

// outQueue stays null on every failure. The decoder is made before the thread starts and the queue
// is attached, so a format the decoder refuses never reaches the mixer.
AudioStatus AudioQueue::newOutput(const AudioStreamBasicDescription& format, OutputCallback callback,
                                  std::shared_ptr<AudioQueue>& outQueue) {
    outQueue = nullptr;
    const bool mpeg = format.mFormatID == kAudioFormatMPEGLayer1 || format.mFormatID == kAudioFormatMPEGLayer2 ||
                      format.mFormatID == kAudioFormatMPEGLayer3;
    // Linear PCM is taken as it comes: packed, signed, 16-bit, native order (the movie player's
    // resampled sound).
    const bool pcm = format.mFormatID == kAudioFormatLinearPCM && format.mBitsPerChannel == 16 &&
                     (format.mFormatFlags & kAudioFormatFlagIsSignedInteger) &&
                     !(format.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian));
    // The channel count is a divisor in pcmAvailable and decodeEntry, so zero must be refused
    // here.
    if (!(mpeg || pcm) || format.mSampleRate <= 0 || format.mChannelsPerFrame < 1 || format.mChannelsPerFrame > 2)
        return kAudioErrParam;
    initDecoderLibrary();
    std::shared_ptr<AudioQueue> q(new AudioQueue(format, std::move(callback)));
    {
        std::lock_guard g(q->mutex_);
        q->freshDecoder();
        // PCM has no decoder, so a null handle is a failure for MPEG only.
        if (mpeg && !q->decoder_) return kAudioQueueErrCodecError;
    }
    q->thread_.start();
    // The mixer may pull from here on, but gets 0 frames until start().
    AudioOutput::shared().attach(q);
    outQueue = std::move(q);
    return kAudioNoErr;
}

AudioQueue::AudioQueue(const AudioStreamBasicDescription& format, OutputCallback callback)
    : id_(gNextQueueId.fetch_add(1)),
      format_(format),
      channels_(format.mChannelsPerFrame),
      sampleRate_(static_cast<uint32_t>(format.mSampleRate)),
      callback_(std::move(callback)),
      thread_("audio-queue") {}

// After an explicit dispose() this skips the teardown and the detach, which only the first call
// does.
AudioQueue::~AudioQueue() { dispose(true); }

// Replaces the handle instead of reusing it, so bytes fed before a reset cannot affect what is
// decoded after it. If this fails decoder_ stays null: decodeEntry then adds no samples, and the
// buffers still come back.
void AudioQueue::freshDecoder() {
    if (decoder_) mpg123_delete(decoder_);
    decoder_ = nullptr;
    if (format_.mFormatID == kAudioFormatLinearPCM) return;
    int err = MPG123_OK;
    decoder_ = mpg123_new(nullptr, &err);
    if (!decoder_) return;
    mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Packets arrive as whole frames without the encoder summary, so there is nothing to
    // trim by and no reason to wait for the next frame before decoding one.
    mpg123_param(decoder_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
#ifdef MPG123_NO_READAHEAD
    mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0);
#endif
    // Clears the accepted output formats and allows exactly one, because decodeEntry reads the
    // result as int16_t samples with channels_ per frame without checking.
    mpg123_format_none(decoder_);
    mpg123_format(decoder_, long(sampleRate_), channels_ == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(decoder_) != MPG123_OK) {
        mpg123_delete(decoder_);
        decoder_ = nullptr;
    }
}

AudioStatus AudioQueue::allocateBuffer(uint32_t capacity, AudioQueueBufferRef& out) {
    return allocateBufferWithPacketDescriptions(capacity, 0, out);
}

AudioStatus AudioQueue::allocateBufferWithPacketDescriptions(uint32_t capacity, uint32_t numDescs,
                                                             AudioQueueBufferRef& out) {
    out = nullptr;
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (capacity == 0) return kAudioErrParam;
    // Each Storage lives on the heap, so growth of storage_ moves only pointers and the header
    // addresses held by clients stay valid until the queue is destroyed.
    auto s = std::make_unique<Storage>();
    s->data.resize(capacity);
    s->descs.resize(numDescs);
    s->header.mAudioDataBytesCapacity = capacity;
    s->header.mAudioData = s->data.data();
    s->header.mPacketDescriptionCapacity = numDescs;
    s->header.mPacketDescriptions = numDescs ? s->descs.data() : nullptr;
    out = &s->header;
    storage_.push_back(std::move(s));
    return kAudioNoErr;
}

// The audio bytes are not copied: decoding reads them later from the buffer, so the client must
// leave it alone until its buffer-done callback.
AudioStatus AudioQueue::enqueueBuffer(AudioQueueBufferRef buffer, uint32_t numDescs,
                                      const AudioStreamPacketDescription* descs) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // Ownership is settled by comparing addresses before the buffer's fields are read, so a
    // foreign pointer is refused without being followed.
    auto owned = std::find_if(storage_.begin(), storage_.end(), [&](auto& s) { return &s->header == buffer; });
    if (!buffer || owned == storage_.end()) return kAudioQueueErrInvalidBuffer;
    if (std::any_of(entries_.begin(), entries_.end(), [&](auto& e) { return e.buffer == buffer; }))
        return kAudioQueueErrBufferInQueue;
    if (buffer->mAudioDataByteSize == 0 || buffer->mAudioDataByteSize > buffer->mAudioDataBytesCapacity)
        return kAudioQueueErrBufferEmpty;
    Entry e;
    e.buffer = buffer;
    if (numDescs && descs) {
        e.descs.assign(descs, descs + numDescs);
    } else if (buffer->mPacketDescriptionCount && buffer->mPacketDescriptions) {
        // The count is set by the client, so it is capped at the allocated capacity.
        e.descs.assign(buffer->mPacketDescriptions,
                       buffer->mPacketDescriptions +
                           std::min(buffer->mPacketDescriptionCount, buffer->mPacketDescriptionCapacity));
    } else {
        // Without descriptions the whole buffer counts as one packet.
        e.descs.push_back({0, 0, buffer->mAudioDataByteSize});
    }
    for (auto& d : e.descs) {
        // The sum is taken in 64 bits so it cannot wrap. With 1000 bytes of audio, offset 900 and
        // size 100 pass, size 101 fails. The entry is still local, so a refusal leaves the queue
        // as it was.
        if (d.mStartOffset < 0 || uint64_t(d.mStartOffset) + d.mDataByteSize > buffer->mAudioDataByteSize)
            return kAudioErrParam;
    }
    entries_.push_back(std::move(e));
    return kAudioNoErr;
}

AudioStatus AudioQueue::addPropertyListener(AudioQueuePropertyID property, PropertyListener listener) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (property != kAudioQueueProperty_IsRunning) return kAudioErrParam;
    // There is one listener slot: adding again replaces the earlier listener.
    isRunningListener_ = std::move(listener);
    return kAudioNoErr;
}

AudioStatus AudioQueue::removePropertyListener(AudioQueuePropertyID property) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (property != kAudioQueueProperty_IsRunning) return kAudioErrParam;
    isRunningListener_ = nullptr;
    return kAudioNoErr;
}

AudioStatus AudioQueue::getIsRunning(uint32_t& out) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // A paused run, or one still draining after a deferred stop, answers 1.
    out = running_ ? 1 : 0;
    return kAudioNoErr;
}

AudioStatus AudioQueue::setMagicCookie(const void*, size_t) {
    std::lock_guard g(mutex_);
    return disposed_ ? kAudioQueueErrDisposed : kAudioNoErr;
}

namespace {
// Counts a posted callback from its posting until it has run (or been skipped).
struct PendingCallback {
    // Counting starts before the task is posted, so waitForCallbacks cannot see zero while a
    // callback is on its way. The counter is shared because a task may outlive the queue.
    explicit PendingCallback(std::shared_ptr<std::atomic<int>> c) : counter(std::move(c)) { ++*counter; }
    PendingCallback(const PendingCallback&) = delete;
    PendingCallback& operator=(const PendingCallback&) = delete;
    ~PendingCallback() { --*counter; }
    std::shared_ptr<std::atomic<int>> counter;
};
}  // namespace

// Polls without mutex_, so the callbacks it waits for can take it. Called from a callback it would
// wait for itself until the timeout, since a running callback is still counted.
bool AudioQueue::waitForCallbacks(double realTimeout) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeout);
    while (pendingCallbacks_->load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void AudioQueue::postBufferDone(AudioQueueBufferRef buffer) {
    // A weak reference, so a waiting task does not keep the queue alive.
    std::weak_ptr<AudioQueue> weak = weak_from_this();
    // Held by shared_ptr so that copies of the task count once; the count drops when the last copy
    // is destroyed, whether or not the task ran.
    auto pending = std::make_shared<PendingCallback>(pendingCallbacks_);
    thread_.post([weak, buffer, pending] {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        if (self->callback_) self->callback_(*self, buffer);
    });
}

void AudioQueue::postIsRunning() {
    std::weak_ptr<AudioQueue> weak = weak_from_this();
    auto pending = std::make_shared<PendingCallback>(pendingCallbacks_);
    thread_.post([weak, pending] {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        // A run that drained ends in the mixer's thread, which leaves telling the output to here.
        AudioOutput::shared().queueActivityChanged();
        PropertyListener listener;
        {
            // The listener is copied under the lock and called outside it, so it can replace or
            // remove itself.
            std::lock_guard g(self->mutex_);
            listener = self->isRunningListener_;
        }
        if (listener) listener(*self, kAudioQueueProperty_IsRunning);
    });
}

// Entries must be decoded in queue order, since the decoder carries state between packets and
// pcmEnd comes from a running total. If two buffers of 10 packets yield 1152 frames a packet,
// their pcmEnd values are 11520 and 23040.
void AudioQueue::decodeEntry(Entry& e) {
    e.decoded = true;
    if (format_.mFormatID == kAudioFormatLinearPCM) {
        const auto* s = reinterpret_cast<const int16_t*>(e.buffer->mAudioData);
        // Whole frames only: 10 bytes of stereo give 10 / 2 / 2 = 2 frames and the last 2 bytes
        // are dropped.
        const size_t frames = e.buffer->mAudioDataByteSize / sizeof(int16_t) / channels_;
        pcm_.insert(pcm_.end(), s, s + frames * channels_);
        decodedFrames_ += frames;
    } else if (decoder_) {
        for (auto& d : e.descs) {
            mpg123_feed(decoder_, e.buffer->mAudioData + d.mStartOffset, d.mDataByteSize);
            // One packet may take several calls: a format notice without samples, then the audio,
            // then a request for more data, which ends the loop. The bound ends it even if that
            // request never comes.
            for (int guard = 0; guard < 64; ++guard) {
                off_t num = 0;
                unsigned char* audio = nullptr;
                size_t bytes = 0;
                int rc = mpg123_decode_frame(decoder_, &num, &audio, &bytes);
                if (rc == MPG123_NEW_FORMAT) continue;
                if (rc == MPG123_OK) {
                    const auto* s = reinterpret_cast<const int16_t*>(audio);
                    pcm_.insert(pcm_.end(), s, s + bytes / sizeof(int16_t));
                    decodedFrames_ += bytes / sizeof(int16_t) / channels_;
                    continue;
                }
                break;  // MPG123_NEED_MORE or a damaged frame: go on with the next packet
            }
        }
    }
    // An entry that gave no samples gets the same end as the one before it, so it comes back too
    // instead of blocking the queue.
    e.pcmEnd = decodedFrames_;
}

void AudioQueue::returnFinishedBuffers() {
    while (!entries_.empty() && entries_.front().decoded && playedFrames_ >= entries_.front().pcmEnd) {
        postBufferDone(entries_.front().buffer);
        entries_.pop_front();
    }
}

// The frame counters go to zero together because they share one scale with pcmEnd; clearing only
// some would upset buffer returns and getCurrentTime.
void AudioQueue::returnAllBuffers() {
    for (auto& e : entries_) postBufferDone(e.buffer);
    entries_.clear();
    pcm_.clear();
    pcmRead_ = 0;
    decodedFrames_ = playedFrames_ = runStartFrame_ = 0;
    freshDecoder();
}

AudioStatus AudioQueue::prime(uint32_t framesToPrepare, uint32_t* outPrepared) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // Room for all the audio the packets waiting hold, at once: the PCM buffer does not grow
    // (and copy itself into fresh pages) step by step while the first seconds are decoded.
    if (!framesToPrepare && format_.mFormatID != kAudioFormatLinearPCM && format_.mFramesPerPacket > 0) {
        size_t packets = 0;
        for (auto& e : entries_)
            if (!e.decoded) packets += e.descs.size();
        // For example, 30 waiting packets of 1152 stereo frames add 30 * 1152 * 2 = 69120 samples.
        const size_t wanted = pcm_.size() + packets * format_.mFramesPerPacket * channels_;
        if (wanted > pcm_.capacity()) pcm_.reserve(wanted);
    }
    for (auto& e : entries_) {
        // Checked between entries, so more than asked may be ready: for 2000 frames with 1152 an
        // entry, two are decoded, giving 2304. Zero means decode everything.
        if (framesToPrepare && pcmAvailable() >= framesToPrepare) break;
        if (!e.decoded) decodeEntry(e);
    }
    if (outPrepared) *outPrepared = uint32_t(std::min<size_t>(pcmAvailable(), UINT32_MAX));
    if (pcmAvailable() == 0) return entries_.empty() ? kAudioQueueErrBufferEmpty : kAudioQueueErrCodecError;
    return kAudioNoErr;
}

bool AudioQueue::isActive() {
    std::lock_guard g(mutex_);
    return !disposed_ && running_ && !paused_;
}

// The output sleeps while no queue is active; it hears of every change after the queue's lock
// is let go.
AudioStatus AudioQueue::start() {
    {
        std::lock_guard g(mutex_);
        if (disposed_) return kAudioQueueErrDisposed;
        // On a run already going, start() only resumes it and the listener hears nothing.
        if (running_) {
            paused_ = false;
        } else {
            running_ = true;
            paused_ = false;
            stopping_ = false;
            runStartFrame_ = playedFrames_;
            // Posted under the lock, before pull can see the run, so the listener's call precedes
            // the run's first buffer-done.
            postIsRunning();
        }
    }
    AudioOutput::shared().queueActivityChanged();
    return kAudioNoErr;
}

AudioStatus AudioQueue::pause() {
    {
        std::lock_guard g(mutex_);
        if (disposed_) return kAudioQueueErrDisposed;
        // running_ and the decoded samples are kept, so start() resumes at the same frame.
        paused_ = true;
    }
    AudioOutput::shared().queueActivityChanged();
    return kAudioNoErr;
}

AudioStatus AudioQueue::stop(bool immediate) {
    {
        std::lock_guard g(mutex_);
        if (disposed_) return kAudioQueueErrDisposed;
        // A deferred stop only sets a flag; pull ends the run once everything queued has played.
        // On a queue that is not running it acts like an immediate stop.
        if (!immediate && running_) {
            stopping_ = true;
            return kAudioNoErr;
        }
        // Buffers are posted back before the is-running change, so the listener hears of the stop
        // last.
        returnAllBuffers();
        paused_ = stopping_ = false;
        if (running_) {
            running_ = false;
            postIsRunning();
        }
    }
    AudioOutput::shared().queueActivityChanged();
    return kAudioNoErr;
}

AudioStatus AudioQueue::flush() {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    for (auto& e : entries_)
        if (!e.decoded) decodeEntry(e);
    return kAudioNoErr;
}

AudioStatus AudioQueue::reset() {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    // The frame counters restart too, so getCurrentTime counts from 0 again within the same run.
    returnAllBuffers();
    return kAudioNoErr;
}

AudioStatus AudioQueue::dispose(bool) {
    bool first = false;
    {
        std::lock_guard g(mutex_);
        // The exchange lets one caller do the teardown; a later one still reaches thread_.stop()
        // below. Queued entries are dropped without a buffer-done.
        if (!disposed_.exchange(true)) {
            first = true;
            // Buffer memory stays until the queue is destroyed: a callback in progress may still
            // be filling one.
            entries_.clear();
            pcm_.clear();
            running_ = false;
            if (decoder_) mpg123_delete(decoder_);
            decoder_ = nullptr;
        }
    }
    // Waits for a callback in progress on the queue's thread (unless called from it), so no
    // callback runs after this returns.
    thread_.stop();
    if (first) {
        AudioOutput::shared().detach(id_);
        AudioOutput::shared().queueActivityChanged();
    }
    return first ? kAudioNoErr : kAudioQueueErrDisposed;
}

AudioStatus AudioQueue::getCurrentTime(double& out) {
    std::lock_guard g(mutex_);
    if (disposed_) return kAudioQueueErrDisposed;
    if (!running_) return kAudioQueueErrQueueStopped;
    // Counts frames the mixer has pulled, at the queue's own rate: 22050 at 44100 Hz is half a
    // second.
    out = double(playedFrames_ - runStartFrame_);
    return kAudioNoErr;
}

// Alternates between copying decoded samples and decoding the next entry, so decoding goes no
// further than the request needs. Fewer frames than asked means the queue ran dry.
size_t AudioQueue::pull(int16_t* out, size_t frames) {
    std::lock_guard g(mutex_);
    if (disposed_ || !running_ || paused_) return 0;
    size_t produced = 0;
    while (produced < frames) {
        returnFinishedBuffers();
        if (size_t avail = pcmAvailable()) {
            size_t n = std::min(avail, frames - produced);
            std::memcpy(out + produced * channels_, pcm_.data() + pcmRead_, n * channels_ * sizeof(int16_t));
            pcmRead_ += n * channels_;
            playedFrames_ += n;
            produced += n;
            continue;
        }
        auto next = std::find_if(entries_.begin(), entries_.end(), [](auto& e) { return !e.decoded; });
        if (next == entries_.end()) break;
        decodeEntry(*next);
    }
    returnFinishedBuffers();
    // Drops used samples only when they pass 65536 and outnumber the unread ones, so the move
    // stays cheap. With 70000 read of 100000, 30000 are moved; of 200000, nothing happens yet.
    if (pcmRead_ > 65536 && pcmRead_ * 2 > pcm_.size()) {
        pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(pcmRead_));
        pcmRead_ = 0;
    }
    // The drained check follows the last buffer returns, so the stop notice is posted after every
    // buffer-done. entries_ is empty by now, so returnAllBuffers only resets the counters, samples
    // and decoder for the next run.
    if (stopping_ && entries_.empty() && pcmAvailable() == 0) {
        stopping_ = false;
        running_ = false;
        returnAllBuffers();
        postIsRunning();
    }
    return produced;
}

}  // namespace kit
