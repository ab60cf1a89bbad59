#pragma once
// The one audio output of the process: a mixer that sums every playing queue into 44.1 kHz
// stereo and a sink that takes the sum: the sound device (SDL2) when one opens, else a null
// sink paced by kit::Clock, or a capture (memory, optionally a WAV file) for tests and for
// `--audio wav:PATH`. The capture also keeps what each queue played, in the queue's own
// format, before mixing.
//
// At rest costs nothing: while no queue is active (running and not paused) the sound device is
// paused and the pacer has no timer, so a WAV capture receives nothing; the first active queue
// wakes them, within one buffer. The null sink has no hardware buffer to keep filled: its pacer
// takes kNullPeriod of sound a wake, where a capture (a WAV file or a FIFO someone reads)
// takes kCapturePeriod.
//
// Threads: the control members (open*, use*, configure, close, handleDeviceRemoved) take
// controlMutex_ and run on any thread; queueActivityChanged runs on any thread and takes
// sinkMutex_ (which guards the pacer and device handles; the control members hold it only while
// they set them); attach/detach/queueCount take sourcesMutex_ from any
// thread; render() runs on the sink's thread (SDL's audio thread, the pacer, or the caller of
// pump()) under renderMutex_, taking sourcesMutex_ only briefly to copy or store a source's
// state. No lock is held while a queue is pulled except renderMutex_, and no queue is destroyed
// while any lock is held.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

class AudioQueue;
class LoopThread;
class Timer;
struct AudioCaptureFiles;

class AudioCapture {
public:
    struct QueueStream {
        uint64_t queueId = 0;
        uint32_t sampleRate = 0;
        uint32_t channels = 0;
        std::vector<int16_t> samples;  // interleaved
    };

    // With a path the mixed output is written to that WAV file (and nothing else is kept);
    // without one, the mix and each queue's stream are kept in memory for tests.
    explicit AudioCapture(std::string wavPath = {});
    ~AudioCapture();

    std::vector<int16_t> mixed() const;
    // Streams of the queues that played something, in the order they first played.
    std::vector<QueueStream> queueStreams() const;
    std::vector<int16_t> queueSamples(uint64_t queueId) const;
    void clear();
    bool wavOpen() const;

    void appendMixed(const int16_t* samples, size_t frames);
    void appendQueue(uint64_t queueId, uint32_t rate, uint32_t channels, const int16_t* samples, size_t frames);

private:
    mutable std::mutex mutex_;
    std::vector<int16_t> mixed_;
    std::vector<QueueStream> streams_;
    std::string wavPath_;
    std::unique_ptr<AudioCaptureFiles> files_;
};

class AudioOutput {
public:
    static constexpr uint32_t kSampleRate = 44100;
    static constexpr uint32_t kChannels = 2;
    enum class Mode { None, Device, Null, Capture };
    // How much sound the pacer renders a wake: the null sink's period, and a capture's.
    static constexpr double kNullPeriod = 0.05;
    static constexpr double kCapturePeriod = 0.01;

    static AudioOutput& shared();

    // The sound device when it opens, else the null sink.
    void openDefault();
    void useNull();
    // paced: a thread renders as the clock moves; otherwise nothing plays until pump().
    std::shared_ptr<AudioCapture> useCapture(const std::string& wavPath = {}, bool paced = true);
    // The values of `--audio`: "auto", "null", "wav:PATH". Answers false for anything else or
    // a WAV file that cannot be written.
    bool configure(const std::string& spec);
    void close();
    Mode mode();
    std::shared_ptr<AudioCapture> capture();

    // Renders `seconds` of output on the calling thread (a capture made with paced false).
    void pump(double seconds);
    // Mixes `frames` frames of every playing queue into out (interleaved stereo).
    void render(int16_t* out, size_t frames);

    // Master gain (0 … 1) applied to the sum of every queue; at 1 the output is the plain sum.
    // Any thread may set it; the render thread reads it once per render.
    void setMasterVolume(float volume);
    float masterVolume() const { return masterVolume_.load(std::memory_order_relaxed); }

    // The sound device went away (the window front end sees the device-removed event): the
    // session reports a route change with reason 2 and output goes on into the null sink.
    void handleDeviceRemoved();

    // A queue started, paused, stopped, drained or was disposed: the sink wakes or sleeps.
    // Never called with a queue's lock or the render lock held.
    void queueActivityChanged();
    // Whether the sink is rendering (for tests and benchmarks: false while at rest).
    bool isAwake();

    // Queues join when made and leave when disposed.
    void attach(const std::shared_ptr<AudioQueue>& queue);
    void detach(uint64_t queueId);
    size_t queueCount();

    // Closes the sink and forgets every queue and capture. For tests.
    void resetForTesting();

private:
    AudioOutput();
    ~AudioOutput();
    struct Source {
        std::weak_ptr<AudioQueue> queue;
        // Resampling state: stereo frames pulled but not yet used, and the position between
        // them (frames in the upper 32 bits, the fraction in the lower 32).
        std::vector<int16_t> pending;
        uint64_t pos = 0;
    };
    // Sum one queue into acc (or, unless `add`, write it there); answer the frames it filled.
    // Called under renderMutex_.
    size_t mixDirect(Source& src, AudioQueue& q, uint64_t id, int32_t* acc, size_t frames, bool add);
    size_t mixResampled(Source& src, AudioQueue& q, uint64_t id, int32_t* acc, size_t frames);
    // The whole render when `q` is the only queue and needs no mixing; false when it does.
    bool renderAlone(uint64_t id, AudioQueue& q, int16_t* out, size_t frames);
    void ensureOpen();
    void startPaced(double period);
    void stopSinks();
    bool openDevice();
    void renderPaced();
    void renderInChunks(size_t frames);
    bool anyQueueActive();
    // On the pacer's thread: a timer while a queue is active, none otherwise.
    void updatePacer(double since);

    std::recursive_mutex controlMutex_;
    Mode mode_ = Mode::None;
    std::shared_ptr<AudioCapture> capture_;
    std::mutex sinkMutex_;
    std::unique_ptr<LoopThread> pacer_;
    // Owned by the pacer's thread.
    std::shared_ptr<Timer> pacerTimer_;
    double pacedLast_ = 0;
    double pacedCarry_ = 0;
    double pacedPeriod_ = kCapturePeriod;
    uint32_t device_ = 0;
    std::atomic<bool> awake_{false};

    std::mutex sourcesMutex_;
    std::map<uint64_t, Source> sources_;
    std::mutex renderMutex_;
    std::shared_ptr<AudioCapture> renderCapture_;
    std::atomic<float> masterVolume_{1.0f};
    // Buffers of render(), kept between calls so the audio thread does not allocate; guarded
    // by renderMutex_.
    std::vector<int32_t> acc_;
    std::vector<int16_t> scratch_;
};

}  // namespace kit
