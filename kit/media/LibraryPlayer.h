#pragma once
// Plays a music-library item given by its asset address (kit::MusicLibrary), through the
// process's one audio output like every other player. It reports as the platform's media
// player did, by notifications posted on a later turn of the main loop with the values they
// announce in their user info:
//   kLibraryPlayerStatusDidChange      sender: the player  "status"   (LibraryPlayerStatus as int)
//   kLibraryPlayerRateDidChange        sender: the player  "rate"     (double)
//   kLibraryPlayerItemErrorDidChange   sender: the player  "code"     (int32_t)
//   kLibraryPlayerItemDurationDidChange sender: the player "duration" (double seconds)
//   kLibraryPlayerItemDidPlayToEndTime sender: the item (once per item and play-through)
// Every failure to open or decode an item is the catch-all code kLibraryPlayerItemErrorUnknown.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class AudioFile;
class AudioQueue;
struct AudioQueueBuffer;
class MusicLibrary;

inline constexpr const char* kLibraryPlayerStatusDidChange = "LibraryPlayerStatusDidChange";
inline constexpr const char* kLibraryPlayerRateDidChange = "LibraryPlayerRateDidChange";
inline constexpr const char* kLibraryPlayerItemErrorDidChange = "LibraryPlayerItemErrorDidChange";
inline constexpr const char* kLibraryPlayerItemDurationDidChange = "LibraryPlayerItemDurationDidChange";
inline constexpr const char* kLibraryPlayerItemDidPlayToEndTime = "LibraryPlayerItemDidPlayToEndTime";
inline constexpr int32_t kLibraryPlayerItemErrorUnknown = -11800;

enum class LibraryPlayerStatus : int32_t { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// One item handed to a player: its address, and what opening it found.
class LibraryPlayerItem {
public:
    explicit LibraryPlayerItem(std::string assetURL) : assetURL_(std::move(assetURL)) {}
    const std::string& assetURL() const { return assetURL_; }
    // 0 until the item fails.
    int32_t errorCode() const;
    double duration() const;

private:
    friend class LibraryPlayer;
    const std::string assetURL_;
    mutable std::mutex mutex_;
    int32_t errorCode_ = 0;
    double duration_ = 0;
};

class LibraryPlayer : public std::enable_shared_from_this<LibraryPlayer> {
public:
    // A player with the item of that address as its current item (none for an empty address).
    // The library is the default one unless given.
    static std::shared_ptr<LibraryPlayer> make(const std::string& assetURL,
                                               std::shared_ptr<MusicLibrary> library = nullptr);
    ~LibraryPlayer();
    LibraryPlayer(const LibraryPlayer&) = delete;
    LibraryPlayer& operator=(const LibraryPlayer&) = delete;

    // Replaces the current item (none for nullopt); what played stops. The rate stays.
    void replaceCurrentItem(const std::optional<std::string>& assetURL);
    std::shared_ptr<LibraryPlayerItem> currentItem();

    void play() { setRate(1.0); }
    void pause() { setRate(0.0); }
    // 0 pauses; any other rate plays at normal speed (answered as 1).
    void setRate(double rate);
    double rate();
    LibraryPlayerStatus status();

    // Seeks to value / timescale seconds, clamped to the item.
    void seekToTime(int64_t value, int32_t timescale);
    // Seconds into the current item.
    double currentTime();

private:
    explicit LibraryPlayer(std::shared_ptr<MusicLibrary> library);
    struct Playback;

    // Each with mutex_ held; queues left behind are disposed by the caller after unlocking.
    using Retired = std::vector<std::shared_ptr<AudioQueue>>;
    void openItem(const std::shared_ptr<LibraryPlayerItem>& item, Retired& retired);
    // Starts a new run at that time on a new queue.
    void startAt(double seconds, Retired& retired);
    void startQueue(Playback& p);
    int32_t fillBuffer(Playback& p, AudioQueueBuffer* buffer);
    void failItem(const std::shared_ptr<LibraryPlayerItem>& item);
    void setStatus(LibraryPlayerStatus s);
    void postRate();

    void onBufferDone(uint64_t generation, AudioQueueBuffer* buffer);
    void onRunningChanged(uint64_t generation);
    static void disposeQueue(const std::shared_ptr<AudioQueue>& q);

    std::shared_ptr<MusicLibrary> library_;
    std::mutex mutex_;
    std::shared_ptr<LibraryPlayerItem> item_;
    std::unique_ptr<Playback> playback_;
    uint64_t generation_ = 0;  // which queue's callbacks still count
    double rate_ = 0;
    LibraryPlayerStatus status_ = LibraryPlayerStatus::Unknown;
};

}  // namespace kit
