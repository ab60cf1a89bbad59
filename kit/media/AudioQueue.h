#pragma once
// An audio output queue: the player enqueues buffers of MP3 packets, the queue decodes them
// (libmpg123, feed mode) and the mixer plays them. Buffer-done callbacks and property listeners
// run on the queue's own thread, in the order they arose.
//
// Is-running changes: 1 when a run starts (before the first buffer-done of that run); pause
// and resume send none; 0 when a deferred stop has drained, or at once on an immediate stop
// after every queued buffer has come back. After dispose() returns no callback is made, and
// every other call answers kAudioQueueErrDisposed.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/media/AudioTypes.h"
#include "kit/media/LoopThread.h"

struct mpg123_handle_struct;

namespace kit {

struct AudioQueueBuffer {
    uint32_t mAudioDataBytesCapacity = 0;
    uint8_t* mAudioData = nullptr;
    uint32_t mAudioDataByteSize = 0;
    void* mUserData = nullptr;
    uint32_t mPacketDescriptionCapacity = 0;
    AudioStreamPacketDescription* mPacketDescriptions = nullptr;
    uint32_t mPacketDescriptionCount = 0;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

using AudioQueuePropertyID = uint32_t;
inline constexpr AudioQueuePropertyID kAudioQueueProperty_IsRunning = 0x6171726E;  // 'aqrn'

class AudioQueue : public std::enable_shared_from_this<AudioQueue> {
public:
    using OutputCallback = std::function<void(AudioQueue& queue, AudioQueueBufferRef buffer)>;
    using PropertyListener = std::function<void(AudioQueue& queue, AudioQueuePropertyID property)>;

    static AudioStatus newOutput(const AudioStreamBasicDescription& format, OutputCallback callback,
                                 std::shared_ptr<AudioQueue>& outQueue);
    ~AudioQueue();
    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;

    AudioStatus allocateBuffer(uint32_t capacity, AudioQueueBufferRef& outBuffer);
    AudioStatus allocateBufferWithPacketDescriptions(uint32_t capacity, uint32_t numDescriptions,
                                                     AudioQueueBufferRef& outBuffer);
    // Descriptions may be given here or left in the buffer (mPacketDescriptionCount).
    AudioStatus enqueueBuffer(AudioQueueBufferRef buffer, uint32_t numDescriptions = 0,
                              const AudioStreamPacketDescription* descriptions = nullptr);
    AudioStatus addPropertyListener(AudioQueuePropertyID property, PropertyListener listener);
    AudioStatus removePropertyListener(AudioQueuePropertyID property);
    AudioStatus getIsRunning(uint32_t& outRunning);
    AudioStatus setMagicCookie(const void* data, size_t size);

    // Decodes queued audio ahead so that a start plays at once; answers kAudioQueueErrBufferEmpty
    // when nothing is queued and nothing could be decoded.
    AudioStatus prime(uint32_t framesToPrepare = 0, uint32_t* outFramesPrepared = nullptr);
    AudioStatus start();
    AudioStatus pause();
    AudioStatus stop(bool immediate);
    // Decodes every queued buffer now, so a following deferred stop plays them all.
    AudioStatus flush();
    // Hands every queued buffer back and starts the decoder afresh; the run goes on.
    AudioStatus reset();
    AudioStatus dispose(bool immediate);
    // Frames played in the current run (frozen while paused); kAudioQueueErrQueueStopped when
    // the queue is not running.
    AudioStatus getCurrentTime(double& outSampleTime);

    const AudioStreamBasicDescription& format() const { return format_; }
    uint64_t queueId() const { return id_; }
    bool isDisposed() const { return disposed_.load(); }

    // For the mixer: copies up to `frames` frames of decoded audio (interleaved 16-bit, the
    // queue's own rate and channels) and answers how many. Runs on the output's thread.
    size_t pull(int16_t* out, size_t frames);
    uint32_t outputChannels() const { return channels_; }
    // Waits (bounded in real time) until no callback is waiting to run or running, so a
    // hand-driven output sees what the callbacks enqueue in answer to played buffers.
    bool waitForCallbacks(double realTimeout);
    uint32_t outputSampleRate() const { return sampleRate_; }
    // Whether the mixer has something to play from this queue: running and not paused.
    bool isActive();

private:
    AudioQueue(const AudioStreamBasicDescription& format, OutputCallback callback);

    struct Entry {
        AudioQueueBufferRef buffer;
        std::vector<AudioStreamPacketDescription> descs;
        bool decoded = false;
        uint64_t pcmEnd = 0;  // run frame count at which its audio has been played
    };
    struct Storage {
        AudioQueueBuffer header;
        std::vector<uint8_t> data;
        std::vector<AudioStreamPacketDescription> descs;
    };

    // All with mutex_ held.
    void decodeEntry(Entry& e);
    void returnFinishedBuffers();
    void returnAllBuffers();
    void freshDecoder();
    void postBufferDone(AudioQueueBufferRef buffer);
    void postIsRunning();
    size_t pcmAvailable() const { return (pcm_.size() - pcmRead_) / channels_; }

    std::mutex mutex_;
    const uint64_t id_;
    AudioStreamBasicDescription format_;
    uint32_t channels_;
    uint32_t sampleRate_;
    OutputCallback callback_;
    PropertyListener isRunningListener_;
    std::vector<std::unique_ptr<Storage>> storage_;
    std::deque<Entry> entries_;
    std::vector<int16_t> pcm_;
    size_t pcmRead_ = 0;
    uint64_t decodedFrames_ = 0;
    uint64_t playedFrames_ = 0;
    uint64_t runStartFrame_ = 0;
    mpg123_handle_struct* decoder_ = nullptr;
    bool running_ = false;
    bool paused_ = false;
    bool stopping_ = false;
    std::atomic<bool> disposed_{false};
    LoopThread thread_;
    std::shared_ptr<std::atomic<int>> pendingCallbacks_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace kit
