#pragma once
// Plays an online song straight from its stream address. Each player runs a thread of its own
// with its own run loop: the thread reads one HTTP GET in slices, hands the bytes to the stream
// parser, copies the packets into a ring of 16 output-queue buffers and starts the queue once
// 15 of them wait. It reconnects once after a read error while the network is up, continues
// an early-ended stream from the last byte received, and fails through the shared failure path
// when nothing plays within 20 s.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/media/AudioFileStream.h"
#include "kit/media/AudioQueue.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpReadStream.h"
#include "player/LvBasicAudioPlayer.h"

namespace kit {
class RunLoop;
class Timer;
}  // namespace kit

class LvNetAudioPlayer : public LvBasicAudioPlayer {
public:
    static constexpr uint32_t kNumAQBufs = 16;
    static constexpr int32_t kBuffersToStart = 15;
    static constexpr uint32_t kAQMaxPacketDescs = 512;
    static constexpr uint32_t kAQDefaultBufSize = 2048;
    static constexpr uint64_t kBitRateEstimationMaxPackets = 5000;
    static constexpr uint64_t kBitRateEstimationMinPackets = 50;
    static constexpr size_t kReadSize = 2048;
    static constexpr double kWatchdogInterval = 20.0;
    static constexpr double kLoopSlice = 0.25;
    // stop() waits this long (real time) for the streaming thread to wind down.
    static constexpr double kStopWait = 2.0;
    static constexpr const char* kCookie = "lirvo_fromtag=18";
    static constexpr const char* kPlaybackCategory = "MediaPlayback";

    // Only online songs (music type 0), on their stream address.
    static std::shared_ptr<LvNetAudioPlayer> initWithMediaInfo(const LvMediaInfoPtr& song);
    static std::shared_ptr<LvNetAudioPlayer> initWithNetURL(const std::optional<std::string>& address);
    ~LvNetAudioPlayer() override;

    bool start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    bool seekToTime(double seconds) override;
    bool isPaused() override { return state() == kStatePaused; }
    bool isWaiting() override;
    bool isIdle() override { return state() == kStateInitialized; }
    bool isFinishing();
    double progress() override;
    double duration() override;
    double calculatedBitRate();
    uint32_t bitRate() const { return bitRate_.load(); }

    static uint32_t hintForFileExtension(const std::string& extension);
    static std::string stringForErrorCode(int32_t code);
    // The escaped form of an address: every character that may not stand in a URL becomes
    // %XX of its UTF-8 bytes.
    static std::string URLEncodedString(const std::string& address);
    // The "Referer" of a stream request: the host of an "http://" address, else empty.
    static std::string refererForAddress(const std::string& address);

    const std::string& url() const { return url_; }
    // The header fields of the first response (empty before it).
    kit::HttpHeaders httpHeaders();
    int64_t fileLength();
    // For tests: the queue, how many buffers were queued when it first started, and whether
    // the streaming thread has ended (waiting at most `realSeconds`).
    std::shared_ptr<kit::AudioQueue> audioQueue();
    int32_t buffersQueuedAtFirstStart() const { return buffersAtFirstStart_.load(); }
    uint32_t packetBufferSize();
    bool waitForThreadEnd(double realSeconds);
    bool threadRunning() const { return threadRunning_.load(); }

protected:
    void stopForFailure() override;

private:
    explicit LvNetAudioPlayer(std::string url) : url_(std::move(url)) {}
    std::shared_ptr<LvNetAudioPlayer> self() {
        return std::static_pointer_cast<LvNetAudioPlayer>(shared_from_this());
    }

    // The streaming thread.
    void startInternal();
    bool runLoopShouldExit();
    void httpTimer();
    void dropWatchdog();
    void wakeLoop();
    // The failure path, then wake the streaming thread so it winds down at once.
    void fail(int32_t code);
    void cleanupOnThread();
    void endThread();

    // Connection (streaming thread, player lock held).
    bool openReadStream();
    bool reopenReadStream();
    bool openStreamFrom(int64_t rangeStart);
    void closeReadStream();
    void handleReadFromStream(kit::HttpReadStream* stream, kit::HttpReadStream::Event event);
    // Checks the first answer of a request; false when the song has failed.
    bool acceptResponse(const kit::HttpResponseHead& head);
    void handleBytesAvailable();
    void handleReadError();
    void handleEndOfStream();
    void handleStreamError();
    void internalSeekToTime(double t);
    void internalRestartReadStream();

    // Parsing and the queue.
    void handlePropertyChangeForFileStream(kit::AudioFileStreamProperty property);
    void handleAudioPackets(const uint8_t* data, uint32_t numBytes, uint32_t numPackets,
                            const kit::AudioStreamPacketDescription* descs);
    void handleBufferCompleteForQueue(kit::AudioQueue& queue, kit::AudioQueueBufferRef buffer);
    void handlePropertyChangeForQueue(kit::AudioQueue& queue, kit::AudioQueuePropertyID property);
    void createQueue();
    void enqueueBuffer();
    // Waits (outside the player lock) until the buffer being filled is free again, the player
    // is finishing or a seek waits to be made.
    void waitForFreeBuffer();
    // After an immediate stop: waits until every buffer has come back (bounded).
    void waitForBuffersReturned();
    void resetFillState();
    bool seekPending();

    std::string url_;
    uint32_t totalbytes_ = 0;
    bool bytesOnThisRequest_ = false;
    int64_t requestRangeStart_ = 0;
    bool responseChecked_ = false;

    std::shared_ptr<kit::AudioQueue> audioQueue_;
    std::unique_ptr<kit::AudioFileStream> audioFileStream_;
    kit::AudioStreamBasicDescription asbd_;
    std::array<kit::AudioQueueBufferRef, kNumAQBufs> audioQueueBuffer_{};
    std::array<kit::AudioStreamPacketDescription, kAQMaxPacketDescs> packetDescs_{};
    uint32_t fillBufferIndex_ = 0;
    uint32_t packetBufferSize_ = 0;
    uint32_t bytesFilled_ = 0;
    uint32_t packetsFilled_ = 0;
    std::array<bool, kNumAQBufs> inuse_{};
    int32_t buffersUsed_ = 0;
    kit::HttpHeaders httpHeaders_;
    bool haveHeaders_ = false;
    kit::AudioStatus err_ = 0;
    bool discontinuous_ = false;
    bool eofQueued_ = false;

    // The buffer ring's marks are also changed by the queue's thread under this mutex.
    std::mutex queueBuffersMutex_;
    std::condition_variable queueBufferReadyCondition_;

    std::shared_ptr<kit::HttpReadStream> stream_;
    std::atomic<uint32_t> bitRate_{0};
    int64_t dataOffset_ = 0;
    int64_t fileLength_ = 0;
    int64_t endByteOffset_ = 0;
    int64_t seekByteOffset_ = 0;
    uint64_t audioDataByteCount_ = 0;
    uint64_t processedPacketsCount_ = 0;
    uint64_t processedPacketsSizeTotal_ = 0;
    double seekTime_ = 0;
    bool restartWasRequested_ = false;
    bool seekWasRequested_ = false;
    bool isNotAllowSeek_ = false;
    double requestedSeekTime_ = 0;
    double sampleRate_ = 0;
    double packetDuration_ = 0;
    double lastProgress_ = 0;
    int32_t iTryHttpCount_ = 0;
    std::shared_ptr<kit::Timer> iHttpTimer_;
    // Set once the player has been playing or paused: the watchdog has nothing more to watch.
    bool seenPlayingOrPaused_ = false;

    std::shared_ptr<kit::RunLoop> threadLoop_;
    std::atomic<bool> wakeRequested_{false};
    std::atomic<bool> threadRunning_{false};
    std::atomic<bool> idleReached_{false};
    std::atomic<int32_t> buffersAtFirstStart_{0};
    // Signalled when the thread reaches state 0 and when it ends.
    std::mutex endMutex_;
    std::condition_variable endCondition_;
};
