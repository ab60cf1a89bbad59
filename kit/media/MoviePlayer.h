#pragma once
// The movie player: plays a movie from an address inside its own view. A backend demuxes and
// decodes (FFmpeg, on a thread of its own) or, in unit tests, follows a script; the player
// turns what the backend reports into states and notices on the main thread.
//
// Only http and https addresses are opened, and the same holds for every address a playlist
// names, unless the source type is File (a movie the application itself holds). Anything else
// finishes with reason 1 (playback error).
//
// Threads: every member of MoviePlayer is called on the main thread, and every notice it posts
// arrives there. A backend calls its Events from any thread; the player moves them to the main
// loop and drops them once the backend is stopped.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/core/ImageData.h"

namespace kit {

class MovieView;

enum MoviePlaybackState : int {
    kMoviePlaybackStateStopped = 0,
    kMoviePlaybackStatePlaying = 1,
    kMoviePlaybackStatePaused = 2,
    kMoviePlaybackStateInterrupted = 3,
    kMoviePlaybackStateSeekingForward = 4,
    kMoviePlaybackStateSeekingBackward = 5,
};

// Load state bits.
enum MovieLoadState : int {
    kMovieLoadStateUnknown = 0,
    kMovieLoadStatePlayable = 1 << 0,
    kMovieLoadStatePlaythroughOK = 1 << 1,
    kMovieLoadStateStalled = 1 << 2,
};

enum class MovieScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieSourceType : int { Unknown = 0, File = 1, Streaming = 2 };
enum class MovieControlStyle : int { None = 0, Embedded = 1, Fullscreen = 2, Default = 1 };
enum class MovieRepeatMode : int { None = 0, One = 1 };

enum MovieFinishReason : int {
    kMovieFinishReasonPlaybackEnded = 0,
    kMovieFinishReasonPlaybackError = 1,
    kMovieFinishReasonUserExited = 2,
};

inline constexpr const char* kMoviePlayerLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* kMediaPlaybackIsPreparedToPlayDidChangeNotification =
    "MPMediaPlaybackIsPreparedToPlayDidChangeNotification";
// userInfo of the finish notice: the reason (int) and, for an error, its text (std::string).
inline constexpr const char* kMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
inline constexpr const char* kMoviePlayerErrorUserInfoKey = "error";

// Whether an address may be opened as a network movie: http or https only.
bool isNetworkMovieAddress(const std::string& address);

// What a backend reports. Any thread; never after stop() has returned.
struct MovieEvents {
    std::function<void(int loadState)> loadState;
    std::function<void(double duration)> duration;
    std::function<void(ImageData frame)> frame;
    std::function<void(int reason, std::string error)> finished;
    // A state the backend enters by itself (interrupted, seeking), as a playback state.
    std::function<void(int state)> state;
};

class MovieBackend {
public:
    virtual ~MovieBackend() = default;
    // Starts loading `address` and plays as soon as it can unless paused meanwhile.
    // allowFiles: a local file may be opened (the File source type).
    virtual void start(const std::string& address, bool allowFiles, MovieEvents events) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // No event after it returns. Idempotent.
    virtual void stop() = 0;
    virtual void seek(double seconds) = 0;
    virtual double currentTime() const = 0;
    virtual double playableDuration() const = 0;
};

// A backend for unit tests: nothing decodes, the test says what happened.
class ScriptedMovieBackend : public MovieBackend {
public:
    void start(const std::string& address, bool allowFiles, MovieEvents events) override;
    void play() override { ++plays; }
    void pause() override { ++pauses; }
    void stop() override;
    void seek(double seconds) override {
        position = seconds;
        seeks.push_back(seconds);
    }
    double currentTime() const override { return position; }
    double playableDuration() const override { return playable; }

    // Script: report as the real backend would (on the calling thread).
    void reportLoadState(int state);
    void reportDuration(double seconds);
    void reportFrame(ImageData frame);
    void finish(int reason, std::string error = {});
    void reportState(int state);

    std::string address;
    bool started = false, stopped = false, allowFiles = false;
    int plays = 0, pauses = 0;
    double position = 0, playable = 0;
    std::vector<double> seeks;

private:
    MovieEvents events_;
};

class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    // nullptr for an empty address, as a player cannot be made without one.
    static std::shared_ptr<MoviePlayer> create(const std::string& address);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Tests swap the decoding backend; nullptr restores the real one. The last scripted
    // backend made is kept for the test to drive.
    using BackendFactory = std::function<std::unique_ptr<MovieBackend>()>;
    static void setBackendFactoryForTesting(BackendFactory factory);

    const std::string& contentURL() const { return address_; }
    // Stops what plays and takes the new address.
    void setContentURL(const std::string& address);
    MovieSourceType movieSourceType() const { return sourceType_; }
    void setMovieSourceType(MovieSourceType type) { sourceType_ = type; }
    MovieScalingMode scalingMode() const { return scalingMode_; }
    void setScalingMode(MovieScalingMode mode);
    MovieControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(MovieControlStyle style) { controlStyle_ = style; }
    MovieRepeatMode repeatMode() const { return repeatMode_; }
    void setRepeatMode(MovieRepeatMode mode) { repeatMode_ = mode; }
    bool useApplicationAudioSession() const { return useAppSession_; }
    void setUseApplicationAudioSession(bool use) { useAppSession_ = use; }
    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool full) { fullscreen_ = full; }

    // The view the frames are drawn into.
    const std::shared_ptr<MovieView>& view() const { return view_; }

    void prepareToPlay();
    bool isPreparedToPlay() const { return prepared_; }
    void play();
    void pause();
    // A movie still going ends with a finish notice of reason 2 (user exited).
    void stop();

    int playbackState() const { return state_; }
    int loadState() const { return loadState_; }
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    double duration() const { return duration_; }
    double playableDuration() const;

    // The backend in use (nullptr before the first play), for tests.
    MovieBackend* backend() const { return backend_.get(); }

private:
    explicit MoviePlayer(std::string address);
    void setState(int state);
    void startBackend();
    void finishWith(int reason, const std::string& error);
    void post(const char* name, std::map<std::string, std::any> info = {});
    MovieEvents makeEvents();

    std::string address_;
    MovieSourceType sourceType_ = MovieSourceType::Unknown;
    MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
    MovieControlStyle controlStyle_ = MovieControlStyle::Default;
    MovieRepeatMode repeatMode_ = MovieRepeatMode::None;
    bool useAppSession_ = true;
    bool fullscreen_ = false;
    std::shared_ptr<MovieView> view_;
    std::unique_ptr<MovieBackend> backend_;
    // Events of a stopped backend are dropped: each start has its own generation.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
    bool prepared_ = false;
    bool finished_ = false;
    int state_ = kMoviePlaybackStateStopped;
    int loadState_ = kMovieLoadStateUnknown;
    double duration_ = 0;
};

std::unique_ptr<MovieBackend> makeFfmpegMovieBackend();

// The sound of a movie file decoded whole and resampled the way the player hands it to the
// mixer (44.1 kHz, stereo, 16-bit). Answers false when the file has no sound or will not open.
bool decodeMovieSound(const std::string& path, std::vector<int16_t>& out);

}  // namespace kit
