#pragma once
// An audio input queue: records the microphone (kit::AudioInput picks the source) as 16-bit
// signed mono linear PCM at the format's rate, fills the enqueued buffers in turn and hands
// each full one to the input callback on the queue's own thread, with a level meter of what
// was delivered.
//
// Runs: start() opens the source and reports is-running 1; pause() halts the capture and
// drops what was captured and not yet delivered (start() goes on); flush() hands out what was
// captured at once, the last buffer short if need be; stop(false) ends the capture and still
// delivers what was captured; stop(true) drops it. Either stop reports is-running 0 on the
// queue's thread after the last buffer of the run, and getIsRunning answers 1 until then.
//
// Threads: every member may be called from any thread, callbacks included. The callbacks (input
// and is-running) run on the queue's thread, never under a lock of the queue. mutex_ guards the
// run's flags, the captured samples, the enqueued buffers and the meter; the source calls
// take() on its own thread, which takes mutex_ briefly. The source is closed only outside
// mutex_ and outside every callback: a dispose() made inside a callback closes it right after
// that callback returns. After dispose() returns no callback starts and every other call answers
// kAudioQueueErrDisposed; from another thread it also waits for a callback in progress and ends
// the queue's thread (a second dispose() from elsewhere does so after one made in a callback).
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/media/AudioInput.h"
#include "kit/media/AudioQueue.h"
#include "kit/media/AudioTypes.h"
#include "kit/media/LoopThread.h"

namespace kit {

inline constexpr AudioQueuePropertyID kAudioQueueProperty_EnableLevelMetering = 0x61716D65;  // 'aqme'
inline constexpr AudioQueuePropertyID kAudioQueueProperty_CurrentLevelMeter = 0x61716D76;    // 'aqmv'

// Linear levels of one channel, 1.0 at full scale (32767).
struct AudioQueueLevelMeterState {
    float mAveragePower = 0;  // root mean square
    float mPeakPower = 0;
};

class AudioInputQueue : public std::enable_shared_from_this<AudioInputQueue> {
public:
    using InputCallback = std::function<void(AudioInputQueue& queue, AudioQueueBufferRef buffer)>;
    using PropertyListener = std::function<void(AudioInputQueue& queue, AudioQueuePropertyID property)>;

    // Linear PCM, signed 16-bit, packed, one channel, any rate.
    static AudioStatus newInput(const AudioStreamBasicDescription& format, InputCallback callback,
                                std::shared_ptr<AudioInputQueue>& outQueue);
    ~AudioInputQueue();
    AudioInputQueue(const AudioInputQueue&) = delete;
    AudioInputQueue& operator=(const AudioInputQueue&) = delete;

    AudioStatus allocateBuffer(uint32_t capacity, AudioQueueBufferRef& outBuffer);
    // Gives a buffer to be filled; its byte size is set when it comes back.
    AudioStatus enqueueBuffer(AudioQueueBufferRef buffer);
    AudioStatus addPropertyListener(AudioQueuePropertyID property, PropertyListener listener);
    AudioStatus getIsRunning(uint32_t& outRunning);
    AudioStatus setLevelMetering(bool enabled);
    // kAudioQueueErrInvalidProperty unless metering is on.
    AudioStatus getCurrentLevelMeter(AudioQueueLevelMeterState& out);

    // kAudioQueueErrCannotStart when the audio session does not record,
    // kAudioQueueErrInvalidDevice when there is neither a device nor a file.
    AudioStatus start();
    AudioStatus pause();
    AudioStatus flush();
    AudioStatus stop(bool immediate);
    AudioStatus dispose(bool immediate);

    const AudioStreamBasicDescription& format() const { return format_; }
    // What the current (or last) run records from.
    AudioInput::Source source();

private:
    AudioInputQueue(const AudioStreamBasicDescription& format, InputCallback callback);

    struct Storage {
        AudioQueueBuffer header;
        std::vector<uint8_t> data;
    };

    void take(const int16_t* samples, size_t count);  // the source's thread
    void postPump();                                   // with mutex_ held
    void pump();                                       // the queue's thread
    void finishStop();                                 // the queue's thread
    void closeSource();
    template <class F>
    void callOut(F&& call);  // the queue's thread

    std::mutex mutex_;
    const AudioStreamBasicDescription format_;
    InputCallback callback_;
    PropertyListener isRunningListener_;
    std::vector<std::unique_ptr<Storage>> storage_;
    std::deque<AudioQueueBufferRef> enqueued_;
    std::deque<int16_t> captured_;
    bool running_ = false;
    bool capturing_ = false;
    bool flushing_ = false;
    bool stopping_ = false;
    bool pumpPosted_ = false;
    bool announced_ = false;  // is-running 1 of this run was posted
    bool metering_ = false;
    AudioQueueLevelMeterState meter_;
    AudioInput::Source sourceKind_ = AudioInput::Source::None;
    std::atomic<bool> disposed_{false};

    std::mutex sourceMutex_;  // guards source_ only; never held while the source closes
    std::unique_ptr<AudioInputSource> source_;

    int callbackDepth_ = 0;           // the queue's thread only
    bool closeAfterCallback_ = false; // the queue's thread only
    LoopThread thread_;
};

}  // namespace kit
