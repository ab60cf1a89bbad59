#pragma once
// Plays a song file on the device (a finished download) through an audio output queue with
// three buffers of 64 KiB, refilled from the queue's buffer-done callback. A seek builds a new
// queue that starts reading at the packet of the wanted time.
// Threads: the main thread calls start, stop, pause, resume and seekToTime; the queue's callback
// thread refills buffers and reports the queue stopping. The base's lock guards the decision
// that the song has ended (the closed flag with the state and stop reason); stop never holds it
// while stopping the queue, whose callbacks take it.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kit/media/AudioFile.h"
#include "kit/media/AudioQueue.h"
#include "player/LvBasicAudioPlayer.h"

inline constexpr const char* kNewAudioTrackFinishedPlayingNotification = "NewAudioTrackFinishedPlayingNotification";

class LvFileAudioPlayer : public LvBasicAudioPlayer {
public:
    static constexpr uint32_t kBufferSize = 65536;
    static constexpr uint32_t kNumberBuffers = 3;
    static constexpr uint32_t kMaxPacketDescs = 512;

    // Only for downloaded songs (music type 1) whose finished download has a file.
    static std::shared_ptr<LvFileAudioPlayer> initWithMediaInfo(const LvMediaInfoPtr& song);
    // nullptr for an empty path or a file that cannot be opened as audio.
    static std::shared_ptr<LvFileAudioPlayer> initWithFilePath(const std::string& path);
    ~LvFileAudioPlayer() override;

    bool start() override;
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    bool seekToTime(double seconds) override;
    double progress() override;
    double duration() override { return fileDuration_; }
    bool isFinishing();
    uint32_t calculatedBitRate();

    const std::string& filePath() const { return filePath_; }
    // The queue currently playing (tests read what it played).
    std::shared_ptr<kit::AudioQueue> audioQueue();
    // Stands for a file whose bit rate cannot be read. For tests.
    void setBitRateForTesting(uint32_t bitRate) { bitRate_ = bitRate; }

protected:
    void stopForFailure() override;

private:
    explicit LvFileAudioPlayer(std::string path) : filePath_(std::move(path)) {}

    // Opens the file, builds the queue and fills up to three buffers from `startPacket`.
    bool openAndFill(uint64_t startPacket);
    uint32_t readPacketsIntoBuffer(kit::AudioQueue& queue, kit::AudioQueueBufferRef buffer);
    void handleBufferDone(kit::AudioQueue& queue, kit::AudioQueueBufferRef buffer);
    void handleIsRunning(kit::AudioQueue& queue);
    // Prime (once more after 0.5 s when it fails the first time) and start; state 5 on success.
    bool primeAndStart(bool mayRetry);
    void tearDownQueue();
    void closeFile();

    std::string filePath_;
    kit::AudioStreamBasicDescription asbd_;
    std::atomic<uint32_t> bitRate_{0};
    double sampleRate_ = 0;
    double packetDuration_ = 0;
    kit::AudioStatus err_ = 0;
    double seekTime_ = 0;
    uint64_t packetIndexBySeek_ = 0;
    uint64_t packetsCount_ = 0;
    uint32_t numPacketsToRead_ = 0;
    std::atomic<bool> trackClosed_{false};
    std::atomic<bool> trackEnded_{false};
    double lastProgress_ = 0;
    double fileDuration_ = 0;

    // The file, the read position and the descriptions are shared by the controls (main
    // thread) and the buffer callback (queue thread).
    std::mutex fileMutex_;
    std::unique_ptr<kit::AudioFile> audioFile_;
    uint64_t packetIndex_ = 0;
    kit::AudioStreamPacketDescription packetDescs_[kMaxPacketDescs];

    std::shared_ptr<kit::AudioQueue> audioQueue_;
};
