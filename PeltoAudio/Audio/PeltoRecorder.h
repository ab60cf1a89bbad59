#pragma once
// Records the microphone for voice search: 8000 Hz, one channel, 16-bit signed linear PCM,
// handed to the delegate in buffers of 800 bytes (50 ms), with running-state reports and a
// level meter. At most one recorder exists; the voice-search engine is its only delegate.
//
// Threads: start(), stopInImmediate(), isRunning() and power() are called from the engine's
// threads (its own and the queue's); the input and running-state callbacks run on the input
// queue's thread and call the delegate with "lockR" held, so the delegate must not wait for a
// thread that takes "lockR". "lockR" also guards the queue pointer; the delegate has a small
// lock of its own; the class lock guards the shared recorder. A queue is never disposed from
// another thread while "lockR" is held (that waits for the queue's callbacks, which take it).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/media/AudioInputQueue.h"

class PeltoRecorderListener {
public:
    virtual ~PeltoRecorderListener() = default;
    virtual void onRecorderStart() {}
    virtual void onRecorderStop() {}
    // `bytes` holds `packageNum` bytes of samples.
    virtual void onWaveData(const uint8_t* /*bytes*/, int /*packageNum*/) {}
};

class PeltoRecorder : public std::enable_shared_from_this<PeltoRecorder> {
public:
    static constexpr int kNumberBuffers = 3;
    static constexpr double kBufferSeconds = 0.05;

    // The shared recorder with this delegate, made when there is none; nullptr while the shared
    // one is still stopping its last recording (its delegate then stays). The caller owns the
    // answer; when the last owner lets go, the recorder is destroyed.
    static std::shared_ptr<PeltoRecorder> defaultRecorderWithDelegate(const std::shared_ptr<PeltoRecorderListener>& delegate);
    ~PeltoRecorder();
    PeltoRecorder(const PeltoRecorder&) = delete;
    PeltoRecorder& operator=(const PeltoRecorder&) = delete;

    // Prepares and starts a recording on a new queue; false at the first step that fails.
    bool start();
    // Asks for a stop: immediate drops what is captured and not yet delivered, otherwise it is
    // still delivered. The stop completes with onRecorderStop.
    void stopInImmediate(bool immediate);
    bool isRunning();
    // The current average input level, 0 … 100.
    int power();

    std::shared_ptr<PeltoRecorderListener> delegate();
    // Held weakly: a delegate that is gone is not called.
    void setDelegate(const std::shared_ptr<PeltoRecorderListener>& delegate);
    bool isTailing() const { return _isTailing.load(); }
    void setIsTailing(bool tailing) { _isTailing.store(tailing); }

private:
    explicit PeltoRecorder(const std::shared_ptr<PeltoRecorderListener>& delegate);
    static void handleInput(const std::weak_ptr<PeltoRecorder>& weak, kit::AudioInputQueue& queue,
                            kit::AudioQueueBufferRef buffer);
    static void handleIsRunning(const std::weak_ptr<PeltoRecorder>& weak, kit::AudioInputQueue& queue);

    std::shared_ptr<kit::AudioInputQueue> _queue;  // "lockR"
    std::array<kit::AudioQueueBufferRef, kNumberBuffers> _buffers{};
    kit::AudioStreamBasicDescription _format;
    std::mutex delegateMutex_;
    std::weak_ptr<PeltoRecorderListener> _delegate;
    std::atomic<bool> _isTailing{false};
};
